// Quoted text: names and values from outside the program made safe to print on a terminal.
#include "terminal/quoted_text.h"

#include <cstdint>

namespace {

constexpr unsigned char byte_delete = 0x7F;
constexpr std::uint32_t first_c1 = 0x80;
constexpr std::uint32_t last_c1 = 0x9F;

// The letter of a C escape for a control byte that has one, else 0.
char letter_of(unsigned char c) {
    switch (c) {
        case '\a': return 'a';
        case '\b': return 'b';
        case '\t': return 't';
        case '\n': return 'n';
        case '\v': return 'v';
        case '\f': return 'f';
        case '\r': return 'r';
        default: return 0;
    }
}

bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Length of the valid UTF-8 sequence at text (2..4), or 0 when it is not one: no overlong forms,
// surrogates or code points above U+10FFFF. Stores the code point.
int utf8_length(const unsigned char* text, std::uint32_t& code) {
    const unsigned char lead = text[0];
    int length = 0;
    std::uint32_t lowest = 0;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2, lowest = 0x80, code = lead & 0x1Fu;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3, lowest = 0x800, code = lead & 0x0Fu;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4, lowest = 0x10000, code = lead & 0x07u;
    else return 0;
    for (int i = 1; i < length; ++i) {
        if (!continuation(text[i])) return 0;  // also stops at the terminating zero
        code = (code << 6) | (text[i] & 0x3Fu);
    }
    if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

// Writes the escape of one byte into piece; returns its length.
int escape_byte(unsigned char c, char* piece) {
    piece[0] = '\\';
    const char letter = letter_of(c);
    if (letter != 0) {
        piece[1] = letter;
        return 2;
    }
    piece[1] = static_cast<char>('0' + (c >> 6));
    piece[2] = static_cast<char>('0' + ((c >> 3) & 7));
    piece[3] = static_cast<char>('0' + (c & 7));
    return 4;
}

}  // namespace

const char* quote_for_terminal(const char* text, char* out, std::size_t size) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    std::size_t used = 0;
    while (*p != 0) {
        char piece[16];
        int piece_length = 0;
        int consumed = 1;
        std::uint32_t code = 0;
        const int length = *p < 0x80 ? 1 : utf8_length(p, code);
        if (length == 1 && (*p < 0x20 || *p == byte_delete)) {
            piece_length = escape_byte(*p, piece);
        } else if (length == 1 && (*p == '\\' || *p == '\'')) {
            piece[0] = '\\';
            piece[1] = static_cast<char>(*p);
            piece_length = 2;
        } else if (length == 1) {
            piece[0] = static_cast<char>(*p);
            piece_length = 1;
        } else if (length == 0) {
            piece_length = escape_byte(*p, piece);
        } else if (code >= first_c1 && code <= last_c1) {
            // A C1 control in UTF-8 (e.g. CSI as C2 9B): both bytes escaped.
            piece_length = escape_byte(p[0], piece);
            piece_length += escape_byte(p[1], piece + piece_length);
            consumed = 2;
        } else {
            for (int i = 0; i < length; ++i) piece[i] = static_cast<char>(p[i]);
            piece_length = length;
            consumed = length;
        }
        if (used + static_cast<std::size_t>(piece_length) >= size) break;
        for (int i = 0; i < piece_length; ++i) out[used++] = piece[i];
        p += consumed;
    }
    out[used] = '\0';
    return out;
}
