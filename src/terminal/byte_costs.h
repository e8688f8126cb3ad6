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

// The cost of the bytes begin..end - 1 under costs (control bytes other than ESC at costs.control).
// Called by the frame encoder on the text it compares.
int text_cost(const byte_costs& costs, const char* begin, const char* end);
