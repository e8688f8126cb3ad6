// Terminal-output benchmark: bytes per frame that the console sends for the show's real frames.
#pragma once

// Draws the show at t = 0..55 s at 60 and at 500 frames per second, lays every frame out in both
// views (cells on an 80 x 50 terminal, blocks on an 80 x 25 one) in all three colour modes, and
// encodes each sequence three ways: row order only, grouped by colour only, and the shorter of the
// two (what the console sends). Prints bytes per frame (median, 95th percentile, maximum) and, side
// by side, the median CPU per frame of drawing, of encoding (view grid and chosen stream) and of
// both, as tables, or with json as one JSON object without a trailing newline. Call after
// build_colour_cube().
void run_terminal_output_bench(bool json);
