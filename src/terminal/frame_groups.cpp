// Group stream: a frame's changed cells one colour pair at a time, so that each pair's SGR is sent once.
#include "terminal/frame_streams.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "terminal/branch_free.h"

namespace {

// A colour pair and where its changed cells lie in group_cells. Plain cells (fg any_colour) join
// the group of a changed neighbour that shows their colour, else the first group of their
// background, or form one of their own with fg any_colour, which keeps whatever foreground the pen
// has. Where the terminal takes UTF-8, half blocks of one pair of colours form one group whichever
// way up they are; such a group's pen is chosen from the pen before it (group_pen).
struct cell_group {
    terminal_colour fg, bg;
    int first, count;        // group_cells[first .. first + count - 1], ascending
    cursor_place start;      // the group's first cell
    terminal_cell look;      // a cell of the group, as ink_of sees it: the group's pen from any pen
    int plain_fg, plain_bg;  // plain cells of colour fg and of colour bg among them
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

// Pairs of classic colours (16-colour modes) looked up directly rather than hashed, so that those
// modes never touch the hash table: [fg][bg] for two classic colours, [16][bg] for plain cells of
// classic colour bg; half blocks that may turn are hashed. A slot is in use when its stamp is the
// current frame's.
struct classic_slot {
    std::uint32_t stamp;
    int group;
};
constexpr int plain_row = 16;
classic_slot classic_pairs[17][16];

// The direct slot of the pair filed as (key_fg, key_bg), nullptr when the pair is hashed.
classic_slot* classic_slot_of(terminal_colour key_fg, terminal_colour key_bg) {
    if (key_bg >= 16) return nullptr;
    if (key_fg < 16) return &classic_pairs[key_fg][key_bg];
    return key_fg == any_colour ? &classic_pairs[plain_row][key_bg] : nullptr;
}

cell_group groups[grid_max_cells];
int group_of_change[grid_max_cells];  // per entry of changes.cells
int group_at[grid_max_cells];         // per cell: its group, for changed cells already placed
int group_cells[grid_max_cells];      // cell indices, group by group
int group_order[grid_max_cells];
// The pen each group in group_order is written with, when the ordering worked it out (pens_known):
// the stream starts from the pen the ordering started from, so it goes through the same pens.
cell_ink order_pens[grid_max_cells];
bool pens_known;
unsigned char pending[grid_max_cells];  // 1: changed, not yet sent in its own colours

// Above this many groups, they are ordered by sorting, not by the nearest next one.
constexpr int greedy_group_limit = 64;

// What a full block costs over a space: three UTF-8 bytes against one, each priced 1 in any pricing.
constexpr int block_extra = 2;

// Half-block pairs are filed under the lesser colour with this bit, the greater one as background,
// so that both ways up find one group and no pair of other cells finds it.
constexpr terminal_colour turning_key = 0x80000000u;

// The pen that group g's cells are written with from the pen (pen_fg, pen_bg): the one whose SGR
// and characters cost least. Plain cells are spaces where the pen's background is their colour,
// full blocks (dearer) where its foreground is; a group of half blocks may be sent either way up,
// a group of plain cells may keep the pen where its foreground is their colour.
cell_ink group_pen(const cell_group& g, terminal_colour pen_fg, terminal_colour pen_bg, const frame_changes& changes) {
    const cell_ink ink = ink_of(g.look, pen_fg, pen_bg, changes.charset);
    if (changes.charset != terminal_charset::utf8 || (g.look.fg != any_colour && g.look.character != upper_half)) {
        return ink;
    }
    const byte_costs& costs = changes.costs;
    if (g.look.fg == any_colour) {
        // Plain cells only: a space after a background change, or full blocks in the pen as it is.
        if (pen_bg == g.bg || pen_fg != g.bg) return {pen_fg, g.bg, ' '};
        const bool blocks = block_extra * g.plain_bg <= sgr_cost(costs, pen_fg, pen_bg, pen_fg, g.bg);
        return blocks ? cell_ink{pen_fg, pen_bg, full_block} : cell_ink{pen_fg, g.bg, ' '};
    }
    // ink_of's way up costs the least SGR; it stands unless it sends full blocks.
    if ((ink.character == upper_half ? g.plain_fg : g.plain_bg) == 0) return ink;
    const int upright = sgr_cost(costs, pen_fg, pen_bg, g.fg, g.bg) + block_extra * g.plain_fg;
    const int turned = sgr_cost(costs, pen_fg, pen_bg, g.bg, g.fg) + block_extra * g.plain_bg;
    if (turned < upright) return {g.bg, g.fg, lower_half};
    if (upright < turned) return {g.fg, g.bg, upper_half};
    return ink;
}

// Whether the cell is a half block that may be sent either way up.
bool turns(const terminal_cell& cell, terminal_charset charset) {
    return cell.character == upper_half && cell.fg != any_colour && charset == terminal_charset::utf8;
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

// Files group g under (any_colour, colour) unless that pair already has one.
void file_for_plain(terminal_colour colour, int g, std::uint32_t mask) {
    if (classic_slot* direct = classic_slot_of(any_colour, colour)) {
        if (direct->stamp != frame_stamp) *direct = {frame_stamp, g};
        return;
    }
    const std::uint32_t plain = find_slot(any_colour, colour, mask);
    if (slots[plain].stamp != frame_stamp) {
        slots[plain] = {any_colour, colour, frame_stamp, g};
    }
}

// The group of cell's colour pair, made when there is none yet. A group of pair (F, B) is also
// filed under (any_colour, B) unless that pair already has one, so plain cells of background B
// join it.
int group_of_cell(const terminal_cell& cell, terminal_charset charset, std::uint32_t mask, int& group_count) {
    const bool turning = turns(cell, charset);
    const terminal_colour key_fg = !turning ? cell.fg : (cell.fg < cell.bg ? cell.fg : cell.bg) | turning_key;
    const terminal_colour key_bg = !turning ? cell.bg : cell.fg < cell.bg ? cell.bg : cell.fg;
    classic_slot* const direct = classic_slot_of(key_fg, key_bg);
    const std::uint32_t slot = direct == nullptr ? find_slot(key_fg, key_bg, mask) : 0;
    if (direct != nullptr ? direct->stamp == frame_stamp : slots[slot].stamp == frame_stamp) {
        return direct != nullptr ? direct->group : slots[slot].group;
    }
    const int g = group_count++;
    if (direct != nullptr) {
        *direct = {frame_stamp, g};
    } else {
        slots[slot] = {key_fg, key_bg, frame_stamp, g};
    }
    groups[g] = {cell.fg, cell.bg, 0, 0, {0, 0}, cell, 0, 0};
    if (cell.fg != any_colour) file_for_plain(cell.bg, g, mask);
    if (turning) file_for_plain(cell.fg, g, mask);
    return g;
}

// Where plain cells of one colour that lie side by side go: the group of the changed cell just
// left of the run, else of the one just right of it, when that group shows their colour (-1 when
// neither does), so that they join its run rather than stand alone. A group whose background is
// their colour takes them as spaces; one that has it as its foreground takes them as full blocks,
// dearer by block_extra each, so only while that costs less than a colour change and a move.
int plain_run_group(const frame_changes& changes, int first, int last, int group_count) {
    const terminal_grid& next = *changes.next;
    const int index = changes.cells[first];
    const terminal_colour colour = next.cells[index].bg;
    const int column = index % next.columns;
    const int end_column = changes.cells[last] % next.columns;
    int candidates[2] = {-1, -1};
    if (first > 0 && column > 0 && changes.cells[first - 1] == index - 1) candidates[0] = group_of_change[first - 1];
    const int after = changes.cells[last] + 1;
    if (last + 1 < changes.count && end_column + 1 < next.columns && changes.cells[last + 1] == after &&
        next.cells[after].fg != any_colour) {
        candidates[1] = group_of_change[last + 1];
    }
    for (int g : candidates) {
        if (g >= 0 && g < group_count && groups[g].bg == colour) return g;
    }
    if (changes.charset != terminal_charset::utf8) return -1;
    for (int g : candidates) {
        if (g < 0 || g >= group_count || groups[g].fg != colour) continue;
        const int blocks_limit = sgr_cost(changes.costs, colour, any_colour, colour, colour) + changes.costs.escape + 2;
        return block_extra * (last - first + 1) <= blocks_limit ? g : -1;
    }
    // The changed cells just above and below the run's first cell: a group there reaches it by a
    // short move down or up.
    const int above = index - next.columns;
    const int below = index + next.columns;
    candidates[0] = above >= 0 && changes.changed[above] ? group_at[above] : -1;
    candidates[1] = below < next.columns * next.rows && changes.changed[below] && next.cells[below].fg != any_colour
                        ? group_at[below]
                        : -1;
    for (int g : candidates) {
        if (g >= 0 && g < group_count && groups[g].bg == colour) return g;
    }
    for (int g : candidates) {
        if (g < 0 || g >= group_count || groups[g].fg != colour) continue;
        const int blocks_limit = sgr_cost(changes.costs, colour, any_colour, colour, colour) + changes.costs.escape + 2;
        return block_extra * (last - first + 1) <= blocks_limit ? g : -1;
    }
    return -1;
}

// Sorts the changes into groups: groups[0 .. returned - 1], group_cells filled, pending marked;
// turning_groups set when some group's pen may be either way up (half blocks or plain cells in UTF-8).
// Plain cells are placed after all others, so that they find a group of their colour if any.
int build_groups(const frame_changes& changes, bool& turning_groups) {
    const terminal_grid& next = *changes.next;
    if (++frame_stamp == 0) {
        for (pair_slot& s : slots) s.stamp = 0;
        for (auto& row : classic_pairs) {
            for (classic_slot& c : row) c.stamp = 0;
        }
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
    const bool utf8 = changes.charset == terminal_charset::utf8;
    // The change before, kept at hand: its colours (fg any_colour for a plain cell, which no other
    // cell's pair matches), whether it may turn, and its group.
    terminal_colour before_fg = any_colour;
    terminal_colour before_bg = any_colour;
    bool before_turns = false;
    int before_group = -1;
    for (int k = 0; k < changes.count; ++k) {
        const int index = changes.cells[k];
        const terminal_cell& cell = next.cells[index];
        if (cell.fg == any_colour) {
            any_plain = true;
            turning_groups = turning_groups || utf8;
            before_fg = any_colour;
            continue;
        }
        const bool turning = cell.character == upper_half && utf8;
        turning_groups = turning_groups || turning;
        // A pair of classic colours that has its group is looked up directly, as whether a cell's
        // pair is the one before's follows no pattern a branch could learn. Other cells mostly
        // share the colours of the one before.
        const classic_slot& direct = classic_pairs[cell.fg & 15][cell.bg & 15];
        int g = before_group;
        if (!turning && (cell.fg | cell.bg) < 16 && direct.stamp == frame_stamp) {
            g = direct.group;
        } else if (cell.fg != before_fg || cell.bg != before_bg || turning != before_turns) {
            g = group_of_cell(cell, changes.charset, mask, group_count);
        }
        before_fg = cell.fg;
        before_bg = cell.bg;
        before_turns = turning;
        before_group = g;
        group_of_change[k] = g;
        groups[g].count += 1;
        group_at[index] = g;
    }
    for (int k = 0; any_plain && k < changes.count; ++k) {
        const terminal_cell& cell = next.cells[changes.cells[k]];
        if (cell.fg != any_colour) continue;
        // The run of changed plain cells of this colour that starts here.
        int last = k;
        while (last + 1 < changes.count && changes.cells[last + 1] == changes.cells[last] + 1 &&
               changes.cells[last + 1] % next.columns != 0 && next.cells[changes.cells[last + 1]] == cell) {
            ++last;
        }
        int run_group = plain_run_group(changes, k, last, group_count);
        if (run_group < 0) run_group = group_of_cell(cell, changes.charset, mask, group_count);
        cell_group& g = groups[run_group];
        const int length = last - k + 1;
        g.count += length;
        (g.bg == cell.bg ? g.plain_bg : g.plain_fg) += length;
        for (; k <= last; ++k) {
            group_of_change[k] = run_group;
            group_at[changes.cells[k]] = run_group;
        }
        k = last;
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

// Groups by one of their colours, for the walk through many groups: each group is listed under
// each colour it has, in order of colour (an entry is colour << 32 | group, so that a plain sort
// orders them). walk_next[k] is the first entry from k on not yet known to
// be placed, walk_left[k] how many groups of entry k's colour are still to be placed (both kept at
// the first entry of each colour); colour_first[g] is that first entry for group g's background
// and foreground.
std::uint64_t by_colour[2 * grid_max_cells];
int walk_next[2 * grid_max_cells];
int walk_left[2 * grid_max_cells];
int colour_first[grid_max_cells][2];
unsigned char placed[grid_max_cells];

// The colour and the group of entry k.
terminal_colour entry_colour(int k) { return static_cast<terminal_colour>(by_colour[k] >> 32); }
int entry_group(int k) { return static_cast<int>(by_colour[k] & 0xFFFFFFFFu); }

// The first entry of colour c in by_colour[0 .. count - 1], or -1 when none has it.
int colour_start(terminal_colour c, int count) {
    const std::uint64_t* at = std::lower_bound(by_colour, by_colour + count, static_cast<std::uint64_t>(c) << 32);
    return at != by_colour + count && (*at >> 32) == c ? static_cast<int>(at - by_colour) : -1;
}

// The first group of the colour whose entries start at start not yet placed, -1 when there is none.
int next_of_colour(int start, int count) {
    if (start < 0) return -1;
    const terminal_colour colour = entry_colour(start);
    int k = walk_next[start];
    while (k < count && entry_colour(k) == colour && placed[entry_group(k)]) ++k;
    walk_next[start] = k;
    return k < count && entry_colour(k) == colour ? entry_group(k) : -1;
}

// Lists the groups by colour (by_colour and the tables beside it); returns the number of entries.
int list_by_colour(int group_count) {
    int count = 0;
    for (int g = 0; g < group_count; ++g) {
        placed[g] = 0;
        const std::uint64_t group = static_cast<std::uint64_t>(g);
        by_colour[count++] = static_cast<std::uint64_t>(groups[g].bg) << 32 | group;
        if (groups[g].fg != any_colour) by_colour[count++] = static_cast<std::uint64_t>(groups[g].fg) << 32 | group;
    }
    std::sort(by_colour, by_colour + count);
    for (int k = 0; k < count;) {
        int end = k;
        while (end < count && entry_colour(end) == entry_colour(k)) ++end;
        walk_next[k] = k;
        walk_left[k] = end - k;
        for (int e = k; e < end; ++e) {
            colour_first[entry_group(e)][groups[entry_group(e)].bg == entry_colour(e) ? 0 : 1] = k;
        }
        k = end;
    }
    return count;
}

// About what the cheapest move from `from` to `to` costs, without searching the ways: a step
// along the row, or one row and a short step, else a full position.
int move_estimate(cursor_place from, cursor_place to, const byte_costs& costs) {
    const int rows = to.row - from.row;
    const int columns = to.column - from.column;
    const int sequence = costs.escape + 3;  // ESC [ n final, a digit or two
    if (from.row < 0) return sequence + 3;
    const int along = columns == 0 ? 0 : columns < 0 && columns >= -3 ? -columns * costs.control : sequence;
    if (rows == 0) return along;
    const int down = rows == 1 || rows == -1 ? costs.escape + 1 : sequence;
    return down + along < sequence + 3 ? down + along : sequence + 3;
}

// Offers group g (-1: none) as the walk's next one: taken when the move from cursor to it costs less.
void offer_nearer(int g, cursor_place cursor, const byte_costs& costs, int& best, int& best_cost) {
    if (g < 0) return;
    const int cost = move_estimate(cursor, groups[g].start, costs);
    if (cost < best_cost) {
        best_cost = cost;
        best = g;
    }
}

// Orders many groups of half blocks and plain cells as a walk through their colours: each next
// group one that shares a colour with the pen, so that its SGR names one colour, or none; the pen
// keeps the colour with fewer groups still to come, so that colour's groups are soon all sent. When
// no group shares a colour with the pen, the walk goes on with the group left whose colour comes
// first.
void walk_groups(int group_count, const stream_pen& pen, const frame_changes& changes) {
    const int count = list_by_colour(group_count);
    terminal_colour fg = pen.fg;
    terminal_colour bg = pen.bg;
    // Where the pen's colours start in by_colour, -1 for a colour no group has.
    int fg_start = fg != unknown_colour ? colour_start(fg, count) : -1;
    int bg_start = bg != unknown_colour ? colour_start(bg, count) : -1;
    int jump = 0;
    cursor_place cursor = pen.cursor;
    const int columns = changes.next->columns;
    for (int g = 0; g < group_count; ++g) {
        const int cell = group_cells[groups[g].first];
        groups[g].start = {cell / columns, cell % columns};
    }
    for (int n = 0; n < group_count; ++n) {
        const int with_fg = next_of_colour(fg_start, count);
        const int with_bg = next_of_colour(bg_start, count);
        int chosen = with_fg >= 0 && (with_bg < 0 || walk_left[fg_start] <= walk_left[bg_start]) ? with_fg : with_bg;
        if (chosen >= 0) {
            // Of the next groups of the pen's two colours, the nearer one.
            int best_cost = move_estimate(cursor, groups[chosen].start, changes.costs);
            offer_nearer(with_fg == chosen ? with_bg : with_fg, cursor, changes.costs, chosen, best_cost);
        }
        if (chosen < 0) {
            while (placed[entry_group(jump)]) ++jump;
            chosen = entry_group(jump);
        }
        placed[chosen] = 1;
        group_order[n] = chosen;
        const cell_group& g = groups[chosen];
        walk_left[colour_first[chosen][0]] -= 1;
        if (g.fg != any_colour) walk_left[colour_first[chosen][1]] -= 1;
        const cell_ink to_pen = group_pen(g, fg, bg, changes);
        order_pens[n] = to_pen;
        // Each colour of the new pen is the group's or one the pen kept.
        const auto start_of = [&](terminal_colour c) {
            if (c == g.bg) return colour_first[chosen][0];
            if (c == g.fg) return colour_first[chosen][1];
            return c == fg ? fg_start : c == bg ? bg_start : -1;
        };
        const int next_fg_start = start_of(to_pen.fg);
        bg_start = start_of(to_pen.bg);
        fg_start = next_fg_start;
        fg = to_pen.fg;
        bg = to_pen.bg;
        const int last = group_cells[g.first + g.count - 1];
        cursor = {last / columns, last % columns + 1};
    }
}

// Orders the groups: from the pen, each next the one whose SGR and path to its first cell cost
// least; with many groups, by background, then foreground, so that most SGRs name one colour, or
// where the groups are of half blocks as a walk through their colours.
void order_groups(int group_count, const stream_pen& pen, int columns, const frame_changes& changes,
                  bool turning_groups) {
    const byte_costs& costs = changes.costs;
    pens_known = true;
    if (group_count > greedy_group_limit && turning_groups) {
        walk_groups(group_count, pen, changes);
        return;
    }
    for (int g = 0; g < group_count; ++g) group_order[g] = g;
    if (group_count > greedy_group_limit) {
        pens_known = false;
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
            const cell_ink to_pen = group_pen(g, fg, bg, changes);
            const int sgr = sgr_cost(costs, fg, bg, to_pen.fg, to_pen.bg);
            const int least_move = to.row != cursor.row ? costs.escape + 1 : to.column != cursor.column ? 1 : 0;
            if (sgr + least_move >= best_cost) {
                continue;
            }
            const int cost = sgr + cheapest_path(cursor, to, columns, *changes.moves, nullptr).cost;
            if (cost < best_cost) {
                best_cost = cost;
                best = k;
            }
        }
        const int chosen = group_order[best];
        group_order[best] = group_order[n];
        group_order[n] = chosen;
        const cell_group& g = groups[chosen];
        const cell_ink to_pen = group_pen(g, fg, bg, changes);
        order_pens[n] = to_pen;
        fg = to_pen.fg;
        bg = to_pen.bg;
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
    cursor_path way[2];    // [direction]: from the neighbour sent before it, or into the row for its entry run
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

// A cell's row by a multiplication: index * row_reciprocal(columns) >> 32 is index / columns for
// every cell of the largest grid (the error, below 2^17 / 2^32, stays under 1 / columns).
std::uint64_t row_reciprocal(int columns) { return (std::uint64_t{1} << 32) / static_cast<std::uint64_t>(columns) + 1; }
static_assert(grid_max_cells <= (1 << 17) && grid_max_columns <= (1 << 9), "row_reciprocal stays exact");

// Splits the cells of g into runs and rows; returns the number of rows. Each cell either extends
// the run at hand or starts one, and either stays on the row at hand or starts one: both taken
// without a branch, as most runs are a cell or two long and a group's rows follow no pattern a
// branch could learn.
int split_runs(const cell_group& g, int columns) {
    const std::uint64_t reciprocal = row_reciprocal(columns);
    int run_count = 0;
    int row_count = 0;
    int row = -1;
    int run_end = -1;  // the cell after the run at hand
    for (int k = g.first; k < g.first + g.count; ++k) {
        const int index = group_cells[k];
        const int cell_row = static_cast<int>((static_cast<std::uint64_t>(index) * reciprocal) >> 32);
        const int column = index - cell_row * columns;
        const int new_row = differs(cell_row, row);
        const int new_run = new_row | differs(index, run_end);
        run_count += new_run;
        row_count += new_row;
        cell_run& run = run_list[run_count - 1];
        run.first = pick(new_run, column, run.first);
        run.row = cell_row;
        run.last = column;
        run_row& r = run_rows[row_count - 1];
        r.first_run = pick(new_row, run_count - 1, r.first_run);
        r.count = pick(new_row, 0, r.count) + new_run;
        r.direction = 0;
        row = cell_row;
        run_end = index + 1;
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
// Left to right each move goes forward, right to left back.
int inner_cost(const run_row& r, int d, int columns, const move_prices& moves, const resend_pricer& pricer) {
    int cost = 0;
    const int first = r.first_run;
    const int last = r.first_run + r.count - 1;
    if (d == 0) {
        for (int k = first + 1; k <= last; ++k) {
            cell_run& to = run_list[k];
            to.way[0] = cheapest_path_forward(run_list[k - 1].last + 1, {to.row, to.first}, moves, &pricer);
            cost += to.way[0].cost;
        }
        return cost;
    }
    for (int k = last - 1; k >= first; --k) {
        cell_run& to = run_list[k];
        to.way[1] = cheapest_path_back(run_list[k + 1].last + 1, {to.row, to.first}, columns, moves);
        cost += to.way[1].cost;
    }
    return cost;
}

// Chooses for each row of the group whether its runs go left to right or right to left, so that
// the moves from start through all rows, top to bottom, cost least, and keeps the paths it priced.
// Returns false when there is nothing to choose (rows of one run each go left to right, as
// split_runs left them) and no path was kept. The paths hold while the group is written: the cells
// they resend are outside the group or not written yet, so they price the same then.
bool plan_directions(int row_count, cursor_place start, int columns, const move_prices& moves,
                     const resend_pricer& pricer) {
    bool choice = false;
    for (int i = 0; i < row_count && !choice; ++i) choice = run_rows[i].count > 1;
    if (!choice) {
        return false;
    }
    constexpr int unreachable = 1 << 29;
    // Every move to another row takes at least an escape and one byte (IND, RI or NEL).
    const int least_row_change = moves.costs.escape + 1;
    int cost[2] = {0, unreachable};
    for (int i = 0; i < row_count; ++i) {
        run_row& r = run_rows[i];
        int next_cost[2] = {unreachable, unreachable};
        for (int d = 0; d < (r.count > 1 ? 2 : 1); ++d) {
            const cell_run& entry = entry_run(r, d);
            const int inner = inner_cost(r, d, columns, moves, pricer);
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
                r.entry[d][before] = cheapest_path(from, {entry.row, entry.first}, columns, moves, &pricer);
                // Chosen without a branch: which way wins follows no pattern.
                const int total = cost[before] + r.entry[d][before].cost + inner;
                const bool better = total < next_cost[d] || (total == next_cost[d] && before == 0);
                next_cost[d] = better ? total : next_cost[d];
                r.came_from[d] = better ? before : r.came_from[d];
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
        out = put_character(out, ink_of(next.cells[index], pen.fg, pen.bg, changes.charset).character,
                            changes.charset);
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
        // The runs left to right or right to left, stepped through without a branch on the direction.
        const int step = 1 - 2 * r.direction;
        const int entry = r.first_run + r.direction * (r.count - 1);
        // The entry run's own path slot is free: the path into the row goes there, so that every
        // run of the row takes its path from one place.
        if (planned) run_list[entry].way[r.direction] = r.entry[r.direction][before];
        for (int k = 0; k < r.count; ++k) {
            const cell_run& run = run_list[entry + k * step];
            const cursor_place to{run.row, run.first};
            const int columns = changes.next->columns;
            const cursor_path path =
                planned ? run.way[r.direction] : cheapest_path(pen.cursor, to, columns, *changes.moves, &pricer);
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
    bool turning_groups = false;
    const int group_count = build_groups(changes, turning_groups);
    order_groups(group_count, pen, columns, changes, turning_groups);
    for (int n = 0; n < group_count; ++n) {
        const cell_group& g = groups[group_order[n]];
        const cell_ink to_pen = pens_known ? order_pens[n] : group_pen(g, pen.fg, pen.bg, changes);
        out = put_colour_sgr(out, pen.fg, pen.bg, to_pen.fg, to_pen.bg);
        pen.fg = to_pen.fg;
        pen.bg = to_pen.bg;
        const resend_context context{&changes, pen.fg, pen.bg};
        const resend_pricer pricer{resend_price, &context};
        const int row_count = split_runs(g, columns);
        const bool planned = plan_directions(row_count, pen.cursor, columns, *changes.moves, pricer);
        out = put_rows(out, changes, row_count, planned, pen, pricer, limit);
        if (out == nullptr) {
            return nullptr;
        }
    }
    return out > limit ? nullptr : out;
}
