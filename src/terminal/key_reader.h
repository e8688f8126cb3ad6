// Key reader: turns the bytes a terminal sends into keys, and drops the terminal's own replies.
#pragma once

// Code of a lone ESC press (and of ESC followed by a key that starts no sequence, as Alt+key).
constexpr int key_escape = 27;
// Code of keys that arrive as sequences: key_sequence | final byte for CSI and SS3 sequences
// (arrows, function keys); never 27.
constexpr int key_sequence = 0x100;

// Where the reader stands between bytes. Plain data: the posix keyboard owns one; tests make their own.
enum class key_reader_state : unsigned char {
    ground,         // between keys
    escape,         // after ESC
    csi,            // after ESC [
    linux_fkey,     // after ESC [ [ (the Linux console's F1 to F5)
    ss3,            // after ESC O
    string,         // inside a control string (DCS, OSC, APC, PM, SOS)
    string_escape,  // ESC inside a control string: ST if a backslash follows
};

struct key_reader {
    key_reader_state state = key_reader_state::ground;
    unsigned char last = 0;       // the last byte of the sequence or the string's introducer
    bool has_content = false;     // a control string has had bytes after its introducer
};

// The keys one byte or one timeout gives: none, one, or two (ESC then the key it turned out not
// to start).
struct key_output {
    int keys[2];
    int count;
};

// Feeds the next byte the terminal sent. Control strings (ESC P, ESC ], ESC _, ESC ^, ESC X, each
// up to ST or BEL) and the replies CSI ... c, R, n, t, y give no key, whatever their length. An ESC
// inside a control string that is not followed by a backslash is an ESC like any other.
key_output key_reader_feed(key_reader& reader, unsigned char byte);

// True when what the reader holds means something different depending on whether more bytes
// follow at once: a lone ESC, a sequence or an empty control string cut short. The caller waits a
// short while for more, then calls key_reader_timeout.
bool key_reader_waiting(const key_reader& reader);

// Nothing more came: ESC alone is ESC, a sequence cut short is a sequence key, ESC and a string
// introducer with nothing after it is Alt+key (ESC, then the key). Gives nothing when not waiting.
key_output key_reader_timeout(key_reader& reader);
