// Terminal text: UTF-8 characters and SGR colours for code page 437 cells with console attributes.
#include "terminal/terminal_text.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "terminal/cp437.h"

namespace {

const char reset_line[] = "\x1b[0m\n";

// The SGR parameters of one colour, without separators: "34", "104", "38;2;0;0;128".
struct colour_parameters {
    char text[16];  // "38;2;255;255;255" is the longest
    int length;
};

// Console colour order has blue in bit 0 and red in bit 2; ANSI order has them the other way round.
constexpr int ansi_index(int console_colour) {
    return ((console_colour & 1) << 2) | (console_colour & 2) | ((console_colour >> 2) & 1);
}

constexpr void append_decimal(colour_parameters& p, int value) {
    if (value >= 100) p.text[p.length++] = static_cast<char>('0' + value / 100);
    if (value >= 10) p.text[p.length++] = static_cast<char>('0' + value / 10 % 10);
    p.text[p.length++] = static_cast<char>('0' + value % 10);
}

// 30-37/90-97 (foreground) or 40-47/100-107 (background) in 16 colours; 38;2;r;g;b or 48;2;r;g;b
// in 24-bit colour.
constexpr colour_parameters make_parameters(int colour, bool background, bool truecolor) {
    colour_parameters p{};
    if (!truecolor) {
        const int base = background ? ((colour & 8) ? 100 : 40) : ((colour & 8) ? 90 : 30);
        append_decimal(p, base + ansi_index(colour & 7));
        return p;
    }
    append_decimal(p, background ? 48 : 38);
    p.text[p.length++] = ';';
    p.text[p.length++] = '2';
    for (int k = 0; k < 3; ++k) {
        p.text[p.length++] = ';';
        append_decimal(p, console_rgb[colour][k]);
    }
    return p;
}

// [truecolor][background][colour]
struct parameter_table {
    colour_parameters entry[2][2][16];
};

constexpr parameter_table make_table() {
    parameter_table table{};
    for (int mode = 0; mode < 2; ++mode) {
        for (int layer = 0; layer < 2; ++layer) {
            for (int colour = 0; colour < 16; ++colour) {
                table.entry[mode][layer][colour] = make_parameters(colour, layer == 1, mode == 1);
            }
        }
    }
    return table;
}

constexpr parameter_table parameters = make_table();

// Copies the whole fixed-size text (a constant-size copy is a few instructions) and advances by
// its length; put_sgr's callers leave sgr_max_bytes of room.
char* put_parameters(char* out, const colour_parameters& p) {
    std::memcpy(out, p.text, sizeof p.text);
    return out + p.length;
}

// Writes the parameters of one terminal colour: classic from the table, 24-bit spelled out.
char* put_colour_parameters(char* out, terminal_colour colour, bool background) {
    if (!is_rgb_colour(colour)) {
        return put_parameters(out, parameters.entry[0][background ? 1 : 0][colour & 15]);
    }
    *out++ = background ? '4' : '3';
    *out++ = '8';
    *out++ = ';';
    *out++ = '2';
    for (int shift = 16; shift >= 0; shift -= 8) {
        *out++ = ';';
        out = put_decimal(out, static_cast<int>((colour >> shift) & 255));
    }
    return out;
}

}  // namespace

terminal_charset charset_of_codeset(const char* codeset) {
    if (codeset == nullptr) {
        return terminal_charset::ascii;
    }
    char name[16];
    std::size_t length = 0;
    for (const char* c = codeset; *c != '\0' && *c != '@'; ++c) {
        if (*c == '-' || *c == '_') {
            continue;
        }
        if (length + 1 == sizeof name) {
            return terminal_charset::ascii;
        }
        name[length++] = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    }
    name[length] = '\0';
    if (std::strcmp(name, "UTF8") == 0) {
        return terminal_charset::utf8;
    }
    if (std::strcmp(name, "ISO88591") == 0) {
        return terminal_charset::latin1;
    }
    if (std::strcmp(name, "ISO885915") == 0) {
        return terminal_charset::latin9;
    }
    return terminal_charset::ascii;
}

terminal_charset charset_of_locale_name(const char* name) {
    const char* dot = name == nullptr ? nullptr : std::strchr(name, '.');
    return dot == nullptr ? terminal_charset::ascii : charset_of_codeset(dot + 1);
}

bool terminal_truecolor_requested() {
    const char* value = std::getenv("COLORTERM");
    if (value == nullptr) {
        return false;
    }
    return std::strcmp(value, "truecolor") == 0 || std::strcmp(value, "24bit") == 0;
}

char* put_decimal(char* out, int value) {
    char digits[12];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (n > 0) {
        *out++ = digits[--n];
    }
    return out;
}

char* put_sgr(char* out, int fg_from, int bg_from, int fg, int bg, bool truecolor) {
    const bool fg_changes = fg != fg_from;
    const bool bg_changes = bg != bg_from;
    if (!fg_changes && !bg_changes) {
        return out;
    }
    *out++ = '\x1b';
    *out++ = '[';
    const int mode = truecolor ? 1 : 0;
    if (fg_changes) {
        out = put_parameters(out, parameters.entry[mode][0][fg]);
    }
    if (fg_changes && bg_changes) {
        *out++ = ';';
    }
    if (bg_changes) {
        out = put_parameters(out, parameters.entry[mode][1][bg]);
    }
    *out++ = 'm';
    return out;
}

char* put_colour_sgr(char* out, terminal_colour fg_from, terminal_colour bg_from, terminal_colour fg,
                     terminal_colour bg) {
    const bool fg_changes = fg != fg_from;
    const bool bg_changes = bg != bg_from;
    if (!fg_changes && !bg_changes) {
        return out;
    }
    *out++ = '\x1b';
    *out++ = '[';
    if (fg_changes) {
        out = put_colour_parameters(out, fg, false);
    }
    if (fg_changes && bg_changes) {
        *out++ = ';';
    }
    if (bg_changes) {
        out = put_colour_parameters(out, bg, true);
    }
    *out++ = 'm';
    return out;
}

char* put_character(char* out, std::uint32_t c, terminal_charset charset) {
    if (charset != terminal_charset::utf8) {
        *out++ = static_cast<char>(c <= 0xFF ? c : '?');
        return out;
    }
    if (c < 0x80) {
        *out++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *out++ = static_cast<char>(0xC0 | (c >> 6));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (c >> 12));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | ((c >> 18) & 0x07));
        *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

std::size_t terminal_frame_text(const unsigned char* chars, const std::uint16_t* attrs, bool truecolor,
                                char* out, std::size_t capacity) {
    char* p = out;
    char* const end = out + capacity;
    for (int row = 0; row < console_rows; ++row) {
        int fg = -1;
        int bg = -1;
        for (int column = 0; column < console_columns; ++column) {
            if (static_cast<std::size_t>(end - p) < cell_max_bytes + sizeof reset_line) {
                return static_cast<std::size_t>(p - out);
            }
            const int cell = column + row * console_columns;
            const int cell_fg = attrs[cell] & 15;
            const int cell_bg = (attrs[cell] >> 4) & 15;
            p = put_sgr(p, fg, bg, cell_fg, cell_bg, truecolor);
            fg = cell_fg;
            bg = cell_bg;
            p = put_cp437_utf8(p, chars[cell]);
        }
        std::memcpy(p, reset_line, sizeof reset_line - 1);
        p += sizeof reset_line - 1;
    }
    return static_cast<std::size_t>(p - out);
}
