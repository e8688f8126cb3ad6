// Terminal on POSIX: what the console, the keyboard and the message box share.
#pragma once
#include <cstddef>

#include "terminal/terminal_text.h"

// True when standard output is a terminal that console_open took and has not given back.
bool console_on_terminal();

// The character set the terminal is written in, from the locale; set by console_open (utf8 before).
terminal_charset console_charset();

// True when console_open took the terminal's keyboard modes, has not given them back, and the job
// is in the foreground: only then may keys be read (a background read would stop the process).
bool terminal_keys_ours();

// Writes all bytes to standard output, resuming after signals and short writes. False when the
// terminal refused them for good (hung up, closed). Async-signal-safe.
bool terminal_write_all(const char* bytes, std::size_t count);

// The terminal's size in cells; 80 x 50 when it cannot tell.
void terminal_size(int& columns, int& rows);

// Counts the events that wiped or reshaped the screen (resize, return from suspension), so that
// whatever was drawn outside console_present can be drawn again. Only grows.
unsigned console_screen_losses();

// Makes the next console_present draw the whole screen (after something else drew on it).
void console_redraw_all();

// Hands bytes read from standard input by someone else (the start-up query) to the keyboard, to be
// read as if typed: keys among them count, terminal replies are dropped. At most 1024 bytes wait.
void keyboard_take_input(const char* bytes, int count);

// Waits up to timeout_ms milliseconds for keyboard input. False when standard input is not a
// terminal or can never deliver keys again (hung up).
bool keyboard_wait(int timeout_ms);
