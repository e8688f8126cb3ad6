// Quoted text: names and values from outside the program made safe to print on a terminal.
#pragma once
#include <cstddef>

// Room for any text of up to n bytes once quoted: each byte may become a four-byte escape.
constexpr std::size_t quoted_text_capacity(std::size_t n) { return n * 4 + 1; }

// Copies text into out (size bytes, size >= 1), always terminated, so that printing it cannot drive
// the terminal: control bytes (C0 and DEL), C1 controls and bytes that are not valid UTF-8 become C
// escapes (\a \b \t \n \v \f \r, else \ooo in octal, one per byte), and a backslash or single quote
// gets a backslash before it, so the text reads back unambiguously between single quotes. Valid
// printable UTF-8 (accents, CJK) is copied as it is. When out is too small the text is cut before
// the first character that does not fit, never inside an escape or a character. Returns out.
// Called by every message of kaxo and kaxo-frame that shows a file name, value or argument.
const char* quote_for_terminal(const char* text, char* out, std::size_t size);
