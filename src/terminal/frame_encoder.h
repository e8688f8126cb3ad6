// Frame encoder: the bytes that bring a terminal from the screen it shows to the next frame.
#pragma once
#include <cstddef>

#include "terminal/byte_costs.h"
#include "terminal/terminal_grid.h"
#include "terminal/terminal_text.h"

// What the terminal is known to show, as the encoder last left it.
struct terminal_screen {
    terminal_grid shown;                   // the cells last sent, and the size they were sent for
    bool valid;                            // false: contents unknown, the next frame is drawn in full
    int cursor_row, cursor_column;         // -1 when unknown; column == columns after the last column
    terminal_colour pen_fg, pen_bg;        // colours of the current SGR, unknown_colour when unknown
};

// Longest cursor motion put before a cell ("ESC [ 256 ; 512 H"; the other moves are only used when
// shorter), with room to spare.
constexpr std::size_t move_max_bytes = 16;

// Largest output of encode_frame: synchronized-update brackets, a clear, and every cell of the
// largest grid with a cursor move, a full 24-bit SGR and its character.
constexpr std::size_t frame_encoding_capacity =
    128 + static_cast<std::size_t>(grid_max_cells) * (move_max_bytes + sgr_max_bytes + character_max_bytes);

// Which streams encode_frame builds: both, sending the one that costs less (the console's choice),
// or only one (for measuring each).
enum class frame_order { shorter, rows, groups };

// Forgets what the terminal shows, so that the next encode_frame redraws everything.
void terminal_screen_forget(terminal_screen& screen);

// Encodes the grid `next` (the whole terminal, at most grid_max_columns x grid_max_rows) for a
// terminal that shows screen. Sends only the cells that differ from screen; everything after
// terminal_screen_forget or when the grid size changed (then the screen is first cleared in the
// background of the top-left cell, which terminals with background-colour erase also give to cells
// beyond the grid). The cells go in row order or grouped by colour pair over the whole frame, as
// order says; with shorter, both streams are built and the one that costs less is sent. Every
// choice (moves, resends, group order, stream) takes the bytes that cost least under costs: one
// per byte for a terminal, their escaped length for a recording. Characters are written in charset.
// Nothing is written outside the grid, so nothing wraps or scrolls. The bytes go to out
// (frame_encoding_capacity), wrapped in synchronized-update mode 2026, for one write. Updates
// screen. Returns the byte count, 0 when nothing changed. Not reentrant: works in static tables.
std::size_t encode_frame(const terminal_grid& next, terminal_charset charset, terminal_screen& screen, char* out,
                         frame_order order = frame_order::shorter, const byte_costs& costs = raw_byte_costs);
