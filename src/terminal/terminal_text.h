// Terminal text: code page 437 cells and console attributes as UTF-8 text with SGR colours.
#pragma once
#include <cstddef>
#include <cstdint>

#include "terminal/byte_costs.h"
#include "terminal/terminal_grid.h"

// The console screen: 80 x 50 cells, row-major (cell = column + row * 80).
constexpr int console_columns = 80;
constexpr int console_rows = 50;
constexpr int console_cells = console_columns * console_rows;

// 24-bit colours of the 16 console colours in console order (0 black, 1 blue, 4 red .. 15 white):
// the palette's 0..64 components times 4, capped at 255. 16 rows of red, green, blue.
constexpr std::uint8_t console_rgb[16][3] = {
    {0, 0, 0},       {0, 0, 128},   {0, 128, 0},   {0, 128, 128},    // black, blue, green, cyan
    {128, 0, 0},     {128, 0, 128}, {128, 128, 0}, {192, 192, 192},  // red, magenta, brown, light grey
    {128, 128, 128}, {0, 0, 255},   {0, 255, 0},   {0, 255, 255},    // dark grey, bright blue, green, cyan
    {255, 0, 0},     {255, 0, 255}, {255, 255, 0}, {255, 255, 255},  // bright red, magenta, yellow, white
};

// Longest SGR sequence put_colour_sgr writes (both colours in 24-bit form).
constexpr std::size_t sgr_max_bytes = 40;

// Longest character put_character writes (UTF-8 of a code point up to U+10FFFF).
constexpr std::size_t character_max_bytes = 4;

// Longest text of one cell: an SGR sequence and a 3-byte UTF-8 character.
constexpr std::size_t cell_max_bytes = sgr_max_bytes + 3;

// How characters are written: UTF-8, one byte per character (ISO-8859-1 or ISO-8859-15; the
// cell builder keeps to the characters the set has), or plain ASCII.
enum class terminal_charset { utf8, latin1, latin9, ascii };

// Capacity that terminal_frame_text needs for a whole frame.
constexpr std::size_t terminal_frame_text_capacity =
    console_cells * cell_max_bytes + console_rows * 8;

// The charset of a codeset name as nl_langinfo(CODESET) gives it ("UTF-8", "ISO-8859-1",
// "ISO-8859-15", "ANSI_X3.4-1968", ...), case, '-' and '_' ignored. Anything else is ascii.
terminal_charset charset_of_codeset(const char* codeset);

// The charset a locale name ("en_US.UTF-8", "de_DE.iso885915@euro", "C") asks for by its codeset
// part (after '.', before '@'); ascii when it names none. For locales that are not installed.
terminal_charset charset_of_locale_name(const char* name);

// True when COLORTERM asks for 24-bit colour ("truecolor" or "24bit").
bool terminal_truecolor_requested();

// The colour mode for a terminal without a chosen one: 24-bit when truecolor (asked for or
// reported), else 256 colours when term (TERM) contains "256color" or starts with "tmux", or
// tmux (TMUX) is set, else the 16 classic colours. Either may be null.
colour_mode detected_colour_mode(bool truecolor, const char* term, const char* tmux);

// Writes the decimal digits of value (>= 0) at out; returns the end. out needs room for three
// digits even when fewer are written: the bytes past the end may be overwritten.
char* put_decimal(char* out, int value);

// How many decimal digits put_decimal writes for value (>= 0): the length a sequence's count adds.
constexpr int decimal_digits(int value) {
    int n = 1;
    for (; value >= 1000; value /= 1000) n += 3;
    return n + (value >= 10 ? 1 : 0) + (value >= 100 ? 1 : 0);
}

// The ANSI colour index (red in bit 0, blue in bit 2) of a console colour index (blue in bit 0, red
// in bit 2), bright bit kept. The swap is its own inverse, so it also gives the console index of
// an ANSI one.
constexpr int ansi_of_console(int colour) {
    return (colour & 8) | ((colour & 1) << 2) | (colour & 2) | ((colour >> 2) & 1);
}

// Writes an SGR sequence that changes the pen from (fg_from, bg_from) to (fg, bg), each a classic,
// an xterm-256 or a 24-bit colour (unknown_colour for an unknown pen colour): 30-37/90-97 and
// 40-47/100-107, 38;5;n and 48;5;n, 38;2;r;g;b and 48;2;r;g;b. Only the colours that differ are
// named, both in one sequence when both differ; nothing is written when neither differs. Returns
// the end. out must have sgr_max_bytes of room (bytes past the returned end may be overwritten).
char* put_colour_sgr(char* out, terminal_colour fg_from, terminal_colour bg_from, terminal_colour fg,
                     terminal_colour bg);

// Bytes of the parameters put_colour_sgr writes for one colour: "3n"/"4n", "9n"/"10n", "38;5;n",
// "38;2;r;g;b" and their background forms.
inline int colour_parameter_bytes(terminal_colour colour, bool background) {
    if (is_palette_colour(colour)) {
        return 5 + decimal_digits(static_cast<int>(colour & 255));
    }
    if (!is_rgb_colour(colour)) {
        return background && (colour & 8) != 0 ? 3 : 2;
    }
    return 7 + decimal_digits(static_cast<int>((colour >> 16) & 255)) +
           decimal_digits(static_cast<int>((colour >> 8) & 255)) + decimal_digits(static_cast<int>(colour & 255));
}

// What put_colour_sgr's sequence for the same colours costs under costs (0 when nothing changes).
// Used by the frame encoder to compare ways without writing them; inline, as it prices one for
// most changed cells, and without branches, as whether a colour changes follows no pattern.
inline int sgr_cost(const byte_costs& costs, terminal_colour fg_from, terminal_colour bg_from, terminal_colour fg,
                    terminal_colour bg) {
    const int fg_changes = fg != fg_from ? 1 : 0;
    const int bg_changes = bg != bg_from ? 1 : 0;
    return (fg_changes | bg_changes) * (costs.escape + 2) + fg_changes * colour_parameter_bytes(fg, false) +
           bg_changes * colour_parameter_bytes(bg, true) + (fg_changes & bg_changes);
}

// sgr_cost for classic colours only (each below 16): a foreground takes two parameter bytes, a
// background two, or three when bright.
inline int classic_sgr_cost(const byte_costs& costs, terminal_colour fg_from, terminal_colour bg_from,
                            terminal_colour fg, terminal_colour bg) {
    const int fg_changes = fg != fg_from ? 1 : 0;
    const int bg_changes = bg != bg_from ? 1 : 0;
    return (fg_changes | bg_changes) * (costs.escape + 2) + fg_changes * 2 +
           bg_changes * (2 + static_cast<int>(bg >> 3)) + (fg_changes & bg_changes);
}

// Writes code point c in charset: UTF-8 (1..4 bytes), or one byte for the single-byte sets (a code
// point above 0xFF becomes '?'). Returns the end. Inline: the encoder calls it for every cell it
// sends or prices.
inline char* put_character(char* out, std::uint32_t c, terminal_charset charset) {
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

// What put_character's bytes for c cost under costs, without writing them: a byte of a UTF-8
// sequence above ASCII costs 1, a single byte is priced as text_cost prices it. Inline: the encoder
// prices a character for every changed cell.
inline int character_cost(const byte_costs& costs, std::uint32_t c, terminal_charset charset) {
    if (charset == terminal_charset::utf8 && c >= 0x80) {
        return c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    }
    const std::uint32_t byte = charset == terminal_charset::utf8 || c <= 0xFF ? c : '?';
    if (byte == 0x1B) return costs.escape;
    if (byte < 0x20) return costs.control;
    return byte == '"' || byte == '\\' ? costs.quote : 1;
}

// Writes 80 x 50 cells as 50 lines of coloured text in mode's colours, each line ending with an
// attribute reset and a newline. Returns the bytes written (at most capacity, stopping at a cell
// boundary). Used by kaxo-frame --ansi.
std::size_t terminal_frame_text(const unsigned char* chars, const std::uint16_t* attrs, colour_mode mode,
                                char* out, std::size_t capacity);
