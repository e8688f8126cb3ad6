// Frame encoder: sends a frame's changed cells in row order or grouped by colour, whichever costs less.
#include "terminal/frame_encoder.h"

#include <cstring>

#include "terminal/frame_streams.h"

namespace {

const char sync_begin[] = "\x1b[?2026h";
const char sync_end[] = "\x1b[?2026l";
const char reset_attributes[] = "\x1b[0m";
const char erase_screen[] = "\x1b[2J";

// The frame's changes, and the group stream while it is compared with the row stream.
int changed_cells[grid_max_cells];
unsigned char changed_flags[grid_max_cells];
char group_bytes[frame_encoding_capacity];

char* put_text(char* out, const char* text, std::size_t length) {
    std::memcpy(out, text, length);
    return out + length;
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

static_assert(sizeof(terminal_cell) == 3 * sizeof(std::uint32_t), "terminal cells compare as plain bytes");

// Lists the cells of next that differ from what screen shows (all of them when full). A row that
// is the same as shown, as many are at high frame rates, is passed over by one comparison.
frame_changes find_changes(const terminal_grid& next, terminal_charset charset, const terminal_screen& screen,
                           bool full, const byte_costs& costs) {
    const int columns = screen.shown.columns;
    int count = 0;
    for (int row_start = 0; row_start < columns * screen.shown.rows; row_start += columns) {
        const terminal_cell* shown = screen.shown.cells + row_start;
        const terminal_cell* cells = next.cells + row_start;
        if (!full && std::memcmp(shown, cells, sizeof(terminal_cell) * static_cast<std::size_t>(columns)) == 0) {
            std::memset(changed_flags + row_start, 0, static_cast<std::size_t>(columns));
            continue;
        }
        for (int column = 0; column < columns; ++column) {
            // Without branches: about half the cells of a row change, in no order a branch could learn.
            const std::uint32_t differ = (shown[column].character ^ cells[column].character) |
                                         (shown[column].fg ^ cells[column].fg) | (shown[column].bg ^ cells[column].bg);
            const bool changed = full || differ != 0;
            changed_flags[row_start + column] = changed ? 1 : 0;
            changed_cells[count] = row_start + column;
            count += changed ? 1 : 0;
        }
    }
    return {&next, charset, changed_cells, count, changed_flags, costs};
}

}  // namespace

void terminal_screen_forget(terminal_screen& screen) {
    screen.valid = false;
    screen.cursor_row = -1;
    screen.cursor_column = -1;
    screen.pen_fg = unknown_colour;
    screen.pen_bg = unknown_colour;
}

std::size_t encode_frame(const terminal_grid& next, terminal_charset charset, terminal_screen& screen, char* out,
                         frame_order order, const byte_costs& costs) {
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
    terminal_grid& shown = screen.shown;
    const frame_changes changes = find_changes(next, charset, screen, full, costs);
    const stream_pen start{{screen.cursor_row, screen.cursor_column}, screen.pen_fg, screen.pen_bg};
    stream_pen pen = start;
    char* const end_of_room = out + frame_encoding_capacity;
    if (order == frame_order::groups) {
        p = put_group_stream(changes, pen, p, end_of_room);
    } else if (order == frame_order::rows || changes.count == 0) {
        p = put_row_stream(changes, pen, p, no_cost_limit);
    } else {
        // The grouped stream usually costs less, so it goes first, and the row stream is not built
        // when it can't cost less, or gives up as soon as it costs more; on a tie the row stream is sent.
        stream_pen grouped = start;
        const char* const group_end = put_group_stream(changes, grouped, group_bytes, group_bytes + sizeof group_bytes);
        const std::size_t group_length = group_end != nullptr ? static_cast<std::size_t>(group_end - group_bytes) : 0;
        const long group_cost = group_end != nullptr ? text_cost(costs, group_bytes, group_end) : no_cost_limit;
        char* const row_end =
            row_stream_floor(changes, start, group_cost) > group_cost ? nullptr : put_row_stream(changes, pen, p, group_cost);
        if (row_end != nullptr) {
            p = row_end;
        } else {
            p = put_text(p, group_bytes, group_length);
            pen = grouped;
        }
    }
    for (int k = 0; k < changes.count; ++k) {
        shown.cells[changes.cells[k]] = next.cells[changes.cells[k]];
    }
    screen.cursor_row = pen.cursor.row;
    screen.cursor_column = pen.cursor.column;
    screen.pen_fg = pen.fg;
    screen.pen_bg = pen.bg;
    screen.valid = true;
    if (p == body) {
        return 0;
    }
    p = put_text(p, sync_end, sizeof sync_end - 1);
    return static_cast<std::size_t>(p - out);
}
