// Keyboard on a POSIX terminal: keys read from standard input without waiting, ESC told apart
// from the escape sequences of arrow keys and function keys, and the terminal's replies dropped.
#include "platform/keyboard.h"

#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/clock.h"
#include "platform/clock_posix.h"
#include "platform/terminal_posix.h"
#include "terminal/key_reader.h"

namespace {

// A terminal sends the bytes of one key together; an ESC with nothing after it for this long
// was a lone ESC press.
constexpr int escape_wait_ms = 25;
// Room for one read, and for all the colour query hands over before the first key is read.
constexpr int input_capacity = 1024;

unsigned char input[input_capacity];  // bytes read and not yet fed to the reader
int input_start = 0;
int input_end = 0;
key_reader reader;
key_output ready = {{0, 0}, 0};  // keys the reader gave and keyboard_get has not taken
int ready_taken = 0;
bool input_closed = false;

bool input_is_terminal() {
    static const bool terminal = isatty(STDIN_FILENO) == 1;
    return terminal;
}

bool has_ready_key() { return ready_taken < ready.count; }

void make_room() {
    if (input_start == 0) return;
    std::memmove(input, input + input_start, static_cast<std::size_t>(input_end - input_start));
    input_end -= input_start;
    input_start = 0;
}

// Waits up to timeout_ms for input and reads what has arrived. False when nothing came.
bool read_more(int timeout_ms) {
    make_room();
    if (input_closed || input_end == input_capacity) {
        return false;
    }
    pollfd in = {STDIN_FILENO, POLLIN, 0};
    const int ready_count = poll(&in, 1, timeout_ms);
    if (ready_count <= 0) {
        return false;
    }
    if ((in.revents & POLLIN) == 0) {
        input_closed = (in.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
        return false;
    }
    const ssize_t got = read(STDIN_FILENO, input + input_end, static_cast<std::size_t>(input_capacity - input_end));
    if (got > 0) {
        input_end += static_cast<int>(got);
        return true;
    }
    if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        input_closed = true;
    }
    return false;
}

// Waits until standard input has bytes or the clock reads `reading`. True when bytes came; a hang-up
// marks the input closed.
bool input_arrives_by(std::uint32_t reading) {
    const timespec deadline = clock_instant_of(reading);
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    timespec timeout = {0, 0};
    if (now.tv_sec < deadline.tv_sec || (now.tv_sec == deadline.tv_sec && now.tv_nsec < deadline.tv_nsec)) {
        timeout.tv_sec = deadline.tv_sec - now.tv_sec;
        timeout.tv_nsec = deadline.tv_nsec - now.tv_nsec;
        if (timeout.tv_nsec < 0) {
            timeout.tv_sec -= 1;
            timeout.tv_nsec += 1000000000;
        }
    }
    pollfd in = {STDIN_FILENO, POLLIN, 0};
    if (ppoll(&in, 1, &timeout, nullptr) <= 0) return false;  // the time has come, or a signal
    if ((in.revents & POLLIN) != 0) return true;
    input_closed = (in.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    return false;
}

void take_output(const key_output& out) {
    ready = out;
    ready_taken = 0;
}

// Feeds what has been read until the reader gives a key. False when the bytes ran out first.
bool feed_until_key() {
    while (input_start < input_end) {
        const key_output out = key_reader_feed(reader, input[input_start++]);
        if (out.count > 0) {
            take_output(out);
            return true;
        }
    }
    return false;
}

}  // namespace

void keyboard_take_input(const char* bytes, int count) {
    make_room();
    const int room = input_capacity - input_end;
    if (count > room) count = room;
    if (count <= 0) return;
    std::memcpy(input + input_end, bytes, static_cast<std::size_t>(count));
    input_end += count;
}

bool keyboard_hit() {
    if (has_ready_key()) {
        return true;
    }
    if (!input_is_terminal()) {
        return false;
    }
    for (;;) {
        if (feed_until_key()) {
            return true;
        }
        // Bytes are read only while the keys are ours: a read from the background would stop the job.
        if (!terminal_keys_ours()) {
            return false;
        }
        if (key_reader_waiting(reader)) {
            if (read_more(escape_wait_ms)) continue;
            take_output(key_reader_timeout(reader));
            return has_ready_key();
        }
        if (!read_more(0)) {
            return false;
        }
    }
}

int keyboard_get() {
    if (!keyboard_hit()) {
        return 0;
    }
    return ready.keys[ready_taken++];
}

bool keyboard_wait(int timeout_ms) {
    if (!input_is_terminal() || input_closed) {
        return false;
    }
    if (has_ready_key() || input_start < input_end || key_reader_waiting(reader)) {
        return true;
    }
    if (!terminal_keys_ours()) {
        poll(nullptr, 0, timeout_ms);  // keys can come once the job is back in the foreground
        return true;
    }
    read_more(timeout_ms);
    return !input_closed;
}

bool keyboard_wait_until(std::uint32_t reading) {
    if (has_ready_key()) return true;
    if (input_is_terminal() && !input_closed) {
        const bool pending = input_start < input_end || key_reader_waiting(reader);
        // Waiting on the input alone costs no more than a sleep, and sees a key the moment it comes.
        if (!pending && !input_arrives_by(reading)) return false;
        // Input is there; it is read only while the keys are ours, and otherwise slept past.
        if (!input_closed && terminal_keys_ours()) return true;
    }
    clock_pause_until(reading);
    return false;
}
