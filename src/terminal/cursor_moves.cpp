// Cursor moves: compares every short way between two cells by the cost of its bytes and writes the cheapest.
#include "terminal/cursor_moves.h"

#include "terminal/terminal_text.h"

namespace {

constexpr int unreachable_cost = 1 << 29;

// Counts, rows and columns in a path are at most one past the largest grid's side.
constexpr int largest_number = grid_max_columns + 1;

// Decimal digits of 0..largest_number, looked up: every path prices several such numbers.
struct digit_table {
    unsigned char of[largest_number + 1];
};
constexpr digit_table make_digit_table() {
    digit_table t{};
    for (int v = 0; v <= largest_number; ++v) t.of[v] = static_cast<unsigned char>(decimal_digits(v));
    return t;
}
constexpr digit_table digit_counts = make_digit_table();

int digits_of(int value) { return value <= largest_number ? digit_counts.of[value] : decimal_digits(value); }

// ESC [ count final, with a count of 1 (the default) left out.
int counted_cost(int count, const byte_costs& costs) {
    return costs.escape + 2 + (count == 1 ? 0 : digits_of(count));
}

// A vertical step of `rows` rows (> 0): one row by a two-byte escape (IND, RI or NEL), more by CSI.
int rows_cost(int rows, const byte_costs& costs) { return rows == 1 ? costs.escape + 1 : counted_cost(rows, costs); }

// ESC [ value final for a 1-based value (row or column), with 1 left out.
int absolute_cost(int zero_based, const byte_costs& costs) {
    return costs.escape + 2 + (zero_based == 0 ? 0 : digits_of(zero_based + 1));
}

// ESC [ row ; column H, 1-based, the column left out when it is the first, both for the top left.
int position_cost(int row, int column, const byte_costs& costs) {
    if (row == 0 && column == 0) {
        return costs.escape + 2;
    }
    return costs.escape + 2 + digits_of(row + 1) + (column > 0 ? 1 + digits_of(column + 1) : 0);
}

char* put_counted(char* out, int count, char final) {
    *out++ = '\x1b';
    *out++ = '[';
    if (count != 1) {
        out = put_decimal(out, count);
    }
    *out++ = final;
    return out;
}

// One row by its two-byte escape (ESC final), more by CSI count csi_final.
char* put_rows(char* out, int rows, char escape_final, char csi_final) {
    if (rows != 1) {
        return put_counted(out, rows, csi_final);
    }
    *out++ = '\x1b';
    *out++ = escape_final;
    return out;
}

char* put_absolute(char* out, int zero_based, char final) { return put_counted(out, zero_based + 1, final); }

char* put_position(char* out, int row, int column) {
    *out++ = '\x1b';
    *out++ = '[';
    if (row > 0 || column > 0) {
        out = put_decimal(out, row + 1);
    }
    if (column > 0) {
        *out++ = ';';
        out = put_decimal(out, column + 1);
    }
    *out++ = 'H';
    return out;
}

// The cheapest horizontal step from column x (columns: pending wrap) to `to` on row to.row; of
// equal costs the first offered (forward, resend; backspaces, back; carriage return; to_column).
// resend is priced only when its cells, at least 1 each, could cost less than bound and than the
// forward step. Inline, as every path search makes up to two of these.
struct horizontal_choice {
    horizontal_step step;
    int cost;
};

inline horizontal_choice cheapest_horizontal(int x, cursor_place to, int columns, const byte_costs& costs,
                                             const resend_pricer* pricer, int bound) {
    horizontal_choice best{horizontal_step::none, unreachable_cost};
    if (x < columns) {
        if (x == to.column) {
            return {horizontal_step::none, 0};
        }
        if (to.column > x) {
            const int n = to.column - x;
            best = {horizontal_step::forward, counted_cost(n, costs)};
            if (pricer != nullptr && n < bound && n < best.cost) {
                const int cost = pricer->price(pricer->context, to.row, x, to.column);
                if (cost >= 0 && cost < best.cost) best = {horizontal_step::resend, cost};
            }
        } else {
            const int n = x - to.column;
            const int back = counted_cost(n, costs);
            best = n * costs.control <= back ? horizontal_choice{horizontal_step::backspaces, n * costs.control}
                                             : horizontal_choice{horizontal_step::back, back};
        }
    }
    if (to.column == 0 && costs.control < best.cost) {
        best = {horizontal_step::carriage_return, costs.control};
    }
    const int absolute = absolute_cost(to.column, costs);
    if (absolute < best.cost) {
        best = {horizontal_step::to_column, absolute};
    }
    return best;
}

// Takes vertical step `vertical` of cost `spent` then horizontal step h from column x when that
// costs less than best.
inline void offer_path(cursor_path& best, vertical_step vertical, int spent, int x, const horizontal_choice& h) {
    if (spent + h.cost < best.cost) {
        best.full_position = false;
        best.vertical = vertical;
        best.horizontal = h.step;
        best.from_column = x;
        best.cost = spent + h.cost;
    }
}

// The cheapest path from column x of to.row to `to` (x != to.column, or x pending wrap).
cursor_path path_along_row(int x, cursor_place to, int columns, const byte_costs& costs,
                           const resend_pricer* pricer) {
    if (x < to.column) {
        // Forward along the row nothing beats CUF or a resend: CHA names a column at least as
        // large as the count, and CUP names the row besides.
        const int n = to.column - x;
        cursor_path path{false, vertical_step::none, horizontal_step::forward, x, counted_cost(n, costs)};
        if (pricer != nullptr && n < path.cost) {
            const int cost = pricer->price(pricer->context, to.row, x, to.column);
            if (cost >= 0 && cost < path.cost) {
                path.horizontal = horizontal_step::resend;
                path.cost = cost;
            }
        }
        return path;
    }
    cursor_path best{true, vertical_step::none, horizontal_step::none, 0, position_cost(to.row, to.column, costs)};
    offer_path(best, vertical_step::none, 0, x, cheapest_horizontal(x, to, columns, costs, pricer, best.cost));
    return best;
}

// The cheapest path from `from` to `to` on another row.
cursor_path path_across_rows(cursor_place from, cursor_place to, int columns, const byte_costs& costs,
                             const resend_pricer* pricer) {
    cursor_path best{true, vertical_step::none, horizontal_step::none, 0, position_cost(to.row, to.column, costs)};
    // Each vertical step leaves the cursor in the same column or the first; the horizontal step
    // from there is found once and joined to each vertical step in turn, a later one only when cheaper.
    const int rows_down = to.row - from.row;
    const int vertical = rows_cost(rows_down > 0 ? rows_down : -rows_down, costs);
    const int to_row = absolute_cost(to.row, costs);
    const int line = rows_down > 0 ? vertical : counted_cost(-rows_down, costs);
    const int least_same_column = vertical < to_row ? vertical : to_row;
    const horizontal_choice same =
        cheapest_horizontal(from.column, to, columns, costs, pricer, best.cost - least_same_column);
    const horizontal_choice first = cheapest_horizontal(0, to, columns, costs, pricer, best.cost - line);
    offer_path(best, rows_down > 0 ? vertical_step::down : vertical_step::up, vertical, from.column, same);
    offer_path(best, rows_down > 0 ? vertical_step::next_line : vertical_step::previous_line, line, 0, first);
    offer_path(best, vertical_step::to_row, to_row, from.column, same);
    return best;
}

}  // namespace

cursor_path cheapest_path(cursor_place from, cursor_place to, int columns, const byte_costs& costs,
                          const resend_pricer* pricer) {
    if (from.row == to.row && from.column == to.column) {
        return {false, vertical_step::none, horizontal_step::none, from.column, 0};
    }
    if (from.row < 0 || from.column < 0) {
        return {true, vertical_step::none, horizontal_step::none, 0, position_cost(to.row, to.column, costs)};
    }
    if (from.row == to.row) {
        return path_along_row(from.column, to, columns, costs, pricer);
    }
    return path_across_rows(from, to, columns, costs, pricer);
}

char* put_path(char* out, const cursor_path& path, cursor_place from, cursor_place to) {
    if (path.full_position) {
        return put_position(out, to.row, to.column);
    }
    const int rows = to.row - from.row;
    switch (path.vertical) {
        case vertical_step::none: break;
        case vertical_step::down: out = put_rows(out, rows, 'D', 'B'); break;
        case vertical_step::up: out = put_rows(out, -rows, 'M', 'A'); break;
        case vertical_step::next_line: out = put_rows(out, rows, 'E', 'E'); break;
        case vertical_step::previous_line: out = put_counted(out, -rows, 'F'); break;
        case vertical_step::to_row: out = put_absolute(out, to.row, 'd'); break;
    }
    const int x = path.from_column;
    switch (path.horizontal) {
        case horizontal_step::none:
        case horizontal_step::resend: break;
        case horizontal_step::forward: out = put_counted(out, to.column - x, 'C'); break;
        case horizontal_step::back: out = put_counted(out, x - to.column, 'D'); break;
        case horizontal_step::backspaces:
            for (int k = to.column; k < x; ++k) {
                *out++ = '\b';
            }
            break;
        case horizontal_step::carriage_return: *out++ = '\r'; break;
        case horizontal_step::to_column: out = put_absolute(out, to.column, 'G'); break;
    }
    return out;
}
