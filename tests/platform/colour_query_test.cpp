// Terminal query on a real pseudo-terminal: terminals that answer in the ways real ones do, one that
// only answers the device-attributes request, and one that stays silent; replies never reach the
// screen or the keyboard, and the terminal's modes come back as they were. Also the cell-size
// replies' parsing.
#include "platform/colour_query.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>

#include "pty_session.h"

namespace {

const char decrqss_sgr[] = "\x1bP$qm\x1b\\";
const char attributes_request[] = "\x1b[c";
const char cell_size_request[] = "\x1b[16t";

// Whether the script asks about colours too; set before the session forks.
bool ask_colour = true;

// Asks, then reports the answer, how long it took, the bytes left unread afterwards, and whether
// the modes are as before.
void script_query(const job_channel& channel) {
    termios before;
    tcgetattr(STDIN_FILENO, &before);
    const auto start = std::chrono::steady_clock::now();
    terminal_query(ask_colour);
    const bool truecolor = terminal_reports_truecolor();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    termios after;
    tcgetattr(STDIN_FILENO, &after);
    const bool modes_kept = before.c_iflag == after.c_iflag && before.c_oflag == after.c_oflag &&
                            before.c_cflag == after.c_cflag && before.c_lflag == after.c_lflag &&
                            std::memcmp(before.c_cc, after.c_cc, sizeof before.c_cc) == 0;
    int width = 0, height = 0;
    const std::string cell =
        terminal_query_cell_pixels(width, height) ? std::to_string(width) + "x" + std::to_string(height) : "none";
    channel.say(std::string(truecolor ? "24" : "16") + " " + std::to_string(ms) + " " + (modes_kept ? "kept" : "changed") +
                " " + cell);
    // Anything the query left unread would reach the keyboard: look for it without waiting long.
    termios raw = after;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    channel.wait_go();
    char left[256];
    const ssize_t n = read(STDIN_FILENO, left, sizeof left);
    tcsetattr(STDIN_FILENO, TCSANOW, &after);
    channel.say("left " + std::to_string(n < 0 ? 0 : n));
}

TEST(ColourQuery, AnswersDecideAndAreConsumed) {
    const struct {
        const char* name;
        const char* reply;  // typed by the terminal once the request has arrived; null: silent
        const char* depth;
        const char* cell;
        bool waits_full_timeout;
    } cases[] = {
        {"colon form, cell size", "\x1bP1$r0;38:2::10:20:30m\x1b\\\x1b[6;18;9t\x1b[4;900;720t\x1b[?64;1;2;22c", "24", "9x18", false},
        {"semicolon form", "\x1bP1$r38;2;10;20;30m\x1b\\\x1b[?62;22c", "24", "none", false},
        {"colour space id, text area only", "\x1bP1$r38:2:0:10:20:30m\x1b\\\x1b[4;1000;800t\x1b[?1;2c", "24", "10x20", false},
        {"nearest palette colour", "\x1bP1$r38;5;17m\x1b\\\x1b[6;16;8t\x1b[?64;1;2c", "16", "8x16", false},
        {"other colour", "\x1bP1$r38;2;10;20;31m\x1b\\\x1b[?64c", "16", "none", false},
        {"request refused, cell size refused", "\x1bP0$r\x1b\\\x1b[6;0;0t\x1b[?64;1;2c", "16", "none", false},
        {"attributes only", "\x1b[?1;2c", "16", "none", false},
        {"answer without attributes", "\x1bP1$r38;2;10;20;30m\x1b\\\x1b[6;18;9t", "24", "9x18", true},
        {"silent", nullptr, "16", "none", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pty_session session(session_options{}, script_query);
        if (c.reply != nullptr) {
            for (int i = 0; i < 100 && session.output.find(attributes_request) == std::string::npos; ++i) session.drain(5);
            ASSERT_NE(session.output.find(decrqss_sgr), std::string::npos) << "the request is sent";
            session.type(c.reply);
        }
        const std::string report = session.next_report(5000);
        char depth[8] = {};
        long ms = -1;
        char modes[16] = {};
        char cell[16] = {};
        ASSERT_EQ(std::sscanf(report.c_str(), "%7s %ld %15s %15s", depth, &ms, modes, cell), 4) << report;
        EXPECT_STREQ(depth, c.depth);
        EXPECT_STREQ(modes, "kept");
        EXPECT_STREQ(cell, c.cell);
        if (c.waits_full_timeout) {
            EXPECT_GE(ms, colour_query_timeout_ms - 5);
            EXPECT_LE(ms, colour_query_timeout_ms + 150) << "no wait beyond the stated timeout";
        } else {
            EXPECT_LT(ms, colour_query_timeout_ms) << "the attributes reply ends the wait";
        }
        session.go();
        EXPECT_EQ(session.next_report(), "left 0") << "no reply reaches the keyboard";
        session.drain();
        EXPECT_EQ(session.output.find("$r"), std::string::npos) << "no reply echoed to the screen";
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 80; ++column) {
                const std::uint32_t shown = session.term.character(row, column);
                EXPECT_TRUE(shown == 0 || shown == ' ') << "row " << row << " column " << column;
            }
        }
    }
}

TEST(ColourQuery, AsksNothingUnlessInputAndOutputAreTheTerminal) {
    session_options options;
    options.stdin_terminal = false;
    pty_session session(options, script_query);
    const std::string report = session.next_report(5000);
    EXPECT_EQ(report.substr(0, 3), "16 ");
    session.go();
    session.next_report();
    session.drain();
    EXPECT_EQ(session.output, "") << "nothing written";
}

// With the colours decided elsewhere, the exchange asks only for the sizes, and still ends on the
// attributes reply.
TEST(ColourQuery, WithoutColoursAsksOnlyTheCellSize) {
    ask_colour = false;
    pty_session session(session_options{}, script_query);
    ask_colour = true;
    ASSERT_TRUE(session.wait_for_output(attributes_request, 5000));
    EXPECT_NE(session.output.find(cell_size_request), std::string::npos);
    EXPECT_EQ(session.output.find("$q"), std::string::npos) << "no colour request";
    session.type("\x1b[6;17;8t\x1b[?64;1;2c");
    const std::string report = session.next_report(5000);
    EXPECT_EQ(report.substr(0, 3), "16 ");
    EXPECT_NE(report.find("kept 8x17"), std::string::npos) << report;
    session.go();
    EXPECT_EQ(session.next_report(), "left 0");
}

TEST(ColourQuery, CellSizeReplyParsing) {
    const struct {
        const char* reply;
        int columns, rows;
        int width, height;  // 0 x 0: rejected
    } cases[] = {
        {"\x1b[6;18;9t", 80, 50, 9, 18},
        {"junk\x1b[6;18;9tjunk", 80, 50, 9, 18},
        {"\x1b[4;900;720t\x1b[6;20;10t", 80, 50, 10, 20},   // the cell size comes first
        {"\x1b[4;900;720t", 80, 50, 9, 18},                   // text area over cells
        {"\x1b[4;905;727t", 80, 50, 9, 18},                   // with a margin
        {"\x1b[6;1024;1024t", 80, 50, 1024, 1024},
        {"\x1b[6;0;9t", 80, 50, 0, 0},
        {"\x1b[6;18;0t", 80, 50, 0, 0},
        {"\x1b[6;1025;9t", 80, 50, 0, 0},                     // no cell is that large
        {"\x1b[6;99999999999;9t", 80, 50, 0, 0},
        {"\x1b[6;-18;9t", 80, 50, 0, 0},
        {"\x1b[6;18;9x9t", 80, 50, 0, 0},
        {"\x1b[6;18t", 80, 50, 0, 0},
        {"\x1b[6;18;9", 80, 50, 0, 0},                        // cut short
        {"\x1b[6;;9t", 80, 50, 0, 0},
        {"\x1b[16;18;9t", 80, 50, 0, 0},
        {"\x1b[8;18;9t", 80, 50, 0, 0},
        {"\x1b[4;40;720t", 80, 50, 0, 0},                     // text area smaller than the cells
        {"\x1b[4;900;720t", 0, 0, 0, 0},
        {"\x1b[4;99999;720t", 80, 50, 0, 0},
        {"", 80, 50, 0, 0},
    };
    for (const auto& c : cases) {
        int width = 0, height = 0;
        const bool found =
            cell_pixels_from_reply(c.reply, static_cast<int>(std::strlen(c.reply)), c.columns, c.rows, width, height);
        const std::string what = ::testing::PrintToString(std::string(c.reply));
        EXPECT_EQ(found, c.width != 0) << what;
        if (found) {
            EXPECT_EQ(width, c.width) << what;
            EXPECT_EQ(height, c.height) << what;
        }
    }
}

TEST(ColourQuery, ReplyParsing) {
    const struct { const char* reply; bool truecolor; } cases[] = {
        {"\x1bP1$r0;38:2::10:20:30m\x1b\\", true},
        {"\x1bP1$r38;2;10;20;30m\x1b\\", true},
        {"\x1bP1$r1;38;2;10;20;30;48;5;0m\x1b\\", true},
        {"junk\x1bP1$r38;2;10;20;30m\x1b\\", true},
        {"\x1bP0$r38;2;10;20;30m\x1b\\", false},  // refused
        {"\x1bP1$r48;2;10;20;30m\x1b\\", false},  // background, not foreground
        {"\x1bP1$r38;2;10;20m\x1b\\", false},     // cut short
        {"\x1bP1$r38;2;10;20;30", false},          // no final m
        {"\x1bP1$r2;10;20;30m\x1b\\", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(colour_reply_is_truecolor(c.reply, static_cast<int>(std::strlen(c.reply)), 10, 20, 30), c.truecolor)
            << ::testing::PrintToString(std::string(c.reply));
    }
}

}  // namespace
