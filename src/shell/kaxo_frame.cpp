// kaxo-frame: prints the frames the show displays at given times, as cell codes or terminal text.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/terminal_text.h"
#include "shading/colour_cube.h"
#include "shading/render_buffers.h"
#include "shell/timeline.h"

namespace {

constexpr double latest_time = 55.0;
// Times past this count are refused with "too many times" before one more is stored, so times
// never overflows.
constexpr int max_times = 4096;
const char* const usage = "usage: kaxo-frame [--cells | --ansi] T...   (T in seconds, 0 to 55)";

// One frame of terminal text: at most ~40 bytes of colour and 3 of character per cell, plus line ends.
char text_buffer[plane_cells * 48 + 1024];
// The parsed times in the order given; a frame is drawn for each, repeats included.
double times[max_times];

// Prints the message, with ": value" only when value is not null, then the usage line, and gives
// 2, which main returns as the exit status.
int fail(const char* message, const char* value) {
    std::fprintf(stderr, "kaxo-frame: %s%s%s\n%s\n", message, value ? ": " : "", value ? value : "", usage);
    return 2;
}

// Parses a whole argument as a finite number of seconds within 0..55.
bool parse_time(const char* text, double* seconds) {
    char* end = nullptr;
    // errno is cleared first because strtod sets it only on a range error; an empty argument,
    // trailing text such as "12s", overflow, inf and nan are all refused.
    errno = 0;
    const double value = std::strtod(text, &end);
    if (end == text || *end != '\0' || errno == ERANGE || !std::isfinite(value)) return false;
    if (value < 0.0 || value > latest_time) return false;
    *seconds = value;
    return true;
}

void print_cells() {
    // Each cell takes at most five characters (a space and four hex digits), the first only four,
    // so the whole row and its closing zero byte fit.
    static char line[screen_columns * 5 + 1];
    for (int row = 0; row < screen_rows; ++row) {
        char* p = line;
        for (int column = 0; column < screen_columns; ++column) {
            const int cell = plane_index(column, row);
            // The character code then the attribute's low byte, two hex digits each: character
            // 0x41 with attribute 0x1F prints "411f".
            p += std::snprintf(p, 6, column ? " %02x%02x" : "%02x%02x", char_plane[cell], attr_plane[cell] & 0xFF);
        }
        std::fputs(line, stdout);
        std::fputc('\n', stdout);
    }
}

}  // namespace

int main(int argc, char** argv) {
    bool ansi = false;
    int count = 0;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // The last of --cells and --ansi, wherever it stands on the line, applies to every frame.
        if (std::strcmp(arg, "--cells") == 0) {
            ansi = false;
        } else if (std::strcmp(arg, "--ansi") == 0) {
            ansi = true;
        } else if (arg[0] == '-' && arg[1] == '-') {
            return fail("unknown option", arg);
        } else if (count == max_times) {
            return fail("too many times", nullptr);
        } else if (!parse_time(arg, &times[count++])) {
            return fail("not a time in seconds between 0 and 55", arg);
        }
    }
    if (count == 0) return fail("no time given", nullptr);

    build_colour_cube();
    const bool truecolor = ansi && terminal_truecolor_requested();
    for (int i = 0; i < count; ++i) {
        draw_frame_at(static_cast<float>(times[i]));
        if (ansi) {
            const std::size_t n = terminal_frame_text(char_plane, attr_plane, truecolor, text_buffer, sizeof text_buffer);
            std::fwrite(text_buffer, 1, n, stdout);
        } else {
            print_cells();
        }
    }
    // 1 when stdout could not be flushed, such as when it is a closed pipe; 0 otherwise.
    return std::fflush(stdout) == 0 ? 0 : 1;
}
