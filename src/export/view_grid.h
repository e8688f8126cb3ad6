// View grid: the frame in the planes as the terminal cells a view shows, for the exporters.
#pragma once

#include "terminal/terminal_grid.h"
#include "terminal/terminal_view.h"

// Fills grid with the frame now in char_plane and attr_plane as the view shows it on a UTF-8
// terminal of exactly the view's size (80 x 50 cells, 80 x 25 blocks or 160 x 50 wide): the very
// cells the console sends, in mode's colours. Called by the exporters after draw_frame_at.
void export_view_grid(picture_view view, colour_mode mode, terminal_grid& grid);

// export_view_grid in 24-bit colour when truecolor, else in the 16 classic colours.
inline void export_view_grid(picture_view view, bool truecolor, terminal_grid& grid) {
    export_view_grid(view, truecolor ? colour_mode::truecolor : colour_mode::sixteen, grid);
}

// The 24-bit red, green and blue of a terminal colour (classic colours in the console palette).
void colour_rgb(terminal_colour colour, unsigned char* rgb);
