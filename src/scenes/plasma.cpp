// Plasma: two swinging systems of concentric rings whose interference fills the backdrop.
#include <cmath>

#include "primitives/fast_cos.h"
#include "primitives/lib_trig.h"
#include "primitives/vector.h"
#include "scenes/scenes.h"
#include "shading/kernel_choice.h"
#include "shading/render_buffers.h"

namespace {

constexpr float wave_time_divisor = 10.0f;  // ring wave number k = cos(t / 10), radians per cell
constexpr float pulse_rate = 6.0f;          // orbit radius swings with cos(6t)
constexpr float orbit_amplitude = 10.0f;    // orbit radius 10 cos(6t) + 15: 5..25 cells
constexpr float orbit_offset = 15.0f;
constexpr float angle_factor = 3.0f;        // orbit angle 3k radians
constexpr float centre_column = 40.0f;      // the point both ring centres swing about
constexpr float centre_row = 25.0f;
constexpr float plasma_red = 0.5f;
constexpr float blue_time_divisor = 3.0f;   // blue 0.5 cos^2(t / 3)
constexpr float blue_amplitude = 0.5f;

// Ring term of one centre from the cosine of its ring argument k d (k the wave number, d the
// distance): (1 + cos(k d)) / 2, within 0..1.
KAXO_KERNEL_BODY float ring(float cosine) { return (1.0f + cosine) / 2.0f; }

// Squared offsets, in double, of every column and every row from one centre: the single-precision
// difference widened and squared, as vec_distance forms them. The offset in z is 0 and adds nothing.
struct squared_offsets {
    double column[screen_columns];
    double row[screen_rows];
};

void measure_offsets(vec3 centre, squared_offsets& out) {
    for (int x = 0; x < screen_columns; ++x) {
        const double dx = static_cast<float>(x) - centre.x;
        out.column[x] = dx * dx;
    }
    for (int y = 0; y < screen_rows; ++y) {
        const double dy = static_cast<float>(y) - centre.y;
        out.row[y] = dy * dy;
    }
}

// vec_distance from cell (x, y, 0) to the centre the offsets were measured from.
KAXO_KERNEL_BODY float distance(const squared_offsets& o, int x, int y) {
    return static_cast<float>(std::sqrt(o.column[x] + o.row[y]));
}

// Green of every cell, the product of both ring terms, for wave number k: row by row in passes, the
// ring arguments of the whole row (a loop of independent square roots and products), then their
// cosines a block at a time, then the products.
using green_plane = float[screen_rows][screen_columns];

KAXO_KERNEL_BODY void ring_greens(float k, const squared_offsets& offsets1, const squared_offsets& offsets2,
                                  green_plane& green) {
    float argument1[screen_columns], argument2[screen_columns];
    float cosine1[screen_columns], cosine2[screen_columns];
    for (int y = 0; y < screen_rows; ++y) {
        for (int x = 0; x < screen_columns; ++x) {
            argument1[x] = k * distance(offsets1, x, y);
            argument2[x] = k * distance(offsets2, x, y);
        }
        fast_cos_block<screen_columns>(argument1, cosine1);
        fast_cos_block<screen_columns>(argument2, cosine2);
        for (int x = 0; x < screen_columns; ++x) green[y][x] = ring(cosine1[x]) * ring(cosine2[x]);
    }
}

void ring_greens_default(float k, const squared_offsets& offsets1, const squared_offsets& offsets2,
                         green_plane& green) {
    ring_greens(k, offsets1, offsets2, green);
}

#if KAXO_HAS_AVX2_KERNELS
KAXO_AVX2 void ring_greens_avx2(float k, const squared_offsets& offsets1, const squared_offsets& offsets2,
                                green_plane& green) {
    ring_greens(k, offsets1, offsets2, green);
}
#endif

}  // namespace

// Arithmetic is single precision throughout; cells are addressed by their integer column and row.
void scene_plasma(float t) {
    const float k = lib_cos(t / wave_time_divisor);
    const float orbit = orbit_amplitude * lib_cos(pulse_rate * t) + orbit_offset;
    const float angle = angle_factor * k;
    const float cx = orbit * lib_cos(angle);
    const float cy = orbit * lib_sin(angle);
    const vec3 centre1{centre_column + cx, centre_row + cy, 0.0f};
    const vec3 centre2{centre_column - cx, centre_row - cy, 0.0f};
    const float b = lib_cos(t / blue_time_divisor);
    const float blue = blue_amplitude * b * b;
    static squared_offsets offsets1, offsets2;
    measure_offsets(centre1, offsets1);
    measure_offsets(centre2, offsets2);

    static green_plane green;
#if KAXO_HAS_AVX2_KERNELS
    if (use_avx2_kernels()) {
        ring_greens_avx2(k, offsets1, offsets2, green);
    } else {
        ring_greens_default(k, offsets1, offsets2, green);
    }
#else
    ring_greens_default(k, offsets1, offsets2, green);
#endif
    for (int y = 0; y < screen_rows; ++y) {
        for (int x = 0; x < screen_columns; ++x) {
            const int i = buffer_index(x, y);
            if (!(depth_buffer[i] <= backdrop_depth)) continue;  // something nearer is already there
            depth_buffer[i] = backdrop_depth;
            colour_buffer[i] = colour{plasma_red, green[y][x], blue};
        }
    }
}
