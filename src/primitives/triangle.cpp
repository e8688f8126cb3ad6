// Triangle rasterizer: one flat light per triangle, barycentric coverage of its screen box (worked
// out only where a cell can pass), depth interpolated linearly across the screen, rows mirrored.
#include "primitives/triangle.h"

#include <cmath>

#include "primitives/ball.h"
#include "primitives/light.h"
#include "primitives/vector.h"
#include "shading/kernel_choice.h"
#include "shading/render_buffers.h"

float triangle_slots[triangle_slot_count][9];

namespace {

// Face normal e1 x e2, each component formed in double and rounded.
vec3 face_normal(vec3 e1, vec3 e2) {
    const double x1 = e1.x, y1 = e1.y, z1 = e1.z;
    return {static_cast<float>(y1 * e2.z - z1 * e2.y), static_cast<float>(z1 * e2.x - x1 * e2.z),
            static_cast<float>(x1 * e2.y - y1 * e2.x)};
}

// What the cells of one triangle's screen box share: the projected corners and setup terms in double,
// the corners' depths, the lit colour and the box (columns and rows j, j running downwards).
struct triangle_box {
    double q0x, q0y, q1x, q2x;
    double dc1, dc2, ddet, p1x_minus_p0x;
    double z0, z1, z2;
    float r, g, b;
    int first_column, last_column, first_row, last_row;
};

constexpr int box_rows = 51;                              // j = 0..50
constexpr int box_cells = 81 * box_rows;                  // every cell of the largest box
constexpr int cell_block = 4;                             // cells worked out together
constexpr int listed_cells = box_cells + cell_block - 1;  // a list padded to whole blocks
constexpr double full_weight = 100.0;                     // weights in hundredths
constexpr double column_reach = 41.0;                     // |u| <= 40 for the columns 0..80
constexpr double row_reach = 26.0;                        // |v| <= 25 for the rows 0..50
constexpr double row_offset = 25.0;                       // v = j - 25
constexpr double term_slack = 0x1p-30;                    // see weight_plane
constexpr double edge_margin = 0x1p-8;                    // rows, see row_edges
constexpr double edge_reach = 0x1p40;                     // rows, see row_edges
constexpr double no_edge = 1e9;                           // rows: an edge that narrows nothing

// One weight w as the real affine function of the cell (u, v) that its formula gives in exact
// arithmetic: w = across u + down v + constant. The weight as rounded cell by cell, and this plane
// as evaluated in double, each stray from the exact value by a few dozen roundings of the largest
// term that forms them (each below 2^-53 of it; the terms of floats stay far inside double's range,
// so nothing underflows or overflows), so by far less than slack, 2^-30 times a bound on those terms
// over the whole screen. A cell whose plane lies more than slack outside 0..100 cannot pass its
// weight's test, which is what lets the rasterizer skip it.
struct weight_plane {
    double across, down, constant, slack;
};

// The rows j where a weight's plane lies within slack of 0..100, column by column: from
// from_across u + from_constant to to_across u + to_constant, straight lines in u. Each edge is
// (-slack - across u - constant) / down or (100 + slack - across u - constant) / down, formed as
// a line whose coefficients and evaluation stray by a few roundings of |across/down| 41 +
// |constant'/down|; kept below edge_reach, that is far less than edge_margin, by which each edge
// is widened. A plane whose lines would reach further, or that is flat down the columns, or not
// finite, narrows nothing.
struct row_edges {
    double from_across, from_constant, to_across, to_constant;
};

row_edges make_edges(const weight_plane& w) {
    const row_edges none{0.0, -no_edge, 0.0, no_edge};
    const double per_row = 1.0 / w.down;
    const double across = -w.across * per_row;
    const double low = (-w.slack - w.constant) * per_row;
    const double high = (full_weight + w.slack - w.constant) * per_row;
    const double reach = std::fabs(across) * column_reach + std::fabs(low) + std::fabs(high);
    if (!(reach <= edge_reach)) return none;  // too far, flat (infinite) or not finite
    const double first = low < high ? low : high;
    const double last = low < high ? high : low;
    return {across, first - edge_margin + row_offset, across, last + edge_margin + row_offset};
}

// The three weights' edges of a triangle, solved from the same formulas as the cells' weights.
struct triangle_edges {
    row_edges a, b, c;
};

triangle_edges make_triangle_edges(const triangle_box& t) {
    const double P = t.p1x_minus_p0x;
    // The planes need not be exact: multiplying by reciprocals strays by a few roundings too.
    const double over_ddet = 1.0 / t.ddet;
    const double over_dc1 = 1.0 / t.dc1;
    const double over_q0x = 1.0 / t.q0x;
    // Bounds on the size of every term that forms f, a, b and c at any cell of the screen.
    const double f_terms = row_reach * std::fabs(t.q0x) + column_reach * std::fabs(t.q0y);
    const double a_terms = full_weight * (std::fabs(P) * f_terms + (std::fabs(t.q0x) + column_reach) * std::fabs(t.dc1)) *
                           std::fabs(over_ddet);
    const double b_terms = (std::fabs(t.dc2) * a_terms + full_weight * f_terms) * std::fabs(over_dc1);
    const double c_terms = (full_weight * column_reach + std::fabs(t.q1x) * b_terms + std::fabs(t.q2x) * a_terms) *
                           std::fabs(over_q0x);
    // a = 100 (P (v q0x - u q0y) + (q0x - u) c1) / det
    const weight_plane a{-full_weight * (P * t.q0y + t.dc1) * over_ddet, full_weight * P * t.q0x * over_ddet,
                         full_weight * t.q0x * t.dc1 * over_ddet, term_slack * a_terms};
    // b = (c2 a + 100 (v q0x - u q0y)) / c1
    const weight_plane b{(t.dc2 * a.across - full_weight * t.q0y) * over_dc1,
                         (t.dc2 * a.down + full_weight * t.q0x) * over_dc1, t.dc2 * a.constant * over_dc1,
                         term_slack * b_terms};
    // c = (100 u - q1x b - q2x a) / q0x
    const weight_plane c{(full_weight - t.q1x * b.across - t.q2x * a.across) * over_q0x,
                         -(t.q1x * b.down + t.q2x * a.down) * over_q0x,
                         -(t.q1x * b.constant + t.q2x * a.constant) * over_q0x, term_slack * c_terms};
    return {make_edges(a), make_edges(b), make_edges(c)};
}

KAXO_KERNEL_BODY double max_of(double p, double q) { return p > q ? p : q; }
KAXO_KERNEL_BODY double min_of(double p, double q) { return p < q ? p : q; }

// One value that is >= 0 exactly where wa, wb and wc all lie within 0..100, so that a cell's test is
// one comparison and the loop that forms it has no branch: the least of the weights, and 100 less
// the greatest, which is >= 0 exactly where the greatest is <= 100 (the difference of two doubles
// this close is exact, and rounding keeps its sign). A NaN weight makes the sum, and 0 times it,
// NaN, as does an infinite one; otherwise 0 times the sum is a zero, which changes nothing.
KAXO_KERNEL_BODY double weights_check(double wa, double wb, double wc) {
    const double least = min_of(min_of(wa, wb), wc);
    const double greatest = max_of(max_of(wa, wb), wc);
    return min_of(least, full_weight - greatest) + 0.0 * (wa + wb + wc);
}

// The cells of one triangle that may pass, in one list so that their weights are worked out as
// vectors of cells whatever the shape of the triangle.
struct cell_list {
    double u[listed_cells], v[listed_cells];
    int cell[listed_cells];  // buffer index of column 40 + u, row 25 - v
    double check[listed_cells];  // >= 0 exactly where all three weights lie within 0..100
    double sum[listed_cells];    // the depth before its rounding to float
};

cell_list candidates;

// Gathers the cells of the box that may pass, column by column: the rows between the three weights'
// edges, kept within a row of the box so that they convert safely even where none is left. Returns
// their count.
int gather_cells(const triangle_box& t) {
    const triangle_edges e = make_triangle_edges(t);
    const double box_first = t.first_row;
    const double box_last = t.last_row;
    int n = 0;
    for (int i = t.first_column; i <= t.last_column; ++i) {
        const double u = i - 40;
        const double from = max_of(max_of(max_of(box_first, e.a.from_across * u + e.a.from_constant),
                                          e.b.from_across * u + e.b.from_constant),
                                   e.c.from_across * u + e.c.from_constant);
        const double to = min_of(min_of(min_of(box_last, e.a.to_across * u + e.a.to_constant),
                                        e.b.to_across * u + e.b.to_constant),
                                 e.c.to_across * u + e.c.to_constant);
        // The first whole row at or after from, within 0..51; the last at or before to, within -1..50.
        const double from_kept = min_of(from, box_last + 1.0);
        const double to_kept = max_of(to, box_first - 1.0);
        int first = static_cast<int>(from_kept);
        first += static_cast<int>(first < from_kept);
        const int last = static_cast<int>(to_kept + 1.0) - 1;
        for (int j = first; j <= last; ++j) {
            candidates.u[n] = u;
            candidates.v[n] = j - 25;
            candidates.cell[n] = buffer_index(i, 50 - j);
            ++n;
        }
    }
    return n;
}

// Plots the triangle's cells that may pass: their three weights and depth sums as vectors of cells,
// without branches, then the depth-tested writes (those of plot_depth) of the cells whose weights all
// lie within 0..100. Each cell's weights are formed exactly as written, whichever cells are listed.
KAXO_KERNEL_BODY void fill_cells(const triangle_box& box, int count) {
    const triangle_box t = box;  // a copy the writes cannot reach, so it stays in registers
    cell_list& c = candidates;
    // Whole blocks, so that no cell falls to a slower loop after the vectors; the cells past count
    // hold whatever an earlier triangle left and are never written.
    const int worked = (count + cell_block - 1) / cell_block * cell_block;
    for (int k = 0; k < worked; ++k) {
        const double u = c.u[k];
        const double v = c.v[k];
        const double u_p0y = u * t.q0y;
        const double f = v * t.q0x - u_p0y;
        const double column_term = (t.q0x - u) * t.dc1;
        const double hundred_u = 100.0 * u;
        const double wa = 100.0 * (t.p1x_minus_p0x * f + column_term) / t.ddet;
        const double wb = (t.dc2 * wa + 100.0 * f) / t.dc1;
        const double wc = (hundred_u - t.q1x * wb - t.q2x * wa) / t.q0x;
        c.check[k] = weights_check(wa, wb, wc);
        c.sum[k] = (wc * t.z0 + wb * t.z1 + wa * t.z2) / 100.0;
    }
    for (int k = 0; k < count; ++k) {
        if (!(c.check[k] >= 0.0)) continue;
        const float depth = static_cast<float>(c.sum[k]);
        const int cell = c.cell[k];
        if (!(depth >= depth_buffer[cell])) continue;
        depth_buffer[cell] = depth;
        colour_buffer[cell] = {t.r, t.g, t.b};
    }
}

void fill_cells_default(const triangle_box& box, int count) { fill_cells(box, count); }

#if KAXO_HAS_WIDE_KERNELS
KAXO_AVX2 void fill_cells_avx2(const triangle_box& box, int count) { fill_cells(box, count); }
KAXO_AVX512 void fill_cells_avx512(const triangle_box& box, int count) { fill_cells(box, count); }
#endif

}  // namespace

void draw_triangle(int slot, float red, float green, float blue) {
    const float *t = triangle_slots[slot];
    const vec3 v0{t[0], t[1], t[2]};
    const vec3 v1{t[3], t[4], t[5]};
    const vec3 v2{t[6], t[7], t[8]};

    // Squared cosine of the normal against the light: the same for both windings, 0 without area.
    const vec3 normal = face_normal(vec_sub(v1, v0), vec_sub(v2, v0));
    const float light = square(vec_dot(vec_normalize(normal), light_dir));
    const float r = red * light;
    const float g = green * light;
    const float b = blue * light;

    // Projected offsets from the screen centre, y up. P0.x divides below.
    const double s0 = projection_scale(v0.z);
    const double s1 = projection_scale(v1.z);
    const double s2 = projection_scale(v2.z);
    const float p0x = guard_zero(static_cast<float>(s0 * v0.x));
    const float p0y = static_cast<float>(s0 * v0.y);
    const float p1x = static_cast<float>(s1 * v1.x);
    const float p1y = static_cast<float>(s1 * v1.y);
    const float p2x = static_cast<float>(s2 * v2.x);
    const float p2y = static_cast<float>(s2 * v2.y);

    // Setup terms in single precision; det uses c1 before c1 is guarded.
    const float c2 = p2x * p0y - p2y * p0x;
    const float c1_raw = p0x * p1y - p1x * p0y;
    const float det = guard_zero((p0x - p2x) * c1_raw + (p0x - p1x) * c2);
    const float c1 = guard_zero(c1_raw);

    // Screen box; j runs downwards with v = j - 25 and is written to row 50 - j.
    const int first_column = box_edge(40.0f + min_f(min_f(p0x, p1x), p2x), 80.0f);
    const int last_column = box_edge(40.0f + max_f(max_f(p0x, p1x), p2x), 80.0f);
    const int first_row = box_edge(25.0f + min_f(min_f(p0y, p1y), p2y), 50.0f);
    const int last_row = box_edge(25.0f + max_f(max_f(p0y, p1y), p2y), 50.0f);

    // Per-cell terms in double. a, b, c are the weights of P2, P1, P0 in hundredths; c comes
    // from the x relation, which decides the edge cells.
    const triangle_box box{p0x, p0y, p1x, p2x, c1, c2, det, static_cast<double>(p1x) - p0x,
                           v0.z, v1.z, v2.z, r, g, b, first_column, last_column, first_row, last_row};
    const int count = gather_cells(box);
#if KAXO_HAS_WIDE_KERNELS
    switch (kernel_version_in_use()) {
        case kernel_version::avx512:
            return fill_cells_avx512(box, count);
        case kernel_version::avx2:
            return fill_cells_avx2(box, count);
        case kernel_version::plain:
            break;
    }
#endif
    fill_cells_default(box, count);
}
