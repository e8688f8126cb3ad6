// Byte costs: what each byte of the frame encoder's output costs where the output ends up.
#pragma once

// The price of each kind of byte, at least 1 each. A terminal pays one per byte; a recording keeps
// the output in JSON strings, where ESC is six characters ("\u001b") and BS, CR, quote and
// backslash are two. Only these bytes need a price of their own: the encoder sends no other control
// bytes, and every other byte (printable ASCII, UTF-8 sequences) costs 1.
struct byte_costs {
    int escape;   // ESC, which starts every control sequence
    int control;  // BS and CR, the one-byte cursor moves
    int quote;    // '"' and '\\' among the characters
};

// One per byte: the terminal's output, and the encoder's default.
constexpr byte_costs raw_byte_costs{1, 1, 1};

// The cost of the bytes begin..end - 1 under prices other than one per byte.
int priced_text_cost(const byte_costs& costs, const char* begin, const char* end);

// The cost of the bytes begin..end - 1 under costs (control bytes other than ESC at costs.control).
// Called by the frame encoder on the text it compares, so the terminal's prices are inline.
inline int text_cost(const byte_costs& costs, const char* begin, const char* end) {
    if (costs.escape == 1 && costs.control == 1 && costs.quote == 1) {
        return static_cast<int>(end - begin);
    }
    return priced_text_cost(costs, begin, end);
}
