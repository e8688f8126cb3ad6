// Console: the 80 x 50 character screen of the show. Only the shell calls it.
#pragma once
#include <cstdint>

#include "terminal/terminal_view.h"


// Picks the view; called by main before console_open. The default is automatic.
void console_choose_view(console_view view);

// Colour depth on a terminal. detect: decided by the console layer from the environment and the
// terminal itself; sixteen: the 16 classic colours; palette256: each console colour as its nearest
// xterm-256 index, so that the terminal's own 16-colour palette plays no part; truecolor: exact
// 24-bit colours.
enum class console_colours { detect, sixteen, palette256, truecolor };

// Picks the colour depth; called by main before console_open. The default is detect.
void console_choose_colours(console_colours colours);

// Takes the console: on a terminal, alternate screen, title saved, keyboard raw; on the Windows
// console, a screen buffer of the show's own. Given back at exit and on every signal or console
// event that ends the show. Does nothing when standard output is not a console.
void console_open();

// Sets the window title (plain text).
void console_set_title(const char* text);

// Sizes the Windows console's window and buffer to columns x rows. A terminal's window is the
// user's, so on a terminal this does nothing.
void console_set_size(int columns, int rows);

// Hides the cursor.
void console_hide_cursor();

// Clears the screen.
void console_clear();

// Writes count character bytes (code page 437) into the screen buffer, row by row from the top-left.
void console_write_chars(const unsigned char* chars, int count);

// Writes count attributes (bg << 4 | fg, console colour order) into the screen buffer the same way.
void console_write_attrs(const std::uint16_t* attrs, int count);

// Shows the screen buffer: the whole frame in one write, characters and colours together.
void console_present();

// Gives the terminal back as it was found, then prints on standard error the lines for after the
// show: the console's own (on a terminal, when part of the picture went unseen) and the noted ones.
// Safe to call more than once.
void console_restore();

// Keeps one line (plain text without its newline; longer ones are cut to 190 bytes) to print after
// the show, after the console's own; up to 4 lines, in the order noted. Main thread.
void console_note_after_show(const char* line);
