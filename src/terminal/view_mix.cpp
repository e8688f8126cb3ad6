// View mixing: a picture cell's colours mixed by its character's ink, and the nearest classic colour.
#include "terminal/view_mix.h"

#include <cmath>

#include "terminal/ink_coverage.h"
#include "terminal/terminal_text.h"

namespace {

// One entry per (character, attribute & 0xFF): the mixed colour and its nearest classic colour.
struct look {
    rgb8 colour;
    std::uint8_t classic;
    bool ready;
};
look looks[256 * 256];

// sRGB transfer function (IEC 61966-2-1), both ways, on 0..1.
double to_linear(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }
double to_srgb(double v) { return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055; }

// 0..1 to the nearest of 0..255; the argument is within 0..1, so the truncation is defined.
std::uint8_t to_byte(double v) {
    if (!(v > 0.0)) return 0;
    if (v >= 1.0) return 255;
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
    const double xyz[3] = {(0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047,
                           (0.2126 * r + 0.7152 * g + 0.0722 * b) / 1.0,
                           (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883};
    double f[3];
    for (int k = 0; k < 3; ++k) {
        f[k] = xyz[k] > 216.0 / 24389.0 ? std::cbrt(xyz[k]) : (24389.0 / 27.0 * xyz[k] + 16.0) / 116.0;
    }
    return {116.0 * f[1] - 16.0, 500.0 * (f[0] - f[1]), 200.0 * (f[1] - f[2])};
}

const look& look_of(unsigned char character, std::uint16_t attr) {
    look& entry = looks[character * 256 + (attr & 0xFF)];
    if (entry.ready) return entry;
    const std::uint8_t* fg = console_rgb[attr & 15];
    const std::uint8_t* bg = console_rgb[(attr >> 4) & 15];
    double ink = ink_coverage[character];
    if (!(ink >= 0.0)) ink = 0.0;
    if (ink > 1.0) ink = 1.0;
    std::uint8_t mixed[3];
    for (int k = 0; k < 3; ++k) {
        const double light = to_linear(bg[k] / 255.0) * (1.0 - ink) + to_linear(fg[k] / 255.0) * ink;
        mixed[k] = to_byte(to_srgb(light));
    }
    entry.colour = {mixed[0], mixed[1], mixed[2]};
    entry.classic = static_cast<std::uint8_t>(nearest_classic(entry.colour));
    entry.ready = true;
    return entry;
}

}  // namespace

rgb8 cell_look(unsigned char character, std::uint16_t attr) { return look_of(character, attr).colour; }

int cell_look_classic(unsigned char character, std::uint16_t attr) { return look_of(character, attr).classic; }

int nearest_classic(rgb8 c) {
    static lab palette[16];
    static bool palette_ready = false;
    if (!palette_ready) {
        for (int k = 0; k < 16; ++k) palette[k] = to_lab({console_rgb[k][0], console_rgb[k][1], console_rgb[k][2]});
        palette_ready = true;
    }
    const lab x = to_lab(c);
    int best = 0;
    double best_distance = 0.0;
    for (int k = 0; k < 16; ++k) {
        const double dl = x.l - palette[k].l, da = x.a - palette[k].a, db = x.b - palette[k].b;
        const double distance = dl * dl + da * da + db * db;
        if (k == 0 || distance < best_distance) {
            best = k;
            best_distance = distance;
        }
    }
    return best;
}
