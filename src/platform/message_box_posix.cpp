// Message box on a POSIX terminal: a framed box in the middle of the screen, closed by any key or
// by itself when its time is up.
#include "platform/message_box.h"

#include <cstdint>
#include <cstring>

#include "platform/clock.h"
#include "terminal/cp437.h"
#include "platform/keyboard.h"
#include "platform/terminal_posix.h"
#include "terminal/terminal_text.h"

namespace {

constexpr int widest_text = 56;   // columns of text inside the frame
constexpr int most_lines = 12;    // lines of text inside the frame
constexpr int poll_ms = 200;      // how often a resize or a return from suspension is noticed
// The notice brings its own colours for every cell, like the show, so that no terminal's default
// background (white in some) shows through: the screen black, the box black on light grey.
const char surround_colours[] = "\x1b[0;37;40m";
const char box_colours[] = "\x1b[0;30;47m";
const char keys_label[] = "Any key goes on, Esc ends the show";
// Code page 437 frame pieces.
constexpr unsigned char corner_top_left = 0xDA, corner_top_right = 0xBF;
constexpr unsigned char corner_bottom_left = 0xC0, corner_bottom_right = 0xD9;
constexpr unsigned char line_across = 0xC4, line_down = 0xB3;

struct text_line {
    const char* start;
    int length;
};

// Splits text into lines of at most width bytes, breaking at blanks where it can and at newlines.
int wrap(const char* text, int width, text_line* lines) {
    int count = 0;
    const char* p = text;
    while (*p != '\0' && count < most_lines) {
        int length = 0;
        int last_blank = -1;
        while (p[length] != '\0' && p[length] != '\n' && length < width) {
            if (p[length] == ' ') {
                last_blank = length;
            }
            ++length;
        }
        int next = length;
        if (p[length] != '\0' && p[length] != '\n' && last_blank > 0) {
            length = last_blank;
            next = last_blank + 1;
        } else if (p[length] == '\n') {
            next = length + 1;
        }
        lines[count++] = {p, length};
        p += next;
    }
    return count;
}

// Appends up to room cells of text, each byte a code page 437 character; control bytes show blank.
char* put_cells(char* out, const char* text, int length, int room) {
    for (int i = 0; i < length && i < room; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        out = put_character(out, cp437_character(c < 0x20 ? ' ' : c, console_charset()), console_charset());
    }
    return out;
}

// One row of the box at screen row, left edge at column left; clipped to the screen's width.
void draw_row(int row, int left, int screen_columns, const char* cells, int cell_count) {
    if (left >= screen_columns) {
        return;
    }
    char bytes[(widest_text + 8) * 3 + 32];
    char* p = bytes;
    *p++ = '\x1b';
    *p++ = '[';
    p = put_decimal(p, row + 1);
    *p++ = ';';
    p = put_decimal(p, left + 1);
    *p++ = 'H';
    const int room = screen_columns - left;
    p = put_cells(p, cells, cell_count, room);
    terminal_write_all(bytes, static_cast<std::size_t>(p - bytes));
}

// Writes blanks in the current pen over the whole screen, row by row, from the top-left.
void paint_surround(int screen_columns, int screen_rows) {
    static char blanks[256];
    std::memset(blanks, ' ', sizeof blanks);
    for (int row = 0; row < screen_rows; ++row) {
        char move[16];
        char* p = move;
        *p++ = '\x1b';
        *p++ = '[';
        p = put_decimal(p, row + 1);
        *p++ = 'H';
        terminal_write_all(move, static_cast<std::size_t>(p - move));
        for (int done = 0; done < screen_columns; done += static_cast<int>(sizeof blanks)) {
            const int left = screen_columns - done;
            terminal_write_all(blanks, left < static_cast<int>(sizeof blanks) ? static_cast<std::size_t>(left) : sizeof blanks);
        }
    }
}

void draw_box(const char* caption, const char* text) {
    int screen_columns = 0;
    int screen_rows = 0;
    terminal_size(screen_columns, screen_rows);
    int width = screen_columns - 4 < widest_text ? screen_columns - 4 : widest_text;
    if (width < 8) {
        width = 8;
    }
    text_line lines[most_lines];
    const int line_count = wrap(text, width, lines);
    const int height = line_count + 6;  // frame, blank, text, blank, button, frame
    const int outer = width + 4;
    int top = (screen_rows - height) / 2;
    int left = (screen_columns - outer) / 2;
    top = top < 0 ? 0 : top;
    left = left < 0 ? 0 : left;

    char row_cells[widest_text + 8];
    const int caption_length = static_cast<int>(std::strlen(caption));
    // Erasing fills with the pen's background on terminals with background-colour erase; the rows
    // are painted too, for those without it.
    const char clear[] = "\x1b[2J";
    terminal_write_all(surround_colours, sizeof surround_colours - 1);
    terminal_write_all(clear, sizeof clear - 1);
    paint_surround(screen_columns, screen_rows);
    terminal_write_all(box_colours, sizeof box_colours - 1);
    for (int r = 0; r < height && top + r < screen_rows; ++r) {
        std::memset(row_cells, ' ', sizeof row_cells);
        row_cells[0] = static_cast<char>(line_down);
        row_cells[outer - 1] = static_cast<char>(line_down);
        if (r == 0 || r == height - 1) {
            std::memset(row_cells + 1, line_across, static_cast<std::size_t>(outer - 2));
            row_cells[0] = static_cast<char>(r == 0 ? corner_top_left : corner_bottom_left);
            row_cells[outer - 1] = static_cast<char>(r == 0 ? corner_top_right : corner_bottom_right);
        }
        if (r == 0) {
            // The caption sits in the top edge, a blank either side: "┌ caption ───┐".
            const int shown = caption_length < outer - 4 ? caption_length : outer - 4;
            row_cells[1] = ' ';
            std::memcpy(row_cells + 2, caption, static_cast<std::size_t>(shown));
            row_cells[2 + shown] = ' ';
        } else if (r >= 2 && r < 2 + line_count) {
            const text_line& line = lines[r - 2];
            std::memcpy(row_cells + 2, line.start, static_cast<std::size_t>(line.length));
        } else if (r == height - 2) {
            const int label_length = static_cast<int>(sizeof keys_label - 1);
            const int shown = label_length < outer - 4 ? label_length : outer - 4;
            std::memcpy(row_cells + (outer - shown) / 2, keys_label, static_cast<std::size_t>(shown));
        }
        draw_row(top + r, left, screen_columns, row_cells, outer);
    }
}

constexpr int escape_key = 27;

}  // namespace

message_box_close message_box_show(const char* caption, const char* text, unsigned timeout_ms) {
    if (!console_on_terminal()) {
        return message_box_close::timeout;
    }
    draw_box(caption, text);
    unsigned losses = console_screen_losses();
    const std::uint32_t shown_at = clock_ms();
    message_box_close closed = message_box_close::timeout;
    for (;;) {
        if (keyboard_hit()) {
            closed = keyboard_get() == escape_key ? message_box_close::escape : message_box_close::key;
            break;
        }
        const std::uint32_t waited = clock_ms() - shown_at;
        if (waited >= timeout_ms) {
            break;
        }
        const std::uint32_t left = timeout_ms - waited;
        const int step = left < static_cast<std::uint32_t>(poll_ms) ? static_cast<int>(left) : poll_ms;
        // Without a keyboard the notice still stays up for its time, for whoever watches.
        if (!keyboard_wait(step)) {
            clock_pause(static_cast<std::uint32_t>(step));
        }
        if (console_screen_losses() != losses) {
            losses = console_screen_losses();
            draw_box(caption, text);
        }
    }
    // The box goes away with the show's next frame, which is drawn in full.
    const char clear[] = "\x1b[0m\x1b[2J";
    terminal_write_all(clear, sizeof clear - 1);
    console_redraw_all();
    return closed;
}
