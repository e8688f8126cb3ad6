// Terminal views: placement of the cell, block and wide views, and the terminal cells that show them.
#include "terminal/terminal_view.h"

#include "terminal/cp437.h"
#include "terminal/view_mix.h"

namespace {

constexpr int picture_columns = console_columns;
constexpr int picture_rows = console_rows;
constexpr unsigned char cp437_full_block = 0xDB;
constexpr unsigned char cp437_left_half_block = 0xDD;
constexpr unsigned char cp437_right_half_block = 0xDE;
// Cells less tall than this over their width are nearer square than 1 : 2 (the geometric middle).
constexpr double square_cell_limit = 1.4142135623730951;

// How many terminal columns one picture cell takes, and how many picture rows one terminal row holds.
int columns_per_cell(picture_view view) { return view == picture_view::wide ? 2 : 1; }
int cells_per_row(picture_view view) { return view == picture_view::blocks ? 2 : 1; }

int clip(int value, int low, int high) {
    if (value < low) return low;
    return value > high ? high : value;
}

int lesser(int a, int b) { return a < b ? a : b; }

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

// The terminal cell that shows picture cell (picture_column, picture_row), or in the wide view the
// given half of it. A block cell whose two halves have the same colour is that colour plainly, with
// no foreground of its own, so the encoder can send it with whatever pen costs least.
terminal_cell view_cell(const unsigned char* chars, const std::uint16_t* attrs, picture_view view, colour_mode mode,
                        terminal_charset charset, int picture_column, int picture_row, int half) {
    const int i = picture_column + picture_row * picture_columns;
    if (view == picture_view::blocks) {
        const terminal_colour upper = look_colour(chars, attrs, i, mode);
        const terminal_colour lower = look_colour(chars, attrs, i + picture_columns, mode);
        if (upper == lower) return {' ', any_colour, lower};
        return {upper_half_block, upper, lower};
    }
    const unsigned char character = view == picture_view::wide ? wide_character(chars[i], half) : chars[i];
    return {cp437_character(character, charset), console_colour(attrs[i] & 15, mode),
            console_colour((attrs[i] >> 4) & 15, mode)};
}

// One axis of the placement: the picture's `cells` laid on `room` terminal cells at `per` terminal
// cells per picture cell (or, for per < 0, -per picture cells per terminal cell), centred in the
// room but kept within the first `drawn` cells.
struct axis {
    int view, start, first, shown;  // as view_placement's: terminal cells, then picture cells
};
axis place_axis(int cells, int per, int room, int drawn) {
    axis a{};
    a.view = per > 0 ? cells * per : cells / -per;
    a.shown = per > 0 ? lesser(cells, room / per) : lesser(cells, room * -per);
    const int used = per > 0 ? a.shown * per : a.shown / -per;
    a.first = (cells - a.shown) / 2;
    a.start = (room - used) / 2;
    if (a.start + used > drawn) a.start = drawn > used ? drawn - used : 0;
    return a;
}

}  // namespace

unsigned char wide_character(unsigned char character, int half) {
    if (character == cp437_left_half_block) return half == 0 ? cp437_full_block : ' ';
    if (character == cp437_right_half_block) return half == 0 ? ' ' : cp437_full_block;
    return character;
}

double cell_aspect_of(int columns, int rows, int width_pixels, int height_pixels) {
    if (columns <= 0 || rows <= 0 || width_pixels <= 0 || height_pixels <= 0) return usual_cell_aspect;
    return (static_cast<double>(height_pixels) / rows) / (static_cast<double>(width_pixels) / columns);
}

picture_view pick_view(console_view chosen, int columns, int rows, terminal_charset charset, double cell_aspect) {
    if (chosen == console_view::wide) return picture_view::wide;
    if (chosen == console_view::cells) return picture_view::cells;
    const bool square = cell_aspect > 0.0 && cell_aspect < square_cell_limit;
    if (chosen == console_view::automatic && square) return picture_view::cells;
    const bool wide_fits = columns >= 2 * picture_columns && rows >= picture_rows;
    if (chosen == console_view::automatic && wide_fits) return picture_view::wide;
    return charset == terminal_charset::utf8 ? picture_view::blocks : picture_view::cells;
}

view_placement place_view(picture_view view, int columns, int rows) {
    const axis across = place_axis(picture_columns, columns_per_cell(view), columns, grid_max_columns);
    const axis down = place_axis(picture_rows, -cells_per_row(view), rows, grid_max_rows);
    view_placement p{};
    p.view_columns = across.view;
    p.view_rows = down.view;
    p.left = across.start;
    p.top = down.start;
    p.first_column = across.first;
    p.first_row = down.first;
    p.shown_columns = across.shown;
    p.shown_rows = down.shown;
    p.whole = p.shown_columns == picture_columns && p.shown_rows == picture_rows;
    return p;
}

void build_view_grid(const unsigned char* chars, const std::uint16_t* attrs, picture_view view, colour_mode mode,
                     terminal_charset charset, int columns, int rows, terminal_grid& grid) {
    grid.columns = clip(columns, 1, grid_max_columns);
    grid.rows = clip(rows, 1, grid_max_rows);
    const view_placement p = place_view(view, columns < 1 ? 1 : columns, rows < 1 ? 1 : rows);
    const int per_cell = columns_per_cell(view);
    const int per_row = cells_per_row(view);
    const int used_columns = p.shown_columns * per_cell;
    const terminal_cell surround{' ', console_colour(0, mode), console_colour(0, mode)};
    for (int row = 0; row < grid.rows; ++row) {
        terminal_cell* line = grid.cells + row * grid.columns;
        const int view_row = row - p.top;
        const bool picture_line = view_row >= 0 && view_row * per_row < p.shown_rows;
        for (int column = 0; column < grid.columns; ++column) {
            const int view_column = column - p.left;
            if (!picture_line || view_column < 0 || view_column >= used_columns) {
                line[column] = surround;
                continue;
            }
            line[column] = view_cell(chars, attrs, view, mode, charset, p.first_column + view_column / per_cell,
                                     p.first_row + view_row * per_row, view_column % per_cell);
        }
    }
}
