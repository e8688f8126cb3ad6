// Fractal carpet: a swinging, rippled view of one of three fractal patterns as the last backdrop.
#include "scenes/carpet.h"

#include <cmath>

#include "primitives/fast_cos.h"
#include "primitives/lib_trig.h"
#include "scenes/scenes.h"
#include "shading/render_buffers.h"

namespace {

constexpr float pattern_period = 3.0f;     // pattern p = trunc(t / 3) mod 3, seconds
constexpr int pattern_count = 3;
constexpr int pattern_bars = 0;
constexpr int pattern_thirds = 1;
constexpr int pattern_halves = 2;
constexpr float swing_amplitude = 3.0f;    // view angle 3 cos(t), radians
constexpr float column_extent = 79.0f;     // px = 10 (0.5 - (x + (i - 0.5) 0.5) / 79)
constexpr float row_extent = 49.0f;        // py = 49 (10 ((y + (j - 0.5) 0.5) / 49 - 0.5)) / 79
constexpr float view_span = 10.0f;
constexpr float half = 0.5f;               // centres the view and places the sub-samples
constexpr float sub_sample_step = 0.5f;    // sub-samples a quarter cell either side of the cell point
constexpr float ripple_rate = 3.0f;        // ripple R = 1 + 0.25 sin(3t) cos(U + W)
constexpr float ripple_strength = 0.25f;
constexpr float bar_probe_scale = 80.0f;   // bars are probed at (80 a, 80 b)
constexpr float colour_weight = 0.25f;     // s = 0.25 o, o the count of samples answering 1
constexpr int samples_per_cell = 4;
constexpr float red_phase = -1.0f;         // red = cos(t + s - 1)

// probe_bars: accepted range, levels, bar half-width and half-length, fold stretch 30 / 29.
constexpr float bar_range = 300.0f;
constexpr int bar_levels = 7;
constexpr float bar_half_width = 10.0f;
constexpr float bar_half_length = 150.0f;
constexpr float bar_stretch_numerator = 30.0f;
constexpr float bar_stretch_denominator = 29.0f;

// probe_thirds and probe_halves: the square 0..6 after the shift by 3, levels and holes.
constexpr float square_shift = 3.0f;
constexpr float square_side = 6.0f;

// A square carpet: levels tested, the open hole low..high on both axes, and the fold that stretches
// each cell of the given size over the whole square.
struct square_carpet {
    int levels;
    float hole_low, hole_high;
    float cell, stretch;
};
constexpr square_carpet thirds = {3, 2.0f, 4.0f, 2.0f, 3.0f};  // Sierpinski carpet of three levels
constexpr square_carpet halves = {5, 1.5f, 4.5f, 3.0f, 2.0f};  // carpet of quarters of five levels


// Strictly between -limit and limit; false for NaN.
bool inside(float v, float limit) { return -limit < v && v < limit; }

// Strictly between low and high; false for NaN.
bool between(float v, float low, float high) { return low < v && v < high; }

// Stretches one half of -300..300 over the whole range, times 30 / 29. v lies within -310.4..310.4
// (the probe's range, or a fold's result), so the shifted value is 0, at least 2^-15 away from 0 or
// up to 610.4, where whole_steps stands in for floor(shifted / 300).
float fold_bar(float v) {
    const float shifted = v + bar_range;
    const float wrapped = shifted - bar_range * whole_steps(shifted, bar_range);
    return (2.0f * wrapped - bar_range) * bar_stretch_numerator / bar_stretch_denominator;
}

// Stretches each cell of the given size over the whole square. v lies within 0..6 (the square, or a
// fold's result), where whole_steps stands in for floor(v / cell).
float fold_square(float v, float cell, float stretch) {
    return stretch * (v - cell * whole_steps(v, cell));
}

// 1 in a hole of the carpet or outside the square 0..6 (after the shift by 3), 0 on the carpet.
float probe_square(const square_carpet& carpet, float a, float b) {
    float e = a + square_shift;
    float f = b + square_shift;
    if (e > square_side || e < 0.0f || f > square_side || f < 0.0f) return 1.0f;
    for (int n = 0; n < carpet.levels; ++n) {
        if (between(e, carpet.hole_low, carpet.hole_high) && between(f, carpet.hole_low, carpet.hole_high)) {
            return 1.0f;
        }
        e = fold_square(e, carpet.cell, carpet.stretch);
        f = fold_square(f, carpet.cell, carpet.stretch);
    }
    return 0.0f;
}

// trunc(t / 3) mod 3 as 0, 1 or 2. The quotient is truncated and reduced as a float (exact for
// every finite value), so no out-of-range value reaches an int; a quotient that is not finite
// counts as 0, and a negative remainder is moved into 0..2.
int pattern_at(float t) {
    const float quotient = t / pattern_period;
    if (!std::isfinite(quotient)) return 0;
    const float remainder = std::fmod(std::trunc(quotient), static_cast<float>(pattern_count));
    const int p = static_cast<int>(remainder);
    return p < 0 ? p + pattern_count : p;
}

// Result 0 or 1 of the pattern's probe at the rippled view point (a, b).
float probe(int pattern, float a, float b) {
    if (pattern == pattern_thirds) return probe_thirds(a, b);
    if (pattern == pattern_halves) return probe_halves(a, b);
    return probe_bars(bar_probe_scale * a, bar_probe_scale * b);
}

float positive_part(float v) { return v > 0.0f ? v : 0.0f; }

}  // namespace

float whole_steps(float v, float step) {
    if (v < 0.0f) return -1.0f;
    if (v < step) return 0.0f;
    if (v < 2.0f * step) return 1.0f;
    return v < 3.0f * step ? 2.0f : 3.0f;
}

float probe_bars(float a, float b) {
    if (!inside(a, bar_range) || !inside(b, bar_range)) return 1.0f;
    for (int n = 0; n < bar_levels; ++n) {
        if (n % 2 == 0) {
            if (inside(a, bar_half_width) && inside(b, bar_half_length)) return 0.0f;
            b = fold_bar(b);
        } else {
            if (inside(a, bar_half_length) && inside(b, bar_half_width)) return 0.0f;
            a = fold_bar(a);
        }
    }
    return 1.0f;
}

float probe_thirds(float a, float b) { return probe_square(thirds, a, b); }

float probe_halves(float a, float b) { return probe_square(halves, a, b); }

namespace {

// View-space x of each column's two sub-samples and y of each row's two: they never change, so they
// are worked out once rather than per sample.
struct sample_grid {
    float px[screen_columns][2];
    float py[screen_rows][2];
};

sample_grid make_sample_grid() {
    sample_grid g{};
    for (int x = 0; x < screen_columns; ++x) {
        for (int i = 0; i < 2; ++i) {
            const float column = static_cast<float>(x) + (static_cast<float>(i) - half) * sub_sample_step;
            g.px[x][i] = view_span * (half - column / column_extent);
        }
    }
    for (int y = 0; y < screen_rows; ++y) {
        for (int j = 0; j < 2; ++j) {
            const float row = static_cast<float>(y) + (static_cast<float>(j) - half) * sub_sample_step;
            g.py[y][j] = row_extent * (view_span * (row / row_extent - half)) / column_extent;
        }
    }
    return g;
}

const sample_grid grid = make_sample_grid();

// Count (0..4) of the cell's 2 x 2 samples for which the pattern's probe answers 1. View space: px
// runs from about +5.03 at the left edge to -5.03 at the right, py from about -3.13 at the top to +3.13
// at the bottom; (U, W) is that point turned by the view angle (sine S, cosine C), (a, b) it rippled.
int cell_count(int pattern, float S, float C, float ripple, int x, int y) {
    int count = 0;
    for (int j = 0; j < 2; ++j) {
        const float py = grid.py[y][j];
        for (int i = 0; i < 2; ++i) {
            const float px = grid.px[x][i];
            const float U = S * px + C * py;
            const float W = C * px - S * py;
            const float R = 1.0f + ripple_strength * ripple * fast_cos(U + W);
            count += probe(pattern, U * R, W * R) == 1.0f ? 1 : 0;
        }
    }
    return count;
}

}  // namespace

// Single precision throughout; cells are addressed by their integer column and row.
void scene_carpet(float t) {
    const int pattern = pattern_at(t);
    const float view_angle = swing_amplitude * lib_cos(t);
    const float S = lib_sin(view_angle);
    const float C = pattern == pattern_bars ? -lib_cos(view_angle) : lib_cos(view_angle);
    const float ripple = lib_sin(ripple_rate * t);

    // A cell's colour depends only on its count, so the five colours are made once per frame.
    colour by_count[samples_per_cell + 1];
    for (int count = 0; count <= samples_per_cell; ++count) {
        const float s = colour_weight * static_cast<float>(count);
        by_count[count] = colour{positive_part(lib_cos(t + s + red_phase)), positive_part(lib_cos(t + s)),
                                 positive_part(lib_sin(t + s))};
    }

    for (int y = 0; y < screen_rows; ++y) {
        for (int x = 0; x < screen_columns; ++x) {
            const int cell = buffer_index(x, y);
            if (!(depth_buffer[cell] <= backdrop_depth)) continue;  // something nearer is already there
            depth_buffer[cell] = backdrop_depth;
            colour_buffer[cell] = by_count[cell_count(pattern, S, C, ripple, x, y)];
        }
    }
}
