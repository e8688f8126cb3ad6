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
#include "shading/colour_cube.h"
#include "vterm_screen.h"

namespace {

std::string sgr(int fg_from, int bg_from, int fg, int bg, bool truecolor) {
    char buffer[sgr_max_bytes];
    return std::string(buffer, put_sgr(buffer, fg_from, bg_from, fg, bg, truecolor));
}

// A frame that holds every byte and every attribute: cell i has character i % 256 and attribute
// (i * 7) % 256, so each character meets several attributes and all 256 attributes appear.
void every_byte_and_attribute(unsigned char* chars, std::uint16_t* attrs) {
    for (int i = 0; i < console_cells; ++i) {
        chars[i] = static_cast<unsigned char>(i % 256);
        attrs[i] = static_cast<std::uint16_t>((i * 7) % 256);
    }
}

TEST(Cp437, UpperHalfMatchesTheSystemCodePage) {
    iconv_t convert = iconv_open("UTF-32LE", "CP437");
    ASSERT_NE(convert, reinterpret_cast<iconv_t>(-1));
    for (int byte = 0x80; byte < 0x100; ++byte) {
        char in = static_cast<char>(byte);
        std::uint32_t out = 0;
        char* in_p = &in;
        char* out_p = reinterpret_cast<char*>(&out);
        std::size_t in_left = 1;
        std::size_t out_left = sizeof out;
        ASSERT_NE(iconv(convert, &in_p, &in_left, &out_p, &out_left), static_cast<std::size_t>(-1));
        EXPECT_EQ(cp437_unicode[byte], out) << "byte " << byte;
    }
    iconv_close(convert);
}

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
        char buffer[4];
        EXPECT_EQ(std::string(buffer, put_cp437_utf8(buffer, c.byte)), c.utf8) << "byte " << int(c.byte);
    }
}

TEST(Colours, TwentyFourBitColoursAreThePaletteTimesFourCapped) {
    for (int k = 0; k < 16; ++k) {
        for (int channel = 0; channel < 3; ++channel) {
            const int expected = console_palette[k][channel] * 4 > 255 ? 255 : console_palette[k][channel] * 4;
            EXPECT_EQ(console_rgb[k][channel], expected) << "colour " << k << " channel " << channel;
        }
    }
}

TEST(Colours, SgrNamesOnlyWhatChangesInAnsiOrder) {
    const struct {
        int fg_from, bg_from, fg, bg;
        bool truecolor;
        const char* bytes;
    } cases[] = {
        {-1, -1, 1, 4, false, "\x1b[34;41m"},      // console blue is ANSI 4, console red is ANSI 1
        {-1, -1, 12, 9, false, "\x1b[91;104m"},    // bright red on bright blue
        {-1, -1, 6, 3, false, "\x1b[33;46m"},      // brown (yellow) on cyan
        {-1, -1, 8, 7, false, "\x1b[90;47m"},      // dark grey is bright black
        {1, 4, 1, 5, false, "\x1b[45m"},           // background alone
        {1, 4, 14, 4, false, "\x1b[93m"},          // foreground alone
        {1, 4, 1, 4, false, ""},                   // nothing changed
        {-1, -1, 7, 8, true, "\x1b[38;2;192;192;192;48;2;128;128;128m"},
        {7, 8, 15, 8, true, "\x1b[38;2;255;255;255m"},
        {7, 8, 7, 0, true, "\x1b[48;2;0;0;0m"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sgr(c.fg_from, c.bg_from, c.fg, c.bg, c.truecolor), c.bytes)
            << c.fg_from << "," << c.bg_from << " -> " << c.fg << "," << c.bg;
    }
}

TEST(Colours, TruecolorIsRequestedOnlyByTheTwoColortermValues) {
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
    for (int byte = 0; byte < 256; ++byte) {
        const std::uint32_t a = cp437_character(static_cast<unsigned char>(byte), terminal_charset::ascii);
        EXPECT_TRUE(a >= 0x20 && a < 0x7F) << "byte " << byte << " gives " << a;
        EXPECT_LE(cp437_character(static_cast<unsigned char>(byte), terminal_charset::latin9), 0xFFu);
    }
}

class FrameText : public ::testing::TestWithParam<bool> {};

TEST_P(FrameText, DecodesToEveryCharacterAndColourInFiftyResetLines) {
    const bool truecolor = GetParam();
    static unsigned char chars[console_cells];
    static std::uint16_t attrs[console_cells];
    every_byte_and_attribute(chars, attrs);
    std::vector<char> text(terminal_frame_text_capacity);
    const std::size_t length = terminal_frame_text(chars, attrs, truecolor, text.data(), text.size());
    const std::string bytes(text.data(), length);

    // 50 lines, each ending with an attribute reset before its newline.
    std::size_t lines = 0;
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
    for (char c : bytes) printed += c == '\n' ? std::string("\r\n") : std::string(1, c);
    emulated_terminal term(console_rows + 1, console_columns);
    term.feed(printed);
    EXPECT_EQ(screen_mismatch(term, chars, attrs, truecolor), "");
    const VTermScreenCell below = term.cell(console_rows, 0);
    EXPECT_TRUE(VTERM_COLOR_IS_DEFAULT_BG(&below.bg));
}

TEST_P(FrameText, StopsAtACellBoundaryWhenTheBufferIsShort) {
    const bool truecolor = GetParam();
    static unsigned char chars[console_cells];
    static std::uint16_t attrs[console_cells];
    every_byte_and_attribute(chars, attrs);
    std::vector<char> full(terminal_frame_text_capacity);
    const std::size_t full_length = terminal_frame_text(chars, attrs, truecolor, full.data(), full.size());
    for (std::size_t capacity : {std::size_t{0}, std::size_t{10}, std::size_t{1000}, full_length - 1}) {
        std::vector<char> part(capacity + 1, '#');
        const std::size_t length = terminal_frame_text(chars, attrs, truecolor, part.data(), capacity);
        EXPECT_LE(length, capacity);
        EXPECT_EQ(part[capacity], '#');
        EXPECT_EQ(std::memcmp(part.data(), full.data(), length), 0) << "a prefix of the whole text";
        if (length < full_length) {
            const unsigned char next = static_cast<unsigned char>(full[length]);
            EXPECT_TRUE(next == 0x1b || (next & 0xC0) != 0x80) << "cut inside a character at " << length;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothColourModes, FrameText, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Truecolor") : std::string("SixteenColours");
                         });

}  // namespace
