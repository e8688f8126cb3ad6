// View mixing: the colour a picture cell shows from a step back, and the nearest classic colour.
#pragma once
#include <cstdint>

#include "terminal/terminal_grid.h"

// An 8-bit-per-channel sRGB colour.
struct rgb8 {
    std::uint8_t red, green, blue;
};

// How picture cell (character, attribute) looks from a step back: its background and foreground
// colours (console_rgb of bits 4..7 and 0..3 of attr) mixed by the part of the cell its character
// inks (ink_coverage). The mix is made in linear light, since the eye averages light, not
// gamma-encoded sRGB values (mixing those directly gives too dark a result), and turned back into
// sRGB rounded to the nearest step. A space gives the background exactly, a full block the
// foreground. Results are kept in a table filled on first use. Called for each cell of the block view.
rgb8 cell_look(unsigned char character, std::uint16_t attr);

// The console colour index (0..15) nearest to c by the CIE76 colour difference: Euclidean
// distance in CIELAB (D65 white), which follows perceived difference far better than distance in
// sRGB. On a tie the lower index wins. Each of the 16 colours of console_rgb is its own nearest.
int nearest_classic(rgb8 c);

// nearest_classic(cell_look(character, attr)), kept in the same table.
int cell_look_classic(unsigned char character, std::uint16_t attr);

// The xterm-256 palette index (16..255: the 6 x 6 x 6 cube and the grey ramp, never the
// terminal's own 16 colours) nearest to c by CIE76, as nearest_classic measures it. On a tie the
// lower index wins.
int nearest_palette256(rgb8 c);

// nearest_palette256(cell_look(character, attr)), kept in the same table.
int cell_look_palette256(unsigned char character, std::uint16_t attr);

// How console colour index 0..15 is sent in mode: itself, its nearest xterm-256 index, or its
// exact 24-bit value (console_rgb). Called by the views and the frame text.
terminal_colour console_colour(int index, colour_mode mode);
