// Row stream: a frame's changed cells top row first and left to right, with the cheapest ways between them.
#include "terminal/frame_streams.h"

#include <cstring>

namespace {

// Re-sending n cells costs at least n plus the colour change a move needs, so it can only win for
// fewer cells than the move costs; this many covers the forward moves under the costs in use.
constexpr int longest_resend = 16;

int sgr_cost(const byte_costs& costs, terminal_colour fg_from, terminal_colour bg_from, terminal_colour fg,
             terminal_colour bg) {
    char scratch[sgr_max_bytes];
    return text_cost(costs, scratch, put_colour_sgr(scratch, fg_from, bg_from, fg, bg));
}

// Brings the cursor to the cell at (row, column) of colours (fg, bg): by the cheapest cursor move,
// or by sending the unchanged cells in between again when that costs less, colour changes
// included. Cells before the target on its row are unchanged, so next shows what the terminal does.
char* put_approach(char* out, const frame_changes& changes, stream_pen& pen, cursor_place to, terminal_colour fg,
                   terminal_colour bg) {
    const terminal_grid& next = *changes.next;
    const cursor_place from = pen.cursor;
    if (from.row == to.row && from.column == to.column) {
        return out;
    }
    const cursor_path path = cheapest_path(from, to, next.columns, changes.costs, nullptr);
    pen.cursor = to;
    const bool resend_possible = from.row == to.row && from.column >= 0 && to.column > from.column &&
                                 to.column - from.column < path.cost && to.column - from.column <= longest_resend;
    if (!resend_possible) {
        return put_path(out, path, from, to);
    }
    const int move_cost = path.cost + sgr_cost(changes.costs, pen.fg, pen.bg, fg, bg);

    char resent[longest_resend * (sgr_max_bytes + character_max_bytes)];
    char* resent_end = resent;
    terminal_colour pen_fg = pen.fg;
    terminal_colour pen_bg = pen.bg;
    for (int c = from.column; c < to.column; ++c) {
        const terminal_cell& shown = next.cells[c + to.row * next.columns];
        resent_end = put_colour_sgr(resent_end, pen_fg, pen_bg, shown.fg, shown.bg);
        pen_fg = shown.fg;
        pen_bg = shown.bg;
        resent_end = put_character(resent_end, shown.character, changes.charset);
    }
    const int resend_cost =
        text_cost(changes.costs, resent, resent_end) + sgr_cost(changes.costs, pen_fg, pen_bg, fg, bg);
    if (resend_cost >= move_cost) {
        return put_path(out, path, from, to);
    }
    pen.fg = pen_fg;
    pen.bg = pen_bg;
    std::memcpy(out, resent, static_cast<std::size_t>(resent_end - resent));
    return out + (resent_end - resent);
}

}  // namespace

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
        out = put_approach(out, changes, pen, at, cell.fg, cell.bg);
        out = put_colour_sgr(out, pen.fg, pen.bg, cell.fg, cell.bg);
        pen.fg = cell.fg;
        pen.bg = cell.bg;
        out = put_character(out, cell.character, changes.charset);
        pen.cursor.column += 1;
        spent += text_cost(changes.costs, start, out);
    }
    return spent > cost_limit ? nullptr : out;
}
