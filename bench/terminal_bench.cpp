// Terminal-output benchmark: the console's delta encoding of the show in both views against the
// naive encoding.
#include "terminal_bench.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>

#include "platform/frame_encoder.h"
#include "platform/terminal_text.h"
#include "platform/terminal_view.h"
#include "shading/render_buffers.h"
#include "shell/timeline.h"

namespace {

constexpr int frames_per_second = 60;
constexpr int show_seconds = 55;
constexpr int frame_count = show_seconds * frames_per_second + 1;  // t = 0 to 55 inclusive

// The ways a frame reaches the terminal: each view in each colour depth, on a terminal of its size.
struct output_mode {
    const char* view_name;
    const char* colour_name;
    picture_view view;
    bool truecolor;
    int columns, rows;
};
constexpr output_mode modes[] = {
    {"cells", "16", picture_view::cells, false, 80, 50},
    {"cells", "24-bit", picture_view::cells, true, 80, 50},
    {"blocks", "16", picture_view::blocks, false, 80, 25},
    {"blocks", "24-bit", picture_view::blocks, true, 80, 25},
};
constexpr int mode_count = sizeof modes / sizeof modes[0];
const char* const phase_names[] = {"show", "1", "2", "3"};  // index 0: the whole show

// Bytes of every frame: [mode][frame] for the delta encoding and for the naive one.
std::size_t delta_bytes[mode_count][frame_count];
std::size_t naive_bytes[mode_count][frame_count];
int frame_phase[frame_count];
double encode_seconds[mode_count];

terminal_screen screens[mode_count];
terminal_grid grid;
char encoded[frame_encoding_capacity];
std::size_t sorted[frame_count];

// Cursor home, then a full SGR and the character of every cell of the grid.
std::size_t naive_encoding() {
    char* p = encoded;
    *p++ = '\x1b';
    *p++ = '[';
    *p++ = 'H';
    for (int cell = 0; cell < grid.columns * grid.rows; ++cell) {
        const terminal_cell& c = grid.cells[cell];
        p = put_colour_sgr(p, unknown_colour, unknown_colour, c.fg, c.bg);
        p = put_character(p, c.character, terminal_charset::utf8);
    }
    return static_cast<std::size_t>(p - encoded);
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

void measure() {
    using bench_clock = std::chrono::steady_clock;
    for (terminal_screen& screen : screens) terminal_screen_forget(screen);
    for (double& seconds : encode_seconds) seconds = 0.0;
    for (int k = 0; k < frame_count; ++k) {
        const float t = static_cast<float>(k) / static_cast<float>(frames_per_second);
        frame_phase[k] = phase_for_time(t);
        draw_frame_at(t);
        for (int mode = 0; mode < mode_count; ++mode) {
            const output_mode& m = modes[mode];
            build_view_grid(char_plane, attr_plane, m.view, m.truecolor, terminal_charset::utf8, m.columns, m.rows,
                            grid);
            const auto start = bench_clock::now();
            delta_bytes[mode][k] = encode_frame(grid, terminal_charset::utf8, screens[mode], encoded);
            encode_seconds[mode] += std::chrono::duration<double>(bench_clock::now() - start).count();
            naive_bytes[mode][k] = naive_encoding();
        }
    }
}

double ratio(const summary& naive, const summary& delta) {
    return delta.median > 0 ? static_cast<double>(naive.median) / static_cast<double>(delta.median) : 0.0;
}

void print_table() {
    std::printf("\nterminal output, bytes per frame: the show at t = 0..%d s, %d frames/s (%d frames;\n"
                "the first frame is a full redraw). cells = 80 x 50 terminal cells, blocks = 80 x 25 half blocks.\n"
                "naive = cursor home, then an SGR and a character per cell\n",
                show_seconds, frames_per_second, frame_count);
    std::printf("%-7s %-7s %-5s %6s | %8s %8s %8s | %8s %8s %8s | %7s\n", "view", "colours", "phase", "frames", "median",
                "p95", "max", "naive", "naive95", "naivemax", "ratio");
    for (int mode = 0; mode < mode_count; ++mode) {
        for (int phase : {1, 2, 3, 0}) {
            const summary delta = summarise(delta_bytes[mode], phase);
            const summary naive = summarise(naive_bytes[mode], phase);
            std::printf("%-7s %-7s %-5s %6d | %8zu %8zu %8zu | %8zu %8zu %8zu | %6.1fx\n", modes[mode].view_name,
                        modes[mode].colour_name, phase_names[phase], delta.frames, delta.median, delta.p95, delta.max,
                        naive.median, naive.p95, naive.max, ratio(naive, delta));
        }
    }
    for (int mode = 0; mode < mode_count; ++mode) {
        std::printf("encoding time, %s in %s colours: %.1f us per frame\n", modes[mode].view_name,
                    modes[mode].colour_name, encode_seconds[mode] * 1e6 / frame_count);
    }
}

void print_json() {
    std::printf("{\"frames_per_second\":%d,\"frames\":%d,\"rows\":[", frames_per_second, frame_count);
    bool first = true;
    for (int mode = 0; mode < mode_count; ++mode) {
        for (int phase : {1, 2, 3, 0}) {
            const summary delta = summarise(delta_bytes[mode], phase);
            const summary naive = summarise(naive_bytes[mode], phase);
            std::printf("%s{\"view\":\"%s\",\"colours\":\"%s\",\"phase\":\"%s\",\"frames\":%d,\"median\":%zu,"
                        "\"p95\":%zu,\"max\":%zu,\"naive_median\":%zu,\"naive_p95\":%zu,\"naive_max\":%zu,"
                        "\"ratio\":%.2f,\"encode_us_per_frame\":%.2f}",
                        first ? "" : ",", modes[mode].view_name, modes[mode].colour_name, phase_names[phase],
                        delta.frames, delta.median, delta.p95, delta.max, naive.median, naive.p95, naive.max,
                        ratio(naive, delta), encode_seconds[mode] * 1e6 / frame_count);
            first = false;
        }
    }
    std::printf("]}");
}

}  // namespace

void run_terminal_output_bench(bool json) {
    measure();
    if (json) {
        print_json();
    } else {
        print_table();
    }
}
