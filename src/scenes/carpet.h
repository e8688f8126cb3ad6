// Fractal carpet probes: point tests of the three patterns the carpet backdrop samples (used by scene_carpet only).
#pragma once

// floor(v / step) of the rounded float quotient, without dividing, for step 300 with v in -300..-2^-15
// or 0..900, and for step 2 or 3 with v in 0..6: a quotient reaches a whole number exactly when v
// reaches that multiple of step there, as tools/verify_exact checks for every float. Used by the folds.
float whole_steps(float v, float step);

// floor(v / step) of the rounded float quotient for step 2 or 3 with v in 0..6, with fewer comparisons
// than whole_steps, as tools/verify_exact checks for every float. Used by the square carpets' folds.
float square_steps(float v, float step);

// H-tree of bars, accepted range -300 < a, b < 300 (strict): 0 on a bar, 1 off every bar or outside. Pure.
float probe_bars(float a, float b);

// Three-level Sierpinski carpet on the square -3 <= a, b <= 3: 1 in a hole or outside, 0 on the carpet. Pure.
float probe_thirds(float a, float b);

// Five-level carpet of quarters on the square -3 <= a, b <= 3: 1 in a hole or outside, 0 on the carpet. Pure.
float probe_halves(float a, float b);
