// Command-line parsing: every option, bad values, unknown options, "--" and combinations.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "shell/options.h"

namespace {

struct parsed {
    options_action action;
    kaxo_options options;
    std::string error;
};

parsed parse(std::vector<std::string> words) {
    words.insert(words.begin(), "kaxo");
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    parsed result;
    char error[256];
    result.action = parse_options(static_cast<int>(words.size()), argv.data(), result.options, error, sizeof error);
    result.error = error;
    // The music name points into argv, which goes away with this call.
    if (result.options.music != nullptr) {
        static std::string kept;
        kept = result.options.music;
        result.options.music = kept.c_str();
    }
    return result;
}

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
    for (const auto& c : cases) {
        const parsed p = parse(c.words);
        const std::string shown = ::testing::PrintToString(c.words);
        EXPECT_EQ(p.action, options_action::run) << shown << ": " << p.error;
        EXPECT_TRUE(c.check(p.options)) << shown;
        EXPECT_EQ(p.error, "") << shown;
    }
}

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
    for (const auto& c : cases) EXPECT_EQ(parse(c.words).action, c.action) << ::testing::PrintToString(c.words);
}

TEST(Options, BadInputIsOneLineNamingTheArgument) {
    const struct {
        std::vector<std::string> words;
        const char* error;
    } cases[] = {
        {{"--fps", "0"}, "kaxo: bad value '0' for option '--fps'"},
        {{"--fps", "1001"}, "kaxo: bad value '1001' for option '--fps'"},
        {{"--fps", "-5"}, "kaxo: bad value '-5' for option '--fps'"},
        {{"--fps", "+5"}, "kaxo: bad value '+5' for option '--fps'"},
        {{"--fps", " 5"}, "kaxo: bad value ' 5' for option '--fps'"},
        {{"--fps", "5.5"}, "kaxo: bad value '5.5' for option '--fps'"},
        {{"--fps", "0x10"}, "kaxo: bad value '0x10' for option '--fps'"},
        {{"--fps", "99999999999999999999"}, "kaxo: bad value '99999999999999999999' for option '--fps'"},
        {{"--fps="}, "kaxo: bad value '' for option '--fps'"},
        {{"--fps"}, "kaxo: option '--fps' needs a value"},
        {{"--view", "tall"}, "kaxo: bad value 'tall' for option '--view'"},
        {{"--view", "Cells"}, "kaxo: bad value 'Cells' for option '--view'"},
        {{"--colours", "255"}, "kaxo: bad value '255' for option '--colours'"},
        {{"--start", "56"}, "kaxo: bad value '56' for option '--start'"},
        {{"--start", "-1"}, "kaxo: bad value '-1' for option '--start'"},
        {{"--start", "inf"}, "kaxo: bad value 'inf' for option '--start'"},
        {{"--colors=8"}, "kaxo: bad value '8' for option '--colors'"},
        {{"--music", ""}, "kaxo: bad value '' for option '--music'"},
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
    for (const auto& c : cases) {
        const parsed p = parse(c.words);
        EXPECT_EQ(p.action, options_action::bad) << ::testing::PrintToString(c.words);
        EXPECT_EQ(p.error, c.error) << ::testing::PrintToString(c.words);
    }
}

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
