// Code page 437: the glyph that the console shows for each character byte, as Unicode.
#pragma once
#include <cstdint>

#include "terminal/terminal_text.h"

// Unicode code point of each code page 437 byte (256 entries, all in the Basic Multilingual Plane).
// 0x00 has no glyph and shows as a blank, so it maps to U+0020.
extern const std::uint16_t cp437_unicode[256];

// A printable ASCII look-alike of each code page 437 byte: the byte itself for printable ASCII.
// 256 characters and a zero byte.
extern const char cp437_ascii[257];

// The character to send for code page 437 byte c in charset: its Unicode glyph in UTF-8 and where
// ISO-8859-1 or -15 has it, else the ASCII look-alike. Called by the views and the message box.
std::uint32_t cp437_character(unsigned char c, terminal_charset charset);
