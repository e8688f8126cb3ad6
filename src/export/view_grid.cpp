// View grid: the cell view of the planes as terminal cells, as the console builds it.
#include "export/view_grid.h"

#include "platform/cp437.h"
#include "platform/terminal_text.h"
#include "shading/render_buffers.h"

namespace {

terminal_colour console_colour(int index, bool truecolor) {
    const std::uint8_t* rgb = console_rgb[index & 15];
    return truecolor ? rgb_colour(rgb[0], rgb[1], rgb[2]) : classic_colour(index);
}

}  // namespace

void export_view_grid(export_view, bool truecolor, terminal_grid& grid) {
    grid.columns = console_columns;
    grid.rows = console_rows;
    for (int cell = 0; cell < console_cells; ++cell) {
        terminal_cell& out = grid.cells[cell];
        out.character = cp437_unicode[char_plane[cell]];
        out.fg = console_colour(attr_plane[cell] & 15, truecolor);
        out.bg = console_colour((attr_plane[cell] >> 4) & 15, truecolor);
    }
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
