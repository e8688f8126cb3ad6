// Terminal text: code page 437 cells and console attributes as UTF-8 text with SGR colours.
#pragma once
#include <cstddef>
#include <cstdint>

// True when COLORTERM asks for 24-bit colour ("truecolor" or "24bit").
bool terminal_truecolor_requested();

// Writes 80 x 50 cells as 50 lines of coloured text, ending with an attribute reset and a newline.
// Returns the bytes written (at most capacity). Used by kaxo-frame --ansi.
std::size_t terminal_frame_text(const unsigned char* chars, const std::uint16_t* attrs, bool truecolor,
                                char* out, std::size_t capacity);
