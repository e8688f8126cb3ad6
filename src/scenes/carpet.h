// Fractal carpet probes: point tests of the three patterns the carpet backdrop samples (used by scene_carpet only).
#pragma once

// H-tree of bars, accepted range -300 < a, b < 300 (strict): 0 on a bar, 1 off every bar or outside. Pure.
float probe_bars(float a, float b);

// Three-level Sierpinski carpet on the square -3 <= a, b <= 3: 1 in a hole or outside, 0 on the carpet. Pure.
float probe_thirds(float a, float b);

// Five-level carpet of quarters on the square -3 <= a, b <= 3: 1 in a hole or outside, 0 on the carpet. Pure.
float probe_halves(float a, float b);
