// Stream floor: a lower bound on the bytes any stream needs to bring a block-view frame to the terminal.
#pragma once

// Draws the show at 60 frames per second, encodes every frame in the block view with 24-bit colour
// on an 80 x 25 terminal (a terminal's pricing, as the console sends it), and prints the median
// and mean bytes sent beside the median and mean of a floor that no stream can go below: the
// changed cells' characters, the colour sequences their colour pairs need, and the cursor moves
// between them, from the same sequences the encoder may use (cursor steps, 24-bit SGRs, spaces and
// block characters). Also prints how many frames the encoder sends in fewer bytes than the floor,
// which must be none. Slow: minutes. Call after build_colour_cube(). Returns the exit status.
int print_block_floor();
