// Terminal-output benchmark: bytes per frame that the console sends for the show's real frames.
#pragma once

// Renders t = 0..55 s at 60 frames per second, lays every frame out in the cell view (80 x 50) and
// the block view (80 x 25), encodes each into memory in 16 and in 24-bit colour, and reports bytes
// per frame (median, 95th percentile, maximum) per phase, beside the naive encoding (cursor home,
// then an SGR and a character per cell), and the encoding time. json = false prints the human
// table; json = true prints one JSON object with the same figures and no trailing newline. Call
// after build_colour_cube().
void run_terminal_output_bench(bool json);
