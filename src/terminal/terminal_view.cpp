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

void fill_cells(terminal_cell* line, int from, int to, const terminal_cell& cell) {
    for (int column = from; column < to; ++column) line[column] = cell;
}

// The cell and wide views' look in one colour mode and charset: the colours of each attribute
// byte (bg << 4 | fg) as sent, and the character of each code page 437 byte in each column half (in
// the cell view, the byte's own).
struct colour_pair {
    terminal_colour fg, bg;
};
struct console_look {
    colour_pair colours[256];
    const std::uint32_t* characters[2];
};

// Characters of the 256 bytes in each charset: [charset][form][byte], form 0 the byte's own
// character, 1 and 2 the left and right half of the wide view. Filled on first use.
std::uint32_t character_tables[4][3][256];
bool character_tables_ready[4];

console_look console_look_of(picture_view view, colour_mode mode, terminal_charset charset) {
    const int set = static_cast<int>(charset);
    if (!character_tables_ready[set]) {
        for (int c = 0; c < 256; ++c) {
            const unsigned char byte = static_cast<unsigned char>(c);
            character_tables[set][0][c] = cp437_character(byte, charset);
            character_tables[set][1][c] = cp437_character(wide_character(byte, 0), charset);
            character_tables[set][2][c] = cp437_character(wide_character(byte, 1), charset);
        }
        character_tables_ready[set] = true;
    }
    console_look look{};
    terminal_colour colours[16];
    for (int k = 0; k < 16; ++k) colours[k] = console_colour(k, mode);
    for (int a = 0; a < 256; ++a) look.colours[a] = {colours[a & 15], colours[a >> 4]};
    const bool wide = view == picture_view::wide;
    look.characters[0] = character_tables[set][wide ? 1 : 0];
    look.characters[1] = character_tables[set][wide ? 2 : 0];
    return look;
}

// Writes the terminal cells of `count` terminal columns of one picture row of the cell or wide
// view, from its first shown picture cell on.
void put_console_cells(const unsigned char* chars, const std::uint16_t* attrs, picture_view view,
                       const console_look& look, terminal_cell* out, int count) {
    if (view != picture_view::wide) {
        for (int i = 0; i < count; ++i) {
            const colour_pair c = look.colours[attrs[i] & 0xFF];
            out[i] = {look.characters[0][chars[i]], c.fg, c.bg};
        }
        return;
    }
    for (int column = 0; column < count; ++column) {
        const int i = column / 2;
        const colour_pair c = look.colours[attrs[i] & 0xFF];
        out[column] = {look.characters[column % 2][chars[i]], c.fg, c.bg};
    }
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
    const int per_row = cells_per_row(view);
    const int left = lesser(p.left, grid.columns);
    const int right = lesser(p.left + p.shown_columns * columns_per_cell(view), grid.columns);
    const terminal_cell surround{' ', console_colour(0, mode), console_colour(0, mode)};
    const console_look look = console_look_of(view, mode, charset);
    for (int row = 0; row < grid.rows; ++row) {
        terminal_cell* line = grid.cells + row * grid.columns;
        const int view_row = row - p.top;
        if (view_row < 0 || view_row * per_row >= p.shown_rows) {
            fill_cells(line, 0, grid.columns, surround);
            continue;
        }
        fill_cells(line, 0, left, surround);
        const int picture_row = p.first_row + view_row * per_row;
        if (view == picture_view::blocks) {
            for (int column = left; column < right; ++column) {
                line[column] = view_cell(chars, attrs, view, mode, charset, p.first_column + column - left,
                                         picture_row, 0);
            }
        } else {
            const int first = p.first_column + picture_row * picture_columns;
            put_console_cells(chars + first, attrs + first, view, look, line + left, right - left);
        }
        fill_cells(line, right, grid.columns, surround);
    }
}
