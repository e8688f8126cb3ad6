// Triangle rasterizer: one flat light per triangle, barycentric coverage of its screen box,
// depth interpolated linearly across the screen, rows mirrored about the centre row.
#include "primitives/triangle.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "primitives/ball.h"
#include "primitives/light.h"
#include "primitives/vector.h"
#include "shading/render_buffers.h"
#include "shading/kernel_choice.h"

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

constexpr int box_rows = 51;                          // j = 0..50
constexpr int row_block = 4;                          // rows worked out together
constexpr int block_rows = box_rows + row_block - 1;  // the last block may run 3 rows past row 50
constexpr double row_offset = 25.0;                   // v = j - 25
constexpr double column_reach = 41.0;                 // |u| <= 40 for the columns 0..80
constexpr double row_reach = 26.0;                    // |v| <= 25 for the rows 0..50
constexpr double full_weight = 100.0;                 // weights in hundredths

// Slack, relative to the size of the terms that form a weight, by which the rounded weights may
// stray from the straight line through them: about 10^9 times the rounding error of the few double
// operations that form them, so no cell the line leaves out could pass.
constexpr double line_slack = 1e-6;

// 0 <= w <= 100, false for NaN; quiet comparisons, which the compiler turns into selects.
KAXO_KERNEL_BODY bool within_weight(double w) {
    return std::isgreaterequal(w, 0.0) & std::islessequal(w, full_weight);
}

// Kept where keep is all ones, else replacement: by bits, so that no branch depends on the cell.
KAXO_KERNEL_BODY float select_bits(std::uint32_t keep, float kept, float replacement) {
    std::uint32_t k, r;
    std::memcpy(&k, &kept, sizeof k);
    std::memcpy(&r, &replacement, sizeof r);
    const std::uint32_t bits = (k & keep) | (r & ~keep);
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// The rows v of column u where one weight can pass lie within from(u)..to(u), straight lines in u.
struct row_band {
    double from_across, from_constant, to_across, to_constant;
};

// The band of a weight w(u, v) = across u + down v + constant, where the weights as rounded lie within
// stray (hundredths) of it: the rows where it comes within stray of 0..100, one row more each side for
// the rounding of the band itself. A weight that does not change down a column, or is not finite,
// leaves every row in the band, which is always safe.
row_band make_band(double across, double down, double constant, double stray) {
    const double per_row = 1.0 / down;
    const bool usable = std::isfinite(across) && std::isfinite(constant) && std::isfinite(stray) &&
                        std::isfinite(per_row) && down != 0.0;
    if (!usable) return {0.0, -HUGE_VAL, 0.0, HUGE_VAL};
    const double low = -stray;
    const double high = full_weight + stray;
    const double first = per_row > 0.0 ? low : high;
    const double last = per_row > 0.0 ? high : low;
    return {-across * per_row, (first - constant) * per_row - 1.0, -across * per_row,
            (last - constant) * per_row + 1.0};
}

// A weight's plane w(u, v) = across u + down v + constant, from which its band is made; stray as above.
struct weight_plane {
    double across, down, constant, stray;
};

// The three weights' bands of a triangle, solved once so that each column's rows come from a few
// multiplies: the weights as formed cell by cell are these planes up to rounding, which the strays
// bound by the size of the terms that form them over the whole screen.
struct triangle_planes {
    row_band a, b, c;
};

triangle_planes make_planes(const triangle_box& t) {
    // Multiplies by reciprocals: the planes need not be exact, the slack covers their rounding too.
    const double over_ddet = 1.0 / t.ddet;
    const double over_dc1 = 1.0 / t.dc1;
    const double over_q0x = 1.0 / t.q0x;
    const double f_reach = row_reach * std::fabs(t.q0x) + column_reach * std::fabs(t.q0y);  // |f| bound
    const double column_term_reach = (std::fabs(t.q0x) + column_reach) * std::fabs(t.dc1);
    const double a_terms =
        full_weight * (std::fabs(t.p1x_minus_p0x) * f_reach + column_term_reach) * std::fabs(over_ddet);
    const weight_plane a{-full_weight * (t.p1x_minus_p0x * t.q0y + t.dc1) * over_ddet,
                         full_weight * t.p1x_minus_p0x * t.q0x * over_ddet, full_weight * t.q0x * t.dc1 * over_ddet,
                         line_slack * (a_terms + full_weight)};
    const weight_plane b{
        (t.dc2 * a.across - full_weight * t.q0y) * over_dc1, (t.dc2 * a.down + full_weight * t.q0x) * over_dc1,
        t.dc2 * a.constant * over_dc1,
        (std::fabs(t.dc2) * (a.stray + line_slack * a_terms) +
         line_slack * full_weight * (std::fabs(t.dc2) + f_reach)) * std::fabs(over_dc1) +
            line_slack * full_weight};
    const weight_plane c{
        (full_weight - t.q1x * b.across - t.q2x * a.across) * over_q0x,
        (-t.q1x * b.down - t.q2x * a.down) * over_q0x, (-t.q1x * b.constant - t.q2x * a.constant) * over_q0x,
        (std::fabs(t.q1x) * b.stray + std::fabs(t.q2x) * a.stray +
         line_slack * full_weight * (column_reach + std::fabs(t.q1x) + std::fabs(t.q2x))) * std::fabs(over_q0x) +
            line_slack * full_weight};
    return {make_band(a.across, a.down, a.constant, a.stray), make_band(b.across, b.down, b.constant, b.stray),
            make_band(c.across, c.down, c.constant, c.stray)};
}

// Narrows lo..hi (v) to the band's rows of column u.
KAXO_KERNEL_BODY void narrow_to_band(const row_band& band, double u, double& lo, double& hi) {
    const double from = band.from_across * u + band.from_constant;
    const double to = band.to_across * u + band.to_constant;
    lo = from > lo ? from : lo;
    hi = to < hi ? to : hi;
}

// The rows of column u (first..last, as j) where the triangle's three weights can all lie within
// 0..100; cells of the box outside them fail a weight's test. Empty when last < first.
KAXO_KERNEL_BODY void column_rows(const triangle_box& t, const triangle_planes& p, double u, int& first,
                                  int& last) {
    double lo = t.first_row - row_offset;
    double hi = t.last_row - row_offset;
    narrow_to_band(p.a, u, lo, hi);
    narrow_to_band(p.b, u, lo, hi);
    narrow_to_band(p.c, u, lo, hi);
    // lo and hi lie within the box's rows unless hi < lo.
    if (hi < lo) {
        first = 0;
        last = -1;
        return;
    }
    first = static_cast<int>(std::ceil(lo + row_offset));
    last = static_cast<int>(std::floor(hi + row_offset));
}

// Plots the triangle's cells of the box. For the rows of a column where the weights can pass, the
// three weights and the depth are worked out a block of rows at a time without branches (the compiler
// runs a block as vectors); then each of those cells is written where its weights all lie within
// 0..100 and its depth passes the depth test (the test of plot_depth), by selects rather than
// branches, since which cells pass changes from column to column.
KAXO_KERNEL_BODY void fill_box(const triangle_box& box) {
    const triangle_box t = box;  // a copy the writes cannot reach, so it stays in registers
    const triangle_planes planes = make_planes(t);
    double wa[block_rows], wb[block_rows], wc[block_rows], depth[block_rows];
    for (int i = t.first_column; i <= t.last_column; ++i) {
        const double u = i - 40;
        int first_row, last_row;
        column_rows(t, planes, u, first_row, last_row);
        const double u_p0y = u * t.q0y;
        const double column_term = (t.q0x - u) * t.dc1;
        const double hundred_u = 100.0 * u;
        // Rows downwards on screen (row = 50 - j), whole blocks of them, so that no row is left to a
        // slower loop after the vectors.
        const int top = 50 - last_row;
        const int worked_rows =
            last_row < first_row ? 0 : (last_row - first_row + row_block) / row_block * row_block;
        for (int k = 0; k < worked_rows; ++k) {
            const int row = top + k;
            const double v = 25 - row;
            const double f = v * t.q0x - u_p0y;
            wa[row] = 100.0 * (t.p1x_minus_p0x * f + column_term) / t.ddet;
            wb[row] = (t.dc2 * wa[row] + 100.0 * f) / t.dc1;
            wc[row] = (hundred_u - t.q1x * wb[row] - t.q2x * wa[row]) / t.q0x;
            depth[row] = (wc[row] * t.z0 + wb[row] * t.z1 + wa[row] * t.z2) / 100.0;
        }
        float* const depths = &depth_buffer[buffer_index(i, 0)];
        colour* const colours = &colour_buffer[buffer_index(i, 0)];
        for (int row = top; row <= 50 - first_row; ++row) {
            const float z = static_cast<float>(depth[row]);
            const bool drawn = within_weight(wa[row]) & within_weight(wb[row]) & within_weight(wc[row]) &
                               std::isgreaterequal(z, depths[row]);
            const std::uint32_t keep = static_cast<std::uint32_t>(drawn) - 1u;  // all ones where not drawn
            depths[row] = select_bits(keep, depths[row], z);
            colour& c = colours[row];
            c.red = select_bits(keep, c.red, t.r);
            c.green = select_bits(keep, c.green, t.g);
            c.blue = select_bits(keep, c.blue, t.b);
        }
    }
}

void fill_box_default(const triangle_box& box) { fill_box(box); }

#if KAXO_HAS_AVX2_KERNELS
KAXO_AVX2 void fill_box_avx2(const triangle_box& box) { fill_box(box); }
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
#if KAXO_HAS_AVX2_KERNELS
    if (use_avx2_kernels()) {
        fill_box_avx2(box);
        return;
    }
#endif
    fill_box_default(box);
}
