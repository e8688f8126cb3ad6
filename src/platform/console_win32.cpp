// Console on the Windows console: the Win32 console API writes straight into the screen buffer.
#include "platform/console.h"

#include <windows.h>

#include <cstdlib>

namespace {
HANDLE console_out = INVALID_HANDLE_VALUE;
constexpr DWORD hidden_cursor_size = 10;
// The cursor as it was found; restored at exit when it could be read.
CONSOLE_CURSOR_INFO found_cursor = {};
bool found_cursor_known = false;
const COORD top_left = {0, 0};
}  // namespace

// The console shows 80 x 50 cells in its 16 colours: there is nothing to choose.
void console_choose_view(console_view) {}

void console_choose_colours(console_colours) {}

void console_open() {
    console_out = GetStdHandle(STD_OUTPUT_HANDLE);
    found_cursor_known = GetConsoleCursorInfo(console_out, &found_cursor) != FALSE;
    std::atexit(console_restore);
}

void console_set_title(const char* text) { SetConsoleTitleA(text); }

// The console refuses a buffer smaller than its window and a window larger than its buffer,
// so the window first shrinks to what fits both, then the buffer is set, then the window.
// The window rectangle is inclusive: 80 x 50 cells are (0, 0)-(79, 49).
void console_set_size(int columns, int rows) {
    const SHORT right = static_cast<SHORT>(columns - 1);
    const SHORT bottom = static_cast<SHORT>(rows - 1);
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(console_out, &info)) {
        const SHORT width = info.srWindow.Right - info.srWindow.Left;
        const SHORT height = info.srWindow.Bottom - info.srWindow.Top;
        const SMALL_RECT fitting = {0, 0, width < right ? width : right, height < bottom ? height : bottom};
        SetConsoleWindowInfo(console_out, TRUE, &fitting);
    }
    SetConsoleScreenBufferSize(console_out, COORD{static_cast<SHORT>(columns), static_cast<SHORT>(rows)});
    const SMALL_RECT window = {0, 0, right, bottom};
    SetConsoleWindowInfo(console_out, TRUE, &window);
}

void console_hide_cursor() {
    const CONSOLE_CURSOR_INFO cursor = {hidden_cursor_size, FALSE};
    SetConsoleCursorInfo(console_out, &cursor);
}

// Blanks the whole buffer in the console's current text colour and homes the cursor.
void console_clear() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(console_out, &info)) return;
    const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
    DWORD written = 0;
    FillConsoleOutputCharacterA(console_out, ' ', cells, top_left, &written);
    FillConsoleOutputAttribute(console_out, info.wAttributes, cells, top_left, &written);
    SetConsoleCursorPosition(console_out, top_left);
}

void console_write_chars(const unsigned char* chars, int count) {
    DWORD written = 0;
    WriteConsoleOutputCharacterA(console_out, reinterpret_cast<const char*>(chars), static_cast<DWORD>(count),
                                 top_left, &written);
}

void console_write_attrs(const std::uint16_t* attrs, int count) {
    DWORD written = 0;
    WriteConsoleOutputAttribute(console_out, attrs, static_cast<DWORD>(count), top_left, &written);
}

// Writes reach the screen at once.
void console_present() {}

// Only the cursor is given back: the buffer size, the title and the picture stay as a console
// program leaves them.
void console_restore() {
    if (found_cursor_known) SetConsoleCursorInfo(console_out, &found_cursor);
}
