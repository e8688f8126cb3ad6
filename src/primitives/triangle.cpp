// Triangle rasterizer: one flat light per triangle, barycentric coverage of its screen box,
// depth interpolated linearly across the screen, rows mirrored about the centre row.
#include "primitives/triangle.h"

#include "primitives/ball.h"
#include "primitives/light.h"
#include "primitives/vector.h"

float triangle_slots[triangle_slot_count][9];

namespace {

// Face normal e1 x e2, each component formed in double and rounded.
vec3 face_normal(vec3 e1, vec3 e2) {
    const double x1 = e1.x, y1 = e1.y, z1 = e1.z;
    return {static_cast<float>(y1 * e2.z - z1 * e2.y), static_cast<float>(z1 * e2.x - x1 * e2.z),
            static_cast<float>(x1 * e2.y - y1 * e2.x)};
}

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
    const double q0x = p0x, q0y = p0y, q1x = p1x, q2x = p2x;
    const double dc1 = c1, dc2 = c2, ddet = det;
    const double p1x_minus_p0x = q1x - q0x;
    const double z0 = v0.z, z1 = v1.z, z2 = v2.z;
    for (int i = first_column; i <= last_column; ++i) {
        const double u = i - 40;
        const double u_p0y = u * q0y;
        const double column_term = (q0x - u) * dc1;
        const double hundred_u = 100.0 * u;
        for (int j = first_row; j <= last_row; ++j) {
            const double v = j - 25;
            const double f = v * q0x - u_p0y;
            // Each weight is tested as soon as it is known, so cells outside stop at the first division.
            const double wa = 100.0 * (p1x_minus_p0x * f + column_term) / ddet;
            if (!(wa >= 0.0 && wa <= 100.0)) continue;
            const double wb = (dc2 * wa + 100.0 * f) / dc1;
            if (!(wb >= 0.0 && wb <= 100.0)) continue;
            const double wc = (hundred_u - q1x * wb - q2x * wa) / q0x;
            if (!(wc >= 0.0 && wc <= 100.0)) continue;
            const float depth = static_cast<float>((wc * z0 + wb * z1 + wa * z2) / 100.0);
            plot_depth(i, 50 - j, depth, r, g, b);
        }
    }
}
