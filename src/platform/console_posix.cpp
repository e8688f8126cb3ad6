// Console on a POSIX terminal: the 80 x 50 screen on the alternate screen, drawn with VT/xterm
// escape sequences, and the terminal given back as it was found on every way out.
#include "platform/console.h"

#include <langinfo.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/cp437.h"
#include "platform/frame_encoder.h"
#include "platform/terminal_posix.h"
#include "platform/terminal_text.h"
#include "platform/terminal_view.h"

namespace {

// Taking the terminal: alternate screen, then the title saved on the terminal's title stack.
const char take_bytes[] = "\x1b[?1049h\x1b[22;2t";
const char hide_cursor_bytes[] = "\x1b[?25l";
// Giving it back: synchronized update off (a frame may have been cut short), attributes reset,
// cursor shown, primary screen, title popped.
const char give_back_bytes[] = "\x1b[?2026l\x1b[0m\x1b[?25h\x1b[?1049l\x1b[23;2t";
const char clear_bytes[] = "\x1b[0m\x1b[H\x1b[2J";

// Where the terminal stands. Written by the main thread and by signal handlers.
enum terminal_state : int { state_untouched, state_taken, state_suspended, state_closed };

constexpr int title_capacity = 256;
constexpr int handled_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH};

bool opened = false;
bool on_terminal = false;         // standard output is a terminal
int modes_fd = -1;                // the terminal whose modes were changed, -1 for none
termios found_modes;              // modes as found
termios show_modes;               // non-canonical, no echo, signals on, reads never wait
volatile sig_atomic_t state = state_untouched;
volatile sig_atomic_t cursor_hidden = 0;
volatile sig_atomic_t size_changed = 0;  // re-read the terminal size before the next frame
volatile sig_atomic_t screen_lost = 0;   // the next frame is drawn in full
volatile sig_atomic_t title_lost = 0;    // the next title is sent even when unchanged
volatile sig_atomic_t losses = 0;
bool truecolor = false;
console_view chosen_view = console_view::automatic;
console_colours chosen_colours = console_colours::detect;
int clip_columns = console_columns;
int clip_rows = console_rows;

unsigned char buffer_chars[console_cells];  // the console screen buffer the shell writes into
std::uint16_t buffer_attrs[console_cells];
terminal_charset charset = terminal_charset::utf8;
picture_view cut_view = picture_view::cells;    // the view of the last frame not shown whole
int cut_columns = 0, cut_rows = 0;              // the terminal's size then; 0 x 0 when none was cut
bool blocks_unsendable = false;                 // cells were shown where the charset lacks the half block
terminal_grid next_grid;                     // the terminal's whole screen for the next frame
terminal_screen shown;                       // what the terminal shows
char frame_bytes[frame_encoding_capacity];
char title_bytes[title_capacity * 3 + 16];   // the title sequence last sent
std::size_t title_length = 0;

// Async-signal-safe: puts our screen and modes in force.
void take_terminal() {
    if (on_terminal) {
        terminal_write_all(take_bytes, sizeof take_bytes - 1);
        if (cursor_hidden) {
            terminal_write_all(hide_cursor_bytes, sizeof hide_cursor_bytes - 1);
        }
    }
    if (modes_fd >= 0) {
        tcsetattr(modes_fd, TCSANOW, &show_modes);
    }
}

// Async-signal-safe: puts back what the terminal had when we found it.
void give_back_terminal(int next_state) {
    if (state != state_taken) {
        return;
    }
    state = next_state;
    if (on_terminal) {
        terminal_write_all(give_back_bytes, sizeof give_back_bytes - 1);
    }
    if (modes_fd >= 0) {
        tcsetattr(modes_fd, TCSANOW, &found_modes);
    }
}

// After a suspension, or when something else may have drawn: our screen again, drawn in full.
void retake_terminal() {
    if (state == state_suspended) {
        take_terminal();
        state = state_taken;
    }
    screen_lost = 1;
    title_lost = 1;
    losses = losses + 1;
}

void set_default_and_raise(int signal_number) {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
    raise(signal_number);
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, signal_number);
    pthread_sigmask(SIG_UNBLOCK, &just_this, nullptr);
}

void install(int signal_number, void (*handler)(int)) {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int other : handled_signals) {
        sigaddset(&action.sa_mask, other);
    }
    sigaction(signal_number, &action, nullptr);
}

// SIGINT, SIGTERM, SIGHUP, SIGQUIT: give the terminal back, then end with the signal's own status.
void on_termination(int signal_number) {
    const int saved_errno = errno;
    give_back_terminal(state_closed);
    set_default_and_raise(signal_number);
    errno = saved_errno;
}

// SIGTSTP: give the terminal back and stop; on return take it back.
void on_suspend(int signal_number) {
    const int saved_errno = errno;
    give_back_terminal(state_suspended);
    set_default_and_raise(signal_number);
    // Running again: continued, or the stop was discarded (an orphaned process group).
    install(SIGTSTP, on_suspend);
    retake_terminal();
    errno = saved_errno;
}

// SIGCONT: take the terminal back if a suspension gave it away; redraw in any case.
void on_continue(int) {
    const int saved_errno = errno;
    retake_terminal();
    errno = saved_errno;
}

void on_resize(int) {
    size_changed = 1;
    screen_lost = 1;
    losses = losses + 1;
}

void install_unless_ignored(int signal_number, void (*handler)(int)) {
    struct sigaction current;
    if (sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) {
        return;
    }
    install(signal_number, handler);
}

void restore_at_exit() { console_restore(); }

void read_clip() {
    terminal_size(clip_columns, clip_rows);
}

// The character set the locale's LC_CTYPE names. A locale that is not installed still tells by its
// name what the terminal expects.
terminal_charset locale_charset() {
    if (std::setlocale(LC_CTYPE, "") != nullptr) {
        return charset_of_codeset(nl_langinfo(CODESET));
    }
    static const char* const variables[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    for (const char* variable : variables) {
        const char* value = std::getenv(variable);
        if (value != nullptr && value[0] != '\0') {
            return charset_of_locale_name(value);
        }
    }
    return terminal_charset::ascii;
}

// Lays the buffer on the terminal in the view that suits its size (re-picked after every resize),
// and remembers when part of the picture could not be shown or the block view could not be sent.
void build_grid() {
    const int columns = clip_columns < grid_max_columns ? clip_columns : grid_max_columns;
    const int rows = clip_rows < grid_max_rows ? clip_rows : grid_max_rows;
    const picture_view shown_view = pick_view(chosen_view, columns, rows, charset);
    if (shown_view != pick_view(chosen_view, columns, rows, terminal_charset::utf8)) {
        blocks_unsendable = true;
    }
    const view_placement placement = place_view(shown_view, columns, rows);
    if (!placement.whole) {
        cut_view = shown_view;
        cut_columns = clip_columns;
        cut_rows = clip_rows;
    }
    build_view_grid(buffer_chars, buffer_attrs, shown_view, truecolor, charset, columns, rows, next_grid);
}

// One line on the normal screen after the show when part of the picture was not shown, or the
// block view could not be used (plain ASCII, and short enough for an 80-column terminal).
void print_view_notice() {
    char line[160];
    int length = 0;
    const view_placement whole = place_view(cut_view, grid_max_columns, grid_max_rows);
    if (cut_columns > 0) {
        const char* const needs = blocks_unsendable ? "without UTF-8 the picture needs" : "the whole picture needs";
        length = std::snprintf(line, sizeof line, "kaxo: the terminal had %d x %d cells; %s %d x %d.\n", cut_columns,
                               cut_rows, needs, whole.view_columns, whole.view_rows);
    } else if (blocks_unsendable) {
        length = std::snprintf(line, sizeof line, "%s",
                               "kaxo: without UTF-8 there is no half block, so the cell view was shown.\n");
    }
    cut_columns = 0;
    blocks_unsendable = false;
    if (length > 0) {
        const ssize_t ignored = write(STDERR_FILENO, line, static_cast<std::size_t>(length));
        (void)ignored;
    }
}

// Writes a short control sequence when the screen is ours.
void send(const char* bytes, std::size_t count) {
    if (on_terminal && state == state_taken) {
        terminal_write_all(bytes, count);
    }
}

}  // namespace

void console_choose_view(console_view view) { chosen_view = view; }

void console_choose_colours(console_colours colours) { chosen_colours = colours; }

bool console_on_terminal() { return on_terminal && state == state_taken; }

terminal_charset console_charset() { return charset; }

void terminal_write_all(const char* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t written = write(STDOUT_FILENO, bytes, count);
        if (written > 0) {
            bytes += written;
            count -= static_cast<std::size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0 && errno == EAGAIN) {
            pollfd out = {STDOUT_FILENO, POLLOUT, 0};
            poll(&out, 1, 100);
            continue;
        }
        return;  // the terminal is gone: nothing more can be shown
    }
}

void terminal_size(int& columns, int& rows) {
    columns = console_columns;
    rows = console_rows;
    winsize size;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
        columns = size.ws_col;
        rows = size.ws_row;
    }
}

unsigned console_screen_losses() { return static_cast<unsigned>(losses); }

void console_redraw_all() { screen_lost = 1; }

void console_open() {
    if (opened) {
        return;
    }
    opened = true;
    on_terminal = isatty(STDOUT_FILENO) == 1;
    // Keys typed on a terminal echo even when nobody reads them, so the output terminal's modes
    // are taken when standard input is not a terminal.
    modes_fd = isatty(STDIN_FILENO) == 1 ? STDIN_FILENO : (on_terminal ? STDOUT_FILENO : -1);
    if (modes_fd >= 0 && tcgetattr(modes_fd, &found_modes) != 0) {
        modes_fd = -1;
    }
    if (!on_terminal && modes_fd < 0) {
        return;
    }
    if (modes_fd >= 0) {
        show_modes = found_modes;
        show_modes.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ECHONL));
        show_modes.c_cc[VMIN] = 0;
        show_modes.c_cc[VTIME] = 0;
    }
    charset = locale_charset();
    truecolor = chosen_colours == console_colours::detect ? terminal_truecolor_requested()
                                                          : chosen_colours == console_colours::truecolor;
    read_clip();
    terminal_screen_forget(shown);

    take_terminal();
    state = state_taken;
    std::atexit(restore_at_exit);
    install_unless_ignored(SIGINT, on_termination);
    install_unless_ignored(SIGTERM, on_termination);
    install_unless_ignored(SIGHUP, on_termination);
    install_unless_ignored(SIGQUIT, on_termination);
    install_unless_ignored(SIGTSTP, on_suspend);
    install(SIGCONT, on_continue);
    if (on_terminal) {
        install(SIGWINCH, on_resize);
    }
}

void console_set_title(const char* text) {
    if (!console_on_terminal() || text == nullptr) {
        return;
    }
    // OSC 2 with the text in UTF-8; control bytes would end the sequence early and are left out.
    char sequence[sizeof title_bytes];
    char* p = sequence;
    std::memcpy(p, "\x1b]2;", 4);
    p += 4;
    for (int i = 0; text[i] != '\0' && i < title_capacity; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) {
            continue;
        }
        p = put_character(p, cp437_character(c, charset), charset);
    }
    std::memcpy(p, "\x1b\\", 2);
    p += 2;
    const std::size_t length = static_cast<std::size_t>(p - sequence);
    const bool unchanged = length == title_length && std::memcmp(sequence, title_bytes, length) == 0;
    if (unchanged && !title_lost) {
        return;
    }
    title_lost = 0;
    std::memcpy(title_bytes, sequence, length);
    title_length = length;
    terminal_write_all(sequence, length);
}

void console_set_size(int columns, int rows) {
    if (columns < 1 || rows < 1 || columns > 9999 || rows > 9999) {
        return;
    }
    // CSI 8 ; rows ; columns t: most terminals ignore it, some resize their window.
    char sequence[32];
    char* p = sequence;
    std::memcpy(p, "\x1b[8;", 4);
    p = put_decimal(p + 4, rows);
    *p++ = ';';
    p = put_decimal(p, columns);
    *p++ = 't';
    send(sequence, static_cast<std::size_t>(p - sequence));
    // The picture is placed by the size the terminal has after the request, obeyed or not.
    size_changed = 1;
}

void console_hide_cursor() {
    if (!console_on_terminal()) {
        return;
    }
    cursor_hidden = 1;
    send(hide_cursor_bytes, sizeof hide_cursor_bytes - 1);
}

void console_clear() {
    send(clear_bytes, sizeof clear_bytes - 1);
    terminal_screen_forget(shown);
}

void console_write_chars(const unsigned char* chars, int count) {
    if (count > console_cells) {
        count = console_cells;
    }
    if (count > 0) {
        std::memcpy(buffer_chars, chars, static_cast<std::size_t>(count));
    }
}

void console_write_attrs(const std::uint16_t* attrs, int count) {
    if (count > console_cells) {
        count = console_cells;
    }
    if (count > 0) {
        std::memcpy(buffer_attrs, attrs, static_cast<std::size_t>(count) * sizeof attrs[0]);
    }
}

void console_present() {
    if (!console_on_terminal()) {
        return;
    }
    // Flags are cleared before acting on them, so a signal in between is seen next frame.
    if (size_changed) {
        size_changed = 0;
        read_clip();
    }
    if (screen_lost) {
        screen_lost = 0;
        terminal_screen_forget(shown);
    }
    build_grid();
    const std::size_t count = encode_frame(next_grid, charset, shown, frame_bytes);
    terminal_write_all(frame_bytes, count);
}

void console_restore() {
    // Held off while giving back, so that a signal cannot cut the restoring sequence short.
    sigset_t held;
    sigset_t previous;
    sigemptyset(&held);
    for (int signal_number : handled_signals) {
        sigaddset(&held, signal_number);
    }
    pthread_sigmask(SIG_BLOCK, &held, &previous);
    give_back_terminal(state_closed);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    print_view_notice();
}
