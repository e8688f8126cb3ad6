// Glow strokes: soft capsules of coverage around segments and curves, mixed into colour_buffer.
#include "primitives/glow.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "primitives/vector.h"
#include "shading/kernel_choice.h"
#include "shading/render_buffers.h"

glow_transform stroke_transform;

namespace {

// Slope that stands in for the infinite slope of a vertical (or zero-length) segment.
constexpr double vertical_slope = 1000000.0;

// A curve is drawn as this many segments of this width (cells).
constexpr int curve_segments = 7;
constexpr float curve_width = 0.8f;

// Screen edge of a segment box to a whole cell: <= 0 gives 0, >= limit gives limit, else
// truncated. NaN goes to 0 so that no invalid value reaches the conversion.
int whole_cell(float v, int limit) {
    if (!(v > 0.0f)) return 0;
    if (v >= static_cast<float>(limit)) return limit;
    return static_cast<int>(v);
}

// Scan bound: truncated toward zero, then below 1 gives 0 and above limit - 1 gives limit.
// The comparisons happen before the conversion, which is the same map and keeps it defined
// for any width.
int scan_bound(double v, int limit) {
    if (!(v >= 1.0)) return 0;
    if (v >= limit) return limit;
    return static_cast<int>(v);
}

// v within low..high; NaN stays NaN. Quiet comparisons and selects, so a scan vectorises.
KAXO_KERNEL_BODY double clamp_to(double v, float low, float high) {
    const double at_most_high = std::isgreater(v, static_cast<double>(high)) ? static_cast<double>(high) : v;
    return std::isless(v, static_cast<double>(low)) ? static_cast<double>(low) : at_most_high;
}

// What a segment's scan shares: the line y = k x + b, the segment's box, k^2 + 1, and the columns and
// rows it reaches.
struct segment_scan {
    double k, b;
    float xmin, xmax, ymin, ymax;
    double k2_plus_1;
    int first_column, last_column, first_row, last_row;
};

// Rows of a column worked out together, and room for a column's rows in whole blocks.
constexpr int row_block = 4;
constexpr int block_rows = buffer_rows + row_block - 1;

// Rows first..last rounded up to whole blocks.
KAXO_KERNEL_BODY int worked_rows(int first, int last) { return (last - first + row_block) / row_block * row_block; }

// Coverage is the falloff 1 / (1 + (d/w)^6) at distance d from a stroke of width w, and for a given w
// it never grows with d: d is the square root of the squared distance q rounded to float, r = d / w,
// r^6 formed by products, and each step rounds monotonically (an r of either sign gives the same
// r^6, since rounding is symmetric). So over strokes of one width a cell's largest coverage is the
// coverage of its least q, and a run of segments of one width finds each cell's least q first (a
// division per cell and segment) and works out the coverage (a square root and two divisions) once
// per cell. A NaN q gives NaN coverage, which never raises a glow, and takes no part in the least.
// A zero width is the exception, with NaN coverage at d = 0 and 0 beyond, so its segments go one
// at a time.
// Least q of the run's segments, NaN where none reached (column-major, as the buffers), and room for
// the whole blocks of rows worked out past the last cell.
double nearest[buffer_cells + row_block];

// Lowers nearest over column i's cells in the scan's rows (column is that column of nearest) to the
// squared distance of each cell point from the segment. No branch per cell: quiet comparisons and
// selects, so that the compiler runs several rows at a time, in whole blocks of rows. level marks a
// level segment (slope 0, finite intercept), whose foot points need no division: k (j - b) is a zero,
// so the foot is (i, b) exactly, with the same bits of ex and ey.
template <bool level>
KAXO_KERNEL_BODY void nearest_column(const segment_scan& scan, int i, double* column) {
    const segment_scan s = scan;  // a copy the stores to column cannot reach, so it stays in registers
    double q[block_rows];
    const int rows = worked_rows(s.first_row, s.last_row);
    const double level_ex = i - clamp_to(i, s.xmin, s.xmax);
    const double level_foot_y = clamp_to(s.b, s.ymin, s.ymax);
    for (int n = 0; n < rows; ++n) {
        const int j = s.first_row + n;
        // Foot of the perpendicular from the cell point (i, j), clamped into the box: the line is
        // monotonic, so this is the segment's nearest point.
        const double foot_x = (i + s.k * (j - s.b)) / s.k2_plus_1;
        const double foot_y = s.k * foot_x + s.b;
        const double ex = level ? level_ex : i - clamp_to(foot_x, s.xmin, s.xmax);
        const double ey = j - (level ? level_foot_y : clamp_to(foot_y, s.ymin, s.ymax));
        q[n] = ex * ex + ey * ey;
    }
    for (int j = s.first_row; j <= s.last_row; ++j) {
        const double held = column[j];
        column[j] = std::isless(q[j - s.first_row], held) || std::isunordered(held, held) ? q[j - s.first_row] : held;
    }
}

// Raises the glow of column i's cells in rows first..last to the coverage of their least q.
KAXO_KERNEL_BODY void raise_column(double width, int i, int first_row, int last_row) {
    const double* const q = &nearest[buffer_index(i, 0)];
    float* const column = &glow_buffer[buffer_index(i, 0)];
    float coverage[block_rows];
    const int rows = worked_rows(first_row, last_row);
    for (int n = 0; n < rows; ++n) {
        const float d = static_cast<float>(std::sqrt(q[first_row + n]));
        const double r = d / width;
        coverage[n] = static_cast<float>(1.0 / (1.0 + r * r * r * r * r * r));
    }
    for (int j = first_row; j <= last_row; ++j) {
        const float g = coverage[j - first_row];
        column[j] = std::isgreaterequal(g, column[j]) ? g : column[j];
    }
}

// The scans of one run of segments, the columns and rows that any of them reaches, and their width.
struct segment_run {
    segment_scan scans[glow_run_limit];
    int count;
    int first_column, last_column, first_row, last_row;
    double width;
};

// The run's least q over its box, then the glow of every cell of the box.
KAXO_KERNEL_BODY void raise_run(const segment_run& run) {
    for (int i = run.first_column; i <= run.last_column; ++i) {
        double* const column = &nearest[buffer_index(i, 0)];
        for (int j = run.first_row; j <= run.last_row; ++j) column[j] = std::numeric_limits<double>::quiet_NaN();
    }
    for (int n = 0; n < run.count; ++n) {
        const segment_scan& s = run.scans[n];
        const bool level = s.k == 0.0 && std::isfinite(s.b);
        for (int i = s.first_column; i <= s.last_column; ++i) {
            if (level) {
                nearest_column<true>(s, i, &nearest[buffer_index(i, 0)]);
            } else {
                nearest_column<false>(s, i, &nearest[buffer_index(i, 0)]);
            }
        }
    }
    for (int i = run.first_column; i <= run.last_column; ++i) raise_column(run.width, i, run.first_row, run.last_row);
}

void raise_run_default(const segment_run& run) { raise_run(run); }

#if KAXO_HAS_WIDE_KERNELS
KAXO_AVX2 void raise_run_avx2(const segment_run& run) { raise_run(run); }
KAXO_AVX512 void raise_run_avx512(const segment_run& run) { raise_run(run); }
#endif

// A column's rows with glow, found from the glows' bits: +0 is the only float whose bits are all zero.
struct glow_rows {
    int first, last;  // first > last when no row has glow
};

KAXO_KERNEL_BODY glow_rows rows_with_glow(const float* glows) {
    std::uint32_t bits[screen_rows];
    std::memcpy(bits, glows, sizeof bits);
    std::uint32_t any = 0;
    for (int row = 0; row < screen_rows; ++row) any |= bits[row];
    if (any == 0) return {screen_rows, screen_rows - 1};
    int first = 0, last = screen_rows - 1;
    while (bits[first] == 0) ++first;
    while (bits[last] == 0) --last;
    return {first, last};
}

// Mixes the stroke colour into one column's visible cells by their glow, and clears that glow. A cell
// whose glow is +0 takes stroke * 0 + c * 1, which is c + stroke * 0: c itself, but for a -0 under a
// stroke channel with its sign bit clear, which turns to +0. unlit holds stroke * 0 for each row's
// channels; the rows above the first glow and below the last take that sum in single precision (the
// same bits) without the mix. The caller passes unlit only for finite stroke channels, whose products
// with 0 are zeros.
KAXO_KERNEL_BODY void blend_column(colour stroke, const float* unlit, int column) {
    float* const glows = &glow_buffer[buffer_index(column, 0)];
    colour* const colours = &colour_buffer[buffer_index(column, 0)];
    const glow_rows lit = rows_with_glow(glows);
    float* const channels = &colours[0].red;
    for (int n = 0; n < 3 * lit.first; ++n) channels[n] = channels[n] + unlit[n];
    for (int n = 3 * (lit.last + 1); n < 3 * screen_rows; ++n) channels[n] = channels[n] + unlit[n];
    for (int row = lit.first; row <= lit.last; ++row) {
        const double g = glows[row];
        const double keep = 1.0 - g;
        glows[row] = 0.0f;
        colour& c = colours[row];
        c.red = static_cast<float>(stroke.red * g + c.red * keep);
        c.green = static_cast<float>(stroke.green * g + c.green * keep);
        c.blue = static_cast<float>(stroke.blue * g + c.blue * keep);
    }
}

// The mix of every row of one column, for stroke channels that are not all finite.
KAXO_KERNEL_BODY void mix_column(colour stroke, int column) {
    float* const glows = &glow_buffer[buffer_index(column, 0)];
    colour* const colours = &colour_buffer[buffer_index(column, 0)];
    for (int row = 0; row < screen_rows; ++row) {
        const double g = glows[row];
        const double keep = 1.0 - g;
        glows[row] = 0.0f;
        colour& c = colours[row];
        c.red = static_cast<float>(stroke.red * g + c.red * keep);
        c.green = static_cast<float>(stroke.green * g + c.green * keep);
        c.blue = static_cast<float>(stroke.blue * g + c.blue * keep);
    }
}

KAXO_KERNEL_BODY void blend_columns(colour stroke) {
    const bool finite = std::isfinite(stroke.red) && std::isfinite(stroke.green) && std::isfinite(stroke.blue);
    if (!finite) {
        for (int column = 0; column < screen_columns; ++column) mix_column(stroke, column);
        return;
    }
    // stroke * 0 for every channel of a column's rows, laid out as the column's colours are.
    float unlit[3 * screen_rows];
    for (int row = 0; row < screen_rows; ++row) {
        unlit[3 * row] = stroke.red * 0.0f;
        unlit[3 * row + 1] = stroke.green * 0.0f;
        unlit[3 * row + 2] = stroke.blue * 0.0f;
    }
    for (int column = 0; column < screen_columns; ++column) blend_column(stroke, unlit, column);
}

void blend_columns_default(colour stroke) { blend_columns(stroke); }

#if KAXO_HAS_WIDE_KERNELS
KAXO_AVX2 void blend_columns_avx2(colour stroke) { blend_columns(stroke); }
KAXO_AVX512 void blend_columns_avx512(colour stroke) { blend_columns(stroke); }
#endif

// The scan of one segment given in stroke coordinates, for a stroke of the given width.
segment_scan scan_of(const glow_segment& segment, float width) {
    // Screen space (cells, rows downwards).
    const glow_transform t = stroke_transform;
    const double scale = t.scale;
    const float sx0 = static_cast<float>(t.x_origin + scale * segment.x0);
    const float sy0 = static_cast<float>(t.y_origin + scale * segment.y0);
    const float sx1 = static_cast<float>(t.x_origin + scale * segment.x1);
    const float sy1 = static_cast<float>(t.y_origin + scale * segment.y1);

    // Line y = k x + b through the end points. Double keeps the foot point of a vertical
    // segment (slope 1e6, intercept in the tens of millions) within a cell.
    const double k = sx0 == sx1 ? vertical_slope
                                : (static_cast<double>(sy0) - sy1) / (static_cast<double>(sx0) - sx1);
    const double b = sy0 - k * sx0;

    const float xmin = min_f(sx0, sx1);
    const float xmax = max_f(sx0, sx1);
    const float ymin = min_f(sy0, sy1);
    const float ymax = max_f(sy0, sy1);

    // The scan reaches 2 * width beyond the segment's whole-cell box.
    const double margin = 2.0 * width;
    const int first_column = scan_bound(whole_cell(xmin, screen_columns) - margin, screen_columns);
    const int last_column = scan_bound(whole_cell(xmax, screen_columns) + margin, screen_columns);
    const int first_row = scan_bound(whole_cell(ymin, screen_rows) - margin, screen_rows);
    const int last_row = scan_bound(whole_cell(ymax, screen_rows) + margin, screen_rows);
    return segment_scan{k, b, xmin, xmax, ymin, ymax, k * k + 1.0, first_column, last_column, first_row, last_row};
}

// Raises the glow of one run of at most glow_run_limit segments.
void draw_run(const glow_segment* segments, int count, float width) {
    static segment_run run;
    run.count = 0;
    run.first_column = run.first_row = buffer_columns;
    run.last_column = run.last_row = -1;
    run.width = width;
    for (int n = 0; n < count; ++n) {
        const segment_scan s = scan_of(segments[n], width);
        if (s.first_column > s.last_column || s.first_row > s.last_row) continue;  // reaches no cell
        run.scans[run.count++] = s;
        run.first_column = s.first_column < run.first_column ? s.first_column : run.first_column;
        run.last_column = s.last_column > run.last_column ? s.last_column : run.last_column;
        run.first_row = s.first_row < run.first_row ? s.first_row : run.first_row;
        run.last_row = s.last_row > run.last_row ? s.last_row : run.last_row;
    }
    if (run.count == 0) return;
#if KAXO_HAS_WIDE_KERNELS
    switch (kernel_version_in_use()) {
        case kernel_version::avx512:
            return raise_run_avx512(run);
        case kernel_version::avx2:
            return raise_run_avx2(run);
        case kernel_version::plain:
            break;
    }
#endif
    raise_run_default(run);
}

}  // namespace

void draw_glow_segments(const glow_segment* segments, int count, float width) {
    const int run_length = width == 0.0f ? 1 : glow_run_limit;  // see nearest: a zero width goes one by one
    for (int first = 0; first < count; first += run_length) {
        draw_run(segments + first, count - first < run_length ? count - first : run_length, width);
    }
}

void draw_glow_segment(float x0, float y0, float x1, float y1, float width) {
    const glow_segment segment{x0, y0, x1, y1};
    draw_glow_segments(&segment, 1, width);
}

// The curve P(t) = P0 + A (t^2 - 1) + B (t - 1) passes P0 at t = 1, P1 at t = 4 and P2 at t = 8;
// it is drawn as the chords between t = 1, 2, ..., 8.
void draw_glow_curve(float x0, float y0, float x1, float y1, float x2, float y2) {
    const float ax = static_cast<float>((3.0 * (static_cast<double>(x2) - x0) -
                                         7.0 * (static_cast<double>(x1) - x0)) / 84.0);
    const float ay = static_cast<float>((3.0 * (static_cast<double>(y2) - y0) -
                                         7.0 * (static_cast<double>(y1) - y0)) / 84.0);
    const float bx = static_cast<float>(((static_cast<double>(x1) - x0) - 15.0 * ax) / 3.0);
    const float by = static_cast<float>(((static_cast<double>(y1) - y0) - 15.0 * ay) / 3.0);

    glow_segment chords[curve_segments];
    float qx = x0;
    float qy = y0;
    for (int step = 2; step <= curve_segments + 1; ++step) {
        // Points in single precision, as float operations left to right.
        const float t = static_cast<float>(step);
        const float px = x0 + ax * (t * t - 1.0f) + bx * (t - 1.0f);
        const float py = y0 + ay * (t * t - 1.0f) + by * (t - 1.0f);
        chords[step - 2] = glow_segment{qx, qy, px, py};
        qx = px;
        qy = py;
    }
    draw_glow_segments(chords, curve_segments, curve_width);
}

void blend_glow(float red, float green, float blue) {
    const colour stroke{red, green, blue};
#if KAXO_HAS_WIDE_KERNELS
    switch (kernel_version_in_use()) {
        case kernel_version::avx512:
            return blend_columns_avx512(stroke);
        case kernel_version::avx2:
            return blend_columns_avx2(stroke);
        case kernel_version::plain:
            break;
    }
#endif
    blend_columns_default(stroke);
}
