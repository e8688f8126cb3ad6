// Terminal-output benchmark: the console's delta encoding of the show against the naive encoding.
#include "terminal_bench.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>

#include "platform/cp437.h"
#include "platform/frame_encoder.h"
#include "platform/terminal_text.h"
#include "shading/render_buffers.h"
#include "shell/timeline.h"

namespace {

constexpr int frames_per_second = 60;
constexpr int show_seconds = 55;
constexpr int frame_count = show_seconds * frames_per_second + 1;  // t = 0 to 55 inclusive
constexpr int mode_count = 2;                                      // 16 colours, 24-bit colour
const char* const mode_names[mode_count] = {"16 colours", "24-bit"};

// Bytes of every frame: [mode][frame] for the delta encoding and for the naive one.
std::size_t delta_bytes[mode_count][frame_count];
std::size_t naive_bytes[mode_count][frame_count];
int frame_phase[frame_count];
double encode_seconds[mode_count];

terminal_screen screens[mode_count];
terminal_grid grid;
char encoded[frame_encoding_capacity];
std::size_t sorted[frame_count];

// Cursor home, then a full SGR and the character of every cell.
std::size_t naive_encoding(bool truecolor) {
    char* p = encoded;
    *p++ = '\x1b';
    *p++ = '[';
    *p++ = 'H';
    for (int cell = 0; cell < plane_cells; ++cell) {
        p = put_sgr(p, -1, -1, attr_plane[cell] & 15, (attr_plane[cell] >> 4) & 15, truecolor);
        p = put_cp437_utf8(p, char_plane[cell]);
    }
    return static_cast<std::size_t>(p - encoded);
}

// The planes as one terminal cell per picture cell, in classic colours or their 24-bit values.
void planes_to_grid(bool truecolor) {
    grid.columns = screen_columns;
    grid.rows = screen_rows;
    for (int cell = 0; cell < plane_cells; ++cell) {
        const int fg = attr_plane[cell] & 15;
        const int bg = (attr_plane[cell] >> 4) & 15;
        grid.cells[cell].character = cp437_unicode[char_plane[cell]];
        grid.cells[cell].fg = truecolor ? rgb_colour(console_rgb[fg][0], console_rgb[fg][1], console_rgb[fg][2])
                                        : classic_colour(fg);
        grid.cells[cell].bg = truecolor ? rgb_colour(console_rgb[bg][0], console_rgb[bg][1], console_rgb[bg][2])
                                        : classic_colour(bg);
    }
}

struct summary {
    int frames;
    std::size_t median, p95, max;
};

// Median, 95th percentile (nearest rank) and maximum of the frames of a phase (0: all phases).
summary summarise(const std::size_t* bytes, int phase) {
    int n = 0;
    for (int k = 0; k < frame_count; ++k) {
        if (phase == 0 || frame_phase[k] == phase) sorted[n++] = bytes[k];
    }
    if (n == 0) return {0, 0, 0, 0};
    std::sort(sorted, sorted + n);
    const int p95_rank = (95 * n + 99) / 100;
    return {n, sorted[(n - 1) / 2], sorted[p95_rank - 1], sorted[n - 1]};
}

}  // namespace

void run_terminal_output_bench() {
    using bench_clock = std::chrono::steady_clock;
    for (terminal_screen& screen : screens) terminal_screen_forget(screen);
    for (int k = 0; k < frame_count; ++k) {
        const float t = static_cast<float>(k) / static_cast<float>(frames_per_second);
        frame_phase[k] = phase_for_time(t);
        draw_frame_at(t);
        for (int mode = 0; mode < mode_count; ++mode) {
            const bool truecolor = mode == 1;
            planes_to_grid(truecolor);
            const auto start = bench_clock::now();
            delta_bytes[mode][k] = encode_frame(grid, terminal_charset::utf8, screens[mode], encoded);
            encode_seconds[mode] += std::chrono::duration<double>(bench_clock::now() - start).count();
            naive_bytes[mode][k] = naive_encoding(truecolor);
        }
    }

    std::printf("\nterminal output, bytes per frame: the show at t = 0..%d s, %d frames/s (%d frames;\n"
                "the first frame is a full redraw). naive = cursor home, then an SGR and a character per cell\n",
                show_seconds, frames_per_second, frame_count);
    std::printf("%-11s %-6s %6s | %8s %8s %8s | %8s %8s %8s | %7s\n", "mode", "phase", "frames", "median", "p95",
                "max", "naive", "naive95", "naivemax", "ratio");
    for (int mode = 0; mode < mode_count; ++mode) {
        for (int phase = 1; phase <= 4; ++phase) {
            const int which = phase == 4 ? 0 : phase;
            const summary delta = summarise(delta_bytes[mode], which);
            const summary naive = summarise(naive_bytes[mode], which);
            const double ratio =
                delta.median > 0 ? static_cast<double>(naive.median) / static_cast<double>(delta.median) : 0.0;
            std::printf("%-11s %-6s %6d | %8zu %8zu %8zu | %8zu %8zu %8zu | %6.1fx\n", mode_names[mode],
                        phase == 4 ? "show" : (phase == 1 ? "1" : (phase == 2 ? "2" : "3")), delta.frames,
                        delta.median, delta.p95, delta.max, naive.median, naive.p95, naive.max, ratio);
        }
    }
    for (int mode = 0; mode < mode_count; ++mode) {
        std::printf("encoding time, %s: %.1f us per frame\n", mode_names[mode],
                    encode_seconds[mode] * 1e6 / frame_count);
    }
}
