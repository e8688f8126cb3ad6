// Colour query: asks the terminal itself whether it shows exact 24-bit colours.
#pragma once

// Longest wait for the terminal's answers, in milliseconds; a terminal that stays silent delays
// the start by this much at most.
constexpr int colour_query_timeout_ms = 200;

// True when standard input and output are the same terminal, kaxo is in its foreground, and the
// terminal, asked with DECRQSS, reports back the 24-bit colour just set. Answers are read with echo
// off and consumed, up to the terminal's reply to a device-attributes request that follows, so
// nothing of them reaches the screen or the keyboard. Called by console_open before it takes the
// terminal, only when neither the command line nor COLORTERM decides.
bool terminal_reports_truecolor();

// True when reply holds a valid DECRQSS report of SGR (DCS 1 $ r ... m ST) that names the
// foreground colour red, green, blue as a 24-bit colour, in either the ';' or the ':' form.
bool colour_reply_is_truecolor(const char* reply, int length, int red, int green, int blue);
