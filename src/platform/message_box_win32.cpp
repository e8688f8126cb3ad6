// Message box on Windows: a system message box with OK and Cancel that closes by itself when its
// time is up. Esc presses Cancel.
#include "platform/message_box.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {
// The system's timed message box: in user32 since Windows XP (and in wine), but in no SDK header.
using timed_box_fn = int(WINAPI*)(HWND, LPCSTR, LPCSTR, UINT, WORD, DWORD);
constexpr int timed_out = 32000;
const char keys_line[] = "\n\nOK goes on, Cancel or Esc ends the show.";
char full_text[1024];
}  // namespace

message_box_close message_box_show(const char* caption, const char* text, unsigned timeout_ms) {
    std::snprintf(full_text, sizeof full_text, "%s%s", text, keys_line);
    const UINT style = MB_OKCANCEL | MB_SETFOREGROUND;
    int answer = 0;
    const HMODULE user32 = GetModuleHandleA("user32.dll");
    const FARPROC found = user32 != nullptr ? GetProcAddress(user32, "MessageBoxTimeoutA") : nullptr;
    if (found != nullptr) {
        timed_box_fn timed_box = nullptr;
        static_assert(sizeof timed_box == sizeof found, "function pointers of one size");
        std::memcpy(&timed_box, &found, sizeof timed_box);
        answer = timed_box(nullptr, full_text, caption, style, 0, timeout_ms);
    } else {
        answer = MessageBoxA(nullptr, full_text, caption, style);
    }
    if (answer == IDCANCEL) return message_box_close::escape;
    if (answer == timed_out) return message_box_close::timeout;
    return message_box_close::key;
}
