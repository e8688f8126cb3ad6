// Console views on a real pseudo-terminal, decoded by a real terminal emulator: the console picks
// the view by the terminal's size (or as chosen), centres it on a black surround, follows resizes,
// and says after the show for how long, and at which size, part of the picture could not be shown.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <regex>
#include <string>

#include "platform/console.h"
#include "terminal/terminal_view.h"
#include "pty_session.h"

namespace {

struct frame {
    unsigned char chars[console_cells];
    std::uint16_t attrs[console_cells];
};

// Shading characters in random colours.
const frame& test_frame() {
    static frame f;
    static const unsigned char ramp[] = {0x20, 0x2E, 0x82, 0x3A, 0x5E, 0x2B, 0x2A, 0x2F, 0x5B, 0x6F, 0x33};
    std::mt19937 random(11);
    for (int i = 0; i < console_cells; ++i) {
        f.chars[i] = ramp[random() % sizeof ramp];
        f.attrs[i] = static_cast<std::uint16_t>(random() % 256);
    }
    return f;
}

// The view the job chooses before opening the console, and how many frames it shows; set by the
// test before the job starts.
console_view chosen = console_view::automatic;
int frames_to_show = 3;
const char* noted_line = nullptr;  // noted for after the show, when set

// Opens the console as the shell does (its notices on the terminal too), then presents the frame
// whenever told, until told to end the show.
void script_present(const job_channel& channel) {
    dup2(STDOUT_FILENO, STDERR_FILENO);
    console_choose_view(chosen);
    console_open();
    if (noted_line != nullptr) console_note_after_show(noted_line);
    console_set_size(console_columns, console_rows);
    console_hide_cursor();
    console_clear();
    for (int step = 0; step < frames_to_show; ++step) {
        console_write_chars(test_frame().chars, console_cells);
        console_write_attrs(test_frame().attrs, console_cells);
        console_present();
        channel.say("shown");
        channel.wait_go();
    }
    console_restore();
    channel.say("restored");
    channel.wait_go();
}

// "" when the emulator shows exactly the grid the view gives for the terminal's size.
std::string shows_view(pty_session& session, picture_view view, bool truecolor, int columns, int rows) {
    static auto want = std::make_unique<terminal_grid>();
    build_view_grid(test_frame().chars, test_frame().attrs, view, truecolor, terminal_charset::utf8, columns, rows,
                    *want);
    return grid_mismatch(session.term, *want);
}

// What the job wrote to the terminal after giving it back.
std::string after_the_show(pty_session& session) {
    const std::size_t given_back = session.output.rfind("\x1b[?1049l");
    return given_back == std::string::npos ? "" : session.output.substr(given_back);
}

// The after-show line's seconds and its words in brackets, from "kaxo: part of the picture was not
// shown for 12.3 s (...)."; -1 and "" when there is no such line, 0 for "less than 0.1 s".
std::pair<double, std::string> unseen_report(const std::string& after) {
    static const std::regex line("kaxo: part of the picture was not shown for (less than 0\\.1|[0-9]+\\.[0-9]) s "
                                 "\\(([^)]*)\\)\\.\r\n");
    std::smatch match;
    if (!std::regex_search(after, match, line)) return {-1.0, ""};
    return {match[1] == "less than 0.1" ? 0.0 : std::stod(match[1]), match[2]};
}

TEST(ConsoleView, PicksPlacesAndReportsTheViewForTheTerminalsSize) {
    const struct {
        console_view chosen;
        int columns, rows;
        bool truecolor;
        int cell_width, cell_height;  // pixels the terminal reports per cell, 0 for none
        picture_view view;
        const char* unseen;  // the after-show line's words in brackets; "" when the whole picture was seen
    } cases[] = {
        {console_view::automatic, 80, 24, false, 0, 0, picture_view::blocks,
         "the terminal had 80 x 24 cells; the block view needs 80 x 25"},
        {console_view::automatic, 80, 24, true, 0, 0, picture_view::blocks, nullptr},
        {console_view::automatic, 120, 60, true, 0, 0, picture_view::blocks, ""},
        {console_view::automatic, 200, 60, true, 0, 0, picture_view::wide, ""},
        {console_view::automatic, 200, 60, false, 9, 20, picture_view::wide, ""},
        {console_view::automatic, 120, 60, false, 10, 10, picture_view::cells, ""},
        {console_view::automatic, 80, 25, false, 0, 0, picture_view::blocks, ""},
        {console_view::blocks, 80, 50, true, 0, 0, picture_view::blocks, ""},
        {console_view::cells, 100, 30, false, 0, 0, picture_view::cells,
         "the terminal had 100 x 30 cells; the cell view needs 80 x 50"},
        {console_view::wide, 120, 40, false, 0, 0, picture_view::wide,
         "the terminal had 120 x 40 cells; the wide view needs 160 x 50"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.columns) + " x " + std::to_string(c.rows) + " chosen " +
                     std::to_string(int(c.chosen)) + (c.truecolor ? " 24-bit" : " 16 colours"));
        chosen = c.chosen;
        session_options options;
        options.columns = c.columns;
        options.rows = c.rows;
        options.cell_width = c.cell_width;
        options.cell_height = c.cell_height;
        options.colorterm = c.truecolor ? "truecolor" : nullptr;
        pty_session session(options, script_present);
        ASSERT_EQ(session.next_report(), "shown");
        session.drain();
        EXPECT_EQ(shows_view(session, c.view, c.truecolor, c.columns, c.rows), "");
        session.go();
        ASSERT_EQ(session.next_report(), "shown");
        session.go();
        ASSERT_EQ(session.next_report(), "shown");
        session.go();
        ASSERT_EQ(session.next_report(), "restored");
        session.drain();
        const std::string after = after_the_show(session);
        if (c.unseen != nullptr) {
            EXPECT_EQ(unseen_report(after).second, c.unseen) << after;
            EXPECT_EQ(after.find("kaxo:") == std::string::npos, *c.unseen == '\0') << after;
        }
        session.go();
    }
}

// Where the kernel knows no pixel size, the cell size the terminal answers at start-up decides the
// cells' shape: square cells get the cell view, the usual 1 : 2 cells the wide view.
TEST(ConsoleView, TheAnsweredCellSizeDecidesTheShape) {
    const struct {
        const char* answer;  // the terminal's answers to the start-up query
        picture_view view;
    } cases[] = {
        {"\x1b[6;10;10t\x1b[?64;1;2c", picture_view::cells},
        {"\x1b[4;600;1200t\x1b[?64;1;2c", picture_view::cells},  // 1200 x 600 pixels over 120 x 60 cells
        {"\x1b[6;20;10t\x1b[?64;1;2c", picture_view::wide},
        {"\x1b[?64;1;2c", picture_view::wide},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        chosen = console_view::automatic;
        session_options options;
        options.columns = 200;
        options.rows = 60;
        options.colorterm = "truecolor";
        if (c.view == picture_view::cells) options.columns = 120;
        pty_session session(options, script_present);
        ASSERT_TRUE(session.wait_for_output("\x1b[c", 5000)) << "the query is made";
        session.type(c.answer);
        ASSERT_EQ(session.next_report(5000), "shown");
        session.drain();
        EXPECT_EQ(shows_view(session, c.view, true, options.columns, options.rows), "");
        for (const char* step : {"shown", "shown", "restored"}) {
            session.go();
            ASSERT_EQ(session.next_report(), step);
        }
        session.go();
    }
}

TEST(ConsoleView, ResizesReCentreSwitchTheViewAndAreReportedOnce) {
    chosen = console_view::automatic;
    pty_session session(session_options{}, script_present);
    ASSERT_EQ(session.next_report(), "shown");
    session.drain();
    EXPECT_EQ(shows_view(session, picture_view::blocks, false, 80, 50), "");

    session.resize(80, 24);
    session.go();
    ASSERT_EQ(session.next_report(), "shown");
    session.drain();
    EXPECT_EQ(shows_view(session, picture_view::blocks, false, 80, 24), "") << "blocks, rows 1 to 48";

    session.read_for(500);  // part of the picture unseen meanwhile
    session.resize(170, 55);
    session.go();
    ASSERT_EQ(session.next_report(), "shown");
    session.drain();
    EXPECT_EQ(shows_view(session, picture_view::wide, false, 170, 55), "") << "wide, centred";

    session.go();
    ASSERT_EQ(session.next_report(), "restored");
    session.drain();
    const std::string after = after_the_show(session);
    const auto unseen = unseen_report(after);
    EXPECT_EQ(unseen.second, "the terminal had 80 x 24 cells; the block view needs 80 x 25") << after;
    EXPECT_GE(unseen.first, 0.5) << "the time at 80 x 24, not the size at the end";
    EXPECT_LE(unseen.first, 3.0);
    EXPECT_EQ(after.find("kaxo:"), after.rfind("kaxo:")) << "one line";
    session.go();
}

// Unseen time at several sizes adds up, and the line names the size that held longest; time after
// the picture became whole again does not count. A line noted by others follows it.
TEST(ConsoleView, UnseenTimeAddsUpOverSeveralSizes) {
    chosen = console_view::automatic;
    frames_to_show = 5;
    noted_line = "kaxo: a noted line";
    pty_session session(session_options{}, script_present);
    frames_to_show = 3;
    noted_line = nullptr;
    const struct {
        int columns, rows;
        int wait_ms;  // before the next frame
    } steps[] = {{70, 30, 300}, {80, 24, 700}, {70, 30, 300}, {132, 43, 700}};
    ASSERT_EQ(session.next_report(), "shown");
    for (const auto& step : steps) {
        session.resize(step.columns, step.rows);
        session.go();
        ASSERT_EQ(session.next_report(), "shown");
        session.read_for(step.wait_ms);
    }
    session.go();
    ASSERT_EQ(session.next_report(), "restored");
    session.drain();
    const auto unseen = unseen_report(after_the_show(session));
    EXPECT_EQ(unseen.second, "the terminal had several sizes, longest 80 x 24 cells; the block view needs 80 x 25")
        << after_the_show(session);
    EXPECT_GE(unseen.first, 1.3) << "70 x 30, 80 x 24 and 70 x 30 again";
    EXPECT_LE(unseen.first, 2.0) << "not the time at 132 x 43, where the block view is whole";
    const std::string after = after_the_show(session);
    const std::size_t noted = after.find("kaxo: a noted line\r\n");
    EXPECT_TRUE(noted != std::string::npos && noted > after.find("kaxo: part of")) << after;
    session.go();
}

// A compiled ISO-8859-1 locale in a new folder of its own (for LOCPATH); "" when it cannot be made.
const std::string& latin1_locale_folder() {
    static std::string folder;
    char name[] = "/tmp/kaxo-locale.XXXXXX";
    if (mkdtemp(name) == nullptr) return folder;
    const std::string command =
        std::string("localedef -i en_US -f ISO-8859-1 ") + name + "/en_US.ISO-8859-1 >/dev/null 2>&1";
    if (std::system(command.c_str()) == 0) {
        folder = name;
    } else {
        rmdir(name);
    }
    return folder;
}

TEST(ConsoleCharset, AsciiLocaleGetsTheCellViewInAsciiAndIsToldWhy) {
    chosen = console_view::automatic;
    session_options options;
    options.columns = 80;
    options.rows = 24;
    options.locale = "C";
    pty_session session(options, script_present);
    ASSERT_EQ(session.next_report(), "shown");
    session.drain();
    static auto want = std::make_unique<terminal_grid>();
    build_view_grid(test_frame().chars, test_frame().attrs, picture_view::cells, false, terminal_charset::ascii, 80,
                    24, *want);
    EXPECT_EQ(grid_mismatch(session.term, *want), "") << "picture rows 13 to 36, one cell each, in ASCII";
    for (int step = 0; step < 3; ++step) {
        session.go();
        session.next_report();
    }
    session.drain();
    for (char c : session.output) ASSERT_LT(static_cast<unsigned char>(c), 0x80) << "a byte beyond ASCII";
    EXPECT_EQ(unseen_report(after_the_show(session)).second,
              "the terminal had 80 x 24 cells; without UTF-8 the picture needs 80 x 50")
        << after_the_show(session);
    session.go();
}

TEST(ConsoleCharset, Latin1LocaleGetsSingleBytesAndTheCellViewEvenWhenBlocksAreChosen) {
    const std::string& folder = latin1_locale_folder();
    ASSERT_NE(folder, "") << "localedef could not build an ISO-8859-1 locale (Debian package: locales)";
    setenv("LOCPATH", folder.c_str(), 1);
    chosen = console_view::blocks;
    session_options options;
    options.locale = "en_US.ISO-8859-1";
    pty_session session(options, script_present);
    unsetenv("LOCPATH");
    ASSERT_EQ(session.next_report(), "shown");
    for (int step = 0; step < 3; ++step) {
        session.go();
        session.next_report();
    }
    session.drain();
    std::size_t acute = 0;
    for (char c : session.output) {
        const auto byte = static_cast<unsigned char>(c);
        ASSERT_TRUE(byte < 0x80 || byte == 0xE9) << "byte " << int(byte) << ": only e acute is beyond ASCII";
        acute += byte == 0xE9;
    }
    EXPECT_GT(acute, 0u) << "e acute sent as its ISO-8859-1 byte";
    EXPECT_NE(after_the_show(session).find("kaxo: without UTF-8 there is no half block, so the cell view was shown.\r\n"),
              std::string::npos)
        << after_the_show(session);
    session.go();
    std::system(("rm -rf " + folder).c_str());
}

}  // namespace
