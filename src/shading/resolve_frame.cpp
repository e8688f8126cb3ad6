// Frame resolve: the render buffers shaded through the colour cube into the character planes.
#include "shading/resolve_frame.h"

#include "shading/colour_cube.h"
#include "shading/render_buffers.h"

void resolve_frame() {
    for (int column = 0; column < screen_columns; ++column) {
        for (int row = 0; row < screen_rows; ++row) {
            const int i = buffer_index(column, row);
            const colour c = colour_buffer[i];
            shade_cell(plane_index(column, row), c.red, c.green, c.blue);
            colour_buffer[i] = colour{0.0f, 0.0f, 0.0f};
            depth_buffer[i] = reset_depth;
        }
    }
}
