// View grid: the frame in the planes as the terminal cells a view shows, for the exporters.
#pragma once

#include "platform/terminal_grid.h"

// How a frame is laid on terminal cells. cells: one terminal cell per picture cell (80 x 50).
enum class export_view { cells };

// Fills grid with the frame now in char_plane and attr_plane as the view shows it on a terminal of
// exactly its size: classic colours, or 24-bit colours (the exact console palette) when truecolor.
// Called by the exporters after draw_frame_at.
void export_view_grid(export_view view, bool truecolor, terminal_grid& grid);

// The 24-bit red, green and blue of a terminal colour (classic colours in the console palette).
void colour_rgb(terminal_colour colour, unsigned char* rgb);
