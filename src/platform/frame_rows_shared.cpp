// Row stream: a frame's changed cells top row first and left to right, with the cheapest ways between them.
#include "platform/frame_streams.h"

#include <cstring>

namespace {

// Re-sending more unchanged cells than this never beats a cursor move (at most 10 bytes).
constexpr int longest_resend = 10;

std::size_t sgr_length(terminal_colour fg_from, terminal_colour bg_from, terminal_colour fg, terminal_colour bg) {
    char scratch[sgr_max_bytes];
    return static_cast<std::size_t>(put_colour_sgr(scratch, fg_from, bg_from, fg, bg) - scratch);
}

// Brings the cursor to the cell at (row, column) of colours (fg, bg): by the cheapest cursor move,
// or by sending the unchanged cells in between again when that costs fewer bytes, colour changes
// included. Cells before the target on its row are unchanged, so next shows what the terminal does.
char* put_approach(char* out, const frame_changes& changes, stream_pen& pen, cursor_place to, terminal_colour fg,
                   terminal_colour bg) {
    const terminal_grid& next = *changes.next;
    const cursor_place from = pen.cursor;
    if (from.row == to.row && from.column == to.column) {
        return out;
    }
    const cursor_path path = cheapest_path(from, to, next.columns, nullptr);
    pen.cursor = to;
    const bool resend_possible = from.row == to.row && from.column >= 0 && to.column > from.column &&
                                 to.column - from.column <= longest_resend;
    if (!resend_possible) {
        return put_path(out, path, from, to);
    }
    const std::size_t move_cost = static_cast<std::size_t>(path.bytes) + sgr_length(pen.fg, pen.bg, fg, bg);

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
    const std::size_t resend_cost =
        static_cast<std::size_t>(resent_end - resent) + sgr_length(pen_fg, pen_bg, fg, bg);
    if (resend_cost >= move_cost) {
        return put_path(out, path, from, to);
    }
    pen.fg = pen_fg;
    pen.bg = pen_bg;
    std::memcpy(out, resent, static_cast<std::size_t>(resent_end - resent));
    return out + (resent_end - resent);
}

}  // namespace

char* put_row_stream(const frame_changes& changes, stream_pen& pen, char* out, const char* limit) {
    const terminal_grid& next = *changes.next;
    for (int k = 0; k < changes.count; ++k) {
        if (out > limit) {
            return nullptr;
        }
        const int index = changes.cells[k];
        const terminal_cell& cell = next.cells[index];
        const cursor_place at{index / next.columns, index % next.columns};
        out = put_approach(out, changes, pen, at, cell.fg, cell.bg);
        out = put_colour_sgr(out, pen.fg, pen.bg, cell.fg, cell.bg);
        pen.fg = cell.fg;
        pen.bg = cell.bg;
        out = put_character(out, cell.character, changes.charset);
        pen.cursor.column += 1;
    }
    return out > limit ? nullptr : out;
}
