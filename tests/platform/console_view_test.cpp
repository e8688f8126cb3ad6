// Console views on a real pseudo-terminal, decoded by a real terminal emulator: the console picks
// the view by the terminal's size (or as chosen), centres it on a black surround, follows resizes,
// and says after the show when part of the picture could not be shown.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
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

// The view the job chooses before opening the console; set by the test before the job starts.
console_view chosen = console_view::automatic;

// Opens the console as the shell does (its notices on the terminal too), then presents the frame
// whenever told, until told to end the show.
void script_present(const job_channel& channel) {
    dup2(STDOUT_FILENO, STDERR_FILENO);
    console_choose_view(chosen);
    console_open();
    console_set_size(console_columns, console_rows);
    console_hide_cursor();
    console_clear();
    for (int step = 0; step < 3; ++step) {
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

TEST(ConsoleView, PicksPlacesAndReportsTheViewForTheTerminalsSize) {
    const struct {
        console_view chosen;
        int columns, rows;
        bool truecolor;
        int cell_width, cell_height;  // pixels the terminal reports per cell, 0 for none
        picture_view view;
        const char* notice;  // "" when the whole picture was seen
    } cases[] = {
        {console_view::automatic, 80, 24, false, 0, 0, picture_view::blocks,
         "kaxo: the terminal had 80 x 24 cells; the whole picture needs 80 x 25.\r\n"},
        {console_view::automatic, 80, 24, true, 0, 0, picture_view::blocks, nullptr},
        {console_view::automatic, 120, 60, true, 0, 0, picture_view::blocks, ""},
        {console_view::automatic, 200, 60, true, 0, 0, picture_view::wide, ""},
        {console_view::automatic, 200, 60, false, 9, 20, picture_view::wide, ""},
        {console_view::automatic, 120, 60, false, 10, 10, picture_view::cells, ""},
        {console_view::automatic, 80, 25, false, 0, 0, picture_view::blocks, ""},
        {console_view::blocks, 80, 50, true, 0, 0, picture_view::blocks, ""},
        {console_view::cells, 100, 30, false, 0, 0, picture_view::cells,
         "kaxo: the terminal had 100 x 30 cells; the whole picture needs 80 x 50.\r\n"},
        {console_view::wide, 120, 40, false, 0, 0, picture_view::wide,
         "kaxo: the terminal had 120 x 40 cells; the whole picture needs 160 x 50.\r\n"},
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
        if (c.notice != nullptr) {
            EXPECT_NE(after.find(c.notice), std::string::npos) << after;
            EXPECT_EQ(after.find("kaxo:") == std::string::npos, *c.notice == '\0') << after;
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

    session.resize(170, 55);
    session.go();
    ASSERT_EQ(session.next_report(), "shown");
    session.drain();
    EXPECT_EQ(shows_view(session, picture_view::wide, false, 170, 55), "") << "wide, centred";

    session.go();
    ASSERT_EQ(session.next_report(), "restored");
    session.drain();
    const std::string after = after_the_show(session);
    const std::string notice = "kaxo: the terminal had 80 x 24 cells; the whole picture needs 80 x 25.\r\n";
    EXPECT_NE(after.find(notice), std::string::npos) << after;
    EXPECT_EQ(after.find("kaxo:"), after.rfind("kaxo:")) << "one line";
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
    EXPECT_NE(after_the_show(session).find(
                  "kaxo: the terminal had 80 x 24 cells; without UTF-8 the picture needs 80 x 50.\r\n"),
              std::string::npos)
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
