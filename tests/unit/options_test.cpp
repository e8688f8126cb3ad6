// Command-line parsing: every option, bad values, unknown options, "--" and combinations.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "shell/options.h"

namespace {

// Keeps the action, the filled options and the error text as a std::string, so the case tables
// below can compare whole messages with ==.
struct parsed {
    options_action action;
    kaxo_options options;
    std::string error;
};

// Puts "kaxo" in front as argv[0] and builds a null-terminated argv from pointers into the
// by-value copy of words, so they stay valid for the whole parse_options call. The error buffer is
// read as a C string after every call, success included, and EachOptionSetsItsField expects it
// empty then.
parsed parse(std::vector<std::string> words) {
    words.insert(words.begin(), "kaxo");
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    parsed result;
    char error[4096];
    result.action = parse_options(static_cast<int>(words.size()), argv.data(), result.options, error, sizeof error);
    result.error = error;
    // The music name points into argv, which goes away with this call.
    if (result.options.music != nullptr) {
        // The static string outlives the call, but each parse overwrites it and may move its
        // buffer. Only the latest parsed result's music pointer can be relied on, so the tests
        // keep one result at a time.
        static std::string kept;
        kept = result.options.music;
        result.options.music = kept.c_str();
    }
    return result;
}

// fps 0 is what no option leaves behind. The user can't produce it, because "--fps 0" is rejected
// as a bad value in BadInputIsOneLineNamingTheArgument.
TEST(Options, NoArgumentsRunTheWholeShowOnceWithDefaults) {
    const parsed p = parse({});
    EXPECT_EQ(p.action, options_action::run);
    EXPECT_EQ(p.options.view, console_view::automatic);
    EXPECT_EQ(p.options.colours, console_colours::detect);
    EXPECT_FALSE(p.options.mute);
    EXPECT_FALSE(p.options.loop);
    EXPECT_EQ(p.options.music, nullptr);
    EXPECT_EQ(p.options.fps, 0);
}

TEST(Options, EachOptionSetsItsField) {
    // Each check is a captureless lambda, which converts to the plain function pointer. The cases
    // cover a later option winning ("--view blocks --view auto" ends as automatic), the --colors
    // spelling, and abbreviations such as "--lo". A value after "=" may begin with a dash. "060"
    // is read as decimal 60.
    const struct {
        std::vector<std::string> words;
        bool (*check)(const kaxo_options&);
    } cases[] = {
        {{"--view", "cells"}, [](const kaxo_options& o) { return o.view == console_view::cells; }},
        {{"--view=blocks"}, [](const kaxo_options& o) { return o.view == console_view::blocks; }},
        {{"--view", "blocks", "--view", "auto"}, [](const kaxo_options& o) { return o.view == console_view::automatic; }},
        {{"--colours", "16"}, [](const kaxo_options& o) { return o.colours == console_colours::sixteen; }},
        {{"--colours=24"}, [](const kaxo_options& o) { return o.colours == console_colours::truecolor; }},
        {{"--colors", "24"}, [](const kaxo_options& o) { return o.colours == console_colours::truecolor; }},
        {{"--colours", "256"}, [](const kaxo_options& o) { return o.colours == console_colours::palette256; }},
        {{"--view", "wide"}, [](const kaxo_options& o) { return o.view == console_view::wide; }},
        {{"--start", "12.5"}, [](const kaxo_options& o) { return o.start == 12.5; }},
        {{"--start=55"}, [](const kaxo_options& o) { return o.start == 55.0; }},
        {{"--mute"}, [](const kaxo_options& o) { return o.mute; }},
        {{"--loop"}, [](const kaxo_options& o) { return o.loop; }},
        {{"--lo"}, [](const kaxo_options& o) { return o.loop; }},  // unambiguous abbreviation
        {{"--music", "song.mp3"}, [](const kaxo_options& o) { return std::strcmp(o.music, "song.mp3") == 0; }},
        {{"--music=-x.mp3"}, [](const kaxo_options& o) { return std::strcmp(o.music, "-x.mp3") == 0; }},
        {{"--fps", "1"}, [](const kaxo_options& o) { return o.fps == 1; }},
        {{"--fps=1000"}, [](const kaxo_options& o) { return o.fps == 1000; }},
        {{"--fps", "060"}, [](const kaxo_options& o) { return o.fps == 60; }},
        {{"--"}, [](const kaxo_options& o) { return !o.mute && !o.loop; }},
        {{"--mute", "--loop", "--fps", "30", "--colours", "16", "--view", "cells", "--music", "a b.mp3"},
         [](const kaxo_options& o) {
             return o.mute && o.loop && o.fps == 30 && o.colours == console_colours::sixteen &&
                    o.view == console_view::cells && std::strcmp(o.music, "a b.mp3") == 0;
         }},
        {{"--loop", "--", }, [](const kaxo_options& o) { return o.loop; }},
    };
    // Every case must parse as run, set its field, and leave the error text empty.
    for (const auto& c : cases) {
        const parsed p = parse(c.words);
        const std::string shown = ::testing::PrintToString(c.words);
        EXPECT_EQ(p.action, options_action::run) << shown << ": " << p.error;
        EXPECT_TRUE(c.check(p.options)) << shown;
        EXPECT_EQ(p.error, "") << shown;
    }
}

// Help or version wins over other valid options, and whichever of the two comes first is taken:
// "-hV" gives help, "--version --help" gives version. Any bad value or stray argument still makes
// the result bad.
TEST(Options, HelpAndVersionWinOverEverythingElseThatIsValid) {
    const struct {
        std::vector<std::string> words;
        options_action action;
    } cases[] = {
        {{"-h"}, options_action::help},
        {{"--help"}, options_action::help},
        {{"-V"}, options_action::version},
        {{"--version"}, options_action::version},
        {{"--mute", "--help", "--loop"}, options_action::help},
        {{"-hV"}, options_action::help},
        {{"--version", "--help"}, options_action::version},
        {{"--help", "--fps", "0"}, options_action::bad},  // a bad value is still an error
        {{"--", "--help"}, options_action::bad},          // after "--", nothing is an option
    };
    // Only the action is checked here; the messages are covered by the next test.
    for (const auto& c : cases) EXPECT_EQ(parse(c.words).action, c.action) << ::testing::PrintToString(c.words);
}

// Messages quote the argument as the user typed it, so "--fp" stays "--fp" and not "--fps". --fps
// takes only plain decimal digits from 1 to 1000: a sign, a space, a fraction, hex, an empty value
// or an overflowing number is a bad value. In "-hx" each bundled letter is checked and the first
// unknown one is named. An ambiguous prefix such as "--mu" counts as unknown. The first positional
// argument is reported, even when valid options follow it.
TEST(Options, BadInputIsOneLineNamingTheArgument) {
    // The explanations are shared suffixes, so every message for one option ends the same way.
    const std::string count = " (expected a whole number from 1 to 1000)";
    const std::string seconds = " (expected seconds from 0 to 55 as a plain decimal number)";
    const std::string view = " (expected cells, blocks, wide or auto)";
    const std::string colours = " (expected 16, 256 or 24)";
    const struct {
        std::vector<std::string> words;
        std::string error;
    } cases[] = {
        {{"--fps", "0"}, "kaxo: bad value '0' for option '--fps'" + count},
        {{"--fps", "1001"}, "kaxo: bad value '1001' for option '--fps'" + count},
        {{"--fps", "-5"}, "kaxo: bad value '-5' for option '--fps'" + count},
        {{"--fps", "+5"}, "kaxo: bad value '+5' for option '--fps'" + count},
        {{"--fps", " 5"}, "kaxo: bad value ' 5' for option '--fps'" + count},
        {{"--fps", "5.5"}, "kaxo: bad value '5.5' for option '--fps'" + count},
        {{"--fps", "0x10"}, "kaxo: bad value '0x10' for option '--fps'" + count},
        {{"--fps", "99999999999999999999"}, "kaxo: bad value '99999999999999999999' for option '--fps'" + count},
        {{"--fps="}, "kaxo: bad value '' for option '--fps'" + count},
        {{"--fp", "0"}, "kaxo: bad value '0' for option '--fp'" + count},  // as the user wrote it
        {{"--fps"}, "kaxo: option '--fps' needs a value"},
        {{"--view", "tall"}, "kaxo: bad value 'tall' for option '--view'" + view},
        {{"--view", "Cells"}, "kaxo: bad value 'Cells' for option '--view'" + view},
        {{"--colours", "255"}, "kaxo: bad value '255' for option '--colours'" + colours},
        {{"--start", "56"}, "kaxo: bad value '56' for option '--start'" + seconds},
        {{"--start", "-1"}, "kaxo: bad value '-1' for option '--start'" + seconds},
        {{"--start", "inf"}, "kaxo: bad value 'inf' for option '--start'" + seconds},
        {{"--colors=8"}, "kaxo: bad value '8' for option '--colors'" + colours},
        {{"--music", ""}, "kaxo: bad value '' for option '--music' (expected a file name)"},
        {{"--music"}, "kaxo: option '--music' needs a value"},
        {{"--mute=yes"}, "kaxo: option '--mute' takes no value"},
        {{"--help=1"}, "kaxo: option '--help' takes no value"},
        {{"--bogus"}, "kaxo: unknown option '--bogus'"},
        {{"--bogus=3"}, "kaxo: unknown option '--bogus'"},
        {{"--mu"}, "kaxo: unknown option '--mu'"},  // ambiguous: --mute or --music
        {{"-x"}, "kaxo: unknown option '-x'"},
        {{"-hx"}, "kaxo: unknown option '-x'"},
        {{"--mute", "-q"}, "kaxo: unknown option '-q'"},
        {{"play"}, "kaxo: unexpected argument 'play'"},
        {{"--mute", "play", "--loop"}, "kaxo: unexpected argument 'play'"},
        {{"--", "--mute"}, "kaxo: unexpected argument '--mute'"},
        {{"-"}, "kaxo: unexpected argument '-'"},
    };
    // Each case must fail as bad and give exactly the expected one-line message.
    for (const auto& c : cases) {
        const parsed p = parse(c.words);
        EXPECT_EQ(p.action, options_action::bad) << ::testing::PrintToString(c.words);
        EXPECT_EQ(p.error, c.error) << ::testing::PrintToString(c.words);
    }
}

// True when text is valid UTF-8 and holds no C0, DEL or C1 control: nothing a terminal would obey.
bool inert_on_a_terminal(const std::string& text) {
    // Bytes below 0x20 and DEL fail at once. Other ASCII bytes move on by one, and a byte from
    // 0x80 up starts a multi-byte sequence.
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) return false;
        if (c < 0x80) {
            ++i;
            continue;
        }
        // The lead byte sets the length: 0xF0 and up gives 4, 0xE0 to 0xEF gives 3, and 0xC2 to
        // 0xDF gives 2. 0x80 to 0xC1, which are continuation bytes or overlong leads, give 0 and
        // fail.
        const int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
        if (length == 0 || i + length > text.size()) return false;
        // U+0080 to U+009F, the C1 controls, are encoded as 0xC2 followed by 0x80 to 0x9F. For
        // example "\xc2\x9b" (CSI) fails here. text[i + 1] exists because the length check above
        // passed.
        if (c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) return false;  // C1
        for (int k = 1; k < length; ++k) {
            // Every following byte must have the form 10xxxxxx.
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        }
        i += length;
    }
    return true;
}

// Each crafted text is tried as an option name, as a positional argument, as the value of each
// option that takes one, and after "--". Every resulting message must fail as bad and still pass
// inert_on_a_terminal.
TEST(Options, CraftedArgumentsAreShownEscapedInEveryMessage) {
    const char* const crafted[] = {
        "x\x1b]2;PWNED\x07",              // window title by OSC, ended by BEL
        "\x1b]52;c;ZWNobyBwd25lZA==\x07",  // clipboard write
        "\x1b[2J\x1b[31m",                 // CSI: clear the screen, red
        "\xc2\x9b" "31m",                  // CSI as a C1 control in UTF-8
        "\x9b" "31m\x9d" "2;t\x9c",        // raw C1 bytes
        "\xff\xfe\xc0\xaf\xed\xa0\x80",    // invalid UTF-8: stray bytes, an overlong slash, a surrogate
        "a\x7f\x08\r\n",                   // DEL and cursor moves
    };
    for (const char* text : crafted) {
        const std::vector<std::vector<std::string>> commands = {
            {std::string("--") + text}, {text}, {"--view", text}, {"--colours", text},
            {"--fps", text}, {"--start", text}, {"--loop", "--", text},
        };
        for (const auto& words : commands) {
            const parsed p = parse(words);
            EXPECT_EQ(p.action, options_action::bad);
            EXPECT_TRUE(inert_on_a_terminal(p.error)) << ::testing::PrintToString(p.error);
        }
    }
    // The exact form: ESC is shown as the octal escape \033 and BEL as \a, with the printable
    // characters kept.
    EXPECT_EQ(parse({"--view", "x\x1b]2;PWNED\x07"}).error,
              "kaxo: bad value 'x\\033]2;PWNED\\a' for option '--view' (expected cells, blocks, wide or auto)");
    // Printable UTF-8 passes through unescaped, so escaping touches only controls and invalid
    // bytes.
    EXPECT_EQ(parse({"caf\xc3\xa9 \xe6\xbc\xa2"}).error, "kaxo: unexpected argument 'caf\xc3\xa9 \xe6\xbc\xa2'");
}

// open_memstream is POSIX. It gathers print_usage's output in a malloc'd buffer, and text and size
// are valid only after fclose, so the string is built after closing and the buffer is then freed.
// KAXO_DATA_DIR is joined to "/kaxo.mp3" by string-literal concatenation.
TEST(Options, UsageNamesEveryOptionAndWhereTheMusicIsLookedFor) {
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    ASSERT_NE(out, nullptr);
    print_usage(out);
    std::fclose(out);
    const std::string usage(text, size);
    std::free(text);
    for (const char* word : {"--help", "--version", "--view", "--colours", "--colors", "--mute", "--music",
                             "--loop", "--fps", "--start", "/kaxo.mp3", KAXO_DATA_DIR "/kaxo.mp3", "current folder"}) {
        EXPECT_NE(usage.find(word), std::string::npos) << word;
    }
}

}  // namespace
