// Terminal text: code page 437 glyphs, SGR colours in both colour modes, and the frame text of
// kaxo-frame --ansi, decoded by a real terminal emulator.
#include "terminal/terminal_text.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "terminal/cp437.h"
#include "terminal/view_mix.h"
#include "shading/colour_cube.h"
#include "vterm_screen.h"

namespace {

std::string sgr(terminal_colour fg_from, terminal_colour bg_from, terminal_colour fg, terminal_colour bg) {
    char buffer[sgr_max_bytes];
    return std::string(buffer, put_colour_sgr(buffer, fg_from, bg_from, fg, bg));
}

// A frame that holds every byte and every attribute: cell i has character i % 256 and attribute
// (i * 7) % 256, so each character meets several attributes and all 256 attributes appear.
void every_byte_and_attribute(unsigned char* chars, std::uint16_t* attrs) {
    // With 7 odd and so sharing no factor with 256, the attributes of any 256 consecutive cells
    // are a permutation of 0 to 255; for example cell 37 gets character 37 and attribute 259 % 256
    // = 3.
    for (int i = 0; i < console_cells; ++i) {
        chars[i] = static_cast<unsigned char>(i % 256);
        attrs[i] = static_cast<std::uint16_t>((i * 7) % 256);
    }
}

// Checks the table against the system's own CP437 converter, one byte at a time, so each
// conversion yields exactly one UTF-32 code unit in out.
TEST(Cp437, UpperHalfMatchesTheSystemCodePage) {
    // iconv_open reports failure as (iconv_t)-1, for instance when the system has no CP437
    // converter, and ASSERT_NE then ends the test.
    iconv_t convert = iconv_open("UTF-32LE", "CP437");
    ASSERT_NE(convert, reinterpret_cast<iconv_t>(-1));
    for (int byte = 0x80; byte < 0x100; ++byte) {
        char in = static_cast<char>(byte);
        std::uint32_t out = 0;
        char* in_p = &in;
        char* out_p = reinterpret_cast<char*>(&out);
        std::size_t in_left = 1;
        std::size_t out_left = sizeof out;
        // iconv reports a failed conversion as (size_t)-1; on success in_left and out_left have
        // counted down by the bytes consumed and written.
        ASSERT_NE(iconv(convert, &in_p, &in_left, &out_p, &out_left), static_cast<std::size_t>(-1));
        EXPECT_EQ(cp437_unicode[byte], out) << "byte " << byte;
    }
    iconv_close(convert);
}

// Bytes 0x20 to 0x7E must map to themselves, while the control codes and 0x7F map to the console's
// drawing glyphs, with 0x00 shown as a plain space.
TEST(Cp437, LowerHalfIsAsciiWithTheConsoleGlyphsForControlCodes) {
    for (int byte = 0x20; byte < 0x7F; ++byte) EXPECT_EQ(cp437_unicode[byte], byte);
    const struct {
        int byte;
        std::uint16_t unicode;
    } glyphs[] = {{0x00, 0x0020}, {0x01, 0x263A}, {0x03, 0x2665}, {0x0F, 0x263C}, {0x10, 0x25BA},
                  {0x1B, 0x2190}, {0x1F, 0x25BC}, {0x7F, 0x2302}, {0x82, 0x00E9}, {0xB0, 0x2591}};
    for (const auto& g : glyphs) EXPECT_EQ(cp437_unicode[g.byte], g.unicode) << "byte " << g.byte;
}

TEST(Cp437, Utf8FormsAreTheShortestEncodings) {
    const struct {
        unsigned char byte;
        const char* utf8;
    } cases[] = {{'A', "A"}, {0x82, "\xC3\xA9"}, {0xB0, "\xE2\x96\x91"}, {0x00, " "}, {0xFF, "\xC2\xA0"}};
    for (const auto& c : cases) {
        // Four bytes is the longest UTF-8 sequence, so this buffer holds any single character.
        char buffer[4];
        char* end = put_character(buffer, cp437_unicode[c.byte], terminal_charset::utf8);
        EXPECT_EQ(std::string(buffer, end), c.utf8) << "byte " << int(c.byte);
    }
}

TEST(Characters, CostWithoutWritingIsTheCostOfTheWrittenBytes) {
    // The characters sit on encoding boundaries: 0xFF/0x100 is the edge of the single-byte
    // charsets, 0x7FF/0x800 and 0xFFFF/0x10000 are UTF-8 length steps, and quote, backslash, ESC,
    // backspace and DEL are bytes that a cost may price differently.
    const std::uint32_t characters[] = {' ',   'A',   '"',   '\\',   0x1B,   0x08,    0x7F,   0xA0,
                                        0xFF,  0x100, 0x7FF, 0x800, 0x2580, 0xFFFF, 0x10000, 0x10FFFF};
    const terminal_charset charsets[] = {terminal_charset::utf8, terminal_charset::latin1, terminal_charset::latin9,
                                         terminal_charset::ascii};
    const byte_costs prices[] = {raw_byte_costs, {6, 2, 2}, {3, 5, 7}};
    for (const byte_costs& costs : prices) {
        for (terminal_charset charset : charsets) {
            for (std::uint32_t c : characters) {
                char buffer[character_max_bytes];
                const char* end = put_character(buffer, c, charset);
                // character_cost must predict, without writing, exactly what text_cost charges for
                // the bytes put_character actually writes, for every charset and every price set.
                EXPECT_EQ(character_cost(costs, c, charset), text_cost(costs, buffer, end))
                    << "U+" << std::hex << c << " charset " << int(charset) << " escape " << costs.escape;
            }
        }
    }
}

TEST(Decimals, EveryDigitCountAroundItsBoundsLeavesTheBytesAfterItsEnd) {
    const int values[] = {0, 1, 9, 10, 11, 42, 99, 100, 101, 255, 512, 999, 1000, 1001, 65535, 2147483647};
    for (int value : values) {
        char buffer[16];
        // Filling with '#' first lets the loop below see any byte put_decimal wrote past the
        // digits it returned.
        std::memset(buffer, '#', sizeof buffer);
        const char* end = put_decimal(buffer, value);
        EXPECT_EQ(std::string(static_cast<const char*>(buffer), end), std::to_string(value));
        // Three digits are always written below 1000; nothing goes further.
        const int written = static_cast<int>(end - buffer) > 3 ? static_cast<int>(end - buffer) : 3;
        for (int k = written; k < static_cast<int>(sizeof buffer); ++k) EXPECT_EQ(buffer[k], '#') << value;
    }
}

TEST(Colours, TwentyFourBitColoursAreThePaletteTimesFourCapped) {
    for (int k = 0; k < 16; ++k) {
        for (int channel = 0; channel < 3; ++channel) {
            // Each palette channel is scaled by four and clipped at 255; a channel of 42 would
            // give 168, and one of 64 would give 256, clipped to 255.
            const int expected = console_palette[k][channel] * 4 > 255 ? 255 : console_palette[k][channel] * 4;
            EXPECT_EQ(console_rgb[k][channel], expected) << "colour " << k << " channel " << channel;
        }
    }
}

TEST(Colours, SgrNamesOnlyWhatChangesInAnsiOrderAndCostsItsLength) {
    // An unknown starting colour forces the SGR to name that colour, since nothing can be assumed
    // about what the terminal shows.
    constexpr terminal_colour u = unknown_colour;
    auto c16 = [](int k) { return classic_colour(k); };
    auto c24 = [](int k) { return console_colour(k, colour_mode::truecolor); };
    const struct {
        terminal_colour fg_from, bg_from, fg, bg;
        const char* bytes;
    } cases[] = {
        {u, u, c16(1), c16(4), "\x1b[34;41m"},      // console blue is ANSI 4, console red is ANSI 1
        {u, u, c16(12), c16(9), "\x1b[91;104m"},    // bright red on bright blue
        {u, u, c16(6), c16(3), "\x1b[33;46m"},      // brown (yellow) on cyan
        {u, u, c16(8), c16(7), "\x1b[90;47m"},      // dark grey is bright black
        {c16(1), c16(4), c16(1), c16(5), "\x1b[45m"},   // background alone
        {c16(1), c16(4), c16(14), c16(4), "\x1b[93m"},  // foreground alone
        {c16(1), c16(4), c16(1), c16(4), ""},           // nothing changed
        {u, u, c24(7), c24(8), "\x1b[38;2;192;192;192;48;2;128;128;128m"},
        {c24(7), c24(8), c24(15), c24(8), "\x1b[38;2;255;255;255m"},
        {c24(7), c24(8), c24(7), c24(0), "\x1b[48;2;0;0;0m"},
        {u, u, palette_colour(16), palette_colour(255), "\x1b[38;5;16;48;5;255m"},
        {palette_colour(16), u, palette_colour(196), u, "\x1b[38;5;196m"},
    };
    for (const auto& c : cases) {
        const std::string bytes = sgr(c.fg_from, c.bg_from, c.fg, c.bg);
        EXPECT_EQ(bytes, c.bytes) << c.fg_from << "," << c.bg_from << " -> " << c.fg << "," << c.bg;
        // The cost is checked against the real byte length under both the raw prices and a
        // different price set, so sgr_cost cannot just count bytes by luck.
        for (const byte_costs& costs : {raw_byte_costs, byte_costs{6, 2, 2}}) {
            EXPECT_EQ(sgr_cost(costs, c.fg_from, c.bg_from, c.fg, c.bg), text_cost(costs, bytes.data(), bytes.data() + bytes.size()))
                << bytes.substr(1);
        }
    }
}

TEST(Colours, EachConsoleColourReachesTheTerminalAsItsNearestCubeOrGreyIndex) {
    // Black, blue, green, cyan, red, magenta, brown, light grey, then their bright forms.
    const int expected[16] = {16, 18, 28, 30, 88, 90, 100, 250, 244, 21, 46, 51, 196, 201, 226, 231};
    for (int k = 0; k < 16; ++k) {
        // One row of two cells is enough, because only the first cell is read back after the
        // colour change and the X are fed.
        emulated_terminal term(1, 2);
        const terminal_colour colour = console_colour(k, colour_mode::palette256);
        term.feed(sgr(unknown_colour, unknown_colour, colour, colour) + "X");
        const VTermScreenCell c = term.cell(0, 0);
        // Both colours must come back as palette indices, not as RGB, so the 256-colour mode
        // really sends indexed SGR codes.
        ASSERT_TRUE(VTERM_COLOR_IS_INDEXED(&c.fg) && VTERM_COLOR_IS_INDEXED(&c.bg)) << "colour " << k;
        EXPECT_EQ(c.fg.indexed.idx, expected[k]) << "colour " << k;
        EXPECT_EQ(c.bg.indexed.idx, expected[k]) << "colour " << k;
    }
}

TEST(Colours, TwoHundredFiftySixColoursWhenTermOrTmuxSaySoAndTwentyFourBitFirst) {
    const struct {
        bool truecolor;
        const char* term;
        const char* tmux;
        colour_mode mode;
    } cases[] = {
        {true, "xterm", nullptr, colour_mode::truecolor},
        {true, "xterm-256color", "/tmp/tmux-0/default,1,0", colour_mode::truecolor},
        {false, "xterm-256color", nullptr, colour_mode::palette256},
        {false, "screen-256color", nullptr, colour_mode::palette256},
        {false, "tmux", nullptr, colour_mode::palette256},
        {false, "tmux-256color", nullptr, colour_mode::palette256},
        {false, "screen", "/tmp/tmux-0/default,1,0", colour_mode::palette256},
        {false, "xterm", nullptr, colour_mode::sixteen},
        {false, "screen", "", colour_mode::sixteen},
        {false, "linux", nullptr, colour_mode::sixteen},
        {false, nullptr, nullptr, colour_mode::sixteen},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(detected_colour_mode(c.truecolor, c.term, c.tmux), c.mode)
            << (c.term ? c.term : "(no TERM)") << " TMUX " << (c.tmux ? c.tmux : "(unset)") << " " << c.truecolor;
    }
}

TEST(Colours, TruecolorIsRequestedOnlyByTheTwoColortermValues) {
    // The value is copied because getenv's pointer may not survive the setenv calls below; it is
    // put back at the end so later tests see the caller's environment.
    const char* saved = std::getenv("COLORTERM");
    const std::string saved_value = saved ? saved : "";
    const struct {
        const char* value;
        bool truecolor;
    } cases[] = {{"truecolor", true}, {"24bit", true}, {"256color", false}, {"", false}, {"TRUECOLOR", false}};
    for (const auto& c : cases) {
        setenv("COLORTERM", c.value, 1);
        EXPECT_EQ(terminal_truecolor_requested(), c.truecolor) << c.value;
    }
    unsetenv("COLORTERM");
    EXPECT_FALSE(terminal_truecolor_requested());
    // If COLORTERM was not set at the start, it stays unset after the unsetenv above.
    if (saved) setenv("COLORTERM", saved_value.c_str(), 1);
}

TEST(Charsets, LocaleCodesetsPickUtf8SingleBytesOrAscii) {
    const struct {
        const char* codeset;
        terminal_charset charset;
    } codesets[] = {
        {"UTF-8", terminal_charset::utf8},        {"utf8", terminal_charset::utf8},
        {"ISO-8859-1", terminal_charset::latin1}, {"iso88591", terminal_charset::latin1},
        {"ISO-8859-15", terminal_charset::latin9}, {"ISO_8859-15", terminal_charset::latin9},
        {"ANSI_X3.4-1968", terminal_charset::ascii}, {"ISO-8859-2", terminal_charset::ascii},
        {"KOI8-R", terminal_charset::ascii},       {"", terminal_charset::ascii},
        {"UTF-8-AND-MUCH-MORE-THAN-FITS", terminal_charset::ascii},
    };
    for (const auto& c : codesets) EXPECT_EQ(charset_of_codeset(c.codeset), c.charset) << c.codeset;
    const struct {
        const char* name;
        terminal_charset charset;
    } names[] = {
        {"en_US.UTF-8", terminal_charset::utf8},   {"C.utf8", terminal_charset::utf8},
        {"de_DE.iso885915@euro", terminal_charset::latin9}, {"fr_FR.ISO-8859-1", terminal_charset::latin1},
        {"C", terminal_charset::ascii},            {"POSIX", terminal_charset::ascii},
        {"de_DE@euro", terminal_charset::ascii},
    };
    for (const auto& c : names) EXPECT_EQ(charset_of_locale_name(c.name), c.charset) << c.name;
}

TEST(Charsets, EachCharsetGetsTheGlyphOrAnAsciiLookAlike) {
    const struct {
        unsigned char byte;
        std::uint32_t utf8, latin1, latin9, ascii;
    } cases[] = {
        {'A', 'A', 'A', 'A', 'A'},
        {0x82, 0xE9, 0xE9, 0xE9, 'e'},          // e acute: the colour cube's third shade
        {0xAB, 0xBD, 0xBD, '/', '/'},           // one half: in ISO-8859-1, not in -15
        {0xDA, 0x250C, '+', '+', '+'},          // box corner of the message box
        {0xC4, 0x2500, '-', '-', '-'},          // box edge
        {0xB3, 0x2502, '|', '|', '|'},
        {0xB0, 0x2591, '.', '.', '.'},          // light shade
        {0x00, ' ', ' ', ' ', ' '},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cp437_character(c.byte, terminal_charset::utf8), c.utf8) << int(c.byte);
        EXPECT_EQ(cp437_character(c.byte, terminal_charset::latin1), c.latin1) << int(c.byte);
        EXPECT_EQ(cp437_character(c.byte, terminal_charset::latin9), c.latin9) << int(c.byte);
        EXPECT_EQ(cp437_character(c.byte, terminal_charset::ascii), c.ascii) << int(c.byte);
    }
    // Over all 256 bytes, the ASCII form is always a printable character from 0x20 to 0x7E, and
    // the Latin-9 form always fits in one byte.
    for (int byte = 0; byte < 256; ++byte) {
        const std::uint32_t a = cp437_character(static_cast<unsigned char>(byte), terminal_charset::ascii);
        EXPECT_TRUE(a >= 0x20 && a < 0x7F) << "byte " << byte << " gives " << a;
        EXPECT_LE(cp437_character(static_cast<unsigned char>(byte), terminal_charset::latin9), 0xFFu);
    }
}

class FrameText : public ::testing::TestWithParam<colour_mode> {};

TEST_P(FrameText, DecodesToEveryCharacterAndColourInFiftyResetLines) {
    const colour_mode mode = GetParam();
    // Static storage keeps these frame-sized arrays off the test's stack.
    static unsigned char chars[console_cells];
    static std::uint16_t attrs[console_cells];
    every_byte_and_attribute(chars, attrs);
    std::vector<char> text(terminal_frame_text_capacity);
    const std::size_t length = terminal_frame_text(chars, attrs, mode, text.data(), text.size());
    const std::string bytes(text.data(), length);

    // 50 lines, each ending with an attribute reset before its newline.
    std::size_t lines = 0;
    // Every newline must follow the four-byte reset ESC [ 0 m; the ASSERT_GE guarantees those four
    // bytes exist before compare looks back at them.
    for (std::size_t at = bytes.find('\n'); at != std::string::npos; at = bytes.find('\n', at + 1)) {
        ++lines;
        ASSERT_GE(at, 4u);
        EXPECT_EQ(bytes.compare(at - 4, 4, "\x1b[0m"), 0) << "line " << lines;
    }
    EXPECT_EQ(lines, static_cast<std::size_t>(console_rows));
    EXPECT_EQ(bytes.back(), '\n');

    // Printed on a terminal one row taller (the last newline moves to a fresh row; the terminal
    // driver turns each newline into carriage return and line feed) the text shows the frame, and the
    // row after it is left in default colours.
    std::string printed;
    // The emulator gets no terminal driver, so each newline is expanded here to the CR LF pair the
    // driver would send.
    for (char c : bytes) printed += c == '\n' ? std::string("\r\n") : std::string(1, c);
    emulated_terminal term(console_rows + 1, console_columns);
    term.feed(printed);
    // screen_mismatch returns an empty string only when every emulated cell shows the expected
    // glyph and colours for the given mode.
    EXPECT_EQ(screen_mismatch(term, chars, attrs, mode), "");
    // Row console_rows is the extra row, zero-based; a default background there shows the last
    // reset took effect.
    const VTermScreenCell below = term.cell(console_rows, 0);
    EXPECT_TRUE(VTERM_COLOR_IS_DEFAULT_BG(&below.bg));
}

TEST_P(FrameText, StopsAtACellBoundaryWhenTheBufferIsShort) {
    const colour_mode mode = GetParam();
    static unsigned char chars[console_cells];
    static std::uint16_t attrs[console_cells];
    every_byte_and_attribute(chars, attrs);
    std::vector<char> full(terminal_frame_text_capacity);
    const std::size_t full_length = terminal_frame_text(chars, attrs, mode, full.data(), full.size());
    // The capacities cover no room at all, a few cells, a partial frame, and one byte short of the
    // whole text.
    for (std::size_t capacity : {std::size_t{0}, std::size_t{10}, std::size_t{1000}, full_length - 1}) {
        // One '#' beyond the capacity acts as a sentinel, so any write past the stated size shows
        // up at part[capacity].
        std::vector<char> part(capacity + 1, '#');
        const std::size_t length = terminal_frame_text(chars, attrs, mode, part.data(), capacity);
        EXPECT_LE(length, capacity);
        EXPECT_EQ(part[capacity], '#');
        EXPECT_EQ(std::memcmp(part.data(), full.data(), length), 0) << "a prefix of the whole text";
        if (length < full_length) {
            const unsigned char next = static_cast<unsigned char>(full[length]);
            // The byte after the cut must be an ESC or a byte that starts a UTF-8 character, never
            // a continuation byte of the form 10xxxxxx, so no character is split.
            EXPECT_TRUE(next == 0x1b || (next & 0xC0) != 0x80) << "cut inside a character at " << length;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryColourMode, FrameText,
                         ::testing::Values(colour_mode::sixteen, colour_mode::palette256, colour_mode::truecolor),
                         [](const ::testing::TestParamInfo<colour_mode>& info) {
                             // Test names are generated from the mode, so each instance reports
                             // which colour mode failed.
                             return std::string(info.param == colour_mode::truecolor    ? "Truecolor"
                                                : info.param == colour_mode::palette256 ? "Palette256"
                                                                                        : "SixteenColours");
                         });

}  // namespace
