// Fractal carpet probes: point tests of the three patterns the carpet backdrop samples.
#pragma once

// H-tree of bars in pattern units, accepted range -300 < a, b < 300: 0 on a bar, 1 off it or outside.
// Called by scene_carpet; no side effects.
float probe_bars(float a, float b);

// Three-level Sierpinski carpet on the square -3 <= a, b <= 3: 1 in a hole or outside, 0 on the carpet.
// Called by scene_carpet; no side effects.
float probe_thirds(float a, float b);

// Five-level carpet of quarters on the square -3 <= a, b <= 3: 1 in a hole or outside, 0 on the carpet.
// Called by scene_carpet; no side effects.
float probe_halves(float a, float b);
