// Terminal text: UTF-8 characters and SGR colours for code page 437 cells with console attributes.
#include "terminal/terminal_text.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "terminal/branch_free.h"
#include "terminal/cp437.h"
#include "terminal/view_mix.h"

namespace {

// Every line ends with this attribute reset and a newline, so a line's colours never spill into
// the next. sizeof counts its terminating zero, which the room check in terminal_frame_text also
// reserves.
const char reset_line[] = "\x1b[0m\n";

// Classic colour parameters "30".."37" with 0..7, "90".."97" with 8..15 added to base 30 or 40.
char* put_classic_parameters(char* out, terminal_colour colour, bool background) {
    // Bit 3 is brightness: it moves the base by 60, and the low three bits are turned into ANSI
    // order. For example, console 12 (bright red) gives 90 + ansi_of_console(4) = 91, or 101 as a
    // background.
    const int index = static_cast<int>(colour & 15);
    const int base = (background ? 40 : 30) + ((index & 8) != 0 ? 60 : 0);
    return put_decimal(out, base + ansi_of_console(index & 7));
}

// Writes the parameters of one terminal colour.
char* put_colour_parameters(char* out, terminal_colour colour, bool background) {
    // A colour with neither flag byte is taken as a classic index, and only its low four bits are
    // used.
    if (!is_rgb_colour(colour) && !is_palette_colour(colour)) {
        return put_classic_parameters(out, colour, background);
    }
    *out++ = background ? '4' : '3';
    *out++ = '8';
    *out++ = ';';
    if (is_palette_colour(colour)) {
        *out++ = '5';
        *out++ = ';';
        return put_decimal(out, static_cast<int>(colour & 255));
    }
    *out++ = '2';
    // The components are written red, green, blue, by shifts 16, 8 and 0, so rgb_colour(255, 128,
    // 0) gives "2;255;128;0" after "38;".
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
    // Copying stops at '@', so a modifier such as "@euro" is dropped. '-' and '_' are skipped and
    // letters are upper-cased, so "iso-8859-15" and "ISO_8859_15" both become "ISO885915".
    for (const char* c = codeset; *c != '\0' && *c != '@'; ++c) {
        if (*c == '-' || *c == '_') {
            continue;
        }
        // A name with 16 or more significant characters gives ascii outright, so a long name never
        // matches through a cut-off prefix.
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
    // A name without a '.' names no codeset, as with "C", and gives ascii.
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

colour_mode detected_colour_mode(bool truecolor, const char* term, const char* tmux) {
    if (truecolor) {
        return colour_mode::truecolor;
    }
    const bool named = term != nullptr && (std::strstr(term, "256color") != nullptr || std::strncmp(term, "tmux", 4) == 0);
    return named || (tmux != nullptr && *tmux != '\0') ? colour_mode::palette256 : colour_mode::sixteen;
}

char* put_decimal(char* out, int value) {
    // Counts, rows, columns and colour components are below 1000: those take no loop, and no branch
    // on how many digits they have (all three written, the end put after the used ones).
    if (value < 1000) {
        // The three digits are worked out without branching on the length. For 47, the end is out
        // + 2, yet out[2] still receives the ones digit; this is why callers must leave three
        // bytes of room.
        const int hundreds = value / 100;
        const int tens = value / 10 - 10 * hundreds;
        const int ones = value - 10 * (value / 10);
        const int two = at_least(value, 10);
        const int three = at_least(value, 100);
        out[0] = static_cast<char>('0' + pick(three, hundreds, pick(two, tens, ones)));
        out[1] = static_cast<char>('0' + pick(three, tens, ones));
        out[2] = static_cast<char>('0' + ones);
        return out + 1 + two + three;
    }
    // Values of 1000 and above are collected lowest digit first and then copied out in reverse.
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

char* put_colour_sgr(char* out, terminal_colour fg_from, terminal_colour bg_from, terminal_colour fg,
                     terminal_colour bg) {
    // unknown_colour equals no colour the frame builder makes, so the first cell after an unknown
    // pen names both colours.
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

std::size_t terminal_frame_text(const unsigned char* chars, const std::uint16_t* attrs, colour_mode mode,
                                char* out, std::size_t capacity) {
    char* p = out;
    char* const end = out + capacity;
    for (int row = 0; row < console_rows; ++row) {
        // The pen is taken as unknown at the start of each line, because reset_line has just
        // cleared the colours.
        terminal_colour fg = unknown_colour;
        terminal_colour bg = unknown_colour;
        for (int column = 0; column < console_columns; ++column) {
            // A cell is written only when there is room for the longest cell plus the line's
            // reset. Output therefore stops at a cell boundary and never inside an escape.
            if (static_cast<std::size_t>(end - p) < cell_max_bytes + sizeof reset_line) {
                return static_cast<std::size_t>(p - out);
            }
            const int cell = column + row * console_columns;
            const terminal_colour cell_fg = console_colour(attrs[cell] & 15, mode);
            const terminal_colour cell_bg = console_colour((attrs[cell] >> 4) & 15, mode);
            p = put_colour_sgr(p, fg, bg, cell_fg, cell_bg);
            fg = cell_fg;
            bg = cell_bg;
            // Characters are always written as UTF-8, whatever charset the terminal uses, after
            // mapping the code page 437 byte to its Unicode code point.
            p = put_character(p, cp437_unicode[chars[cell]], terminal_charset::utf8);
        }
        // The terminating zero is not copied, so the returned text is not zero-terminated.
        std::memcpy(p, reset_line, sizeof reset_line - 1);
        p += sizeof reset_line - 1;
    }
    return static_cast<std::size_t>(p - out);
}
