// Terminal query on a POSIX terminal: optionally set a 24-bit foreground and read it back with
// DECRQSS, ask for the cell and text area sizes in pixels, then for the device attributes, which
// every terminal answers, to know when all answers are in.
#include "platform/colour_query.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/clock.h"
#include "platform/terminal_posix.h"

namespace {

// An unusual colour, so that an answer naming it cannot be a coincidence.
constexpr int probe_red = 10, probe_green = 20, probe_blue = 30;
// Foreground set; its DECRQSS request; attributes reset.
const char colour_request[] = "\x1b[38;2;10;20;30m\x1bP$qm\x1b\\\x1b[0m";
// Cell size in pixels; text area in pixels; primary device attributes, the last answer to come.
const char size_and_end_request[] = "\x1b[16t\x1b[14t\x1b[c";
constexpr int reply_capacity = 512;
constexpr int stopping_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU};
// Replies to CSI 16 t and CSI 14 t start with these numbers.
constexpr int cell_size_reply = 6;
constexpr int text_area_reply = 4;
// Bounds that no real terminal reaches: a cell of more than 1024 pixels, a text area larger than
// the kernel's window size fields hold.
constexpr int max_cell_pixels = 1024;
constexpr int max_area_pixels = 65535;
constexpr int max_digits = 5;

bool truecolor_reported = false;
bool cell_known = false;
int cell_width = 0, cell_height = 0;

bool same_terminal() {
    if (isatty(STDIN_FILENO) != 1 || isatty(STDOUT_FILENO) != 1) return false;
    struct stat in, out;
    if (fstat(STDIN_FILENO, &in) != 0 || fstat(STDOUT_FILENO, &out) != 0) return false;
    // Only from the foreground: a background job would be stopped by changing the modes.
    return in.st_rdev == out.st_rdev && tcgetpgrp(STDIN_FILENO) == getpgrp();
}

// True when bytes hold the end of a device-attributes reply: CSI ? ... c.
bool has_attributes_reply(const char* bytes, int length) {
    for (int i = 0; i + 2 < length; ++i) {
        if (bytes[i] != '\x1b' || bytes[i + 1] != '[' || bytes[i + 2] != '?') continue;
        for (int j = i + 3; j < length; ++j) {
            const char c = bytes[j];
            if (c == 'c') return true;
            if (!((c >= '0' && c <= '9') || c == ';')) break;
        }
    }
    return false;
}

// Reads answers until the attributes reply has come or the time is up; returns the bytes read.
int read_answers(char* reply) {
    int length = 0;
    const std::uint32_t start = clock_ms();
    while (length < reply_capacity && !has_attributes_reply(reply, length)) {
        const std::uint32_t spent = clock_ms() - start;
        if (spent >= static_cast<std::uint32_t>(colour_query_timeout_ms)) break;
        pollfd in = {STDIN_FILENO, POLLIN, 0};
        const int ready = poll(&in, 1, colour_query_timeout_ms - static_cast<int>(spent));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0 || (in.revents & POLLIN) == 0) break;
        const ssize_t got = read(STDIN_FILENO, reply + length, static_cast<std::size_t>(reply_capacity - length));
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got <= 0) break;
        length += static_cast<int>(got);
    }
    return length;
}

// Parses the next number or empty field of an SGR parameter list at p; -1 for an empty field.
int next_field(const char*& p, const char* end) {
    int value = -1;
    while (p < end && *p >= '0' && *p <= '9') {
        value = (value < 0 ? 0 : value) * 10 + (*p - '0');
        if (value > 100000) value = 100000;
        ++p;
    }
    return value;
}

// Parses 1 to max_digits decimal digits at p, then the byte `after`; 0 when they are not there.
int size_field(const char*& p, const char* end, char after) {
    int value = 0;
    int digits = 0;
    while (p < end && *p >= '0' && *p <= '9' && digits < max_digits) {
        value = value * 10 + (*p - '0');
        ++digits;
        ++p;
    }
    if (digits == 0 || p >= end || *p != after) return 0;
    ++p;
    return value;
}

// Finds CSI kind ; height ; width t in bytes, with both numbers within 1..limit.
bool find_size_reply(const char* bytes, int length, int kind, int limit, int& width, int& height) {
    const char* end = bytes + length;
    for (const char* p = bytes; p + 2 < end; ++p) {
        if (p[0] != '\x1b' || p[1] != '[') continue;
        const char* q = p + 2;
        if (size_field(q, end, ';') != kind) continue;
        const int h = size_field(q, end, ';');
        const int w = size_field(q, end, 't');
        if (h < 1 || w < 1 || h > limit || w > limit) continue;
        width = w;
        height = h;
        return true;
    }
    return false;
}

}  // namespace

bool colour_reply_is_truecolor(const char* reply, int length, int red, int green, int blue) {
    const char* end = reply + length;
    for (const char* p = reply; p + 4 < end; ++p) {
        if (!(p[0] == '\x1b' && p[1] == 'P' && p[2] == '1' && p[3] == '$' && p[4] == 'r')) continue;
        // The report's fields, to its final 'm'.
        int fields[32];
        int count = 0;
        const char* q = p + 5;
        while (q < end && count < 32) {
            fields[count++] = next_field(q, end);
            if (q < end && (*q == ';' || *q == ':')) {
                ++q;
                continue;
            }
            break;
        }
        if (q >= end || *q != 'm') continue;
        for (int i = 0; i + 4 < count; ++i) {
            if (fields[i] != 38 || fields[i + 1] != 2) continue;
            // 38:2:R:G:B, or with a colour space field first: 38:2::R:G:B or 38:2:0:R:G:B.
            for (int first = i + 2; first <= i + 3 && first + 2 < count; ++first) {
                if (fields[first] == red && fields[first + 1] == green && fields[first + 2] == blue) return true;
            }
        }
    }
    return false;
}

bool cell_pixels_from_reply(const char* bytes, int length, int columns, int rows, int& width, int& height) {
    if (find_size_reply(bytes, length, cell_size_reply, max_cell_pixels, width, height)) return true;
    int area_width = 0, area_height = 0;
    if (columns < 1 || rows < 1 ||
        !find_size_reply(bytes, length, text_area_reply, max_area_pixels, area_width, area_height)) {
        return false;
    }
    const int w = area_width / columns;
    const int h = area_height / rows;
    if (w < 1 || h < 1 || w > max_cell_pixels || h > max_cell_pixels) return false;
    width = w;
    height = h;
    return true;
}

void terminal_query(bool ask_colour) {
    if (!same_terminal()) return;
    termios found;
    if (tcgetattr(STDIN_FILENO, &found) != 0) return;
    termios quiet = found;
    quiet.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ECHONL));
    quiet.c_cc[VMIN] = 0;
    quiet.c_cc[VTIME] = 0;
    char request[sizeof colour_request + sizeof size_and_end_request];
    std::size_t request_length = 0;
    if (ask_colour) {
        std::memcpy(request, colour_request, sizeof colour_request - 1);
        request_length = sizeof colour_request - 1;
    }
    std::memcpy(request + request_length, size_and_end_request, sizeof size_and_end_request - 1);
    request_length += sizeof size_and_end_request - 1;
    // Held off while the modes are changed, so that no signal can end the program meanwhile and
    // leave them changed; whatever came is delivered once they are back.
    sigset_t held, previous;
    sigemptyset(&held);
    for (int signal_number : stopping_signals) sigaddset(&held, signal_number);
    pthread_sigmask(SIG_BLOCK, &held, &previous);
    if (tcsetattr(STDIN_FILENO, TCSANOW, &quiet) == 0) {
        if (terminal_write_all(request, request_length)) {
            char reply[reply_capacity];
            const int length = read_answers(reply);
            truecolor_reported =
                ask_colour && colour_reply_is_truecolor(reply, length, probe_red, probe_green, probe_blue);
            int columns = 0, rows = 0;
            terminal_size(columns, rows);
            cell_known = cell_pixels_from_reply(reply, length, columns, rows, cell_width, cell_height);
            keyboard_take_input(reply, length);
        }
        tcsetattr(STDIN_FILENO, TCSANOW, &found);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

bool terminal_reports_truecolor() { return truecolor_reported; }

bool terminal_query_cell_pixels(int& width, int& height) {
    if (!cell_known) return false;
    width = cell_width;
    height = cell_height;
    return true;
}
