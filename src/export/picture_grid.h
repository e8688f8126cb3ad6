// Picture grid: a frame as the terminal cells that show it, each a character and two 24-bit colours.
#pragma once
#include <cstdint>

// Largest grid: the 80 x 50 cell view (the block view uses 25 rows of it).
constexpr int picture_max_columns = 80;
constexpr int picture_max_rows = 50;

// One terminal cell: a Unicode character drawn in fg over bg (red, green, blue 0..255).
struct picture_cell {
    std::uint32_t glyph;
    std::uint8_t fg[3];
    std::uint8_t bg[3];
};

// columns x rows cells, row-major (cell = column + row * columns).
struct picture_grid {
    int columns;
    int rows;
    picture_cell cells[picture_max_columns * picture_max_rows];
};

// The cell view of planes (console_cells code page 437 bytes and bg << 4 | fg attributes, row-major):
// 80 x 50 cells in the exact 24-bit console palette. Called by the picture and movie writers.
void cell_view_grid(const unsigned char* chars, const std::uint16_t* attrs, picture_grid& grid);
