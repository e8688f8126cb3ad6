// Picture grid: the cell view of a frame in the exact 24-bit console palette.
#include "export/picture_grid.h"

#include <cstring>

#include "platform/cp437.h"
#include "platform/terminal_text.h"

void cell_view_grid(const unsigned char* chars, const std::uint16_t* attrs, picture_grid& grid) {
    grid.columns = console_columns;
    grid.rows = console_rows;
    for (int i = 0; i < console_cells; ++i) {
        picture_cell& cell = grid.cells[i];
        cell.glyph = cp437_unicode[chars[i]];
        std::memcpy(cell.fg, console_rgb[attrs[i] & 15], 3);
        std::memcpy(cell.bg, console_rgb[(attrs[i] >> 4) & 15], 3);
    }
}
