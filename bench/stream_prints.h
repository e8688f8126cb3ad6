// Stream prints: the size and a hash of every frame the console would send over the show, to prove
// that a change to the encoder or the views leaves each frame's bytes the same or fewer.
#pragma once

// Draws the show at 60 and at 500 frames per second (t = k / rate, 0..55 s) and encodes every frame
// in every layout (cells on 80 x 50, blocks on 80 x 25, wide on 160 x 50; 16, 256 and 24-bit
// colour) under both pricings (a terminal's, a recording's), each layout and pricing keeping its own
// screen. Writes one line per frame to path: "RATE LAYOUT PRICING FRAME BYTES HASH", HASH the
// FNV-1a 64 of the bytes sent. Call after build_colour_cube(). Returns the exit status.
int write_stream_prints(const char* path);
