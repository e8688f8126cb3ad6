// Terminal grid: what a terminal shows, as cells that each hold a character and two colours.
#pragma once
#include <cstdint>

// A colour as sent to a terminal: one of the 16 classic colours (its console colour index 0..15,
// blue in bit 0, red in bit 2, bright in bit 3), an xterm-256 palette index (palette_colour_flag |
// index) or a 24-bit colour (rgb_colour_flag | r << 16 | g << 8 | b). unknown_colour stands for a
// pen whose colour is not known; any_colour for a cell's foreground that nothing shows (a space).
using terminal_colour = std::uint32_t;
constexpr terminal_colour rgb_colour_flag = 0x01000000u;
constexpr terminal_colour palette_colour_flag = 0x02000000u;
constexpr terminal_colour unknown_colour = 0xFFFFFFFFu;
constexpr terminal_colour any_colour = 0xFFFFFFFEu;

// How many colours a terminal is sent: the 16 classic ones, xterm-256 indices, or 24-bit colours.
enum class colour_mode { sixteen, palette256, truecolor };

// The classic colour of console colour index 0..15.
constexpr terminal_colour classic_colour(int index) { return static_cast<terminal_colour>(index & 15); }

// The xterm-256 colour of palette index 0..255.
constexpr terminal_colour palette_colour(int index) {
    return palette_colour_flag | static_cast<terminal_colour>(index & 255);
}

// A 24-bit colour; each component 0..255.
constexpr terminal_colour rgb_colour(int red, int green, int blue) {
    return rgb_colour_flag | static_cast<terminal_colour>((red & 255) << 16 | (green & 255) << 8 | (blue & 255));
}

constexpr bool is_rgb_colour(terminal_colour c) { return (c >> 24) == 1; }
constexpr bool is_palette_colour(terminal_colour c) { return (c >> 24) == 2; }

// One terminal cell: a Unicode character shown in fg over bg. A space with fg any_colour is the
// plain colour bg, which the encoder may send as a space in bg or a full block in fg.
struct terminal_cell {
    std::uint32_t character;
    terminal_colour fg, bg;
};

constexpr bool operator==(const terminal_cell& a, const terminal_cell& b) {
    return a.character == b.character && a.fg == b.fg && a.bg == b.bg;
}
constexpr bool operator!=(const terminal_cell& a, const terminal_cell& b) { return !(a == b); }

// The largest terminal drawn: bigger ones are drawn in their top-left grid_max_columns x
// grid_max_rows cells.
constexpr int grid_max_columns = 512;
constexpr int grid_max_rows = 256;
constexpr int grid_max_cells = grid_max_columns * grid_max_rows;

// A whole terminal screen of columns x rows cells (each 1..the maximum), row-major:
// cell = column + row * columns.
struct terminal_grid {
    int columns;
    int rows;
    terminal_cell cells[grid_max_cells];
};
