// Ink coverage: how much of a terminal cell each character's glyph inks.
#pragma once

// Inked part of the cell, 0 (nothing: a space) to 1 (all: a full block), for each code page 437
// byte. Measured from a real monospace font; see ink_coverage.cpp. Read by the block view.
extern const float ink_coverage[256];
