// View grid: the planes as the terminal cells a view shows, built by the console's own view builder.
#include "export/view_grid.h"

#include "terminal/terminal_text.h"
#include "shading/render_buffers.h"

void export_view_grid(picture_view view, colour_mode mode, terminal_grid& grid) {
    const view_placement whole = place_view(view, grid_max_columns, grid_max_rows);
    build_view_grid(char_plane, attr_plane, view, mode, terminal_charset::utf8, whole.view_columns,
                    whole.view_rows, grid);
}

void colour_rgb(terminal_colour colour, unsigned char* rgb) {
    if (!is_rgb_colour(colour)) {
        const std::uint8_t* classic = console_rgb[colour & 15];
        rgb[0] = classic[0], rgb[1] = classic[1], rgb[2] = classic[2];
        return;
    }
    rgb[0] = static_cast<unsigned char>(colour >> 16);
    rgb[1] = static_cast<unsigned char>(colour >> 8);
    rgb[2] = static_cast<unsigned char>(colour);
}
