// View mixing: a picture cell's colours mixed by its character's ink, and the nearest classic colour.
#include "terminal/view_mix.h"

#include <cmath>

#include "terminal/ink_coverage.h"
#include "terminal/terminal_text.h"

namespace {

// One entry per (character, attribute & 0xFF): the mixed colour and its nearest classic colour.
struct look {
    // The block-view colour: background and foreground mixed by ink coverage, back in sRGB.
    rgb8 colour;
    // nearest_classic of colour, a console index 0..15.
    std::uint8_t classic;
    // nearest_palette256 of colour, an xterm-256 index 16..255.
    std::uint8_t palette256;
    // False until look_of fills the entry; the static table starts zeroed, so every entry starts
    // not ready.
    bool ready;
};
// Indexed by character * 256 + low attribute byte: 65536 entries, every (character, background,
// foreground) triple.
look looks[256 * 256];

// sRGB transfer function (IEC 61966-2-1), both ways, on 0..1.
double to_linear(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }
double to_srgb(double v) { return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055; }

// 0..1 to the nearest of 0..255; the argument is within 0..1, so the truncation is defined.
std::uint8_t to_byte(double v) {
    // The negated test also sends NaN to 0.
    if (!(v > 0.0)) return 0;
    if (v >= 1.0) return 255;
    // Adding 0.5 before truncation rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
    return static_cast<std::uint8_t>(v * 255.0 + 0.5);
}

struct lab {
    double l, a, b;
};

// CIELAB of an sRGB colour, D65 white.
lab to_lab(rgb8 c) {
    const double r = to_linear(c.red / 255.0);
    const double g = to_linear(c.green / 255.0);
    const double b = to_linear(c.blue / 255.0);
    // Linear sRGB to XYZ, each component divided by the D65 white's, so white gives 1, 1, 1 and
    // then L 100 with a and b 0.
    const double xyz[3] = {(0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047,
                           (0.2126 * r + 0.7152 * g + 0.0722 * b) / 1.0,
                           (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883};
    double f[3];
    for (int k = 0; k < 3; ++k) {
        // 216/24389 is (6/29) cubed; below it the linear segment replaces the cube root, so values
        // near black stay finite and continuous.
        f[k] = xyz[k] > 216.0 / 24389.0 ? std::cbrt(xyz[k]) : (24389.0 / 27.0 * xyz[k] + 16.0) / 116.0;
    }
    return {116.0 * f[1] - 16.0, 500.0 * (f[0] - f[1]), 200.0 * (f[1] - f[2])};
}

// The first xterm-256 index used, and the 6 component levels of its colour cube (16..231); the
// grey ramp (232..255) runs from 8 in steps of 10.
constexpr int palette_first = 16;
// 240 candidates: 216 cube colours and 24 greys.
constexpr int palette_count = 256 - palette_first;
constexpr std::uint8_t cube_levels[6] = {0, 95, 135, 175, 215, 255};

rgb8 palette_rgb(int index) {
    if (index >= 232) {
        // Index 232 gives grey 8 and index 255 gives 8 + 230 = 238.
        const auto grey = static_cast<std::uint8_t>(8 + 10 * (index - 232));
        return {grey, grey, grey};
    }
    const int cube = index - palette_first;
    // Red, green and blue are the base-6 digits of index - 16: index 196 gives 180, so red level 5
    // (255), green 0, blue 0.
    return {cube_levels[cube / 36], cube_levels[cube / 6 % 6], cube_levels[cube % 6]};
}

// Index (into candidates) of the candidate nearest to c by CIE76; the first on a tie.
int nearest_lab(const lab* candidates, int count, rgb8 c) {
    const lab x = to_lab(c);
    int best = 0;
    double best_distance = 0.0;
    for (int k = 0; k < count; ++k) {
        const double dl = x.l - candidates[k].l, da = x.a - candidates[k].a, db = x.b - candidates[k].b;
        const double distance = dl * dl + da * da + db * db;
        // The first candidate seeds the best; the strict < keeps the earlier one on a tie.
        if (k == 0 || distance < best_distance) {
            best = k;
            best_distance = distance;
        }
    }
    return best;
}

const look& look_of(unsigned char character, std::uint16_t attr) {
    // Only the low eight bits of attr take part, so higher bits never change the look.
    look& entry = looks[character * 256 + (attr & 0xFF)];
    if (entry.ready) return entry;
    const std::uint8_t* fg = console_rgb[attr & 15];
    const std::uint8_t* bg = console_rgb[(attr >> 4) & 15];
    // A coverage that is NaN or negative counts as no ink, and one above 1 as full ink, keeping
    // the mix between the two colours.
    double ink = ink_coverage[character];
    if (!(ink >= 0.0)) ink = 0.0;
    if (ink > 1.0) ink = 1.0;
    std::uint8_t mixed[3];
    for (int k = 0; k < 3; ++k) {
        // Each channel is mixed in linear light and encoded back: ink 0 gives the background
        // exactly, ink 1 the foreground.
        const double light = to_linear(bg[k] / 255.0) * (1.0 - ink) + to_linear(fg[k] / 255.0) * ink;
        mixed[k] = to_byte(to_srgb(light));
    }
    entry.colour = {mixed[0], mixed[1], mixed[2]};
    entry.classic = static_cast<std::uint8_t>(nearest_classic(entry.colour));
    entry.palette256 = static_cast<std::uint8_t>(nearest_palette256(entry.colour));
    entry.ready = true;
    return entry;
}

}  // namespace

rgb8 cell_look(unsigned char character, std::uint16_t attr) { return look_of(character, attr).colour; }

int cell_look_classic(unsigned char character, std::uint16_t attr) { return look_of(character, attr).classic; }

int nearest_classic(rgb8 c) {
    // The 16 console colours in Lab are computed on the first call and kept; later calls reuse
    // them.
    static lab palette[16];
    static bool palette_ready = false;
    if (!palette_ready) {
        for (int k = 0; k < 16; ++k) palette[k] = to_lab({console_rgb[k][0], console_rgb[k][1], console_rgb[k][2]});
        palette_ready = true;
    }
    return nearest_lab(palette, 16, c);
}

int nearest_palette256(rgb8 c) {
    static lab palette[palette_count];
    static bool palette_ready = false;
    if (!palette_ready) {
        for (int k = 0; k < palette_count; ++k) palette[k] = to_lab(palette_rgb(palette_first + k));
        palette_ready = true;
    }
    // nearest_lab counts from 0 over the 240 candidates, so 16 is added back to give the xterm
    // index.
    return palette_first + nearest_lab(palette, palette_count, c);
}

int cell_look_palette256(unsigned char character, std::uint16_t attr) {
    return look_of(character, attr).palette256;
}

terminal_colour console_colour(int index, colour_mode mode) {
    const std::uint8_t* rgb = console_rgb[index & 15];
    switch (mode) {
        case colour_mode::sixteen: return classic_colour(index);
        case colour_mode::palette256: {
            static int nearest[16];
            static bool ready = false;
            if (!ready) {
                // Each console colour's nearest xterm-256 index is computed once, on the first
                // palette256 call.
                for (int k = 0; k < 16; ++k) nearest[k] = nearest_palette256({console_rgb[k][0], console_rgb[k][1], console_rgb[k][2]});
                ready = true;
            }
            return palette_colour(nearest[index & 15]);
        }
        // Truecolor falls through to the exact 24-bit value below, as does any mode not listed.
        case colour_mode::truecolor: break;
    }
    return rgb_colour(rgb[0], rgb[1], rgb[2]);
}
