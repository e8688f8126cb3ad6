// Key reader: a byte-at-a-time recogniser of keys, escape sequences and the terminal's replies.
#include "terminal/key_reader.h"

namespace {

constexpr unsigned char escape = 27;
constexpr unsigned char bell = 7;
constexpr unsigned char backslash = '\\';

using state = key_reader_state;

key_output none() { return {{0, 0}, 0}; }

key_output one(int key) { return {{key, 0}, 1}; }

void add(key_output& out, int key) {
    if (out.count < 2) out.keys[out.count++] = key;
}

bool starts_string(unsigned char c) { return c == 'P' || c == ']' || c == '_' || c == '^' || c == 'X'; }

// Final bytes of CSI sequences that are terminal replies, never keys: device attributes (c), cursor
// position (R), device status (n), window and cell sizes (t), mode reports (y).
bool is_reply_final(unsigned char c) { return c == 'c' || c == 'R' || c == 'n' || c == 't' || c == 'y'; }

bool is_final(unsigned char c) { return c >= 0x40 && c <= 0x7E; }

// A byte in ground: a key of its own, or the start of a sequence.
key_output from_ground(key_reader& reader, unsigned char byte) {
    if (byte == escape) {
        reader.state = state::escape;
        return none();
    }
    return one(byte);
}

// The byte after ESC.
key_output after_escape(key_reader& reader, unsigned char byte) {
    reader.last = byte;
    if (byte == '[') {
        reader.state = state::csi;
        return none();
    }
    if (byte == 'O') {
        reader.state = state::ss3;
        return none();
    }
    if (starts_string(byte)) {
        reader.state = state::string;
        reader.has_content = false;
        return none();
    }
    if (byte == escape) return one(key_escape);  // ESC ESC: the first is ESC, the second may start more
    reader.state = state::ground;
    key_output out = one(key_escape);
    add(out, byte);
    return out;
}

// A sequence cut short by a byte that cannot belong to it: the sequence is a key, then the byte
// counts from ground (an ESC among them is never lost).
key_output cut_short(key_reader& reader, unsigned char byte) {
    key_output out = one(key_sequence | reader.last);
    reader.state = state::ground;
    const key_output next = from_ground(reader, byte);
    for (int i = 0; i < next.count; ++i) add(out, next.keys[i]);
    return out;
}

key_output in_csi(key_reader& reader, unsigned char byte) {
    if (byte == '[' && reader.last == '[') {
        reader.state = state::linux_fkey;
        return none();
    }
    if (byte >= 0x20 && byte <= 0x3F) {
        reader.last = byte;  // parameter or intermediate
        return none();
    }
    if (is_final(byte)) {
        reader.state = state::ground;
        return is_reply_final(byte) ? none() : one(key_sequence | byte);
    }
    return cut_short(reader, byte);
}

key_output in_string(key_reader& reader, unsigned char byte) {
    if (byte == bell) {
        reader.state = state::ground;
    } else if (byte == escape) {
        reader.state = state::string_escape;
    } else {
        reader.has_content = true;
    }
    return none();
}

}  // namespace

key_output key_reader_feed(key_reader& reader, unsigned char byte) {
    switch (reader.state) {
        case state::ground:
            return from_ground(reader, byte);
        case state::escape:
            return after_escape(reader, byte);
        case state::csi:
            return in_csi(reader, byte);
        case state::linux_fkey:
            if (!is_final(byte)) return cut_short(reader, byte);
            reader.state = state::ground;
            return one(key_sequence | byte);
        case state::ss3:
            if (byte < 0x20 || byte > 0x7E) return cut_short(reader, byte);
            reader.state = state::ground;
            return one(key_sequence | byte);
        case state::string:
            return in_string(reader, byte);
        case state::string_escape:
            if (byte == backslash) {
                reader.state = state::ground;
                return none();
            }
            // Not ST: the string was cut short, and this ESC starts whatever follows.
            reader.state = state::escape;
            return after_escape(reader, byte);
    }
    return none();
}

bool key_reader_waiting(const key_reader& reader) {
    switch (reader.state) {
        case state::ground:
            return false;
        case state::string:
            return !reader.has_content;
        default:
            return true;
    }
}

key_output key_reader_timeout(key_reader& reader) {
    if (!key_reader_waiting(reader)) return none();
    const state was = reader.state;
    reader.state = state::ground;
    switch (was) {
        case state::escape:
        case state::string_escape:
            return one(key_escape);
        case state::string: {
            key_output out = one(key_escape);
            add(out, reader.last);
            return out;
        }
        default:
            return one(key_sequence | reader.last);
    }
}
