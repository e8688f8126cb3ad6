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

#include <atomic>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/clock.h"
#include "platform/clock_posix.h"
#include "platform/colour_query.h"
#include "terminal/cp437.h"
#include "terminal/frame_encoder.h"
#include "platform/terminal_posix.h"
#include "terminal/terminal_text.h"
#include "terminal/terminal_view.h"
#include "terminal/unseen_picture.h"

namespace {

// Taking the terminal: alternate screen, then the title saved on the terminal's title stack.
const char take_bytes[] = "\x1b[?1049h\x1b[22;2t";
const char hide_cursor_bytes[] = "\x1b[?25l";
// Giving it back: synchronized update off when a frame turned it on (that frame may have been cut
// short; terminals without the mode may complain of it), then attributes reset, cursor shown,
// primary screen, title popped.
const char sync_off_bytes[] = "\x1b[?2026l";
const char give_back_bytes[] = "\x1b[0m\x1b[?25h\x1b[?1049l\x1b[23;2t";
const char clear_bytes[] = "\x1b[0m\x1b[H\x1b[2J";

// Where the terminal stands. Bits 0-1 of the shared word below.
enum terminal_state : unsigned { state_untouched, state_taken, state_suspended, state_closed };
constexpr unsigned state_bits = 3u;
// The other bits: what the next frame has to do again.
constexpr unsigned cursor_hidden = 1u << 2;
constexpr unsigned size_changed = 1u << 3;  // re-read the terminal size before the next frame
constexpr unsigned screen_lost = 1u << 4;   // the next frame is drawn in full
constexpr unsigned title_lost = 1u << 5;    // the next title is sent even when unchanged
constexpr unsigned sync_on = 1u << 6;       // a synchronized update was opened since the last give-back

constexpr int title_capacity = 256;
constexpr int handled_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH};
// Shown when a write to the terminal fails for good (hung up, closed).
const char lost_terminal_message[] = "kaxo: the terminal has gone away; the show ends.\n";
// Lines printed after the show, once the terminal is given back: the console's own and those noted.
constexpr int after_show_most_lines = 4;
constexpr int after_show_line_capacity = 192;

bool opened = false;
bool on_terminal = false;         // standard output is a terminal
int modes_fd = -1;                // the terminal whose modes were changed, -1 for none
pid_t own_group = 0;              // this process's group, which it never leaves
termios found_modes;              // modes as found
// Non-canonical, no echo, no flow control, signals on, reads never wait, output passed on as it is
// (the show sends no line ends or tabs, and the kernel then need not look at every byte of a frame).
termios show_modes;
// The terminal state and the redo flags in one word, changed by the main thread and by the signal
// handlers. Every other thread the program starts blocks the handled signals, so the handlers run
// on the main thread only.
std::atomic<unsigned> shared{state_untouched};
std::atomic<unsigned> losses{0};
static_assert(std::atomic<unsigned>::is_always_lock_free, "changed by signal handlers");
colour_mode colours_sent = colour_mode::sixteen;
console_view chosen_view = console_view::automatic;
console_colours chosen_colours = console_colours::detect;
int clip_columns = console_columns;
int clip_rows = console_rows;
double cell_aspect = usual_cell_aspect;  // the terminal's cell height over width

unsigned char buffer_chars[console_cells];  // the console screen buffer the shell writes into
std::uint16_t buffer_attrs[console_cells];
terminal_charset charset = terminal_charset::utf8;
unseen_record unseen;                           // when and where part of the picture was cut off
bool blocks_unsendable = false;                 // cells were shown where the charset lacks the half block
terminal_grid next_grid;                     // the terminal's whole screen for the next frame
terminal_screen shown;                       // what the terminal shows
char frame_bytes[frame_encoding_capacity];
char title_bytes[title_capacity * 3 + 16];   // the title sequence last sent
std::size_t title_length = 0;
char after_show_lines[after_show_most_lines][after_show_line_capacity];
int after_show_count = 0;

unsigned current_state() { return shared.load() & state_bits; }

// Moves the state from one value to another, keeping the flags. False when it was not `from`.
bool move_state(unsigned from, unsigned to) {
    unsigned word = shared.load();
    while ((word & state_bits) == from) {
        if (shared.compare_exchange_weak(word, (word & ~state_bits) | to)) return true;
    }
    return false;
}

void raise_flags(unsigned flags) { shared.fetch_or(flags); }

// Clears a flag; true when it was set.
bool take_flag(unsigned flag) { return (shared.fetch_and(~flag) & flag) != 0; }

// The handled signals, and SIGTTOU: while they are held, a mode change made from the background
// goes through instead of stopping the process with a signal it could not then act on.
sigset_t held_signals() {
    sigset_t held;
    sigemptyset(&held);
    for (int signal_number : handled_signals) {
        sigaddset(&held, signal_number);
    }
    sigaddset(&held, SIGTTOU);
    return held;
}

// True unless another process group owns the terminal (the job was put in the background).
// Async-signal-safe.
bool in_foreground() {
    if (modes_fd < 0) return true;
    const pid_t owner = tcgetpgrp(modes_fd);
    return owner < 0 || owner == own_group;
}

// Main thread, signals held: puts our screen and modes in force.
void take_terminal() {
    if (modes_fd >= 0) {
        tcsetattr(modes_fd, TCSANOW, &show_modes);
    }
    if (on_terminal) {
        terminal_write_all(take_bytes, sizeof take_bytes - 1);
        if (shared.load() & cursor_hidden) {
            terminal_write_all(hide_cursor_bytes, sizeof hide_cursor_bytes - 1);
        }
    }
}

// Async-signal-safe, signals held: puts back what the terminal had when we found it and drops
// keys typed but not read, so that they don't reach the shell.
void give_back_terminal(unsigned next_state) {
    if (!move_state(state_taken, next_state)) {
        if (next_state == state_closed) {
            move_state(state_suspended, state_closed);
            move_state(state_untouched, state_closed);
        }
        return;
    }
    const bool sync_was_on = take_flag(sync_on);
    if (on_terminal) {
        if (sync_was_on) terminal_write_all(sync_off_bytes, sizeof sync_off_bytes - 1);
        terminal_write_all(give_back_bytes, sizeof give_back_bytes - 1);
    }
    if (modes_fd >= 0) {
        tcsetattr(modes_fd, TCSANOW, &found_modes);
        tcflush(modes_fd, TCIFLUSH);
    }
}

// Main thread, signals held: the terminal is ours exactly while the job is in the foreground. A
// job sent on with `bg`, or started with `&`, runs on without it and takes it when brought back.
void settle_ownership() {
    const unsigned state = current_state();
    if (state == state_suspended && in_foreground()) {
        take_terminal();
        move_state(state_suspended, state_taken);
        raise_flags(screen_lost | title_lost);
        losses.fetch_add(1);
    } else if (state == state_taken && !in_foreground()) {
        give_back_terminal(state_suspended);
    }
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
    action.sa_mask = held_signals();
    sigaction(signal_number, &action, nullptr);
}

// SIGINT, SIGTERM, SIGHUP, SIGQUIT: give the terminal back, then end with the signal's own status.
void on_termination(int signal_number) {
    const int saved_errno = errno;
    give_back_terminal(state_closed);
    set_default_and_raise(signal_number);
    errno = saved_errno;
}

// SIGTSTP: give the terminal back and stop. On return the next frame takes the terminal back,
// if the job is then in the foreground.
void on_suspend(int signal_number) {
    const int saved_errno = errno;
    give_back_terminal(state_suspended);
    clock_note_stop();
    set_default_and_raise(signal_number);
    // Running again: continued, or the stop was discarded (an orphaned process group).
    install(SIGTSTP, on_suspend);
    clock_note_resume();
    raise_flags(screen_lost | title_lost);
    losses.fetch_add(1);
    errno = saved_errno;
}

// SIGCONT: the time stopped is not show time; something else may have drawn, so redraw in full.
void on_continue(int) {
    const int saved_errno = errno;
    clock_note_resume();
    raise_flags(screen_lost | title_lost);
    losses.fetch_add(1);
    errno = saved_errno;
}

void on_resize(int) {
    raise_flags(size_changed | screen_lost);
    losses.fetch_add(1);
}

void install_unless_ignored(int signal_number, void (*handler)(int)) {
    struct sigaction current;
    if (sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) {
        return;
    }
    install(signal_number, handler);
}

void restore_at_exit() { console_restore(); }

// Runs action with the handled signals held, so that no handler's bytes land inside ours.
template <typename action_type>
void hold_signals_and(action_type action) {
    const sigset_t held = held_signals();
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &held, &previous);
    action();
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

void terminal_lost();

// Main thread: writes a frame or a title whole, with the handled signals held so that a handler's
// restoring bytes never land inside an escape sequence. A terminal that refuses the bytes for
// good ends the show.
void write_whole_or_end(const char* bytes, std::size_t count) {
    bool written = false;
    hold_signals_and([&] { written = terminal_write_all(bytes, count); });
    if (!written) terminal_lost();
}

// The shape of the terminal's cells: from its size in pixels where the kernel knows it, else from
// the cell size the terminal answered at start-up, else the usual shape.
double terminal_cell_aspect() {
    winsize size;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_xpixel > 0 && size.ws_ypixel > 0) {
        return cell_aspect_of(size.ws_col, size.ws_row, size.ws_xpixel, size.ws_ypixel);
    }
    int width = 0;
    int height = 0;
    if (!terminal_query_cell_pixels(width, height)) return usual_cell_aspect;
    return cell_aspect_of(1, 1, width, height);
}

void read_clip() {
    terminal_size(clip_columns, clip_rows);
    cell_aspect = terminal_cell_aspect();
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

// Lays the buffer on the terminal in the view that suits its size and cell shape (re-picked after
// every resize), and remembers when part of the picture could not be shown or the block view could
// not be sent.
void build_grid() {
    const int columns = clip_columns;
    const int rows = clip_rows;
    const picture_view shown_view = pick_view(chosen_view, columns, rows, charset, cell_aspect);
    if (shown_view != pick_view(chosen_view, columns, rows, terminal_charset::utf8, cell_aspect)) {
        blocks_unsendable = true;
    }
    const view_placement placement = place_view(shown_view, columns, rows);
    unseen_note_frame(unseen, placement.whole, shown_view, clip_columns, clip_rows, clock_ms());
    build_view_grid(buffer_chars, buffer_attrs, shown_view, colours_sent, charset, columns, rows, next_grid);
}

// Writes the lines for after the show on standard error, once: first the console's own when part of
// the picture went unseen or the block view could not be sent (plain ASCII), then the noted ones.
void print_after_show() {
    char line[after_show_line_capacity];
    std::size_t length = unseen_line(unseen, blocks_unsendable, line, sizeof line);
    if (length == 0 && blocks_unsendable) {
        length = static_cast<std::size_t>(std::snprintf(
            line, sizeof line, "%s", "kaxo: without UTF-8 there is no half block, so the cell view was shown.\n"));
    }
    unseen = unseen_record{};
    blocks_unsendable = false;
    if (length > 0) {
        const ssize_t ignored = write(STDERR_FILENO, line, length);
        (void)ignored;
    }
    for (int i = 0; i < after_show_count; ++i) {
        const ssize_t ignored = write(STDERR_FILENO, after_show_lines[i], std::strlen(after_show_lines[i]));
        (void)ignored;
    }
    after_show_count = 0;
}

// Writes a short control sequence when the screen is ours.
void send(const char* bytes, std::size_t count) {
    if (on_terminal && current_state() == state_taken) {
        terminal_write_all(bytes, count);
    }
}

}  // namespace

void console_choose_view(console_view view) { chosen_view = view; }

void console_choose_colours(console_colours colours) { chosen_colours = colours; }

namespace {

// The colour mode chosen, or detected from the environment and the terminal's own answer.
colour_mode chosen_colour_mode() {
    switch (chosen_colours) {
        case console_colours::sixteen: return colour_mode::sixteen;
        case console_colours::palette256: return colour_mode::palette256;
        case console_colours::truecolor: return colour_mode::truecolor;
        case console_colours::detect: break;
    }
    const bool truecolor = terminal_truecolor_requested() || terminal_reports_truecolor();
    return detected_colour_mode(truecolor, std::getenv("TERM"), std::getenv("TMUX"));
}

}  // namespace

bool console_on_terminal() { return on_terminal && current_state() == state_taken; }

terminal_charset console_charset() { return charset; }

bool terminal_keys_ours() { return modes_fd >= 0 && current_state() == state_taken && in_foreground(); }

bool terminal_write_all(const char* bytes, std::size_t count) {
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
        return false;  // the terminal is gone (EIO after a hang-up, EPIPE): nothing more can be shown
    }
    return true;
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

unsigned console_screen_losses() { return losses.load(); }

void console_redraw_all() { raise_flags(screen_lost); }

namespace {
// Ends the show when the terminal has gone: status 1, as for any output error.
void terminal_lost() {
    if (write(STDERR_FILENO, lost_terminal_message, sizeof lost_terminal_message - 1) < 0) {
        // Standard error was most likely the same terminal: nobody is left to tell.
    }
    console_restore();
    std::exit(1);
}
}  // namespace

void console_open() {
    if (opened) {
        return;
    }
    opened = true;
    own_group = getpgrp();
    on_terminal = isatty(STDOUT_FILENO) == 1;
    // Keys typed on a terminal echo even when nobody reads them, so the output terminal's modes
    // are taken when standard input is not a terminal.
    modes_fd = isatty(STDIN_FILENO) == 1 ? STDIN_FILENO : (on_terminal ? STDOUT_FILENO : -1);
    if (modes_fd >= 0 && tcgetattr(modes_fd, &found_modes) != 0) {
        modes_fd = -1;
    }
    // The handlers come first: from here on every way out gives back whatever has been taken.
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
    if (!on_terminal && modes_fd < 0) {
        return;
    }
    if (modes_fd >= 0) {
        show_modes = found_modes;
        show_modes.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ECHONL));
        // Ctrl+S would stop our output, and with it the frame loop and the ESC poll.
        show_modes.c_iflag &= static_cast<tcflag_t>(~(IXON | IXOFF));
        show_modes.c_oflag &= static_cast<tcflag_t>(~OPOST);
        show_modes.c_cc[VMIN] = 0;
        show_modes.c_cc[VTIME] = 0;
    }
    charset = locale_charset();
    read_clip();
    terminal_screen_forget(shown);

    // A job started in the background (`kaxo &`) takes the terminal only once it is brought to
    // the foreground.
    shared.store(state_suspended);
    hold_signals_and(settle_ownership);
    // Asked once the terminal is ours, so that no answer is ever echoed, however late it comes.
    const bool ask_colour = chosen_colours == console_colours::detect && !terminal_truecolor_requested();
    terminal_query(ask_colour);
    cell_aspect = terminal_cell_aspect();  // the answer may tell the cells' shape
    colours_sent = chosen_colour_mode();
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
    const bool lost = take_flag(title_lost);
    if (unchanged && !lost) {
        return;
    }
    std::memcpy(title_bytes, sequence, length);
    title_length = length;
    write_whole_or_end(sequence, length);
}

// The window is the user's: a terminal is never asked to change its size (some obey and stay so
// after the show). The views fit the picture to whatever size the terminal has.
void console_set_size(int, int) {}

void console_hide_cursor() {
    if (!on_terminal) {
        return;
    }
    raise_flags(cursor_hidden);  // also for later, when a job started in the background takes the terminal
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
    // The whole frame with the signals held once: a handler acts after the frame is written, and a
    // frame costs two mask changes rather than one pair for the ownership and another for the write.
    bool written = true;
    hold_signals_and([&] {
        settle_ownership();
        if (!console_on_terminal()) return;
        // Flags are cleared before acting on them, so a signal in between is seen next frame.
        if (take_flag(size_changed)) read_clip();
        if (take_flag(screen_lost)) terminal_screen_forget(shown);
        build_grid();
        const std::size_t count = encode_frame(next_grid, charset, shown, frame_bytes);
        if (count > 0) raise_flags(sync_on);  // every frame sent opens a synchronized update
        written = terminal_write_all(frame_bytes, count);
    });
    if (!written) terminal_lost();
}

void console_restore() {
    // Held off while giving back, so that a signal cannot cut the restoring sequence short.
    hold_signals_and([] { give_back_terminal(state_closed); });
    unseen_close(unseen, clock_ms());
    print_after_show();
}

void console_note_after_show(const char* line) {
    if (line == nullptr || after_show_count == after_show_most_lines) return;
    char* kept = after_show_lines[after_show_count++];
    const std::size_t length = strnlen(line, after_show_line_capacity - 2);
    std::memcpy(kept, line, length);
    kept[length] = '\n';
    kept[length + 1] = '\0';
}
