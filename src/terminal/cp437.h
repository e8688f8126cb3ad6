// Code page 437: the glyph that the console shows for each character byte, as Unicode.
#pragma once
#include <cstdint>

#include "terminal/terminal_text.h"

// Unicode code point of each code page 437 byte (256 entries, all in the Basic Multilingual Plane).
// 0x00 has no glyph and shows as a blank, so it maps to U+0020.
extern const std::uint16_t cp437_unicode[256];

// Writes the UTF-8 form of code page 437 byte c at out (1 to 3 bytes); returns the end.
inline char* put_cp437_utf8(char* out, unsigned char c) {
    const std::uint16_t u = cp437_unicode[c];
    if (u < 0x80) {
        *out++ = static_cast<char>(u);
    } else if (u < 0x800) {
        *out++ = static_cast<char>(0xC0 | (u >> 6));
        *out++ = static_cast<char>(0x80 | (u & 0x3F));
    } else {
        *out++ = static_cast<char>(0xE0 | (u >> 12));
        *out++ = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (u & 0x3F));
    }
    return out;
}

// A printable ASCII look-alike of each code page 437 byte: the byte itself for printable ASCII.
// 256 characters and a zero byte.
extern const char cp437_ascii[257];

// The character to send for code page 437 byte c in charset: its Unicode glyph in UTF-8 and where
// ISO-8859-1 or -15 has it, else the ASCII look-alike. Called by the views and the message box.
std::uint32_t cp437_character(unsigned char c, terminal_charset charset);
