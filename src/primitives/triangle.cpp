// Triangle rasterizer: one flat light per triangle, barycentric coverage of its screen box,
// depth interpolated linearly across the screen, rows mirrored about the centre row.
#include "primitives/triangle.h"

#include "primitives/ball.h"
#include "primitives/light.h"
#include "primitives/vector.h"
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

constexpr int box_rows = 51;  // j = 0..50

// Plots the triangle's cells of the box: a column's three weights for all its rows at once, a loop
// without branches that the compiler runs several rows at a time, then the depth-tested writes of the
// cells whose weights all lie within 0..100.
KAXO_KERNEL_BODY void fill_box(const triangle_box& box) {
    const triangle_box t = box;  // a copy the writes cannot reach, so it stays in registers
    double wa[box_rows], wb[box_rows], wc[box_rows];
    for (int i = t.first_column; i <= t.last_column; ++i) {
        const double u = i - 40;
        const double u_p0y = u * t.q0y;
        const double column_term = (t.q0x - u) * t.dc1;
        const double hundred_u = 100.0 * u;
        for (int j = t.first_row; j <= t.last_row; ++j) {
            const double v = j - 25;
            const double f = v * t.q0x - u_p0y;
            wa[j] = 100.0 * (t.p1x_minus_p0x * f + column_term) / t.ddet;
            wb[j] = (t.dc2 * wa[j] + 100.0 * f) / t.dc1;
            wc[j] = (hundred_u - t.q1x * wb[j] - t.q2x * wa[j]) / t.q0x;
        }
        for (int j = t.first_row; j <= t.last_row; ++j) {
            if (!(wa[j] >= 0.0 && wa[j] <= 100.0)) continue;
            if (!(wb[j] >= 0.0 && wb[j] <= 100.0)) continue;
            if (!(wc[j] >= 0.0 && wc[j] <= 100.0)) continue;
            const float depth = static_cast<float>((wc[j] * t.z0 + wb[j] * t.z1 + wa[j] * t.z2) / 100.0);
            plot_depth(i, 50 - j, depth, t.r, t.g, t.b);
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
