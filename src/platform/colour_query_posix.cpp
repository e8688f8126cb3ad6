// Colour query on a POSIX terminal: set a 24-bit foreground, read it back with DECRQSS, then ask
// for the device attributes, which every terminal answers, to know when all answers are in.
#include "platform/colour_query.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// An unusual colour, so that an answer naming it cannot be a coincidence.
constexpr int probe_red = 10, probe_green = 20, probe_blue = 30;
// Foreground set; its DECRQSS request; attributes reset; primary device attributes request.
const char query_bytes[] = "\x1b[38;2;10;20;30m\x1bP$qm\x1b\\\x1b[0m\x1b[c";
constexpr int reply_capacity = 512;
constexpr int stopping_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU};

long long now_ms() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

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

bool write_all(const char* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t written = write(STDOUT_FILENO, bytes, count);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

// Reads answers until the attributes reply has come or the time is up; returns the bytes read.
int read_answers(char* reply) {
    int length = 0;
    const long long deadline = now_ms() + colour_query_timeout_ms;
    while (length < reply_capacity && !has_attributes_reply(reply, length)) {
        const long long left = deadline - now_ms();
        if (left <= 0) break;
        pollfd in = {STDIN_FILENO, POLLIN, 0};
        const int ready = poll(&in, 1, static_cast<int>(left));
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

bool terminal_reports_truecolor() {
    if (!same_terminal()) return false;
    termios found;
    if (tcgetattr(STDIN_FILENO, &found) != 0) return false;
    termios quiet = found;
    quiet.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ECHONL));
    quiet.c_cc[VMIN] = 0;
    quiet.c_cc[VTIME] = 0;
    // Held off while the modes are changed, so that no signal can end the program meanwhile and
    // leave them changed; whatever came is delivered once they are back.
    sigset_t held, previous;
    sigemptyset(&held);
    for (int signal_number : stopping_signals) sigaddset(&held, signal_number);
    pthread_sigmask(SIG_BLOCK, &held, &previous);
    bool truecolor = false;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &quiet) == 0) {
        if (write_all(query_bytes, sizeof query_bytes - 1)) {
            char reply[reply_capacity];
            const int length = read_answers(reply);
            truecolor = colour_reply_is_truecolor(reply, length, probe_red, probe_green, probe_blue);
        }
        tcsetattr(STDIN_FILENO, TCSANOW, &found);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return truecolor;
}
