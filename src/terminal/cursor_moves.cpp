// Cursor moves: compares every short way between two cells by the cost of its bytes and writes the cheapest.
#include "terminal/cursor_moves.h"

#include "terminal/terminal_text.h"

namespace {

constexpr int unreachable_cost = 1 << 29;

// Pricings kept filled: the console and the exporters each use one, the benchmarks two.
constexpr int kept_pricings = 2;
move_prices kept[kept_pricings];
bool kept_filled[kept_pricings];
int last_filled;

bool same_costs(const byte_costs& a, const byte_costs& b) {
    return a.escape == b.escape && a.control == b.control && a.quote == b.quote;
}

void fill_prices(move_prices& p, const byte_costs& costs) {
    p.costs = costs;
    const int sequence = costs.escape + 2;  // ESC [ final
    for (int v = 0; v < move_table_size; ++v) {
        p.counted[v] = sequence + (v == 1 ? 0 : decimal_digits(v));
        p.rows[v] = v == 1 ? costs.escape + 1 : p.counted[v];
        p.absolute[v] = sequence + (v == 0 ? 0 : decimal_digits(v + 1));
        p.position_row[v] = sequence + decimal_digits(v + 1);
        p.position_column[v] = v == 0 ? 0 : 1 + decimal_digits(v + 1);
    }
}

// The cheapest horizontal step from column x (columns: pending wrap) to `to` on row to.row; of
// equal costs the first offered (forward, resend; backspaces, back; carriage return; to_column).
// Forward, CUF or a resend always wins (see cheapest_path_forward). resend is priced only when
// its cells, at least 1 each, could cost less than bound and than the forward step.
struct horizontal_choice {
    horizontal_step step;
    int cost;
};

inline horizontal_choice cheapest_horizontal(int x, cursor_place to, int columns, const move_prices& p,
                                             const resend_pricer* pricer, int bound) {
    horizontal_choice best{horizontal_step::none, unreachable_cost};
    if (x < columns) {
        if (x == to.column) {
            return {horizontal_step::none, 0};
        }
        if (to.column > x) {
            const int n = to.column - x;
            best = {horizontal_step::forward, p.counted[n]};
            if (pricer != nullptr && n < bound && n < best.cost) {
                const int cost = pricer->price(pricer->context, to.row, x, to.column);
                if (cost >= 0 && cost < best.cost) best = {horizontal_step::resend, cost};
            }
            return best;
        }
        const int n = x - to.column;
        const int spaces_back = n * p.costs.control;
        best = spaces_back <= p.counted[n] ? horizontal_choice{horizontal_step::backspaces, spaces_back}
                                           : horizontal_choice{horizontal_step::back, p.counted[n]};
    }
    if (to.column == 0 && p.costs.control < best.cost) {
        best = {horizontal_step::carriage_return, p.costs.control};
    }
    if (p.absolute[to.column] < best.cost) {
        best = {horizontal_step::to_column, p.absolute[to.column]};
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

}  // namespace

const move_prices& move_prices_of(const byte_costs& costs) {
    for (int k = 0; k < kept_pricings; ++k) {
        if (kept_filled[k] && same_costs(kept[k].costs, costs)) return kept[k];
    }
    last_filled = (last_filled + 1) % kept_pricings;
    fill_prices(kept[last_filled], costs);
    kept_filled[last_filled] = true;
    return kept[last_filled];
}

cursor_path cheapest_path_across_rows(cursor_place from, cursor_place to, int columns, const move_prices& p,
                                      const resend_pricer* pricer) {
    cursor_path best{true, vertical_step::none, horizontal_step::none, 0, position_cost(p, to)};
    // Each vertical step leaves the cursor in the same column or the first; the horizontal step
    // from there is found once and joined to each vertical step in turn, a later one only when cheaper.
    const int rows_down = to.row - from.row;
    const int vertical = p.rows[rows_down > 0 ? rows_down : -rows_down];
    const int to_row = p.absolute[to.row];
    const int line = rows_down > 0 ? vertical : p.counted[-rows_down];
    const int least_same_column = vertical < to_row ? vertical : to_row;
    const horizontal_choice same = cheapest_horizontal(from.column, to, columns, p, pricer, best.cost - least_same_column);
    const horizontal_choice first = cheapest_horizontal(0, to, columns, p, pricer, best.cost - line);
    offer_path(best, rows_down > 0 ? vertical_step::down : vertical_step::up, vertical, from.column, same);
    offer_path(best, rows_down > 0 ? vertical_step::next_line : vertical_step::previous_line, line, 0, first);
    offer_path(best, vertical_step::to_row, to_row, from.column, same);
    return best;
}

char* put_path_steps(char* out, const cursor_path& path, cursor_place from, cursor_place to) {
    if (path.full_position) {
        return put_position(out, to.row, to.column);
    }
    // Conditional branches rather than jump tables: a jump table's one indirect branch has a single
    // guess for every step, and which step comes follows no pattern.
    const int rows = to.row - from.row;
    const vertical_step vertical = path.vertical;
    if (vertical == vertical_step::none) {
    } else if (vertical == vertical_step::down) {
        out = put_rows(out, rows, 'D', 'B');
    } else if (vertical == vertical_step::next_line) {
        out = put_rows(out, rows, 'E', 'E');
    } else if (vertical == vertical_step::up) {
        out = put_rows(out, -rows, 'M', 'A');
    } else if (vertical == vertical_step::to_row) {
        out = put_absolute(out, to.row, 'd');
    } else {
        out = put_counted(out, -rows, 'F');
    }
    const int x = path.from_column;
    const horizontal_step horizontal = path.horizontal;
    if (horizontal == horizontal_step::none || horizontal == horizontal_step::resend) {
    } else if (horizontal == horizontal_step::forward) {
        out = put_counted(out, to.column - x, 'C');
    } else if (horizontal == horizontal_step::back) {
        out = put_counted(out, x - to.column, 'D');
    } else if (horizontal == horizontal_step::backspaces) {
        for (int k = to.column; k < x; ++k) {
            *out++ = '\b';
        }
    } else if (horizontal == horizontal_step::carriage_return) {
        *out++ = '\r';
    } else {
        out = put_absolute(out, to.column, 'G');
    }
    return out;
}
