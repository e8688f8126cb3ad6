// Console: the 80 x 50 character screen of the show. Only the shell calls it.
#pragma once
#include <cstdint>

// Takes the console: on a terminal, alternate screen, title saved, keyboard raw; restored at exit.
// Does nothing when standard output is not a console.
void console_open();

// Sets the window title (plain text).
void console_set_title(const char* text);

// Asks for a screen of columns x rows (window and buffer).
void console_set_size(int columns, int rows);

// Hides the cursor.
void console_hide_cursor();

// Clears the screen.
void console_clear();

// Writes count character bytes (code page 437) into the screen buffer, row by row from the top-left.
void console_write_chars(const unsigned char* chars, int count);

// Writes count attributes (bg << 4 | fg, console colour order) into the screen buffer the same way.
void console_write_attrs(const std::uint16_t* attrs, int count);

// Shows the screen buffer (one write on a terminal; nothing where writes are immediate).
void console_present();

// Gives the terminal back as it was found. Safe to call more than once.
void console_restore();
