// Console probe for the wine smoke test: reports whether the console's active screen buffer
// still holds a given text and shows its cursor, as a program run after kaxo.exe finds them.
// Usage: console_probe.exe <text>; exit status 0 when both hold, 1 when not, 2 on bad use.
#include <windows.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '\0') {
        std::fprintf(stderr, "usage: console_probe <text>\n");
        return 2;
    }
    const HANDLE screen = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (screen == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(screen, &info)) {
        std::fprintf(stderr, "console_probe: no console screen buffer\n");
        return 1;
    }
    static char row[1024];
    const SHORT width = info.dwSize.X < SHORT{1023} ? info.dwSize.X : SHORT{1023};
    bool found = false;
    for (SHORT y = 0; y < info.dwSize.Y && !found; ++y) {
        DWORD read = 0;
        ReadConsoleOutputCharacterA(screen, row, static_cast<DWORD>(width), COORD{0, y}, &read);
        row[read] = '\0';
        found = std::strstr(row, argv[1]) != nullptr;
    }
    CONSOLE_CURSOR_INFO cursor = {};
    const bool visible = GetConsoleCursorInfo(screen, &cursor) && cursor.bVisible;
    std::fprintf(stderr, "console_probe: text %s, cursor %s, buffer %d x %d\n", found ? "kept" : "gone",
                visible ? "shown" : "hidden", info.dwSize.X, info.dwSize.Y);
    return found && visible ? 0 : 1;
}
