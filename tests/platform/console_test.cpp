// Console, keyboard and message box on a real pseudo-terminal, decoded by a real terminal emulator:
// the shell's calls show the planes exactly in both colour modes, and the terminal comes back as it
// was on every way out (return, exit, signals, suspension).
#include "platform/console.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/message_box.h"
#include "platform/terminal_posix.h"
#include "pty_session.h"
#include "shell/present.h"
#include "shell/timeline.h"

namespace {

const char startup_title[] = "Kaxo_rud by Velmarquin !  fullscreen = Alt + Entrer";
const char box_caption[] = "No sound";
const char box_text[] = "No sound device could be opened. The show goes on without music.";
constexpr unsigned box_timeout_ms = 3000;

struct frame {
    unsigned char chars[console_cells];
    std::uint16_t attrs[console_cells];
};

// A frame of shading characters and colours; frames of nearby seeds share about 70% of their cells.
void make_frame(int seed, frame& f) {
    static const unsigned char ramp[] = {0x20, 0x2E, 0x82, 0x3A, 0x5E, 0x2B, 0x2A, 0x2F, 0x5B, 0x6F, 0x33, 0xB0};
    std::mt19937 base(7);
    std::mt19937 change(static_cast<unsigned>(seed));
    for (int i = 0; i < console_cells; ++i) {
        unsigned character = base();
        unsigned attribute = base();
        if (change() % 10 < 3) {
            character = change();
            attribute = change();
        }
        f.chars[i] = ramp[character % sizeof ramp];
        f.attrs[i] = static_cast<std::uint16_t>(attribute % 256);
    }
}

void present(const frame& f) {
    console_write_chars(f.chars, console_cells);
    console_write_attrs(f.attrs, console_cells);
    console_present();
}

frame& frame_a() {
    static frame f;
    make_frame(1, f);
    return f;
}

frame& frame_b() {
    static frame f;
    make_frame(2, f);
    return f;
}

// The start-up calls of the shell, as it makes them, in the cell view, so that the terminal's
// top-left 80 x 50 cells show the planes themselves.
void start_like_the_shell() {
    console_choose_view(console_view::cells);
    console_open();
    console_set_title(startup_title);
    console_set_size(console_columns, console_rows);
    console_hide_cursor();
}

bool modes_equal(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
           a.c_cflag == b.c_cflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

bool keyboard_modes_taken(const termios& t) {
    return (t.c_lflag & (ICANON | ECHO)) == 0 && (t.c_lflag & ISIG) != 0;
}

// The emulator's row as UTF-8-free text: code points below 0x80 as they are, others as '?'.
std::string row_text(const emulated_terminal& term, int row, int columns) {
    std::string text;
    for (int column = 0; column < columns; ++column) {
        const std::uint32_t c = term.character(row, column);
        text += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return text;
}

void expect_given_back(pty_session& session) {
    EXPECT_FALSE(session.term.alternate_screen) << "primary screen back";
    EXPECT_TRUE(session.term.cursor_visible) << "cursor shown";
    EXPECT_TRUE(modes_equal(session.modes_now(), session.modes_before)) << "terminal modes as found";
    const std::size_t pushed = session.output.rfind("\x1b[22;2t");
    const std::size_t popped = session.output.rfind("\x1b[23;2t");
    EXPECT_TRUE(pushed != std::string::npos && popped != std::string::npos && popped > pushed) << "title popped";
    EXPECT_EQ(session.unread_input(), 0) << "keys typed but not read don't reach the shell";
}

// --- scripts run by the job in the terminal ---

void script_shell_sequence(const job_channel& channel) {
    start_like_the_shell();
    channel.say("opened");
    channel.wait_go();
    clock_pause(1);
    console_clear();
    present(frame_a());
    console_set_title("FPS=0123");
    channel.say("frame a");
    channel.wait_go();
    present(frame_b());
    console_set_title("FPS=0123");
    channel.say("frame b");
    channel.wait_go();
    present(frame_b());
    console_set_title("FPS=0123");
    channel.say("frame b again");
    channel.wait_go();
    std::exit(0);  // as ESC ends the show
}

void script_frames_forever(const job_channel& channel) {
    start_like_the_shell();
    console_clear();
    for (int n = 0;; ++n) {
        present(n % 2 == 0 ? frame_a() : frame_b());
        if (n == 10) channel.say("running");
    }
}

// The show's frame loop: the wait for the frame's millisecond that is also the last frame's ESC
// poll, then present and title.
void script_show(const job_channel& channel) {
    start_like_the_shell();
    console_clear();
    frame_pacing pacing;
    pacing_reset(pacing, 0);
    for (int n = 0;; ++n) {
        await_next_frame(pacing);
        present(n % 2 == 0 ? frame_a() : frame_b());
        console_set_title("FPS=0042");
        if (n == 0) channel.say("running");
    }
}

void script_show_ignoring_hangup(const job_channel& channel) {
    signal(SIGHUP, SIG_IGN);
    dup2(STDOUT_FILENO, STDERR_FILENO);  // as in a terminal window: the closing line goes nowhere
    script_show(channel);
}

// Draws for 2 s of real time, then reports how far the show's clock and the real time went.
void script_clock(const job_channel& channel) {
    start_like_the_shell();
    console_clear();
    const std::uint32_t clock_start = clock_ms();
    const auto real_start = std::chrono::steady_clock::now();
    channel.say("running");
    for (int n = 0; std::chrono::steady_clock::now() - real_start < std::chrono::seconds(2); ++n) {
        present(n % 2 == 0 ? frame_a() : frame_b());
        clock_pause(5);
    }
    const auto real_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - real_start).count();
    channel.say(std::to_string(real_ms - static_cast<long long>(clock_ms() - clock_start)));
    console_restore();
}

// Frames shown by script_frames_then_wait; set by the test before the job starts.
int frames_before_waiting = 0;

// Shows frames_before_waiting frames, then waits for a signal or for go, which ends the show.
void script_frames_then_wait(const job_channel& channel) {
    start_like_the_shell();
    console_clear();
    for (int n = 0; n < frames_before_waiting; ++n) present(n % 2 == 0 ? frame_a() : frame_b());
    channel.say("running");
    channel.wait_go();
    std::exit(0);
}

void script_still_frame(const job_channel& channel) {
    start_like_the_shell();
    console_clear();
    for (int n = 0;; ++n) {
        present(frame_a());
        console_set_title("FPS=0042");
        if (n == 0) channel.say("running");
        clock_pause(2);
    }
}

void script_keys(const job_channel& channel) {
    console_open();
    channel.say("idle " + std::to_string(keyboard_hit() ? 1 : 0));
    for (;;) {
        while (!keyboard_hit()) keyboard_wait(1000);
        channel.say("key " + std::to_string(keyboard_get()));
    }
}

// One wait that ends at its time, then waits of a minute that input ends: each reports how it ended.
void script_wait_until(const job_channel& channel) {
    console_open();
    const std::uint32_t soon = clock_ms() + 100;
    const bool came = keyboard_wait_until(soon);
    channel.say(came ? "input" : clock_ms() >= soon ? "at its time" : "early");
    for (;;) {
        // Said before the wait, so that the test types only then: input typed while the keys before
        // it are being taken would be read there, and the wait would rightly see nothing new.
        channel.say("waiting");
        while (!keyboard_wait_until(clock_ms() + 60000)) {
        }
        if (!keyboard_hit()) channel.say("no key");
        while (keyboard_hit()) channel.say("key " + std::to_string(keyboard_get()));
    }
}

void script_message_box(const job_channel& channel) {
    start_like_the_shell();
    console_clear();
    const message_box_close how = message_box_show(box_caption, box_text, box_timeout_ms);
    channel.say(how == message_box_close::key ? "closed by key" : how == message_box_close::escape ? "closed by escape" : "closed by time");
    while (!keyboard_hit()) {
        if (!keyboard_wait(1000)) break;
    }
    channel.say("key " + std::to_string(keyboard_hit() ? keyboard_get() : -1));
}

void script_everything_once(const job_channel& channel) {
    start_like_the_shell();
    console_clear();
    message_box_show(box_caption, box_text, box_timeout_ms);
    present(frame_a());
    console_set_title("FPS=0001");
    present(frame_b());
    console_restore();
    channel.say("done");
}

// --- tests ---

class ConsoleOnTerminal : public ::testing::TestWithParam<bool> {};

TEST_P(ConsoleOnTerminal, ShellSequenceShowsThePlanesAndGivesTheTerminalBackAtExit) {
    const bool truecolor = GetParam();
    session_options options;
    options.colorterm = truecolor ? "truecolor" : "256color";
    pty_session session(options, script_shell_sequence);

    ASSERT_EQ(session.next_report(), "opened");
    session.drain();
    EXPECT_TRUE(session.term.alternate_screen);
    EXPECT_FALSE(session.term.cursor_visible);
    EXPECT_EQ(session.term.title, startup_title);
    EXPECT_NE(session.output.find("\x1b[22;2t"), std::string::npos) << "title saved before ours is set";
    EXPECT_EQ(session.output.find("\x1b[8;"), std::string::npos) << "no change of window size asked for";
    EXPECT_TRUE(keyboard_modes_taken(session.modes_now()));
    EXPECT_EQ(session.modes_now().c_oflag & OPOST, 0u) << "output reaches the terminal as it is";

    session.go();
    ASSERT_EQ(session.next_report(), "frame a");
    session.drain();
    EXPECT_EQ(screen_mismatch(session.term, frame_a().chars, frame_a().attrs, truecolor), "");
    EXPECT_EQ(session.term.title, "FPS=0123");

    std::size_t mark = session.output.size();
    session.go();
    ASSERT_EQ(session.next_report(), "frame b");
    session.drain();
    EXPECT_EQ(screen_mismatch(session.term, frame_b().chars, frame_b().attrs, truecolor), "");
    const std::string delta = session.output.substr(mark);
    EXPECT_EQ(delta.find("\x1b]2;"), std::string::npos) << "an unchanged title is not sent again";
    EXPECT_EQ(delta.rfind("\x1b[?2026h", 0), 0u) << "the frame opens a synchronized update";
    EXPECT_EQ(delta.size() - delta.rfind("\x1b[?2026l"), 8u) << "and closes it";

    mark = session.output.size();
    session.go();
    ASSERT_EQ(session.next_report(), "frame b again");
    session.drain();
    EXPECT_EQ(session.output.size(), mark) << "the same frame and title again send nothing";

    session.type("echo typed but not read\n");
    session.go();
    const int status = session.wait_status();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    expect_given_back(session);
}

INSTANTIATE_TEST_SUITE_P(BothColourModes, ConsoleOnTerminal, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Truecolor") : std::string("SixteenColours");
                         });

TEST(ConsoleSignals, EndWithTheSignalsOwnStatusAndTheTerminalGivenBack) {
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(strsignal(signal_number));
        pty_session session(session_options{}, script_frames_forever);
        ASSERT_EQ(session.next_report(), "running");
        kill(session.job, signal_number);  // most likely in the middle of a frame
        const int status = session.wait_status();
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), signal_number);
        expect_given_back(session);
    }
}

// Synchronized update is turned off on the way out only when a frame turned it on: terminals that
// lack the mode may complain of a stray "off".
TEST(ConsoleOutput, SynchronizedUpdateIsTurnedOffAtTheEndOnlyWhenAFrameTurnedItOn) {
    const struct {
        int frames;
        int signal_number;  // 0: the show returns
    } cases[] = {{0, 0}, {0, SIGTERM}, {2, 0}, {2, SIGTERM}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.frames) + " frames, " + (c.signal_number ? "SIGTERM" : "exit"));
        frames_before_waiting = c.frames;
        pty_session session(session_options{}, script_frames_then_wait);
        ASSERT_EQ(session.next_report(), "running");
        if (c.signal_number != 0) {
            kill(session.job, c.signal_number);
        } else {
            session.go();
        }
        session.wait_status();
        expect_given_back(session);
        const bool turned_on = session.output.find("\x1b[?2026h") != std::string::npos;
        EXPECT_EQ(turned_on, c.frames > 0);
        EXPECT_EQ(session.output.find("\x1b[?2026l\x1b[0m\x1b[?25h\x1b[?1049l") != std::string::npos, turned_on)
            << "given back with the mode turned off exactly when it was turned on";
        if (!turned_on) {
            EXPECT_EQ(session.output.find("\x1b[?2026"), std::string::npos) << "nothing of the mode at all";
        }
    }
}

TEST(ConsoleSignals, SuspensionGivesTheTerminalBackAndResumingRedrawsInFull) {
    pty_session session(session_options{}, script_still_frame);
    ASSERT_EQ(session.next_report(), "running");
    session.type("echo typed but not read\n");
    kill(session.job, SIGTSTP);
    ASSERT_EQ(session.next_report(), "stopped");
    session.drain();
    expect_given_back(session);

    kill(session.job, SIGCONT);
    session.drain(300);
    EXPECT_TRUE(session.term.alternate_screen);
    EXPECT_FALSE(session.term.cursor_visible);
    EXPECT_TRUE(keyboard_modes_taken(session.modes_now()));
    EXPECT_EQ(screen_mismatch(session.term, frame_a().chars, frame_a().attrs, false), "");
    EXPECT_EQ(session.term.title, "FPS=0042") << "the title is sent again";

    kill(session.job, SIGTERM);
    const int status = session.wait_status();
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    expect_given_back(session);
}

TEST(ConsoleSignals, TimeSpentStoppedIsNotShowTime) {
    for (const int signal_number : {SIGTSTP, SIGSTOP}) {
        SCOPED_TRACE(strsignal(signal_number));
        pty_session session(session_options{}, script_clock);
        ASSERT_EQ(session.next_report(), "running");
        session.read_for(200);
        kill(session.job, signal_number);
        ASSERT_EQ(session.next_report(), "stopped");
        const auto stop_start = std::chrono::steady_clock::now();
        session.read_for(1000);
        const auto stopped_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now() - stop_start).count();
        kill(session.job, SIGCONT);
        const long long missing_ms = std::stoll(session.next_report());
        EXPECT_GE(missing_ms, stopped_ms - 20) << "the clock left out the stop";
        EXPECT_LE(missing_ms, stopped_ms + 300) << "and only the stop";
        EXPECT_TRUE(WIFEXITED(session.wait_status()));
    }
}

// A frame loop with ESC typed after other input: the show ends with status 0, at once, and the
// terminal is given back with nothing left over for the shell.
TEST(ConsoleInput, EscEndsTheShowWhateverCameBeforeIt) {
    std::string paste;
    while (paste.size() < 65536) paste += "echo pasted > marker\n";
    const struct {
        const char* name;
        std::string first;
        std::string then;
    } cases[] = {
        {"ESC ESC", "\x1b\x1b", ""},
        {"abc ESC def in one read", "abc\x1b" "def", ""},
        {"a 64 KB paste, then ESC", paste, "\x1b"},
        {"Ctrl+S, then ESC", "\x13", "\x1b"},
        {"a colour report cut short by ESC", "\x1bP1$r38;2;10", "\x1b"},
        {"a title report cut short by ESC", "\x1b]l kaxo", "\x1b"},
        {"a reply, then ESC in one read", "", "\x1b[?64;1;2c\x1b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pty_session session(session_options{}, script_show);
        ASSERT_EQ(session.next_report(), "running");
        ASSERT_TRUE(session.type_all(c.first, 5000)) << "the show took all input";
        session.read_for(100);
        ASSERT_TRUE(session.type_all(c.then, 5000));
        const int status = session.wait_status(2000);
        ASSERT_NE(status, -1) << "still running after ESC";
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        expect_given_back(session);
    }
}

// The start-up query as the show sends it (its last request), and everything a terminal answers.
const char query_end[] = "\x1b[c";
const std::string query_answer = "\x1bP1$r0;38:2::10:20:30m\x1b\\\x1b[6;18;9t\x1b[4;900;720t\x1b[?64;1;2;22c";

// Bytes the terminal types, then a pause before the next piece.
struct typed_piece {
    std::string bytes;
    int pause_ms;
};

// The show goes on: it has not ended, frames keep coming, and no reply shows on the screen.
void expect_show_goes_on(pty_session& session) {
    const std::size_t before = session.output.size();
    EXPECT_EQ(session.next_report(300), "") << "the show ended";
    EXPECT_GT(session.output.size(), before) << "frames keep coming";
    EXPECT_TRUE(session.term.alternate_screen);
    for (int row = 0; row < console_rows; ++row) {
        const std::string text = row_text(session.term, row, console_columns);
        EXPECT_EQ(text.find_first_of("$;"), std::string::npos) << "a reply shows on row " << row << ": " << text;
    }
}

void expect_escape_ends_at_once(pty_session& session) {
    session.type("\x1b");
    const int status = session.wait_status(2000);
    ASSERT_NE(status, -1) << "still running after ESC";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    expect_given_back(session);
}

// Replies to the start-up query that come after its wait, twice, or longer than it reads, and
// replies of every kind mid-show: none is a key, and ESC still ends the show at once.
TEST(ConsoleInput, TerminalRepliesAreNeverKeys) {
    const std::string long_answer = "\x1bP1$r0;" + std::string(600, '1') + ";38;2;10;20;30m\x1b\\\x1b[?64;1;2;22c";
    const struct {
        const char* name;
        int delay_ms;  // from the query's request to the first piece
        std::vector<typed_piece> pieces;
    } cases[] = {
        {"answered after 210 ms", 210, {{query_answer, 0}}},
        {"answered after 250 ms", 250, {{query_answer, 0}}},
        {"answered after 500 ms", 500, {{query_answer, 0}}},
        {"answered after 1000 ms", 1000, {{query_answer, 0}}},
        {"answered twice, 50 ms apart", 0, {{query_answer, 50}, {query_answer, 0}}},
        {"answered late, twice", 300, {{query_answer, 50}, {query_answer, 0}}},
        {"a long answer in slow pieces", 0,
         {{long_answer.substr(0, 300), 60}, {long_answer.substr(300, 300), 60}, {long_answer.substr(600), 0}}},
        {"a long answer split after its introducer", 300,
         {{long_answer.substr(0, 3), 60}, {long_answer.substr(3), 0}}},
        {"every kind mid-show", 500,
         {{"\x1b]11;rgb:0000/0000/0000\x07", 30},
          {"\x1b]10;rgb:ffff/ffff/ffff\x1b\\", 30},
          {"\x1b_Gi=1;OK\x1b\\", 30},
          {"\x1b^note\x07", 30},
          {"\x1bXstring\x1b\\", 30},
          {"\x1bP1$r0m\x07", 30},
          {"\x1bP>|term(1.0)\x1b\\", 30},
          {"\x1b[?64;1;2c\x1b[>41;390;0c", 30},
          {"\x1b[12;40R\x1b[0n", 30},
          {"\x1b[?2026;2$y", 30},
          {"\x1b[6;18;9t\x1b[4;900;720t", 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pty_session session(session_options{}, script_show);
        ASSERT_TRUE(session.wait_for_output(query_end, 5000)) << "the query is made";
        session.read_for(c.delay_ms);
        for (const typed_piece& piece : c.pieces) {
            session.type(piece.bytes);
            session.read_for(piece.pause_ms);
        }
        ASSERT_EQ(session.next_report(5000), "running");
        expect_show_goes_on(session);
        expect_escape_ends_at_once(session);
    }
}

// Keys typed while the query waits for its answers are kept for the show: ESC ends it.
TEST(ConsoleInput, EscTypedDuringTheQueryEndsTheShow) {
    const struct {
        const char* name;
        std::string typed;
    } cases[] = {
        {"ESC alone", "\x1b"},
        {"ESC, then the answer", "\x1b" + query_answer},
        {"keys, ESC and the answer", "ab\x1b" "c" + query_answer},
        {"the answer, then ESC", query_answer + "\x1b"},
        {"Alt+x", "\x1bx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pty_session session(session_options{}, script_show);
        ASSERT_TRUE(session.wait_for_output(query_end, 5000));
        session.type(c.typed);
        const int status = session.wait_status(3000);
        ASSERT_NE(status, -1) << "ESC was lost";
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        expect_given_back(session);
    }
}

TEST(ConsoleOutput, AHungUpTerminalEndsTheShowWithStatus1) {
    pty_session session(session_options{}, script_show_ignoring_hangup);
    ASSERT_EQ(session.next_report(), "running");
    session.hang_up();
    const int status = session.wait_status(5000);
    ASSERT_NE(status, -1) << "still drawing to a closed terminal";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

TEST(Keyboard, EscapeIs27UnlessItStartsAnArrowOrFunctionKeyAndNothingIsEchoed) {
    pty_session session(session_options{}, script_keys);
    ASSERT_EQ(session.next_report(), "idle 0") << "no key waiting, and the poll returned";
    session.drain();
    const std::size_t mark = session.output.size();
    const struct {
        const char* typed;
        std::vector<int> keys;
    } cases[] = {
        {"\x1b", {27}},                             // ESC alone
        {"\x1b[A", {0x100 | 'A'}},                  // arrow up
        {"\x1bOP", {0x100 | 'P'}},                  // F1
        {"\x1b[15~", {0x100 | '~'}},                // F5
        {"\x1b[1;5C", {0x100 | 'C'}},               // Ctrl+arrow right
        {"\x1b\x1b", {27, 27}},                     // ESC ESC
        {"\x1bx", {27, 'x'}},                       // ESC then x, as Alt+x arrives
        {"abc\x1b" "def", {'a', 'b', 'c', 27, 'd', 'e', 'f'}},  // in one read
        {"\x1b[\x1b", {0x100 | '[', 27}},           // a sequence cut short by ESC
        {"q", {'q'}},
        {"\r", {'\n'}},  // Enter, as the terminal driver passes it on
    };
    for (const auto& c : cases) {
        session.type(c.typed);
        for (const int key : c.keys) {
            EXPECT_EQ(session.next_report(), "key " + std::to_string(key)) << "typed " << c.typed + 1;
        }
    }
    session.drain();
    EXPECT_EQ(session.output.size(), mark) << "typed keys are not echoed";
}

// The show's wait between frames ends at its time, or as soon as input comes; a terminal's reply
// wakes it too, but is no key.
TEST(Keyboard, WaitUntilEndsAtItsTimeOrWhenInputComes) {
    pty_session session(session_options{}, script_wait_until);
    EXPECT_EQ(session.next_report(5000), "at its time");
    const struct {
        const char* typed;
        const char* report;
    } cases[] = {{"q", "key 113"}, {"\x1b[?64;1;2c", "no key"}, {"\x1b", "key 27"}};
    for (const auto& c : cases) {
        ASSERT_EQ(session.next_report(5000), "waiting");
        session.type(c.typed);
        EXPECT_EQ(session.next_report(5000), c.report) << "typed " << c.typed + (c.typed[0] == 27);
    }
}

// Keys typed among the answers while the query waits reach the keyboard, the answers do not.
TEST(Keyboard, KeysTypedDuringTheQueryAreKept) {
    pty_session session(session_options{}, script_keys);
    ASSERT_TRUE(session.wait_for_output(query_end, 5000));
    session.type("ab\x1bP1$r0m\x1b\\" "c" + query_answer + "d");
    EXPECT_EQ(session.next_report(), "idle 1");
    for (const char key : std::string("abcd")) EXPECT_EQ(session.next_report(), "key " + std::to_string(key));
    session.type("\x1b[?64c" "e");
    EXPECT_EQ(session.next_report(), "key " + std::to_string('e')) << "a late answer is dropped too";
}

// Waits until the box's caption shows; its row, or -1.
int box_top(pty_session& session) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        session.drain(50);
        for (int row = 0; row < console_rows; ++row) {
            if (row_text(session.term, row, console_columns).find(box_caption) != std::string::npos) return row;
        }
    }
    return -1;
}

TEST(MessageBox, IsCentredAndSaysWhichKeysDoWhat) {
    pty_session session(session_options{}, script_message_box);
    const int top = box_top(session);
    ASSERT_GE(top, 0) << "the caption is shown";
    // The frame: top-left corner, caption in the top edge, the text, and a bottom edge below.
    int left = -1, right = -1, bottom = -1;
    for (int column = 0; column < console_columns; ++column) {
        if (session.term.character(top, column) == 0x250C) left = column;
        if (session.term.character(top, column) == 0x2510) right = column;
    }
    for (int row = top + 1; row < console_rows; ++row) {
        if (session.term.character(row, left) == 0x2514) bottom = row;
    }
    ASSERT_GE(left, 0);
    ASSERT_GT(right, left);
    ASSERT_GT(bottom, top);
    EXPECT_LE(std::abs(left - (console_columns - 1 - right)), 1) << "centred across";
    EXPECT_LE(std::abs(top - (console_rows - 1 - bottom)), 1) << "centred down";
    std::string inside;
    for (int row = top + 1; row < bottom; ++row) inside += row_text(session.term, row, console_columns) + " ";
    EXPECT_NE(inside.find("The show goes on"), std::string::npos) << inside;
    EXPECT_NE(inside.find("Any key goes on, Esc ends the show"), std::string::npos) << inside;
}

// Every cell carries its own colours, so no default background shows through: the box black on light
// grey, the rest of the screen black.
TEST(MessageBox, DrawsEveryCellInItsOwnColours) {
    pty_session session(session_options{}, script_message_box);
    const int top = box_top(session);
    ASSERT_GE(top, 0) << "the caption is shown";
    int left = -1, right = -1, bottom = -1;
    for (int column = 0; column < console_columns; ++column) {
        if (session.term.character(top, column) == 0x250C) left = column;
        if (session.term.character(top, column) == 0x2510) right = column;
    }
    for (int row = top + 1; row < console_rows && left >= 0; ++row) {
        if (session.term.character(row, left) == 0x2514) bottom = row;
    }
    ASSERT_TRUE(left >= 0 && right > left && bottom > top);
    int wrong = 0;
    for (int row = 0; row < console_rows; ++row) {
        for (int column = 0; column < console_columns; ++column) {
            const bool in_box = row >= top && row <= bottom && column >= left && column <= right;
            const VTermScreenCell c = session.term.cell(row, column);
            const bool explicit_colours = !VTERM_COLOR_IS_DEFAULT_FG(&c.fg) && !VTERM_COLOR_IS_DEFAULT_BG(&c.bg);
            const bool right_background = VTERM_COLOR_IS_INDEXED(&c.bg) && c.bg.indexed.idx == (in_box ? 7 : 0);
            const bool right_ink = !in_box || (VTERM_COLOR_IS_INDEXED(&c.fg) && c.fg.indexed.idx == 0);
            if (!(explicit_colours && right_background && right_ink) && wrong++ < 5) {
                ADD_FAILURE() << "row " << row << " column " << column << (in_box ? " in the box" : " outside")
                              << ": fg " << describe_colour(c.fg) << ", bg " << describe_colour(c.bg);
            }
        }
    }
}

TEST(MessageBox, AnyKeyClosesItAndIsConsumedEscSaysSo) {
    const struct { const char* keys; const char* report; } cases[] = {
        {"x", "closed by key"}, {"\r", "closed by key"}, {"\x1b[A", "closed by key"}, {"\x1b", "closed by escape"},
    };
    for (const auto& c : cases) {
        pty_session session(session_options{}, script_message_box);
        ASSERT_GE(box_top(session), 0);
        session.type(c.keys);
        EXPECT_EQ(session.next_report(2000), c.report) << ::testing::PrintToString(c.keys);
        session.type("z");
        EXPECT_EQ(session.next_report(), "key 122") << "the closing key was consumed, the next one is read";
    }
}

TEST(MessageBox, ClosesByItselfWhenNobodyAnswers) {
    for (const bool keyboard : {true, false}) {
        session_options options;
        options.stdin_terminal = keyboard;
        pty_session session(options, script_message_box);
        const auto shown = std::chrono::steady_clock::now();
        EXPECT_EQ(session.next_report(10000), "closed by time") << "keyboard " << keyboard;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - shown).count();
        EXPECT_GE(seconds, 2.5) << "the notice stays up for its time";
        EXPECT_LE(seconds, 8.0);
    }
}

TEST(ConsoleOffTerminal, WritesNothingWhenStandardOutputIsNotATerminal) {
    session_options options;
    options.stdout_terminal = false;
    pty_session session(options, script_everything_once);
    EXPECT_EQ(session.next_report(), "done") << "the message box did not wait";
    EXPECT_TRUE(WIFEXITED(session.wait_status()));
    EXPECT_EQ(session.piped_output, "") << "no escape sequences into a pipe";
    EXPECT_EQ(session.output, "") << "nor onto the terminal";
    EXPECT_TRUE(modes_equal(session.modes_now(), session.modes_before));
}

}  // namespace
