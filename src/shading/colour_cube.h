// Colour cube: the 64^3 table mapping an RGB colour to a console character and attribute.
#pragma once
#include <cstdint>

constexpr int cube_side = 64;
constexpr int cube_entries = cube_side * cube_side * cube_side;

// The 16 console colours in console order (0 black .. 15 white), components on a 0..64 scale.
extern const int console_palette[16][3];

// Shading characters (code page 437 bytes), least to most ink; 21 entries and a zero byte.
extern const unsigned char shade_ramp[22];

// Cube planes, indexed by R * 4096 + G * 64 + B with R, G, B in 0..63.
extern float mix_ratio[cube_entries];       // d2 / (d1 + d2), 0.5..1
extern std::int32_t back_attr[cube_entries];  // nearest palette index << 4
extern std::int32_t fore_attr[cube_entries];  // second-nearest palette index

// Resets the render buffers and fills the cube. Called once at start-up.
void build_colour_cube();

// Writes char_plane[cell] and attr_plane[cell] (cell 0..3999) for a colour with channels in 0..1.
// Called by resolve_frame.
void shade_cell(int cell, float red, float green, float blue);
