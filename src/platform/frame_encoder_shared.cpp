// Frame encoder: sends only the changed cells of a frame, with the cheapest cursor moves and colours.
#include "platform/frame_encoder.h"

#include <cstring>

#include "platform/cp437.h"

namespace {

const char sync_begin[] = "\x1b[?2026h";
const char sync_end[] = "\x1b[?2026l";
const char clear_screen[] = "\x1b[0m\x1b[2J";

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

// Cursor position (CUP), 1-based on the wire; the column is left out when it is the first.
char* put_position(char* out, int row, int column) {
    *out++ = '\x1b';
    *out++ = '[';
    out = put_decimal(out, row + 1);
    if (column > 0) {
        *out++ = ';';
        out = put_decimal(out, column + 1);
    }
    *out++ = 'H';
    return out;
}

std::size_t sgr_length(int fg_from, int bg_from, int fg, int bg, bool truecolor) {
    char scratch[sgr_max_bytes];
    return static_cast<std::size_t>(put_sgr(scratch, fg_from, bg_from, fg, bg, truecolor) - scratch);
}

// The cheapest cursor motion to (row, column): a full position, a move forward on the row (CUF), or
// a move to the start of a later row (CNL) followed by a move forward. CUF and CNL also leave the
// pending-wrap state of a cursor that stands after the last column.
char* put_move(char* out, const terminal_screen& screen, int row, int column) {
    char best[24];
    char* best_end = put_position(best, row, column);
    if (screen.cursor_row >= 0 && screen.cursor_column >= 0) {
        char other[24];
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
char* put_cell(char* out, terminal_screen& screen, int cell, unsigned char character, std::uint16_t attr,
               bool truecolor) {
    const int fg = attr & 15;
    const int bg = (attr >> 4) & 15;
    out = put_sgr(out, screen.pen_fg, screen.pen_bg, fg, bg, truecolor);
    screen.pen_fg = fg;
    screen.pen_bg = bg;
    out = put_cp437_utf8(out, character);
    screen.chars[cell] = character;
    screen.attrs[cell] = attr;
    screen.cursor_column += 1;
    return out;
}

// Brings the cursor to (row, column) for a cell of attribute attr: by a cursor move, or by
// re-sending the unchanged cells in between when that costs fewer bytes, colour changes included.
char* put_approach(char* out, terminal_screen& screen, int row, int column, std::uint16_t attr,
                   bool truecolor) {
    if (screen.cursor_row == row && screen.cursor_column == column) {
        return out;
    }
    const int fg = attr & 15;
    const int bg = (attr >> 4) & 15;
    char* const moved_end = put_move(out, screen, row, column);
    const bool resend_possible = screen.cursor_row == row && screen.cursor_column >= 0 &&
                                 column > screen.cursor_column && column - screen.cursor_column <= longest_resend;
    if (!resend_possible) {
        screen.cursor_row = row;
        screen.cursor_column = column;
        return moved_end;
    }
    const std::size_t move_cost =
        static_cast<std::size_t>(moved_end - out) + sgr_length(screen.pen_fg, screen.pen_bg, fg, bg, truecolor);

    char resent[longest_resend * cell_max_bytes];
    char* resent_end = resent;
    int pen_fg = screen.pen_fg;
    int pen_bg = screen.pen_bg;
    for (int c = screen.cursor_column; c < column; ++c) {
        const int cell = c + row * console_columns;
        const int cell_fg = screen.attrs[cell] & 15;
        const int cell_bg = (screen.attrs[cell] >> 4) & 15;
        resent_end = put_sgr(resent_end, pen_fg, pen_bg, cell_fg, cell_bg, truecolor);
        pen_fg = cell_fg;
        pen_bg = cell_bg;
        resent_end = put_cp437_utf8(resent_end, screen.chars[cell]);
    }
    const std::size_t resend_cost =
        static_cast<std::size_t>(resent_end - resent) + sgr_length(pen_fg, pen_bg, fg, bg, truecolor);
    if (resend_cost >= move_cost) {
        screen.cursor_column = column;
        return moved_end;
    }
    screen.pen_fg = pen_fg;
    screen.pen_bg = pen_bg;
    screen.cursor_column = column;
    return put_text(out, resent, static_cast<std::size_t>(resent_end - resent));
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
    screen.pen_fg = -1;
    screen.pen_bg = -1;
}

std::size_t encode_frame(const unsigned char* chars, const std::uint16_t* attrs, int columns, int rows,
                         bool truecolor, terminal_screen& screen, char* out) {
    columns = clip(columns, console_columns);
    rows = clip(rows, console_rows);
    const bool full = !screen.valid || columns != screen.columns || rows != screen.rows;

    char* p = put_text(out, sync_begin, sizeof sync_begin - 1);
    char* const body = p;
    if (full) {
        p = put_text(p, clear_screen, sizeof clear_screen - 1);
        terminal_screen_forget(screen);
        screen.columns = columns;
        screen.rows = rows;
    }
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const int cell = column + row * console_columns;
            const std::uint16_t attr = attrs[cell] & 0xFF;
            if (!full && screen.chars[cell] == chars[cell] && screen.attrs[cell] == attr) {
                continue;
            }
            p = put_approach(p, screen, row, column, attr, truecolor);
            p = put_cell(p, screen, cell, chars[cell], attr, truecolor);
        }
    }
    screen.valid = true;
    if (p == body) {
        return 0;
    }
    p = put_text(p, sync_end, sizeof sync_end - 1);
    return static_cast<std::size_t>(p - out);
}
