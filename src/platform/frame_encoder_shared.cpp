// Frame encoder: sends only the changed cells of a frame, with the cheapest cursor moves and colours.
#include "platform/frame_encoder.h"

#include <cstring>


namespace {

const char sync_begin[] = "\x1b[?2026h";
const char sync_end[] = "\x1b[?2026l";
const char reset_attributes[] = "\x1b[0m";
const char erase_screen[] = "\x1b[2J";

// Re-sending more unchanged cells than this never beats a cursor move (at most 8 bytes).
constexpr int longest_resend = 8;

char* put_text(char* out, const char* text, std::size_t length) {
    std::memcpy(out, text, length);
    return out + length;
}

// CSI [count] final, with the count left out when it is 1 (the default).
char* put_counted(char* out, int count, char final) {
    *out++ = '\x1b';
    *out++ = '[';
    if (count != 1) {
        out = put_decimal(out, count);
    }
    *out++ = final;
    return out;
}

// Cursor position (CUP), 1-based on the wire; the column is left out when it is the first, and
// both for the top-left cell.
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

std::size_t sgr_length(terminal_colour fg_from, terminal_colour bg_from, terminal_colour fg, terminal_colour bg) {
    char scratch[sgr_max_bytes];
    return static_cast<std::size_t>(put_colour_sgr(scratch, fg_from, bg_from, fg, bg) - scratch);
}

// The cheapest cursor motion to (row, column): a full position, a move forward on the row (CUF), or
// a move to the start of a later row (CNL) followed by a move forward. CUF and CNL also leave the
// pending-wrap state of a cursor that stands after the last column.
char* put_move(char* out, const terminal_screen& screen, int row, int column) {
    char best[move_max_bytes];
    char* best_end = put_position(best, row, column);
    if (screen.cursor_row >= 0 && screen.cursor_column >= 0) {
        char other[2 * move_max_bytes];
        char* other_end = other;
        if (row == screen.cursor_row && column > screen.cursor_column) {
            other_end = put_counted(other, column - screen.cursor_column, 'C');
        } else if (row > screen.cursor_row) {
            other_end = put_counted(other, row - screen.cursor_row, 'E');
            if (column > 0) {
                other_end = put_counted(other_end, column, 'C');
            }
        }
        if (other_end != other && other_end - other < best_end - best) {
            return put_text(out, other, static_cast<std::size_t>(other_end - other));
        }
    }
    return put_text(out, best, static_cast<std::size_t>(best_end - best));
}

// Writes one cell at the cursor (colour change and character) and records it.
char* put_cell(char* out, terminal_screen& screen, int index, const terminal_cell& cell, terminal_charset charset) {
    out = put_colour_sgr(out, screen.pen_fg, screen.pen_bg, cell.fg, cell.bg);
    screen.pen_fg = cell.fg;
    screen.pen_bg = cell.bg;
    out = put_character(out, cell.character, charset);
    screen.shown.cells[index] = cell;
    screen.cursor_column += 1;
    return out;
}

// Brings the cursor to (row, column) for a cell of colours (fg, bg): by a cursor move, or by
// re-sending the unchanged cells in between when that costs fewer bytes, colour changes included.
char* put_approach(char* out, terminal_screen& screen, int row, int column, terminal_colour fg, terminal_colour bg,
                   terminal_charset charset) {
    if (screen.cursor_row == row && screen.cursor_column == column) {
        return out;
    }
    char* const moved_end = put_move(out, screen, row, column);
    const bool resend_possible = screen.cursor_row == row && screen.cursor_column >= 0 &&
                                 column > screen.cursor_column && column - screen.cursor_column <= longest_resend;
    if (!resend_possible) {
        screen.cursor_row = row;
        screen.cursor_column = column;
        return moved_end;
    }
    const std::size_t move_cost =
        static_cast<std::size_t>(moved_end - out) + sgr_length(screen.pen_fg, screen.pen_bg, fg, bg);

    char resent[longest_resend * (sgr_max_bytes + character_max_bytes)];
    char* resent_end = resent;
    terminal_colour pen_fg = screen.pen_fg;
    terminal_colour pen_bg = screen.pen_bg;
    for (int c = screen.cursor_column; c < column; ++c) {
        const terminal_cell& shown = screen.shown.cells[c + row * screen.shown.columns];
        resent_end = put_colour_sgr(resent_end, pen_fg, pen_bg, shown.fg, shown.bg);
        pen_fg = shown.fg;
        pen_bg = shown.bg;
        resent_end = put_character(resent_end, shown.character, charset);
    }
    const std::size_t resend_cost =
        static_cast<std::size_t>(resent_end - resent) + sgr_length(pen_fg, pen_bg, fg, bg);
    if (resend_cost >= move_cost) {
        screen.cursor_column = column;
        return moved_end;
    }
    screen.pen_fg = pen_fg;
    screen.pen_bg = pen_bg;
    screen.cursor_column = column;
    return put_text(out, resent, static_cast<std::size_t>(resent_end - resent));
}

// Attributes reset, then the whole screen erased in background bg; leaves the pen at (unknown, bg).
char* put_clear(char* out, terminal_screen& screen, terminal_colour bg) {
    out = put_text(out, reset_attributes, sizeof reset_attributes - 1);
    out = put_colour_sgr(out, unknown_colour, unknown_colour, unknown_colour, bg);
    out = put_text(out, erase_screen, sizeof erase_screen - 1);
    screen.pen_fg = unknown_colour;
    screen.pen_bg = bg;
    return out;
}

int clip(int value, int limit) {
    if (value < 0) {
        return 0;
    }
    return value < limit ? value : limit;
}

}  // namespace

void terminal_screen_forget(terminal_screen& screen) {
    screen.valid = false;
    screen.cursor_row = -1;
    screen.cursor_column = -1;
    screen.pen_fg = unknown_colour;
    screen.pen_bg = unknown_colour;
}

std::size_t encode_frame(const terminal_grid& next, terminal_charset charset, terminal_screen& screen, char* out) {
    const int columns = clip(next.columns, grid_max_columns);
    const int rows = clip(next.rows, grid_max_rows);
    const bool full = !screen.valid || columns != screen.shown.columns || rows != screen.shown.rows;

    char* p = put_text(out, sync_begin, sizeof sync_begin - 1);
    char* const body = p;
    if (full) {
        terminal_screen_forget(screen);
        screen.shown.columns = columns;
        screen.shown.rows = rows;
        p = put_clear(p, screen, columns > 0 && rows > 0 ? next.cells[0].bg : unknown_colour);
    }
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const int index = column + row * columns;
            const terminal_cell& cell = next.cells[index];
            if (!full && screen.shown.cells[index] == cell) {
                continue;
            }
            p = put_approach(p, screen, row, column, cell.fg, cell.bg, charset);
            p = put_cell(p, screen, index, cell, charset);
        }
    }
    screen.valid = true;
    if (p == body) {
        return 0;
    }
    p = put_text(p, sync_end, sizeof sync_end - 1);
    return static_cast<std::size_t>(p - out);
}
