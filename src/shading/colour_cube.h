// Colour cube: the 64^3 table mapping an RGB colour to a console character and attribute.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>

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

// cube_coordinate(c) from the float's bits with integer operations alone: the same result for every
// float (tools/verify_exact tries all 2^32 of them). Below 1, c is its 24-bit significand times
// 2^(exponent - 150), so 63 c truncated is 63 times the significand shifted right by 150 - exponent,
// exact in 32 bits. Below 2^-8 (subnormals included, whose missing leading bit then makes no
// difference) the shift is held at 31 places, which leaves 0 as the longer shift would. The shift differs from cell to cell, which AVX2
// does in one instruction and SSE2 cannot, so only the AVX2 version of the resolve pass takes this form.
KAXO_KERNEL_BODY int cube_coordinate_from_bits(float c) {
    std::uint32_t bits;
    std::memcpy(&bits, &c, sizeof bits);
    const std::uint32_t exponent = bits >> 23;  // the sign bit too: 256 and above for negative floats
    const std::uint32_t significand = (bits & 0x7fffffu) | 0x800000u;
    const std::uint32_t shift = exponent < 119u ? 31u : 150u - (exponent < 126u ? exponent : 126u);
    const std::uint32_t below_one = (63u * significand) >> shift;
    const std::uint32_t held = bits >= 0x3f800000u ? 63u : below_one;  // 1 and above, infinity too
    const bool zero = (bits >> 31) != 0u || (bits & 0x7fffffffu) > 0x7f800000u;  // negative, -0 or NaN
    return static_cast<int>(zero ? 0u : held);
}

// cube_index from cube_coordinate_from_bits: the same index for every colour.
KAXO_KERNEL_BODY int cube_index_from_bits(float red, float green, float blue) {
    return cube_coordinate_from_bits(red) * 4096 + cube_coordinate_from_bits(green) * 64 +
           cube_coordinate_from_bits(blue);
}

// Resets the render buffers and fills the cube. Called once at start-up.
void build_colour_cube();

// Writes char_plane[cell] and attr_plane[cell] (cell 0..3999) for a colour with channels in 0..1.
// Called by resolve_frame.
void shade_cell(int cell, float red, float green, float blue);
