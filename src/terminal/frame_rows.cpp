// Row stream: a frame's changed cells top row first and left to right, with the cheapest ways between them.
#include "terminal/frame_streams.h"

#include <cstring>

namespace {

// Re-sending n cells costs at least n plus the colour change a move needs, so it can only win for
// fewer cells than the move costs; this many covers the forward moves under the costs in use.
constexpr int longest_resend = 16;

// Writes cell from the pen, SGR first, and updates the pen's colours (not its cursor).
char* put_cell(char* out, const terminal_cell& cell, terminal_charset charset, stream_pen& pen) {
    const cell_ink ink = ink_of(cell, pen.fg, pen.bg, charset);
    out = put_colour_sgr(out, pen.fg, pen.bg, ink.fg, ink.bg);
    pen.fg = ink.fg;
    pen.bg = ink.bg;
    return put_character(out, ink.character, charset);
}

// What put_cell would cost from the pen (pen_fg, pen_bg).
int cell_cost(const frame_changes& changes, const terminal_cell& cell, terminal_colour pen_fg,
              terminal_colour pen_bg) {
    const cell_ink ink = ink_of(cell, pen_fg, pen_bg, changes.charset);
    return sgr_cost(changes.costs, pen_fg, pen_bg, ink.fg, ink.bg) +
           character_cost(changes.costs, ink.character, changes.charset);
}

// Brings the cursor to the cell `target` at `to`: by the cheapest cursor move, or by sending the
// unchanged cells in between again when that costs less, the target's own writing included. Cells
// before the target on its row are unchanged, so next shows what the terminal does.
char* put_approach(char* out, const frame_changes& changes, stream_pen& pen, cursor_place to,
                   const terminal_cell& target) {
    const terminal_grid& next = *changes.next;
    const cursor_place from = pen.cursor;
    if (from.row == to.row && from.column == to.column) {
        return out;
    }
    const cursor_path path = cheapest_path(from, to, next.columns, *changes.moves, nullptr);
    pen.cursor = to;
    const bool resend_possible = from.row == to.row && from.column >= 0 && to.column > from.column &&
                                 to.column - from.column < path.cost && to.column - from.column <= longest_resend;
    if (!resend_possible) {
        return put_path(out, path, from, to);
    }
    const int move_cost = path.cost + cell_cost(changes, target, pen.fg, pen.bg);

    char resent[longest_resend * (sgr_max_bytes + character_max_bytes)];
    char* resent_end = resent;
    stream_pen resend_pen = pen;
    for (int c = from.column; c < to.column; ++c) {
        resent_end = put_cell(resent_end, next.cells[c + to.row * next.columns], changes.charset, resend_pen);
    }
    const int resend_cost =
        text_cost(changes.costs, resent, resent_end) + cell_cost(changes, target, resend_pen.fg, resend_pen.bg);
    if (resend_cost >= move_cost) {
        return put_path(out, path, from, to);
    }
    pen.fg = resend_pen.fg;
    pen.bg = resend_pen.bg;
    std::memcpy(out, resent, static_cast<std::size_t>(resent_end - resent));
    return out + (resent_end - resent);
}

}  // namespace

long row_stream_floor(const frame_changes& changes, const stream_pen& pen, long limit) {
    const terminal_grid& next = *changes.next;
    const byte_costs& costs = changes.costs;
    // The pen's colours once the cell before was written; unknown after a plain cell, which may
    // have kept either colour of the pen before it.
    terminal_colour fg = pen.fg;
    terminal_colour bg = pen.bg;
    int cursor = pen.cursor.row >= 0 && pen.cursor.column >= 0 && pen.cursor.column < next.columns
                     ? pen.cursor.column + pen.cursor.row * next.columns
                     : -1;
    long floor = 0;
    int row_end = next.columns;  // the first cell after the row of the change at hand (indices ascend)
    for (int k = 0; k < changes.count && floor <= limit; ++k) {
        const int index = changes.cells[k];
        const terminal_cell& cell = next.cells[index];
        floor += index != cursor ? 1 : 0;  // any move or resend takes at least one byte
        while (index >= row_end) row_end += next.columns;
        cursor = index + 1 != row_end ? index + 1 : -1;
        if (cell.fg == any_colour) {
            floor += 1;
            fg = unknown_colour;
            bg = unknown_colour;
            continue;
        }
        // Every colour that differs has to be named on the way, in one sequence or several. Most
        // cells of the 16-colour modes are classic colours after classic colours, not half blocks
        // that may turn: ink_of keeps them as they are, and their SGR is priced without looking at
        // its forms.
        const bool may_turn = cell.character == upper_half && changes.charset == terminal_charset::utf8;
        if (!may_turn && (fg | bg | cell.fg | cell.bg) < 16) {
            floor += classic_sgr_cost(costs, fg, bg, cell.fg, cell.bg) +
                     character_cost(costs, cell.character, changes.charset);
            fg = cell.fg;
            bg = cell.bg;
            continue;
        }
        const cell_ink ink = ink_of(cell, fg, bg, changes.charset);
        if (fg != unknown_colour && bg != unknown_colour) {
            floor += sgr_cost(costs, fg, bg, ink.fg, ink.bg);
        }
        fg = ink.fg;
        bg = ink.bg;
        floor += character_cost(costs, ink.character, changes.charset);
    }
    return floor;
}

char* put_row_stream(const frame_changes& changes, stream_pen& pen, char* out, long cost_limit) {
    const terminal_grid& next = *changes.next;
    long spent = 0;
    for (int k = 0; k < changes.count; ++k) {
        if (spent > cost_limit) {
            return nullptr;
        }
        char* const start = out;
        const int index = changes.cells[k];
        const terminal_cell& cell = next.cells[index];
        const cursor_place at{index / next.columns, index % next.columns};
        out = put_approach(out, changes, pen, at, cell);
        out = put_cell(out, cell, changes.charset, pen);
        pen.cursor.column += 1;
        spent += text_cost(changes.costs, start, out);
    }
    return spent > cost_limit ? nullptr : out;
}
