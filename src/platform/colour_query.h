// Terminal query: asks the terminal itself whether it shows exact 24-bit colours, and how large its
// cells are in pixels.
#pragma once

// Longest wait for the terminal's answers, in milliseconds; a terminal that stays silent delays
// the start by this much at most.
constexpr int colour_query_timeout_ms = 200;

// Asks the terminal, in one exchange, for its cell size in pixels (CSI 16 t, and the text area,
// CSI 14 t) and, when ask_colour, whether it reports back a 24-bit foreground just set (DECRQSS of
// SGR); then for the device attributes, which every terminal answers, so the wait ends as soon as
// that reply is in (a few milliseconds on a local or remote terminal) and lasts the timeout only on
// a terminal that never answers. The cell size is asked whenever the exchange is made because it
// costs no wait of its own. Made only when standard input and output are the same terminal and kaxo
// is in its foreground, with echo off; every byte read meanwhile is handed to the keyboard, whose
// key reader drops the replies (also any that come after the wait) and keeps keys typed meanwhile.
// Called once by console_open, after it has taken the terminal.
void terminal_query(bool ask_colour);

// True when the exchange asked about colours and the terminal reported the 24-bit colour back.
bool terminal_reports_truecolor();

// Cell size in pixels as the terminal answered the start-up query (CSI 16 t, or CSI 14 t divided by the
// cell counts); false when it did not answer or the query was not made.
bool terminal_query_cell_pixels(int& width, int& height);

// True when reply holds a valid DECRQSS report of SGR (DCS 1 $ r ... m ST) that names the
// foreground colour red, green, blue as a 24-bit colour, in either the ';' or the ':' form.
bool colour_reply_is_truecolor(const char* reply, int length, int red, int green, int blue);

// Cell size in pixels from the replies in bytes: CSI 6 ; height ; width t, else CSI 4 ; height ;
// width t (the text area) divided by columns x rows. False when neither is there with plain,
// non-zero, plausible numbers.
bool cell_pixels_from_reply(const char* bytes, int length, int columns, int rows, int& width, int& height);
