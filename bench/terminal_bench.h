// Terminal-output benchmark: bytes per frame that the console sends for the show's real frames.
#pragma once

// Renders t = 0..55 s at 60 frames per second through the frame encoder into memory and prints
// bytes per frame (median, 95th percentile, maximum) per phase and colour mode, beside the naive
// encoding (cursor home, then an SGR and a character per cell). Call after build_colour_cube().
void run_terminal_output_bench();
