// Frame streams: the two orders in which the frame encoder can send the changed cells of a frame.
#pragma once

#include <cstdint>

#include "terminal/cursor_moves.h"
#include "terminal/terminal_grid.h"
#include "terminal/terminal_text.h"

// The cursor and the colours of the current SGR; unknown_colour for a colour not known.
struct stream_pen {
    cursor_place cursor;
    terminal_colour fg, bg;
};

// How a cell is written from a pen of colours (pen_fg, pen_bg): the SGR's colours and the
// character. A plain cell (fg any_colour) is a space when the pen's background is its colour, else
// a full block when the foreground is (UTF-8 only), else a space after an SGR that sets both
// colours to it: the pen then matches an upper half block of that colour over itself, so a plain
// cell never leaves the stream after it dearer than the half block would.
struct cell_ink {
    terminal_colour fg, bg;
    std::uint32_t character;
};

constexpr std::uint32_t full_block = 0x2588;

inline cell_ink ink_of(const terminal_cell& cell, terminal_colour pen_fg, terminal_colour pen_bg,
                       terminal_charset charset) {
    if (cell.fg != any_colour) return {cell.fg, cell.bg, cell.character};
    if (pen_bg != cell.bg && pen_fg == cell.bg && charset == terminal_charset::utf8) {
        return {pen_fg, pen_bg, full_block};
    }
    if (pen_bg == cell.bg) return {pen_fg, pen_bg, cell.character};
    return {cell.bg, cell.bg, cell.character};
}

// What a frame has to send: the cells of next that the terminal doesn't show yet.
struct frame_changes {
    const terminal_grid* next;     // the frame; its columns and rows are those of the terminal
    terminal_charset charset;      // how characters are written
    const int* cells;              // indices of the changed cells into next->cells, ascending
    int count;                     // how many
    const unsigned char* changed;  // one per cell of next: 1 changed, 0 already shown
    byte_costs costs;              // what the bytes cost: every choice takes the cheapest
};

// A cost limit the row stream is never stopped by; out then needs frame_encoding_capacity of room,
// which holds any frame.
constexpr long no_cost_limit = 1L << 30;

// Writes the changed cells in row order: each reached by the cheapest cursor move or by sending
// the few unchanged cells before it again, colour changes included. Starts from pen and leaves it
// as the stream does. Returns the end, or nullptr as soon as the stream's cost would pass
// cost_limit (out needs room for cost_limit bytes, as no byte costs less than 1, plus one cell's
// move, SGR and character).
char* put_row_stream(const frame_changes& changes, stream_pen& pen, char* out, long cost_limit);

// A cost that put_row_stream's stream from pen never goes below: the characters, a byte for each
// gap between changed cells, and the colours that change from one changed cell to the next. Cheap
// (one pass over the changes), so that a grouped stream that costs less needs no row stream.
long row_stream_floor(const frame_changes& changes, const stream_pen& pen);

// Writes the changed cells grouped by their pair of colours, one SGR per group, the groups in an
// order that keeps each SGR and the move to the group short. A group goes top row first; its runs
// of adjacent cells on each row left to right or right to left, whichever makes the moves from row
// to row shortest; each run reached by the cheapest move or by writing the cells in between, when
// they already show the pen's colours or are still to be sent by a later group. Starts from pen and
// leaves it as the stream does. Returns the end, or nullptr once the stream passed limit after a
// run (out needs room for limit plus a row of characters, a move and an SGR). Not reentrant: works
// in static tables.
char* put_group_stream(const frame_changes& changes, stream_pen& pen, char* out, const char* limit);
