// Colour cube: nearest and second-nearest console colours for every point of a 64^3 RGB grid.
#include "shading/colour_cube.h"

#include <cmath>

#include "shading/render_buffers.h"

// Console colours in console order; red, green, blue on a 0..64 scale (bright colours at 64).
const int console_palette[16][3] = {
    {0, 0, 0},    {0, 0, 32},   {0, 32, 0},   {0, 32, 32},   // black, blue, green, cyan
    {32, 0, 0},   {32, 0, 32},  {32, 32, 0},  {48, 48, 48},  // red, magenta, brown, light grey
    {32, 32, 32}, {0, 0, 64},   {0, 64, 0},   {0, 64, 64},   // dark grey, bright blue, bright green, bright cyan
    {64, 0, 0},   {64, 0, 64},  {64, 64, 0},  {64, 64, 64},  // bright red, bright magenta, yellow, white
};

// Code page 437 bytes from no ink to most ink: " .é:^+*/[o3tplekIAWM░" and a zero byte.
const unsigned char shade_ramp[22] = {
    0x20, 0x2E, 0x82, 0x3A, 0x5E, 0x2B, 0x2A, 0x2F, 0x5B, 0x6F, 0x33,
    0x74, 0x70, 0x6C, 0x65, 0x6B, 0x49, 0x41, 0x57, 0x4D, 0xB0, 0x00,
};

float mix_ratio[cube_entries];
std::int32_t back_attr[cube_entries];
std::int32_t fore_attr[cube_entries];

// Worked out once from the three planes: one small lookup per cell instead of three large ones.
std::uint16_t shaded_point[cube_entries];

namespace {

// Start value of both searches; exceeds every distance in the cube.
constexpr float search_start = 10000.0f;

// Largest squared distance between a grid point and a palette colour: 64^2 on each of three channels.
constexpr int largest_square = 3 * 64 * 64;

// float(sqrt(n)) for every whole n up to largest_square, so each of the 4 million distances is a lookup.
float root_table[largest_square + 1];

void fill_root_table() {
    for (int n = 0; n <= largest_square; ++n) root_table[n] = static_cast<float>(std::sqrt(static_cast<double>(n)));
}

// Fills the three planes at one grid point: nearest colour as background, second as foreground.
void build_cube_point(int r, int g, int b) {
    float distance[16];
    for (int k = 0; k < 16; ++k) {
        const int dr = console_palette[k][0] - r;
        const int dg = console_palette[k][1] - g;
        const int db = console_palette[k][2] - b;
        distance[k] = root_table[dr * dr + dg * dg + db * db];
    }
    // Ties go to the highest index (>=).
    float best = search_start;
    int nearest = 0;
    for (int k = 0; k < 16; ++k) {
        if (best >= distance[k]) {
            best = distance[k];
            nearest = k;
        }
    }
    float best2 = search_start;
    int second = 0;
    for (int k = 0; k < 16; ++k) {
        if (k == nearest) continue;
        if (best2 >= distance[k]) {
            best2 = distance[k];
            second = k;
        }
    }
    const int i = r * 4096 + g * 64 + b;
    mix_ratio[i] = static_cast<float>(static_cast<double>(best2) /
                                      (static_cast<double>(best) + static_cast<double>(best2)));
    back_attr[i] = nearest * 16;
    fore_attr[i] = second;
    // 21 - 21 * ratio in double is exact, so the truncation sees the true value; ratio >= 0.5 keeps n in 0..10.
    const double n = 21.0 - 21.0 * static_cast<double>(mix_ratio[i]);
    const unsigned attr = static_cast<unsigned>(back_attr[i] | fore_attr[i]);
    shaded_point[i] = static_cast<std::uint16_t>(shade_ramp[static_cast<int>(n)] | attr << 8);
}

}  // namespace

void build_colour_cube() {
    reset_render_buffers();
    fill_root_table();
    for (int r = 0; r < cube_side; ++r) {
        for (int g = 0; g < cube_side; ++g) {
            for (int b = 0; b < cube_side; ++b) build_cube_point(r, g, b);
        }
    }
}

void shade_cell(int cell, float red, float green, float blue) {
    const std::uint16_t shaded = shaded_point[cube_index(red, green, blue)];
    attr_plane[cell] = shaded >> 8;
    char_plane[cell] = static_cast<unsigned char>(shaded & 0xFF);
}
