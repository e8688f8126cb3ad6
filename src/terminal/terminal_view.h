// Terminal views: the 80 x 50 picture laid on a terminal of any size, as a grid of terminal cells.
#pragma once
#include <cstdint>

#include "terminal/terminal_grid.h"
#include "terminal/terminal_text.h"

// How the 80 x 50 picture is laid on a terminal. cells: one terminal cell per picture cell.
// blocks: two picture rows per terminal row, as upper half blocks. wide: each picture cell as two
// terminal columns (160 x 50). automatic: the largest view in true proportion that the terminal
// has room for. The Windows console always shows cells.
enum class console_view { automatic, cells, blocks, wide };

// cells: one terminal cell per picture cell (80 x 50 terminal cells), true on square terminal
// cells. blocks: two picture rows per terminal row (80 x 25), each terminal cell an upper half
// block in the upper picture cell's colour over the lower one's, so that each about 1 : 2 terminal
// cell holds two about square picture cells. wide: each picture cell as two terminal columns
// (160 x 50) that show its character twice in its colours: the text-mode look, true on about
// 1 : 2 terminal cells.
enum class picture_view { cells, blocks, wide };

// The upper half block of the block view.
constexpr std::uint32_t upper_half_block = 0x2580;

// Height over width of a terminal cell whose shape is not known: most fonts' cells are about twice
// as tall as wide.
constexpr double usual_cell_aspect = 2.0;

// Height over width of the cells of a terminal of columns x rows cells that reports its text area
// as width_pixels x height_pixels (TIOCGWINSZ); usual_cell_aspect when any of them is 0 or less.
double cell_aspect_of(int columns, int rows, int width_pixels, int height_pixels);

// The view for a terminal of columns x rows whose cells are cell_aspect times as tall as wide
// (usual_cell_aspect when unknown; a value that is not a positive number counts as unknown). The
// chosen one, or for automatic the largest view in true proportion: on cells nearer square than
// 1 : 2 (aspect below the square root of 2) the cell view; on others the wide view where the
// terminal has 160 x 50 cells, else the block view. Blocks need the upper half block, which only
// UTF-8 has, so any other charset gets cells in their place. Called by the console every frame.
picture_view pick_view(console_view chosen, int columns, int rows, terminal_charset charset, double cell_aspect);

// Where a view lands on a terminal of columns x rows (each at least 1, any size).
struct view_placement {
    int view_columns, view_rows;    // terminal cells the whole view needs: 80 x 50, 80 x 25 or 160 x 50
    int left, top;                  // terminal cell that shows the first shown picture cell
    int first_column, first_row;    // first picture column and row shown (0..79, 0..49)
    int shown_columns, shown_rows;  // picture columns and rows shown
    bool whole;                     // every picture cell is shown
};

// Centres the view both ways in the whole terminal, but never beyond the grid's largest size, which
// is all the console draws. Where the terminal is smaller, the centred part that fits is shown,
// counted in whole picture cells: in an 80 x 24 terminal the block view shows picture rows 1 to 48.
view_placement place_view(picture_view view, int columns, int rows);

// The code page 437 character that column half (0 left, 1 right) of a picture cell shows in the
// wide view: the cell's own character twice, since two of any glyph side by side ink the pair as
// much as one inks its cell, except the left and right half blocks, whose ink belongs wholly on one
// side (a full block there and a space on the other).
unsigned char wide_character(unsigned char character, int half);

// Builds the terminal's whole screen for the planes (char_plane and attr_plane layout: 80 x 50
// code page 437 bytes and bg << 4 | fg attributes, row-major): the placed view, and every other
// cell a black space. Colours are those of mode: in the cell and wide views the console colours as
// console_colour sends them, in the block view the mixed look of each picture cell (cell_look) or
// its nearest classic or xterm-256 colour. A block cell whose halves match is a space of that
// colour with fg any_colour. Characters are given as charset can send them. The view is placed on a
// terminal of columns x rows (each at least 1); the grid is its top-left part, each side clipped to
// the grid maximum. Pure: needs no terminal. Called by the console for every frame, and for
// pictures of a frame.
void build_view_grid(const unsigned char* chars, const std::uint16_t* attrs, picture_view view, colour_mode mode,
                     terminal_charset charset, int columns, int rows, terminal_grid& grid);

// build_view_grid in 24-bit colour when truecolor, else in the 16 classic colours.
inline void build_view_grid(const unsigned char* chars, const std::uint16_t* attrs, picture_view view, bool truecolor,
                            terminal_charset charset, int columns, int rows, terminal_grid& grid) {
    build_view_grid(chars, attrs, view, truecolor ? colour_mode::truecolor : colour_mode::sixteen, charset, columns,
                    rows, grid);
}
