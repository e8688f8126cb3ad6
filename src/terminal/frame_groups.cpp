// Group stream: a frame's changed cells one colour pair at a time, so that each pair's SGR is sent once.
#include "terminal/frame_streams.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// A colour pair and where its changed cells lie in group_cells. Plain cells (fg any_colour) join
// the first group of their background, or form one of their own with fg any_colour, which keeps
// whatever foreground the pen has.
struct cell_group {
    terminal_colour fg, bg;
    int first, count;    // group_cells[first .. first + count - 1], ascending
    cursor_place start;  // the group's first cell
};

// Colour pair -> group, open addressing; a slot is in use when its stamp is the current frame's.
// A power of two, at least four times the groups: each group takes up to two slots.
constexpr int slot_count = 4 * grid_max_cells;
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

// The foreground the pen takes for group g from the pen (pen_fg, pen_bg): a group of plain cells
// keeps it when the background stays, else takes its background colour, as ink_of does.
terminal_colour group_fg(const cell_group& g, terminal_colour pen_fg, terminal_colour pen_bg) {
    if (g.fg != any_colour) return g.fg;
    return pen_bg == g.bg ? pen_fg : g.bg;
}

// Slot of a colour pair in the first mask + 1 slots.
std::uint32_t pair_hash(terminal_colour fg, terminal_colour bg, std::uint32_t mask) {
    std::uint32_t h = fg * 0x9E3779B1u ^ (bg + 0x7F4A7C15u) * 0x85EBCA77u;
    return (h ^ (h >> 15)) & mask;
}

// The slot of colour pair (fg, bg) among the first mask + 1, a free one when the pair has none.
std::uint32_t find_slot(terminal_colour fg, terminal_colour bg, std::uint32_t mask) {
    std::uint32_t slot = pair_hash(fg, bg, mask);
    while (slots[slot].stamp == frame_stamp && (slots[slot].fg != fg || slots[slot].bg != bg)) {
        slot = (slot + 1) & mask;
    }
    return slot;
}

// The group of colour pair (fg, bg), made when there is none yet. A group of pair (F, B) is also
// filed under (any_colour, B) unless that pair already has one, so plain cells of background B join it.
int group_of_pair(terminal_colour fg, terminal_colour bg, std::uint32_t mask, int& group_count) {
    const std::uint32_t slot = find_slot(fg, bg, mask);
    if (slots[slot].stamp == frame_stamp) {
        return slots[slot].group;
    }
    const int g = group_count++;
    slots[slot] = {fg, bg, frame_stamp, g};
    groups[g] = {fg, bg, 0, 0, {0, 0}};
    if (fg != any_colour) {
        const std::uint32_t plain = find_slot(any_colour, bg, mask);
        if (slots[plain].stamp != frame_stamp) {
            slots[plain] = {any_colour, bg, frame_stamp, g};
        }
    }
    return g;
}

// Sorts the changes into groups: groups[0 .. returned - 1], group_cells filled, pending marked.
// Plain cells are placed after all others, so that they find a group of their background if any.
int build_groups(const frame_changes& changes) {
    const terminal_grid& next = *changes.next;
    if (++frame_stamp == 0) {
        for (pair_slot& s : slots) s.stamp = 0;
        frame_stamp = 1;
    }
    // Only as many slots as four times the changes are used, so that the table stays in the cache;
    // each pair takes at most two.
    std::uint32_t mask = 63;
    while (mask < static_cast<std::uint32_t>(4 * changes.count) && mask < static_cast<std::uint32_t>(slot_count - 1)) {
        mask = mask * 2 + 1;
    }
    int group_count = 0;
    bool any_plain = false;
    for (int k = 0; k < changes.count; ++k) {
        const terminal_cell& cell = next.cells[changes.cells[k]];
        if (cell.fg == any_colour) {
            any_plain = true;
            continue;
        }
        const terminal_cell& before = next.cells[changes.cells[k > 0 ? k - 1 : 0]];
        // Most cells share the colours of the one before.
        group_of_change[k] = k > 0 && cell.fg == before.fg && cell.bg == before.bg
                                 ? group_of_change[k - 1]
                                 : group_of_pair(cell.fg, cell.bg, mask, group_count);
        groups[group_of_change[k]].count += 1;
    }
    for (int k = 0; any_plain && k < changes.count; ++k) {
        const terminal_cell& cell = next.cells[changes.cells[k]];
        if (cell.fg == any_colour) {
            group_of_change[k] = group_of_pair(any_colour, cell.bg, mask, group_count);
            groups[group_of_change[k]].count += 1;
        }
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
    std::memcpy(pending, changes.changed, static_cast<std::size_t>(cells));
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
    for (int g = 0; g < group_count; ++g) {
        const int cell = group_cells[groups[g].first];
        groups[g].start = {cell / columns, cell % columns};
    }
    terminal_colour fg = pen.fg;
    terminal_colour bg = pen.bg;
    cursor_place cursor = pen.cursor;
    for (int n = 0; n < group_count; ++n) {
        int best = n;
        int best_cost = 1 << 30;
        for (int k = n; k < group_count; ++k) {
            const cell_group& g = groups[group_order[k]];
            const cursor_place to = g.start;
            // A move to another row takes an escape sequence, one along the row at least a byte:
            // a group that can't beat the best even so needs no path.
            const int sgr = sgr_cost(costs, fg, bg, group_fg(g, fg, bg), g.bg);
            const int least_move = to.row != cursor.row ? costs.escape + 1 : to.column != cursor.column ? 1 : 0;
            if (sgr + least_move >= best_cost) {
                continue;
            }
            const int cost = sgr + cheapest_path(cursor, to, columns, costs, nullptr).cost;
            if (cost < best_cost) {
                best_cost = cost;
                best = k;
            }
        }
        const int chosen = group_order[best];
        group_order[best] = group_order[n];
        group_order[n] = chosen;
        const cell_group& g = groups[chosen];
        fg = group_fg(g, fg, bg);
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
        const cell_ink ink = ink_of(next.cells[index], c.fg, c.bg, c.changes->charset);
        if (ink.fg != c.fg || ink.bg != c.bg) {
            return -1;
        }
        cost += character_cost(c.changes->costs, ink.character, c.changes->charset);
    }
    return cost;
}

// Writes what resend_price priced, with the pen (fg, bg).
char* put_resent(char* out, const frame_changes& changes, const stream_pen& pen, int row, int from_column,
                 int to_column) {
    const terminal_grid& next = *changes.next;
    for (int column = from_column; column < to_column; ++column) {
        const int index = column + row * next.columns;
        if (pending[index]) {
            *out++ = ' ';
            continue;
        }
        out = put_character(out, ink_of(next.cells[index], pen.fg, pen.bg, changes.charset).character,
                            changes.charset);
    }
    return out;
}

// A group's cells on one row that follow each other without a gap, and the paths that reach it from
// the run before it on its row in each direction, once planned.
struct cell_run {
    int row, first, last;  // columns first..last
    cursor_path way[2];    // [direction]: from the neighbour sent before it (unused for a row's entry run)
};

// The rows of a group: its runs run_list[first_run .. first_run + count - 1], left to right, and the
// direction they are sent in (0: left to right, 1: right to left).
struct run_row {
    int first_run, count;
    int direction;
    int came_from[2];         // for each direction of this row, the best direction of the row before
    cursor_path entry[2][2];  // [direction][direction of the row before]: the path to the entry run
};

cell_run run_list[grid_max_cells];
run_row run_rows[grid_max_rows];

// Splits the cells of g into runs and rows; returns the number of rows.
int split_runs(const cell_group& g, int columns) {
    int run_count = 0;
    int row_count = 0;
    int row = 0;
    int row_start = 0;
    int row_end = 0;  // the cells ascend, so the row needs finding only when they pass its end
    for (int k = g.first; k < g.first + g.count; ++k) {
        const int index = group_cells[k];
        if (index >= row_end) {
            row = index / columns;
            row_start = row * columns;
            row_end = row_start + columns;
        }
        const int column = index - row_start;
        if (run_count > 0 && run_list[run_count - 1].row == row && run_list[run_count - 1].last + 1 == column) {
            run_list[run_count - 1].last = column;
            continue;
        }
        if (row_count == 0 || run_list[run_count - 1].row != row) {
            run_rows[row_count].first_run = run_count;
            run_rows[row_count].count = 0;
            run_rows[row_count].direction = 0;
            row_count += 1;
        }
        run_list[run_count].row = row;
        run_list[run_count].first = column;
        run_list[run_count].last = column;
        run_count += 1;
        run_rows[row_count - 1].count += 1;
    }
    return row_count;
}

// The run that a row sent in direction d starts with, and the place it leaves the cursor.
const cell_run& entry_run(const run_row& r, int d) {
    return run_list[d == 0 ? r.first_run : r.first_run + r.count - 1];
}
cursor_place exit_place(const run_row& r, int d) {
    const cell_run& last = run_list[d == 0 ? r.first_run + r.count - 1 : r.first_run];
    return {last.row, last.last + 1};
}

// Cost of the moves between the runs of a row sent in direction d; keeps each path in its run.
int inner_cost(const run_row& r, int d, int columns, const byte_costs& costs, const resend_pricer& pricer) {
    int cost = 0;
    for (int k = 1; k < r.count; ++k) {
        const cell_run& from = run_list[d == 0 ? r.first_run + k - 1 : r.first_run + r.count - k];
        cell_run& to = run_list[d == 0 ? r.first_run + k : r.first_run + r.count - k - 1];
        to.way[d] = cheapest_path({from.row, from.last + 1}, {to.row, to.first}, columns, costs, &pricer);
        cost += to.way[d].cost;
    }
    return cost;
}

// Chooses for each row of the group whether its runs go left to right or right to left, so that
// the moves from start through all rows, top to bottom, cost least, and keeps the paths it priced.
// Returns false when there is nothing to choose (rows of one run each go left to right, as
// split_runs left them) and no path was kept. The paths hold while the group is written: the cells
// they resend are outside the group or not written yet, so they price the same then.
bool plan_directions(int row_count, cursor_place start, int columns, const byte_costs& costs,
                     const resend_pricer& pricer) {
    bool choice = false;
    for (int i = 0; i < row_count && !choice; ++i) choice = run_rows[i].count > 1;
    if (!choice) {
        return false;
    }
    constexpr int unreachable = 1 << 29;
    // Every move to another row takes at least an escape and one byte (IND, RI or NEL).
    const int least_row_change = costs.escape + 1;
    int cost[2] = {0, unreachable};
    for (int i = 0; i < row_count; ++i) {
        run_row& r = run_rows[i];
        int next_cost[2] = {unreachable, unreachable};
        for (int d = 0; d < (r.count > 1 ? 2 : 1); ++d) {
            const cell_run& entry = entry_run(r, d);
            const int inner = inner_cost(r, d, columns, costs, pricer);
            // The row before's cheaper direction is tried first; the other one needs a path only
            // when even the least move to another row could make it win (on a tie direction 0 wins).
            const int first_before = cost[1] < cost[0] ? 1 : 0;
            for (int n = 0; n < 2; ++n) {
                const int before = n == 0 ? first_before : 1 - first_before;
                if (cost[before] >= unreachable) {
                    continue;
                }
                const int least = cost[before] + least_row_change + inner;
                if (n == 1 && (least > next_cost[d] || (least == next_cost[d] && before == 1))) {
                    continue;
                }
                const cursor_place from = i == 0 ? start : exit_place(run_rows[i - 1], before);
                r.entry[d][before] = cheapest_path(from, {entry.row, entry.first}, columns, costs, &pricer);
                const int total = cost[before] + r.entry[d][before].cost + inner;
                if (total < next_cost[d] || (total == next_cost[d] && before == 0)) {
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
    return true;
}

// Moves to the start of run by path and writes its cells.
char* put_run(char* out, const frame_changes& changes, const cell_run& run, const cursor_path& path,
              stream_pen& pen) {
    const terminal_grid& next = *changes.next;
    const cursor_place to{run.row, run.first};
    out = put_path(out, path, pen.cursor, to);
    if (path.horizontal == horizontal_step::resend) {
        out = put_resent(out, changes, pen, to.row, path.from_column, to.column);
    }
    for (int column = run.first; column <= run.last; ++column) {
        const int index = column + run.row * next.columns;
        out = put_character(out, next.cells[index].character, changes.charset);
        pending[index] = 0;
    }
    pen.cursor = {run.row, run.last + 1};
    return out;
}

// Writes the runs of a group's rows in their planned directions, each by its kept path when
// planned, else by the cheapest path from where the cursor is. Returns the end, or nullptr once
// out passed limit after a run.
char* put_rows(char* out, const frame_changes& changes, int row_count, bool planned, stream_pen& pen,
               const resend_pricer& pricer, const char* limit) {
    for (int i = 0; i < row_count; ++i) {
        const run_row& r = run_rows[i];
        const int before = i > 0 ? run_rows[i - 1].direction : 0;
        for (int k = 0; k < r.count; ++k) {
            const cell_run& run = run_list[r.direction == 0 ? r.first_run + k : r.first_run + r.count - 1 - k];
            const cursor_place to{run.row, run.first};
            const int columns = changes.next->columns;
            const cursor_path path = !planned ? cheapest_path(pen.cursor, to, columns, changes.costs, &pricer)
                                     : k == 0 ? r.entry[r.direction][before]
                                              : run.way[r.direction];
            out = put_run(out, changes, run, path, pen);
            if (out > limit) {
                return nullptr;
            }
        }
    }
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
        const terminal_colour fg = group_fg(g, pen.fg, pen.bg);
        out = put_colour_sgr(out, pen.fg, pen.bg, fg, g.bg);
        pen.fg = fg;
        pen.bg = g.bg;
        const resend_context context{&changes, pen.fg, pen.bg};
        const resend_pricer pricer{resend_price, &context};
        const int row_count = split_runs(g, columns);
        const bool planned = plan_directions(row_count, pen.cursor, columns, changes.costs, pricer);
        out = put_rows(out, changes, row_count, planned, pen, pricer, limit);
        if (out == nullptr) {
            return nullptr;
        }
    }
    return out > limit ? nullptr : out;
}
