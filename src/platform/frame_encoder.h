// Frame encoder: the bytes that bring a terminal from the screen it shows to the next frame.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/terminal_text.h"

// What the terminal is known to show, as the encoder last left it.
struct terminal_screen {
    unsigned char chars[console_cells];  // code page 437 bytes, row-major like the planes
    std::uint16_t attrs[console_cells];  // bg << 4 | fg, console colour order
    int columns, rows;                   // the clip the cells were drawn for
    bool valid;                          // false: contents unknown, the next frame is drawn in full
    int cursor_row, cursor_column;       // -1 when unknown; column == columns after the last column
    int pen_fg, pen_bg;                  // colours of the current SGR, -1 when unknown
};

// Largest output of encode_frame: synchronized-update brackets, a clear, and every cell with a
// cursor move, a full 24-bit SGR and a 3-byte character.
constexpr std::size_t frame_encoding_capacity = 64 + console_cells * (cell_max_bytes + 10);

// Forgets what the terminal shows, so that the next encode_frame redraws everything.
void terminal_screen_forget(terminal_screen& screen);

// Encodes a frame (chars and attrs, console_cells each, row-major) for a terminal that shows its
// top-left columns x rows cells (each clipped to the console's 80 x 50). Sends only the cells that
// differ from screen, in row order, with the cheapest cursor moves and SGR changes; everything after
// terminal_screen_forget or when the clip changed (then cleared first). Nothing is written beyond
// the clip, so nothing wraps or scrolls. The bytes go to out (frame_encoding_capacity), wrapped in
// synchronized-update mode 2026. Updates screen. Returns the byte count, 0 when nothing changed.
std::size_t encode_frame(const unsigned char* chars, const std::uint16_t* attrs, int columns, int rows,
                         bool truecolor, terminal_screen& screen, char* out);
