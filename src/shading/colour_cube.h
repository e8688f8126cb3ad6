// Colour cube: the 64^3 table mapping an RGB colour to a console character and attribute.
#pragma once
#include <cmath>
#include <cstdint>

#include "shading/kernel_choice.h"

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

// What a cell shows for each cube point: the character in the low byte, the attribute in the high
// byte. Filled by build_colour_cube; read by shade_cell and the resolve pass.
extern std::uint16_t shaded_point[cube_entries];

// Cube coordinate 0..63 of one channel: 63 * c truncated toward zero, held to 0..63 so that a stray
// value (NaN included) can never index outside the cube. The value is held in range before it is
// converted, with quiet comparisons and selects, so that a loop over cells vectorises.
KAXO_KERNEL_BODY int cube_coordinate(float c) {
    const double scaled = 63.0 * static_cast<double>(c);
    const double above_zero = std::isgreater(scaled, 0.0) ? scaled : 0.0;  // NaN goes to 0
    return static_cast<int>(std::isless(above_zero, 63.0) ? above_zero : 63.0);
}

// Index into the cube planes of a colour with channels in 0..1 (any float is safe). Inlined into
// each kernel version.
KAXO_KERNEL_BODY int cube_index(float red, float green, float blue) {
    return cube_coordinate(red) * 4096 + cube_coordinate(green) * 64 + cube_coordinate(blue);
}

// Resets the render buffers and fills the cube. Called once at start-up.
void build_colour_cube();

// Writes char_plane[cell] and attr_plane[cell] (cell 0..3999) for a colour with channels in 0..1.
// Called by resolve_frame.
void shade_cell(int cell, float red, float green, float blue);
