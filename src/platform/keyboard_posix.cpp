// Keyboard on a POSIX terminal: keys read from standard input without waiting, ESC told apart
// from the escape sequences of arrow keys and function keys.
#include "platform/keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/terminal_posix.h"

namespace {

constexpr unsigned char escape = 27;
// A terminal sends the bytes of one key together; an ESC with nothing after it for this long
// was a lone ESC press.
constexpr int escape_wait_ms = 25;
constexpr int pending_capacity = 64;
// Code of keys that arrive as sequences: 0x100 | final byte for CSI and SS3 sequences (arrows,
// function keys); never 27. ESC followed by any other byte is ESC, then that byte: so ESC ESC,
// or ESC typed just before other keys, still ends the show (Alt+key, which terminals send the
// same way, is ESC too).
constexpr int sequence_key = 0x100;

unsigned char pending[pending_capacity];  // bytes read and not yet turned into keys
int pending_count = 0;
int waiting_key = -1;                     // the key keyboard_hit found, until keyboard_get takes it
bool input_closed = false;

bool input_is_terminal() {
    static const bool terminal = isatty(STDIN_FILENO) == 1;
    return terminal;
}

bool is_sequence_start(unsigned char c) { return c == '[' || c == 'O'; }

// Waits up to timeout_ms for input and reads what has arrived. False when nothing came.
bool read_more(int timeout_ms) {
    if (input_closed || pending_count == pending_capacity) {
        return false;
    }
    pollfd in = {STDIN_FILENO, POLLIN, 0};
    const int ready = poll(&in, 1, timeout_ms);
    if (ready <= 0) {
        return false;
    }
    if ((in.revents & POLLIN) == 0) {
        input_closed = (in.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
        return false;
    }
    const ssize_t got = read(STDIN_FILENO, pending + pending_count,
                             static_cast<std::size_t>(pending_capacity - pending_count));
    if (got > 0) {
        pending_count += static_cast<int>(got);
        return true;
    }
    if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        input_closed = true;
    }
    return false;
}

// Length of the escape sequence at the start of pending (which starts with ESC [ or ESC O); 0 when
// it is not complete yet.
int sequence_length() {
    if (pending[1] == '[') {
        // CSI: parameter and intermediate bytes, then a final byte 0x40..0x7E. The Linux console
        // sends ESC [ [ A .. E for F1 to F5.
        if (pending_count >= 3 && pending[2] == '[') {
            return pending_count >= 4 ? 4 : 0;
        }
        for (int i = 2; i < pending_count; ++i) {
            if (pending[i] >= 0x40 && pending[i] <= 0x7E) {
                return i + 1;
            }
            if (pending[i] < 0x20 || pending[i] > 0x7E) {
                return i;  // not part of a sequence (ESC, say): the key ends before it
            }
        }
        return 0;
    }
    return pending_count >= 3 ? 3 : 0;  // SS3: F1 to F4, arrows in application mode
}

void consume(int count) {
    pending_count -= count;
    std::memmove(pending, pending + count, static_cast<std::size_t>(pending_count));
}

// Turns the first key of pending into waiting_key.
void take_key() {
    if (pending[0] != escape) {
        waiting_key = pending[0];
        consume(1);
        return;
    }
    if (pending_count == 1) {
        read_more(escape_wait_ms);
    }
    if (pending_count == 1 || !is_sequence_start(pending[1])) {
        waiting_key = escape;
        consume(1);
        return;
    }
    int length = sequence_length();
    if (length == 0) {
        read_more(escape_wait_ms);
        length = sequence_length();
    }
    if (length == 0) {
        length = pending_count;  // cut short or overlong: taken as one key
    }
    waiting_key = sequence_key | pending[length - 1];
    consume(length);
}

}  // namespace

bool keyboard_hit() {
    if (waiting_key >= 0) {
        return true;
    }
    if (!input_is_terminal() || (pending_count == 0 && !terminal_keys_ours())) {
        return false;
    }
    if (pending_count == 0) {
        read_more(0);
    }
    if (pending_count == 0) {
        return false;
    }
    take_key();
    return true;
}

int keyboard_get() {
    if (!keyboard_hit()) {
        return 0;
    }
    const int key = waiting_key;
    waiting_key = -1;
    return key;
}

bool keyboard_wait(int timeout_ms) {
    if (!input_is_terminal() || input_closed) {
        return false;
    }
    if (waiting_key >= 0 || pending_count > 0) {
        return true;
    }
    if (!terminal_keys_ours()) {
        poll(nullptr, 0, timeout_ms);  // keys can come once the job is back in the foreground
        return true;
    }
    read_more(timeout_ms);
    return !input_closed;
}
