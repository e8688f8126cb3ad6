// Console on the Windows console: the show draws into a screen buffer of its own, a whole frame of
// Unicode cells in one call, and gives the user's buffer, cursor and title back on every way out.
#include "platform/console.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "terminal/cp437.h"
#include "terminal/terminal_text.h"

namespace {
constexpr DWORD hidden_cursor_size = 10;
constexpr DWORD title_capacity = 1024;
// Status of a show ended by Ctrl+C, Ctrl+Break or closing the window: the one the system's own
// handler gives such a program.
constexpr int interrupted_status = static_cast<int>(STATUS_CONTROL_C_EXIT);
// How long the console event handler leaves the main thread to end the show before ending it
// itself; well inside the 5 s the system allows a handler when the window is closed.
constexpr DWORD main_thread_grace_ms = 2000;
const COORD top_left = {0, 0};
constexpr int after_show_most_lines = 4;
constexpr int after_show_line_capacity = 192;

HANDLE user_buffer = INVALID_HANDLE_VALUE;  // the screen buffer the console showed, as found
HANDLE console_out = INVALID_HANDLE_VALUE;  // where the show draws: its own buffer, or the user's
bool own_buffer = false;                    // console_out is a buffer of our own, made active
// The cursor and title as they were found; given back when they could be read.
CONSOLE_CURSOR_INFO found_cursor = {};
bool found_cursor_known = false;
wchar_t found_title[title_capacity];
bool found_title_known = false;

// Set once the console is given back; from then on nothing is drawn or titled. The console
// event handler gives it back on a thread of its own while the show may still be taking the
// console or setting the title, so those and the giving back are done under one lock.
std::atomic<bool> given_back{false};
std::mutex console_lock;
// Set by the console event handler: the main thread ends the show at its next frame.
std::atomic<bool> interrupted{false};

// The frame being built, in the console's cell form: characters and colours sent in one call.
// frame_columns x frame_rows cells, row-major; at most the show's 80 x 50.
CHAR_INFO frame[console_cells];
SHORT frame_columns = console_columns;
SHORT frame_rows = console_rows;

// Lines printed on standard error once the console is given back, in the order noted.
char after_show_lines[after_show_most_lines][after_show_line_capacity];
int after_show_count = 0;

bool is_console(HANDLE handle) {
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode) != FALSE;
}

// Ctrl+C, Ctrl+Break, closing the window, logging off or shutting down. The system calls this on
// a thread of its own. The console is given back at once; the show then ends on the main thread
// at its next frame, as on every other way out (ending the process from here while the music
// plays crashes wine's player). Only when the main thread does not get there in time, blocked in
// the sound error box for one, does this thread end the process itself.
BOOL WINAPI on_console_event(DWORD) {
    console_restore();
    interrupted.store(true);
    Sleep(main_thread_grace_ms);
    std::exit(interrupted_status);
}
}  // namespace

// The console shows 80 x 50 cells in its 16 colours: there is nothing to choose.
void console_choose_view(console_view) {}

void console_choose_colours(console_colours) {}

// The handler and the exit hook come first, so that no way out can miss the restore. When no
// buffer of our own can be made, the show draws into the user's buffer.
// The user's buffer is held through a CONOUT$ handle of its own: that names the buffer shown at
// the time it is opened, whereas a standard handle may follow whichever buffer is active (wine's
// does), which would leave nothing to give back.
void console_open() {
    if (!is_console(GetStdHandle(STD_OUTPUT_HANDLE))) return;
    const std::lock_guard<std::mutex> lock(console_lock);
    user_buffer = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (!is_console(user_buffer)) user_buffer = GetStdHandle(STD_OUTPUT_HANDLE);
    found_cursor_known = GetConsoleCursorInfo(user_buffer, &found_cursor) != FALSE;
    found_title_known = GetConsoleTitleW(found_title, title_capacity) != 0;
    SetConsoleCtrlHandler(on_console_event, TRUE);
    std::atexit(console_restore);
    console_out = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                            nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
    own_buffer = console_out != INVALID_HANDLE_VALUE && SetConsoleActiveScreenBuffer(console_out) != FALSE;
    if (!own_buffer) console_out = user_buffer;
}

void console_set_title(const char* text) {
    const std::lock_guard<std::mutex> lock(console_lock);
    if (given_back.load()) return;
    SetConsoleTitleA(text);
}

// The console refuses a buffer smaller than its window and a window larger than its buffer,
// so the window first shrinks to what fits both, then the buffer is set, then the window.
// The window rectangle is inclusive: 80 x 50 cells are (0, 0)-(79, 49).
void console_set_size(int columns, int rows) {
    if (columns < 1 || rows < 1) return;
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
    frame_columns = static_cast<SHORT>(columns < console_cells ? columns : console_cells);
    const int fitting_rows = console_cells / frame_columns;
    frame_rows = static_cast<SHORT>(rows < fitting_rows ? rows : fitting_rows);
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
    FillConsoleOutputCharacterW(console_out, L' ', cells, top_left, &written);
    FillConsoleOutputAttribute(console_out, info.wAttributes, cells, top_left, &written);
    SetConsoleCursorPosition(console_out, top_left);
}

// Characters go into the frame as the Unicode glyphs of their code page 437 bytes, so the
// console's own code page plays no part.
void console_write_chars(const unsigned char* chars, int count) {
    const int cells = count < console_cells ? count : console_cells;
    for (int i = 0; i < cells; ++i) frame[i].Char.UnicodeChar = static_cast<WCHAR>(cp437_unicode[chars[i]]);
}

void console_write_attrs(const std::uint16_t* attrs, int count) {
    const int cells = count < console_cells ? count : console_cells;
    for (int i = 0; i < cells; ++i) frame[i].Attributes = attrs[i];
}

// The whole frame, characters and colours, in one write from the top-left cell. After a console
// event this is where the main thread ends the show.
void console_present() {
    if (interrupted.load()) std::exit(interrupted_status);
    if (given_back.load()) return;
    SMALL_RECT region = {0, 0, static_cast<SHORT>(frame_columns - 1), static_cast<SHORT>(frame_rows - 1)};
    WriteConsoleOutputW(console_out, frame, COORD{frame_columns, frame_rows}, top_left, &region);
}

// The user's buffer becomes the active one again, with its cursor and the title as found; the
// show's buffer is left open and unseen, as the show may still draw into it until the process ends.
void console_restore() {
    const std::lock_guard<std::mutex> lock(console_lock);
    if (console_out != INVALID_HANDLE_VALUE && !given_back.exchange(true)) {
        if (own_buffer) SetConsoleActiveScreenBuffer(user_buffer);
        if (found_cursor_known) SetConsoleCursorInfo(user_buffer, &found_cursor);
        if (found_title_known) SetConsoleTitleW(found_title);
    }
    for (int i = 0; i < after_show_count; ++i) std::fputs(after_show_lines[i], stderr);
    after_show_count = 0;
}

void console_note_after_show(const char* line) {
    const std::lock_guard<std::mutex> lock(console_lock);
    if (line == nullptr || after_show_count == after_show_most_lines) return;
    char* kept = after_show_lines[after_show_count++];
    const std::size_t length = strnlen(line, after_show_line_capacity - 2);
    std::memcpy(kept, line, length);
    kept[length] = '\n';
    kept[length + 1] = '\0';
}
