// Fractal carpet: a swinging, rippled view of one of three fractal patterns as the last backdrop.
#include "scenes/carpet.h"

#include <cmath>

#include "primitives/fast_cos.h"
#include "primitives/lib_trig.h"
#include "scenes/scenes.h"
#include "shading/kernel_choice.h"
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


// The probes below are written without a branch per sample: every level is tested and folded, and
// the answers are combined with selects, so that a loop over a row of samples vectorises. The floats
// are those of testing level by level and stopping at the first answer. Comparisons are the quiet
// ones (std::isless and std::isgreater: false for NaN, like < and >, but they raise no invalid-operation
// flag), since the compiler will not turn a comparison that may raise a flag into a vector select.

// v < limit, quietly.
KAXO_KERNEL_BODY bool below(float v, float limit) { return std::isless(v, limit); }

// v > limit, quietly.
KAXO_KERNEL_BODY bool above(float v, float limit) { return std::isgreater(v, limit); }

// Strictly between -limit and limit; false for NaN.
KAXO_KERNEL_BODY bool inside(float v, float limit) { return above(v, -limit) & below(v, limit); }

// Strictly between low and high; false for NaN.
KAXO_KERNEL_BODY bool between(float v, float low, float high) { return above(v, low) & below(v, high); }

// floor(v / step) as whole_steps states it: 3 less one for each of 0, step, 2 step and 3 step that v lies
// below (NaN gives 3, as every comparison fails). whole_steps is this very function, so the exhaustive
// check of whole_steps covers the folds of every row kernel version.
KAXO_KERNEL_BODY float steps_below(float v, float step) {
    const int below_count = static_cast<int>(below(v, 0.0f)) + static_cast<int>(below(v, step)) +
                            static_cast<int>(below(v, 2.0f * step)) + static_cast<int>(below(v, 3.0f * step));
    return static_cast<float>(3 - below_count);
}

// Stretches one half of -300..300 over the whole range, times 30 / 29. v lies within -310.4..310.4
// (the probe's range, or a fold's result), so the shifted value is 0, at least 2^-15 away from 0 or
// up to 610.4, where steps_below stands in for floor(shifted / 300). Values past a probe's answer are
// folded too and then ignored, whatever they are.
KAXO_KERNEL_BODY float fold_bar(float v) {
    const float shifted = v + bar_range;
    const float wrapped = shifted - bar_range * steps_below(shifted, bar_range);
    return (2.0f * wrapped - bar_range) * bar_stretch_numerator / bar_stretch_denominator;
}

// floor(v / cell) for v within the square 0..6, as square_steps states it: the count of the multiples
// cell, 2 cell and 3 cell within 0..6 that v reaches. Fewer comparisons than steps_below, which also
// answers below 0 and beyond 6. square_steps is this very function, so the exhaustive check of
// square_steps covers the folds of every row kernel version.
KAXO_KERNEL_BODY float steps_in_square(float v, float cell) {
    int reached = 0;
#pragma GCC unroll 4
    for (int k = 1; k <= 3; ++k) {
        const float multiple = static_cast<float>(k) * cell;
        if (multiple <= square_side) reached += static_cast<int>(!below(v, multiple));
    }
    return static_cast<float>(reached);
}

// Stretches each cell of the given size over the whole square. v lies within 0..6 (the square, or a
// fold's result), where steps_in_square stands in for floor(v / cell). A sample outside the square
// has its answer already and its folds are ignored, whatever they are.
KAXO_KERNEL_BODY float fold_square(float v, float cell, float stretch) {
    return stretch * (v - cell * steps_in_square(v, cell));
}

// probe_bars: outside the range, or on no bar of the seven levels, answers 1.
KAXO_KERNEL_BODY float bars_at(float a, float b) {
    const bool outside = !(inside(a, bar_range) & inside(b, bar_range));
    bool on_bar = false;
#pragma GCC unroll 8
    for (int n = 0; n < bar_levels; ++n) {
        if (n % 2 == 0) {
            on_bar = on_bar | (inside(a, bar_half_width) & inside(b, bar_half_length));
            b = fold_bar(b);
        } else {
            on_bar = on_bar | (inside(a, bar_half_length) & inside(b, bar_half_width));
            a = fold_bar(a);
        }
    }
    return static_cast<float>(outside | !on_bar);
}

// 1 in a hole of the carpet or outside the square 0..6 (after the shift by 3), 0 on the carpet.
KAXO_KERNEL_BODY float square_at(const square_carpet& carpet, float a, float b) {
    float e = a + square_shift;
    float f = b + square_shift;
    const bool outside = above(e, square_side) | below(e, 0.0f) | above(f, square_side) | below(f, 0.0f);
    bool in_hole = false;
#pragma GCC unroll 8
    for (int n = 0; n < carpet.levels; ++n) {
        in_hole = in_hole | (between(e, carpet.hole_low, carpet.hole_high) &
                             between(f, carpet.hole_low, carpet.hole_high));
        e = fold_square(e, carpet.cell, carpet.stretch);
        f = fold_square(f, carpet.cell, carpet.stretch);
    }
    return static_cast<float>(outside | in_hole);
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

float positive_part(float v) { return v > 0.0f ? v : 0.0f; }

}  // namespace

float whole_steps(float v, float step) { return steps_below(v, step); }

float square_steps(float v, float step) { return steps_in_square(v, step); }

float probe_bars(float a, float b) { return bars_at(a, b); }

float probe_thirds(float a, float b) { return square_at(thirds, a, b); }

float probe_halves(float a, float b) { return square_at(halves, a, b); }

namespace {

// Samples in one row of sub-samples: two per column.
constexpr int row_samples = 2 * screen_columns;

// View-space x of each column's two sub-samples, in row order (column x's at 2x and 2x + 1), and y of
// each row's two: they never change, so they are worked out once rather than per sample.
struct sample_grid {
    float px[row_samples];
    float py[screen_rows][2];
};

sample_grid make_sample_grid() {
    sample_grid g{};
    for (int x = 0; x < screen_columns; ++x) {
        for (int i = 0; i < 2; ++i) {
            const float column = static_cast<float>(x) + (static_cast<float>(i) - half) * sub_sample_step;
            g.px[2 * x + i] = view_span * (half - column / column_extent);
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

// What a frame's samples share: the pattern, the view turn (sine S, cosine C) and the ripple's
// strength 0.25 sin(3t).
struct carpet_view {
    int pattern;
    float S, C, ripple;
};

// The probes over a whole row of samples, level by level: the same operations on each sample as
// bars_at and square_at, but each level's loop over the row has no chain from one sample to the
// next, so the processor overlaps many samples instead of waiting on one sample's folds in turn.
// a and b are folded in place; answer gets 0 or 1.

KAXO_KERNEL_BODY void bars_row(float* a, float* b, float* answer) {
    int outside[row_samples], on_bar[row_samples];
    for (int s = 0; s < row_samples; ++s) {
        outside[s] = !(inside(a[s], bar_range) & inside(b[s], bar_range));
        on_bar[s] = 0;
    }
#pragma GCC unroll 8
    for (int n = 0; n < bar_levels; ++n) {
        if (n % 2 == 0) {
            for (int s = 0; s < row_samples; ++s) {
                on_bar[s] |= inside(a[s], bar_half_width) & inside(b[s], bar_half_length);
                b[s] = fold_bar(b[s]);
            }
        } else {
            for (int s = 0; s < row_samples; ++s) {
                on_bar[s] |= inside(a[s], bar_half_length) & inside(b[s], bar_half_width);
                a[s] = fold_bar(a[s]);
            }
        }
    }
    for (int s = 0; s < row_samples; ++s) answer[s] = static_cast<float>(outside[s] | !on_bar[s]);
}

KAXO_KERNEL_BODY void squares_row(const square_carpet& carpet, const float* a, const float* b, float* answer) {
    float e[row_samples], f[row_samples];
    int hit[row_samples];
    for (int s = 0; s < row_samples; ++s) {
        e[s] = a[s] + square_shift;
        f[s] = b[s] + square_shift;
        hit[s] = above(e[s], square_side) | below(e[s], 0.0f) | above(f[s], square_side) | below(f[s], 0.0f);
    }
#pragma GCC unroll 8
    for (int n = 0; n < carpet.levels; ++n) {
        for (int s = 0; s < row_samples; ++s) {
            hit[s] |= between(e[s], carpet.hole_low, carpet.hole_high) &
                      between(f[s], carpet.hole_low, carpet.hole_high);
            e[s] = fold_square(e[s], carpet.cell, carpet.stretch);
            f[s] = fold_square(f[s], carpet.cell, carpet.stretch);
        }
    }
    for (int s = 0; s < row_samples; ++s) answer[s] = static_cast<float>(hit[s]);
}

// Answers (0 or 1) of the pattern's probe for one row of sub-samples at view-space y = py. View
// space: px runs from about +5.03 at the left edge to -5.03 at the right, py from about -3.13 at the
// top to +3.13 at the bottom; (U, W) is that point turned by the view angle, (a, b) it rippled.
KAXO_KERNEL_BODY void sample_row(const carpet_view& v, float py, float* answer) {
    float U[row_samples], W[row_samples], argument[row_samples], cosine[row_samples];
    for (int s = 0; s < row_samples; ++s) {
        U[s] = v.S * grid.px[s] + v.C * py;
        W[s] = v.C * grid.px[s] - v.S * py;
        argument[s] = U[s] + W[s];
    }
    fast_cos_block<row_samples>(argument, cosine);
    float a[row_samples], b[row_samples];
    for (int s = 0; s < row_samples; ++s) {
        const float R = 1.0f + v.ripple * cosine[s];
        a[s] = U[s] * R;
        b[s] = W[s] * R;
    }
    if (v.pattern == pattern_thirds) {
        squares_row(thirds, a, b, answer);
    } else if (v.pattern == pattern_halves) {
        squares_row(halves, a, b, answer);
    } else {
        for (int s = 0; s < row_samples; ++s) {
            a[s] = bar_probe_scale * a[s];
            b[s] = bar_probe_scale * b[s];
        }
        bars_row(a, b, answer);
    }
}

// Count (0..4) of each cell's 2 x 2 samples that answer 1, for every cell of the screen.
using cell_counts = int[screen_rows][screen_columns];

KAXO_KERNEL_BODY void count_cells(const carpet_view& v, cell_counts& counts) {
    float upper[row_samples], lower[row_samples];
    for (int y = 0; y < screen_rows; ++y) {
        sample_row(v, grid.py[y][0], upper);
        sample_row(v, grid.py[y][1], lower);
        for (int x = 0; x < screen_columns; ++x) {
            const float sum = (upper[2 * x] + upper[2 * x + 1]) + (lower[2 * x] + lower[2 * x + 1]);
            counts[y][x] = static_cast<int>(sum);  // a whole number 0..4
        }
    }
}

void count_cells_default(const carpet_view& v, cell_counts& counts) { count_cells(v, counts); }

#if KAXO_HAS_WIDE_KERNELS
KAXO_AVX2 void count_cells_avx2(const carpet_view& v, cell_counts& counts) { count_cells(v, counts); }
KAXO_AVX512 void count_cells_avx512(const carpet_view& v, cell_counts& counts) { count_cells(v, counts); }
#endif

}  // namespace

// Single precision throughout; cells are addressed by their integer column and row.
void scene_carpet(float t) {
    const int pattern = pattern_at(t);
    const float view_angle = swing_amplitude * lib_cos(t);
    const float S = lib_sin(view_angle);
    const float C = pattern == pattern_bars ? -lib_cos(view_angle) : lib_cos(view_angle);
    const float ripple = lib_sin(ripple_rate * t);
    const carpet_view view{pattern, S, C, ripple_strength * ripple};

    // A cell's colour depends only on its count, so the five colours are made once per frame.
    colour by_count[samples_per_cell + 1];
    for (int count = 0; count <= samples_per_cell; ++count) {
        const float s = colour_weight * static_cast<float>(count);
        by_count[count] = colour{positive_part(lib_cos(t + s + red_phase)), positive_part(lib_cos(t + s)),
                                 positive_part(lib_sin(t + s))};
    }

    static cell_counts counts;
#if KAXO_HAS_WIDE_KERNELS
    switch (kernel_version_in_use()) {
        case kernel_version::avx512:
            count_cells_avx512(view, counts);
            break;
        case kernel_version::avx2:
            count_cells_avx2(view, counts);
            break;
        case kernel_version::plain:
            count_cells_default(view, counts);
            break;
    }
#else
    count_cells_default(view, counts);
#endif
    for (int y = 0; y < screen_rows; ++y) {
        for (int x = 0; x < screen_columns; ++x) {
            const int cell = buffer_index(x, y);
            if (!(depth_buffer[cell] <= backdrop_depth)) continue;  // something nearer is already there
            depth_buffer[cell] = backdrop_depth;
            colour_buffer[cell] = by_count[counts[y][x]];
        }
    }
}
