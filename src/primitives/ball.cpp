// Ball splatter: each ball is a disc of cells carrying the depth and the lit normal of the
// sphere's front surface; every cell goes through the shared depth-tested write.
#include "primitives/ball.h"

#include <cmath>

#include "primitives/light.h"
#include "shading/render_buffers.h"

float ball_table[ball_table_size][4];

void plot_depth(int column, int row, float depth, float red, float green, float blue) {
    const int cell = buffer_index(column, row);
    if (!(depth >= depth_buffer[cell])) return;
    depth_buffer[cell] = depth;
    colour_buffer[cell] = {red, green, blue};
}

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

    const float centre_column = 40.0f + x;
    const float centre_row = 25.0f + y;
    const double r2 = square(r);
    for (int i = first_column; i <= last_column; ++i) {
        // Offsets from the cell to the disc centre, in single precision.
        const float dx = centre_column - static_cast<float>(i);
        const double q = r2 - static_cast<double>(dx) * dx;
        if (q < 0.0) continue;
        const float h = static_cast<float>(std::sqrt(q));
        const double h2 = static_cast<double>(h) * h;
        for (int j = first_row; j <= last_row; ++j) {
            const float dy = centre_row - static_cast<float>(j);
            const double q2 = h2 - static_cast<double>(dy) * dy;
            if (q2 < 0.0) continue;
            // Height of the front surface above the centre, in cells of the projected disc.
            const float dz = static_cast<float>(std::sqrt(q2));
            const float depth = z + dz;
            const int cell = buffer_index(i, j);
            if (!(depth >= depth_buffer[cell])) continue;  // hidden: skip the lighting
            const float light = square(vec_dot(vec_normalize({dx, dy, dz}), light_dir));
            depth_buffer[cell] = depth;
            colour_buffer[cell] = {red * light, green * light, blue * light};
        }
    }
}
