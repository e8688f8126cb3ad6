// Group stream: a frame's changed cells one colour pair at a time, so that each pair's SGR is sent once.
#include "terminal/frame_streams.h"

#include <algorithm>
#include <cstdint>

namespace {

// A colour pair and where its changed cells lie in group_cells.
struct cell_group {
    terminal_colour fg, bg;
    int first, count;  // group_cells[first .. first + count - 1], ascending
    int fg_bytes, bg_bytes;  // SGR parameter bytes of each colour
};

// Colour pair -> group, open addressing; a slot is in use when its stamp is the current frame's.
constexpr int slot_count = 2 * grid_max_cells;  // a power of two, at least twice the groups
struct pair_slot {
    terminal_colour fg, bg;
    std::uint32_t stamp;
    int group;
};
pair_slot slots[slot_count];
std::uint32_t frame_stamp;

cell_group groups[grid_max_cells];
int group_of_change[grid_max_cells];  // per entry of changes.cells
int group_cells[grid_max_cells];      // cell indices, group by group
int group_order[grid_max_cells];
unsigned char pending[grid_max_cells];  // 1: changed, not yet sent in its own colours

// Above this many groups, they are ordered by sorting, not by the nearest next one.
constexpr int greedy_group_limit = 64;

// Bytes of one colour's SGR parameters: "31", "101", "38;2;r;g;b".
int parameter_bytes(terminal_colour colour, bool background) {
    if (!is_rgb_colour(colour)) {
        return background && (colour & 8) != 0 ? 3 : 2;
    }
    const int red = static_cast<int>((colour >> 16) & 255);
    const int green = static_cast<int>((colour >> 8) & 255);
    const int blue = static_cast<int>(colour & 255);
    return 7 + decimal_digits(red) + decimal_digits(green) + decimal_digits(blue);
}

// The cost of the SGR from the pen to the group's colours: ESC [ parameters m.
int sgr_cost(terminal_colour pen_fg, terminal_colour pen_bg, const cell_group& g, const byte_costs& costs) {
    const bool fg = pen_fg != g.fg;
    const bool bg = pen_bg != g.bg;
    if (!fg && !bg) {
        return 0;
    }
    return costs.escape + 2 + (fg ? g.fg_bytes : 0) + (bg ? g.bg_bytes : 0) + (fg && bg ? 1 : 0);
}

// Slot of a colour pair in the first mask + 1 slots.
std::uint32_t pair_hash(terminal_colour fg, terminal_colour bg, std::uint32_t mask) {
    std::uint32_t h = fg * 0x9E3779B1u ^ (bg + 0x7F4A7C15u) * 0x85EBCA77u;
    return (h ^ (h >> 15)) & mask;
}

// Sorts the changes into groups: groups[0 .. returned - 1], group_cells filled, pending marked.
int build_groups(const frame_changes& changes) {
    const terminal_grid& next = *changes.next;
    if (++frame_stamp == 0) {
        for (pair_slot& s : slots) s.stamp = 0;
        frame_stamp = 1;
    }
    // Only as many slots as twice the changes are used, so that the table stays in the cache.
    std::uint32_t mask = 63;
    while (mask < static_cast<std::uint32_t>(2 * changes.count) && mask < static_cast<std::uint32_t>(slot_count - 1)) mask = mask * 2 + 1;
    int group_count = 0;
    for (int k = 0; k < changes.count; ++k) {
        const terminal_cell& cell = next.cells[changes.cells[k]];
        if (k > 0 && cell.fg == next.cells[changes.cells[k - 1]].fg && cell.bg == next.cells[changes.cells[k - 1]].bg) {
            group_of_change[k] = group_of_change[k - 1];  // most cells share the colours of the one before
            groups[group_of_change[k]].count += 1;
            continue;
        }
        std::uint32_t slot = pair_hash(cell.fg, cell.bg, mask);
        while (slots[slot].stamp == frame_stamp && (slots[slot].fg != cell.fg || slots[slot].bg != cell.bg)) {
            slot = (slot + 1) & mask;
        }
        if (slots[slot].stamp != frame_stamp) {
            slots[slot] = {cell.fg, cell.bg, frame_stamp, group_count};
            groups[group_count] = {cell.fg, cell.bg, 0, 0, parameter_bytes(cell.fg, false),
                                   parameter_bytes(cell.bg, true)};
            ++group_count;
        }
        group_of_change[k] = slots[slot].group;
        groups[slots[slot].group].count += 1;
    }
    int first = 0;
    for (int g = 0; g < group_count; ++g) {
        groups[g].first = first;
        first += groups[g].count;
        groups[g].count = 0;
    }
    for (int k = 0; k < changes.count; ++k) {
        cell_group& g = groups[group_of_change[k]];
        group_cells[g.first + g.count++] = changes.cells[k];
    }
    const int cells = next.columns * next.rows;
    for (int i = 0; i < cells; ++i) pending[i] = changes.changed[i];
    return group_count;
}

// Orders the groups: from the pen, each next the one whose SGR and path to its first cell cost
// least; with many groups, by background, then foreground, so that most SGRs name one colour.
void order_groups(int group_count, const stream_pen& pen, int columns, const byte_costs& costs) {
    for (int g = 0; g < group_count; ++g) group_order[g] = g;
    if (group_count > greedy_group_limit) {
        std::sort(group_order, group_order + group_count, [](int a, int b) {
            return groups[a].bg != groups[b].bg ? groups[a].bg < groups[b].bg : groups[a].fg < groups[b].fg;
        });
        return;
    }
    terminal_colour fg = pen.fg;
    terminal_colour bg = pen.bg;
    cursor_place cursor = pen.cursor;
    for (int n = 0; n < group_count; ++n) {
        int best = n;
        int best_cost = 1 << 30;
        for (int k = n; k < group_count; ++k) {
            const cell_group& g = groups[group_order[k]];
            const int cell = group_cells[g.first];
            const cursor_place to{cell / columns, cell % columns};
            const int cost = sgr_cost(fg, bg, g, costs) + cheapest_path(cursor, to, columns, costs, nullptr).cost;
            if (cost < best_cost) {
                best_cost = cost;
                best = k;
            }
        }
        const int chosen = group_order[best];
        group_order[best] = group_order[n];
        group_order[n] = chosen;
        const cell_group& g = groups[chosen];
        fg = g.fg;
        bg = g.bg;
        const int last = group_cells[g.first + g.count - 1];
        cursor = {last / columns, last % columns + 1};
    }
}

// What the cells between the cursor and the next cell of a group cost to write with the pen.
struct resend_context {
    const frame_changes* changes;
    terminal_colour fg, bg;
};

// A cell still to be sent by a later group takes a space; a cell that shows its final look in the
// pen's colours takes its own character again; any other cell can't be written.
int resend_price(const void* context, int row, int from_column, int to_column) {
    const resend_context& c = *static_cast<const resend_context*>(context);
    const terminal_grid& next = *c.changes->next;
    int cost = 0;
    for (int column = from_column; column < to_column; ++column) {
        const int index = column + row * next.columns;
        if (pending[index]) {
            cost += 1;
            continue;
        }
        const terminal_cell& cell = next.cells[index];
        if (cell.fg != c.fg || cell.bg != c.bg) {
            return -1;
        }
        char scratch[character_max_bytes];
        cost += text_cost(c.changes->costs, scratch, put_character(scratch, cell.character, c.changes->charset));
    }
    return cost;
}

char* put_resent(char* out, const frame_changes& changes, int row, int from_column, int to_column) {
    const terminal_grid& next = *changes.next;
    for (int column = from_column; column < to_column; ++column) {
        const int index = column + row * next.columns;
        out = pending[index] ? (*out = ' ', out + 1) : put_character(out, next.cells[index].character, changes.charset);
    }
    return out;
}

// A group's cells on one row that follow each other without a gap.
struct cell_run {
    int row, first, last;  // columns first..last
};

// The rows of a group: its runs run_list[first_run .. first_run + count - 1], left to right, and the
// direction they are sent in (0: left to right, 1: right to left).
struct run_row {
    int first_run, count;
    int direction;
    int came_from[2];  // for each direction of this row, the best direction of the row before
};

cell_run run_list[grid_max_cells];
run_row run_rows[grid_max_rows];

// Splits the cells of g into runs and rows; returns the number of rows.
int split_runs(const cell_group& g, int columns) {
    int run_count = 0;
    int row_count = 0;
    for (int k = g.first; k < g.first + g.count; ++k) {
        const int index = group_cells[k];
        const int row = index / columns;
        const int column = index % columns;
        if (run_count > 0 && run_list[run_count - 1].row == row && run_list[run_count - 1].last + 1 == column) {
            run_list[run_count - 1].last = column;
            continue;
        }
        if (row_count == 0 || run_list[run_count - 1].row != row) {
            run_rows[row_count++] = {run_count, 0, 0, {0, 0}};
        }
        run_list[run_count++] = {row, column, column};
        run_rows[row_count - 1].count += 1;
    }
    return row_count;
}

// The run that a row sent in direction d starts with, and the place it leaves the cursor.
const cell_run& entry_run(const run_row& r, int d) { return run_list[d == 0 ? r.first_run : r.first_run + r.count - 1]; }
cursor_place exit_place(const run_row& r, int d) {
    const cell_run& last = run_list[d == 0 ? r.first_run + r.count - 1 : r.first_run];
    return {last.row, last.last + 1};
}

// Cost of the moves between the runs of a row sent in direction d.
int inner_cost(const run_row& r, int d, int columns, const byte_costs& costs, const resend_pricer& pricer) {
    int cost = 0;
    for (int k = 1; k < r.count; ++k) {
        const cell_run& from = run_list[d == 0 ? r.first_run + k - 1 : r.first_run + r.count - k];
        const cell_run& to = run_list[d == 0 ? r.first_run + k : r.first_run + r.count - k - 1];
        cost += cheapest_path({from.row, from.last + 1}, {to.row, to.first}, columns, costs, &pricer).cost;
    }
    return cost;
}

// Chooses for each row of the group whether its runs go left to right or right to left, so that
// the moves from start through all rows, top to bottom, cost least.
void plan_directions(int row_count, cursor_place start, int columns, const byte_costs& costs,
                     const resend_pricer& pricer) {
    constexpr int unreachable = 1 << 29;
    int cost[2] = {0, unreachable};
    for (int i = 0; i < row_count; ++i) {
        run_row& r = run_rows[i];
        int next_cost[2] = {unreachable, unreachable};
        for (int d = 0; d < (r.count > 1 ? 2 : 1); ++d) {
            const cell_run& entry = entry_run(r, d);
            const int inner = inner_cost(r, d, columns, costs, pricer);
            for (int before = 0; before < 2; ++before) {
                if (cost[before] >= unreachable) {
                    continue;
                }
                const cursor_place from = i == 0 ? start : exit_place(run_rows[i - 1], before);
                const int total =
                    cost[before] + cheapest_path(from, {entry.row, entry.first}, columns, costs, &pricer).cost + inner;
                if (total < next_cost[d]) {
                    next_cost[d] = total;
                    r.came_from[d] = before;
                }
            }
        }
        cost[0] = next_cost[0];
        cost[1] = next_cost[1];
    }
    int d = cost[1] < cost[0] ? 1 : 0;
    for (int i = row_count - 1; i >= 0; --i) {
        run_rows[i].direction = d;
        d = run_rows[i].came_from[d];
    }
}

// Moves to the start of run by the cheapest path and writes its cells.
char* put_run(char* out, const frame_changes& changes, const cell_run& run, stream_pen& pen,
              const resend_pricer& pricer) {
    const terminal_grid& next = *changes.next;
    const cursor_place to{run.row, run.first};
    const cursor_path path = cheapest_path(pen.cursor, to, next.columns, changes.costs, &pricer);
    out = put_path(out, path, pen.cursor, to);
    if (path.horizontal == horizontal_step::resend) {
        out = put_resent(out, changes, to.row, path.from_column, to.column);
    }
    for (int column = run.first; column <= run.last; ++column) {
        const int index = column + run.row * next.columns;
        out = put_character(out, next.cells[index].character, changes.charset);
        pending[index] = 0;
    }
    pen.cursor = {run.row, run.last + 1};
    return out;
}

}  // namespace

char* put_group_stream(const frame_changes& changes, stream_pen& pen, char* out, const char* limit) {
    const terminal_grid& next = *changes.next;
    const int columns = next.columns;
    const int group_count = build_groups(changes);
    order_groups(group_count, pen, columns, changes.costs);
    for (int n = 0; n < group_count; ++n) {
        const cell_group& g = groups[group_order[n]];
        out = put_colour_sgr(out, pen.fg, pen.bg, g.fg, g.bg);
        pen.fg = g.fg;
        pen.bg = g.bg;
        const resend_context context{&changes, g.fg, g.bg};
        const resend_pricer pricer{resend_price, &context};
        const int row_count = split_runs(g, columns);
        plan_directions(row_count, pen.cursor, columns, changes.costs, pricer);
        for (int i = 0; i < row_count; ++i) {
            const run_row& r = run_rows[i];
            for (int k = 0; k < r.count; ++k) {
                const cell_run& run = run_list[r.direction == 0 ? r.first_run + k : r.first_run + r.count - 1 - k];
                out = put_run(out, changes, run, pen, pricer);
                if (out > limit) {
                    return nullptr;
                }
            }
        }
    }
    return out > limit ? nullptr : out;
}
