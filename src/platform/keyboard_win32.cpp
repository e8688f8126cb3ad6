// Keyboard on Windows: the C runtime's _kbhit and _getch, with a lone ESC recognised by its key code.
#include "platform/keyboard.h"

#include "platform/clock.h"

#include <windows.h>
#include <conio.h>

namespace {
constexpr int escape_key = 27;
// Enough of the input queue to find the next key press behind key releases and other events.
constexpr DWORD peek_records = 32;
INPUT_RECORD records[peek_records];

// The console's input, as the C runtime's keyboard functions see it, even when stdin is redirected.
HANDLE console_input() {
    static const HANDLE input = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                            nullptr, OPEN_EXISTING, 0, nullptr);
    return input;
}

// How many records up to and including a pending ESC press that has no character code, as wine's
// console reports ESC (Windows gives it the code 27); 0 when there is none or a key with a
// character code comes first. _kbhit and _getch skip such presses, and wine's _kbhit also skips
// arrow and function keys, so those may stand before the ESC; they are dropped with it.
DWORD bare_escape_records() {
    DWORD count = 0;
    if (!PeekConsoleInputA(console_input(), records, peek_records, &count)) return 0;
    for (DWORD i = 0; i < count; ++i) {
        if (records[i].EventType != KEY_EVENT || !records[i].Event.KeyEvent.bKeyDown) continue;
        const KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
        if (key.uChar.AsciiChar != 0) return 0;
        if (key.wVirtualKeyCode == VK_ESCAPE) return i + 1;
    }
    return 0;
}
}  // namespace

bool keyboard_hit() {
    if (console_input() == INVALID_HANDLE_VALUE) return false;
    // Wine's console reads the terminal only for a waiter on the input handle; Windows needs no wait.
    WaitForSingleObject(console_input(), 0);
    return bare_escape_records() != 0 || _kbhit() != 0;
}

int keyboard_get() {
    const DWORD bare_escape = bare_escape_records();
    if (bare_escape == 0) return _getch();
    DWORD read = 0;
    ReadConsoleInputA(console_input(), records, bare_escape, &read);
    return escape_key;
}

bool keyboard_wait_until(std::uint32_t reading) {
    if (keyboard_hit()) return true;
    clock_pause_until(reading);
    return keyboard_hit();
}
