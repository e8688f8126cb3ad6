// Cursor moves: the shortest control sequence that takes a terminal's cursor from one cell to another.
#pragma once

#include "terminal/branch_free.h"
#include "terminal/byte_costs.h"
#include "terminal/terminal_grid.h"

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

// Counts, rows and columns in a path are at most one past the largest grid's side.
constexpr int move_table_size = grid_max_columns + 2;

// What each part of a move costs under one pricing, looked up by a count or a 0-based row or column
// (0..move_table_size - 1), so that a path search adds a few entries instead of counting digits.
struct move_prices {
    byte_costs costs;
    int counted[move_table_size];          // ESC [ n final (CUF, CUB, CUU, CUD, CNL, CPL), n = 1 left out
    int rows[move_table_size];             // n rows up or down: IND, RI or NEL for one, else counted
    int absolute[move_table_size];         // ESC [ v + 1 final (CHA, VPA) for 0-based v, 1 left out
    int position_row[move_table_size];     // CUP without its column: ESC [ row + 1 H
    int position_column[move_table_size];  // what CUP's "; column + 1" adds, nothing for the first column
};

// The move prices for costs, filled on first use and kept for the last two pricings asked for
// (the console's and a recording's). Called once per frame; the reference stays valid until two
// other pricings have been asked for. Not reentrant.
const move_prices& move_prices_of(const byte_costs& costs);

// The cheapest path from `from` to `to` on another row (from known); see cheapest_path.
cursor_path cheapest_path_across_rows(cursor_place from, cursor_place to, int columns, const move_prices& prices,
                                      const resend_pricer* pricer);

// What a full position to `to` costs.
inline int position_cost(const move_prices& prices, cursor_place to) {
    if (to.row == 0 && to.column == 0) return prices.costs.escape + 2;
    return prices.position_row[to.row] + prices.position_column[to.column];
}

// The cheapest path from column x of to.row to `to` further along it (x < to.column): nothing beats
// CUF or a resend there, as CHA names a column at least as large as the count and CUP names the row
// besides. Inline: the grouped stream prices one between every two runs of a row.
inline cursor_path cheapest_path_forward(int x, cursor_place to, const move_prices& prices,
                                         const resend_pricer* pricer) {
    const int n = to.column - x;
    cursor_path path{false, vertical_step::none, horizontal_step::forward, x, prices.counted[n]};
    if (pricer != nullptr && n < path.cost) {
        const int cost = pricer->price(pricer->context, to.row, x, to.column);
        if (cost >= 0 && cost < path.cost) {
            path.horizontal = horizontal_step::resend;
            path.cost = cost;
        }
    }
    return path;
}

// The cheapest path from column x of to.row back to `to` (x > to.column; x == columns: pending
// wrap): the cheaper of backspaces and CUB (ties: backspaces), else a carriage return to the first
// column, else CHA, else CUP. Inline: the grouped stream prices one between every two runs of a row.
inline cursor_path cheapest_path_back(int x, cursor_place to, int columns, const move_prices& prices) {
    constexpr int unreachable_cost = 1 << 29;
    horizontal_step step = horizontal_step::none;
    int cost = unreachable_cost;
    if (x < columns) {
        const int n = x - to.column;
        const int spaces_back = n * prices.costs.control;
        step = spaces_back <= prices.counted[n] ? horizontal_step::backspaces : horizontal_step::back;
        cost = spaces_back <= prices.counted[n] ? spaces_back : prices.counted[n];
    }
    if (to.column == 0 && prices.costs.control < cost) {
        step = horizontal_step::carriage_return;
        cost = prices.costs.control;
    }
    if (prices.absolute[to.column] < cost) {
        step = horizontal_step::to_column;
        cost = prices.absolute[to.column];
    }
    const int position = position_cost(prices, to);
    if (cost < position) return {false, vertical_step::none, step, x, cost};
    return {true, vertical_step::none, horizontal_step::none, 0, position};
}

// The cheapest path under prices from `from` (any cursor_place; the row and column of `to` inside a
// grid of `columns` columns) to `to`: a full position, or a vertical step followed by a horizontal
// one, with resend as a horizontal step when pricer is given and says it is cheaper. Ties keep the
// simpler form. from == to gives an empty path. Inline: every run the encoder sends is reached by
// one, most of them along a row.
inline cursor_path cheapest_path(cursor_place from, cursor_place to, int columns, const move_prices& prices,
                                 const resend_pricer* pricer) {
    if (from.row == to.row && from.column == to.column) {
        return {false, vertical_step::none, horizontal_step::none, from.column, 0};
    }
    if (from.row < 0 || from.column < 0) {
        return {true, vertical_step::none, horizontal_step::none, 0, position_cost(prices, to)};
    }
    if (from.row == to.row) {
        return from.column < to.column ? cheapest_path_forward(from.column, to, prices, pricer)
                                       : cheapest_path_back(from.column, to, columns, prices);
    }
    return cheapest_path_across_rows(from, to, columns, prices, pricer);
}

// cheapest_path under costs, for callers that price one path.
inline cursor_path cheapest_path(cursor_place from, cursor_place to, int columns, const byte_costs& costs,
                                 const resend_pricer* pricer) {
    return cheapest_path(from, to, columns, move_prices_of(costs), pricer);
}

// Writes the moves of path from `from` to `to` at out (at most 16 bytes), leaving out the resent
// cells of a resend step: the caller writes those. Returns the end.
char* put_path_steps(char* out, const cursor_path& path, cursor_place from, cursor_place to);

// put_path_steps, with the moves along a row that most runs are reached by written inline: none,
// a resend, a carriage return, backspaces and CUF by fewer than a hundred columns (its digits
// written without a branch on how many there are: both, then the end moved back over the unused).
inline char* put_path(char* out, const cursor_path& path, cursor_place from, cursor_place to) {
    if (path.full_position || path.vertical != vertical_step::none) {
        return put_path_steps(out, path, from, to);
    }
    // Tested in the order of how often they come, as conditional branches: a jump table's one
    // indirect branch has a single guess for all of them.
    const horizontal_step step = path.horizontal;
    if (step == horizontal_step::forward) {
        const int n = to.column - path.from_column;
        if (n < 100) {
            const int two_digits = at_least(n, 10);
            const int digits = differs(n, 1) + two_digits;
            const int tens = n / 10;
            const int ones = n - 10 * tens;
            out[0] = '\x1b';
            out[1] = '[';
            out[2] = static_cast<char>('0' + pick(two_digits, tens, ones));
            out[3] = static_cast<char>('0' + ones);
            out[2 + digits] = 'C';
            return out + 3 + digits;
        }
    } else if (step == horizontal_step::none || step == horizontal_step::resend) {
        return out;
    } else if (step == horizontal_step::backspaces) {
        for (int k = to.column; k < path.from_column; ++k) *out++ = '\b';
        return out;
    } else if (step == horizontal_step::carriage_return) {
        *out++ = '\r';
        return out;
    }
    return put_path_steps(out, path, from, to);
}
