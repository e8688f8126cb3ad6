// Ball splatter: each ball is a disc of cells carrying the depth and the lit normal of the
// sphere's front surface; every cell goes through the shared depth-tested write.
#include "primitives/ball.h"

#include <cmath>

#include "primitives/light.h"
#include "shading/kernel_choice.h"
#include "shading/render_buffers.h"

float ball_table[ball_table_size][4];

void plot_depth(int column, int row, float depth, float red, float green, float blue) {
    const int cell = buffer_index(column, row);
    if (!(depth >= depth_buffer[cell])) return;
    depth_buffer[cell] = depth;
    colour_buffer[cell] = {red, green, blue};
}

namespace {

constexpr int disc_rows = 51;  // rows 0..50

// What the cells of one ball's box share: the disc's centre, squared radius and front depth, the
// colour at full light and the box.
struct disc {
    float centre_column, centre_row, z;
    double r2;
    float red, green, blue;
    int first_column, last_column, first_row, last_row;
};

// Draws the disc's cells: for each column, the depth and light of every row of the box in a loop
// without branches (the compiler runs several rows at a time; rows off the disc give values that are
// never used), then the depth-tested writes of the rows on the disc.
KAXO_KERNEL_BODY void fill_disc(const disc& ball) {
    const disc d = ball;  // a copy the writes cannot reach, so it stays in registers
    const vec3 light_towards = light_dir;
    double q2[disc_rows];
    float depth[disc_rows], light[disc_rows];
    for (int i = d.first_column; i <= d.last_column; ++i) {
        // Offsets from the cell to the disc centre, in single precision.
        const float dx = d.centre_column - static_cast<float>(i);
        const double q = d.r2 - static_cast<double>(dx) * dx;
        if (q < 0.0) continue;
        const float h = static_cast<float>(std::sqrt(q));
        const double h2 = static_cast<double>(h) * h;
        for (int j = d.first_row; j <= d.last_row; ++j) {
            const float dy = d.centre_row - static_cast<float>(j);
            q2[j] = h2 - static_cast<double>(dy) * dy;
            // Height of the front surface above the centre, in cells of the projected disc.
            const float dz = static_cast<float>(std::sqrt(q2[j]));
            depth[j] = d.z + dz;
            light[j] = square(vec_dot(vec_normalize({dx, dy, dz}), light_towards));
        }
        for (int j = d.first_row; j <= d.last_row; ++j) {
            if (q2[j] < 0.0) continue;
            const int cell = buffer_index(i, j);
            if (!(depth[j] >= depth_buffer[cell])) continue;
            depth_buffer[cell] = depth[j];
            colour_buffer[cell] = {d.red * light[j], d.green * light[j], d.blue * light[j]};
        }
    }
}

void fill_disc_default(const disc& d) { fill_disc(d); }

#if KAXO_HAS_AVX2_KERNELS
KAXO_AVX2 void fill_disc_avx2(const disc& d) { fill_disc(d); }
#endif

}  // namespace

void draw_ball(int index, float red, float green, float blue) {
    const float *ball = ball_table[index];
    const float z = ball[2];
    const double s = projection_scale(z);
    const float x = static_cast<float>(s * ball[0]);
    const float y = static_cast<float>(s * ball[1]);
    const float r = static_cast<float>(s * ball[3]);

    // Disc centre and box in screen space (cells, rows downwards); a negative radius only
    // swaps the box's edges.
    const float left = static_cast<float>(40.0 + x - r);
    const float right = static_cast<float>(40.0 + x + r);
    const float top = static_cast<float>(25.0 + y - r);
    const float bottom = static_cast<float>(25.0 + y + r);
    const int first_column = box_edge(min_f(left, right), 80.0f);
    const int last_column = box_edge(max_f(left, right), 80.0f);
    const int first_row = box_edge(min_f(top, bottom), 50.0f);
    const int last_row = box_edge(max_f(top, bottom), 50.0f);

    const disc d{40.0f + x, 25.0f + y, z, square(r), red, green, blue,
                 first_column, last_column, first_row, last_row};
#if KAXO_HAS_AVX2_KERNELS
    if (use_avx2_kernels()) {
        fill_disc_avx2(d);
        return;
    }
#endif
    fill_disc_default(d);
}
