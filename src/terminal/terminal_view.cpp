// Terminal views: placement of the cell and block views, and the terminal cells that show them.
#include "terminal/terminal_view.h"

#include "terminal/cp437.h"
#include "terminal/view_mix.h"

namespace {

constexpr int picture_columns = console_columns;
constexpr int picture_rows = console_rows;

int clip(int value, int low, int high) {
    if (value < low) return low;
    return value > high ? high : value;
}

// The block view's colour of picture cell i.
terminal_colour look_colour(const unsigned char* chars, const std::uint16_t* attrs, int i, colour_mode mode) {
    switch (mode) {
        case colour_mode::sixteen: return classic_colour(cell_look_classic(chars[i], attrs[i]));
        case colour_mode::palette256: return palette_colour(cell_look_palette256(chars[i], attrs[i]));
        case colour_mode::truecolor: break;
    }
    const rgb8 c = cell_look(chars[i], attrs[i]);
    return rgb_colour(c.red, c.green, c.blue);
}

// The picture cell at (column, row) of the terminal, as the view shows it. A block cell whose two
// halves have the same colour is that colour plainly, with no foreground of its own, so the
// encoder can send it with whatever pen costs least.
terminal_cell view_cell(const unsigned char* chars, const std::uint16_t* attrs, picture_view view, colour_mode mode,
                        terminal_charset charset, int picture_column, int picture_row) {
    const int i = picture_column + picture_row * picture_columns;
    if (view == picture_view::cells) {
        return {cp437_character(chars[i], charset), console_colour(attrs[i] & 15, mode),
                console_colour((attrs[i] >> 4) & 15, mode)};
    }
    const terminal_colour upper = look_colour(chars, attrs, i, mode);
    const terminal_colour lower = look_colour(chars, attrs, i + picture_columns, mode);
    if (upper == lower) return {' ', any_colour, lower};
    return {upper_half_block, upper, lower};
}

}  // namespace

picture_view pick_view(console_view chosen, int columns, int rows, terminal_charset charset) {
    if (charset != terminal_charset::utf8) return picture_view::cells;
    if (chosen == console_view::cells) return picture_view::cells;
    if (chosen == console_view::blocks) return picture_view::blocks;
    return columns >= picture_columns && rows >= picture_rows ? picture_view::cells : picture_view::blocks;
}

view_placement place_view(picture_view view, int columns, int rows) {
    const int rows_per_cell = view == picture_view::blocks ? 2 : 1;
    view_placement p{};
    p.view_columns = picture_columns;
    p.view_rows = picture_rows / rows_per_cell;
    if (columns >= p.view_columns) {
        p.left = (columns - p.view_columns) / 2;
        p.shown_columns = picture_columns;
    } else {
        p.first_column = (picture_columns - columns) / 2;
        p.shown_columns = columns;
    }
    if (rows >= p.view_rows) {
        p.top = (rows - p.view_rows) / 2;
        p.shown_rows = picture_rows;
    } else {
        p.shown_rows = rows * rows_per_cell;
        p.first_row = (picture_rows - p.shown_rows) / 2;
    }
    p.whole = p.shown_columns == picture_columns && p.shown_rows == picture_rows;
    return p;
}

void build_view_grid(const unsigned char* chars, const std::uint16_t* attrs, picture_view view, colour_mode mode,
                     terminal_charset charset, int columns, int rows, terminal_grid& grid) {
    grid.columns = clip(columns, 1, grid_max_columns);
    grid.rows = clip(rows, 1, grid_max_rows);
    const view_placement p = place_view(view, grid.columns, grid.rows);
    const int rows_per_cell = view == picture_view::blocks ? 2 : 1;
    const terminal_cell surround{' ', console_colour(0, mode), console_colour(0, mode)};
    for (int row = 0; row < grid.rows; ++row) {
        terminal_cell* line = grid.cells + row * grid.columns;
        const int view_row = row - p.top;
        const bool picture_line = view_row >= 0 && view_row * rows_per_cell < p.shown_rows;
        for (int column = 0; column < grid.columns; ++column) {
            const int view_column = column - p.left;
            if (!picture_line || view_column < 0 || view_column >= p.shown_columns) {
                line[column] = surround;
                continue;
            }
            line[column] = view_cell(chars, attrs, view, mode, charset, p.first_column + view_column,
                                     p.first_row + view_row * rows_per_cell);
        }
    }
}
