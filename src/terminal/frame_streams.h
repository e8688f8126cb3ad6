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
// character. Where the terminal takes UTF-8, a cell's look, not its form, is what must arrive, so
// the form that keeps most of the pen is sent. An upper half block of T over B is also a lower
// half block of B over T: it is sent as the one that keeps the pen, or one of its colours. A plain
// cell (fg any_colour) of colour a is a space when the pen's background is a, else a full block
// when the foreground is, else a space after an SGR that changes the background alone: the pen
// then still holds its foreground, and since half blocks and plain cells need their colours only
// in some role, going on from it never costs more than from a pen of a over a. Any other cell is
// sent as it is.
struct cell_ink {
    terminal_colour fg, bg;
    std::uint32_t character;
};

constexpr std::uint32_t full_block = 0x2588;
constexpr std::uint32_t upper_half = 0x2580;
constexpr std::uint32_t lower_half = 0x2584;

inline cell_ink ink_of(const terminal_cell& cell, terminal_colour pen_fg, terminal_colour pen_bg,
                       terminal_charset charset) {
    if (cell.fg != any_colour) {
        const bool turned = cell.character == upper_half && charset == terminal_charset::utf8 &&
                            pen_fg != cell.fg && pen_bg != cell.bg && (pen_fg == cell.bg || pen_bg == cell.fg);
        if (turned) return {cell.bg, cell.fg, lower_half};
        return {cell.fg, cell.bg, cell.character};
    }
    if (pen_bg != cell.bg && pen_fg == cell.bg && charset == terminal_charset::utf8) {
        return {pen_fg, pen_bg, full_block};
    }
    if (pen_bg == cell.bg) return {pen_fg, pen_bg, cell.character};
    return {pen_fg, cell.bg, cell.character};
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
// (one pass over the changes), so that a grouped stream that costs less needs no row stream; the
// pass stops once the floor is above limit, and what it has then is returned.
long row_stream_floor(const frame_changes& changes, const stream_pen& pen, long limit);

// Writes the changed cells grouped by their pair of colours (for half blocks in UTF-8, in either
// role), one SGR per group, the groups in an order that keeps each SGR and the move to the group
// short. A group goes top row first; its runs
// of adjacent cells on each row left to right or right to left, whichever makes the moves from row
// to row shortest; each run reached by the cheapest move or by writing the cells in between, when
// they already show the pen's colours or are still to be sent by a later group. Starts from pen and
// leaves it as the stream does. Returns the end, or nullptr once the stream passed limit after a
// run (out needs room for limit plus a row of characters, a move and an SGR). Not reentrant: works
// in static tables.
char* put_group_stream(const frame_changes& changes, stream_pen& pen, char* out, const char* limit);
