// Cursor moves: the shortest control sequence that takes a terminal's cursor from one cell to another.
#pragma once

#include "terminal/byte_costs.h"

// Where the cursor stands as the encoder tracks it: row -1 when unknown; column == columns is the
// pending-wrap state after a character in the last column, from which only moves that set the
// column outright are used (terminals disagree on where relative moves start from there).
struct cursor_place {
    int row, column;
};

// The steps a cursor path is made of: an optional vertical step, then an optional horizontal one,
// or one full position (CUP).
enum class vertical_step : unsigned char {
    none,
    down,           // CUD: same column
    up,             // CUU: same column
    next_line,      // CNL: first column
    previous_line,  // CPL: first column
    to_row,         // VPA: same column
};
enum class horizontal_step : unsigned char {
    none,
    forward,          // CUF
    back,             // CUB
    backspaces,       // BS per column
    carriage_return,  // CR: first column
    to_column,        // CHA
    resend,           // the cells in between written again by the caller
};

// A way from one cell to another and its cost under the byte costs it was found for.
struct cursor_path {
    bool full_position;
    vertical_step vertical;
    horizontal_step horizontal;
    int from_column;  // column the horizontal step starts from (for resend: the first cell resent)
    int cost;
};

// The cost of the bytes a caller needs to write the cells from_column..to_column - 1 of row again
// with the pen it has, or -1 when it can't; called only for short stretches that could beat a move.
struct resend_pricer {
    int (*price)(const void* context, int row, int from_column, int to_column);
    const void* context;
};

// The cheapest path under costs from `from` (any cursor_place; the row and column of `to` inside a
// grid of `columns` columns) to `to`: a full position, or a vertical step followed by a horizontal
// one, with resend as a horizontal step when pricer is given and says it is cheaper. Ties keep the
// simpler form. from == to gives an empty path.
cursor_path cheapest_path(cursor_place from, cursor_place to, int columns, const byte_costs& costs,
                          const resend_pricer* pricer);

// Writes the moves of path from `from` to `to` at out (at most 16 bytes), leaving out the resent
// cells of a resend step: the caller writes those. Returns the end.
char* put_path(char* out, const cursor_path& path, cursor_place from, cursor_place to);
