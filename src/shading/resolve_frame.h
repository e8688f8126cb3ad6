// Frame resolve: the render buffers shaded through the colour cube into the character planes.
#pragma once

// Shades every visible cell into the planes and resets its colour to black and depth to
// reset_depth. Leaves glow and guard cells alone. Called last by each frame's caption scene.
void resolve_frame();
