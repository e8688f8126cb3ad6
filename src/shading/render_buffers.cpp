// Render buffers: storage of the canvas and planes, and their start-up reset.
#include "shading/render_buffers.h"

colour colour_buffer[buffer_cells];
float depth_buffer[buffer_cells];
float glow_buffer[buffer_cells];
unsigned char char_plane[plane_cells];
std::uint16_t attr_plane[plane_cells];

void reset_render_buffers() {
    for (int column = 0; column < screen_columns; ++column) {
        for (int row = 0; row < screen_rows; ++row) {
            const int i = buffer_index(column, row);
            colour_buffer[i] = colour{0.0f, 0.0f, 0.0f};
            glow_buffer[i] = 0.0f;
            depth_buffer[i] = reset_depth;
        }
    }
}
