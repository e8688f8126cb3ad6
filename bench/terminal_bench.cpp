// Terminal-output benchmark: the console's two frame streams and its choice between them, over the show.
#include "terminal_bench.h"

#include <algorithm>
#include <time.h>

#include <cstddef>
#include <cstdio>

#include "bench_layouts.h"
#include "terminal/frame_encoder.h"
#include "terminal/terminal_view.h"
#include "shading/render_buffers.h"
#include "scenes/schedule.h"

namespace {

constexpr int show_seconds = static_cast<int>(show_end);
constexpr int rate_count = 2;
const int frame_rates[rate_count] = {60, 500};
constexpr int max_frames = show_seconds * 500 + 1;  // t = 0 to 55 inclusive at the faster rate

// The six ways a frame reaches the terminal: [view][colour mode].
constexpr int layout_count = cells_and_blocks_count;
const bench_layout* const layouts = bench_layouts;

// The three encoders measured: each keeps its own idea of the terminal.
constexpr int order_count = 3;
const frame_order orders[order_count] = {frame_order::rows, frame_order::groups, frame_order::shorter};
const char* const order_names[order_count] = {"rows", "grouped", "chosen"};

// Bytes of every frame: [rate][layout][order][frame]. CPU microseconds of every frame: drawing
// [rate][frame], and the console's encoding (the view grid and the chosen stream) [rate][layout][frame].
std::size_t frame_bytes[rate_count][layout_count][order_count][max_frames];
double draw_us[rate_count][max_frames];
double encode_us[rate_count][layout_count][max_frames];

terminal_screen screens[layout_count][order_count];
terminal_grid grid;
char encoded[frame_encoding_capacity];
std::size_t sorted[max_frames];
double sorted_us[max_frames];

struct summary {
    std::size_t median, p95, max;
};

// Median, 95th percentile (nearest rank) and maximum of n frames.
summary summarise(const std::size_t* bytes, int n) {
    std::copy(bytes, bytes + n, sorted);
    std::sort(sorted, sorted + n);
    const int p95_rank = (95 * n + 99) / 100;
    return {sorted[(n - 1) / 2], sorted[p95_rank - 1], sorted[n - 1]};
}

int frame_count(int rate) { return show_seconds * frame_rates[rate] + 1; }

double thread_cpu_us() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

// Median of n values (the upper one of the middle two for even n, as summarise takes).
double median_us(const double* values, int n) {
    std::copy(values, values + n, sorted_us);
    std::sort(sorted_us, sorted_us + n);
    return sorted_us[(n - 1) / 2];
}

// Median over the frames of drawing plus encoding in layout l.
double median_both_us(int rate, int l) {
    const int n = frame_count(rate);
    for (int k = 0; k < n; ++k) sorted_us[k] = draw_us[rate][k] + encode_us[rate][l][k];
    std::sort(sorted_us, sorted_us + n);
    return sorted_us[(n - 1) / 2];
}

// One pass over the show per layout, so that each layout's timed encode comes straight after
// drawing, as the console's does: an encode that follows another of the same cells runs with the
// branch predictor trained on them and takes about a quarter less time than the console's. Every
// pass draws the same frames from the same start; the first one's drawing is timed.
void measure(int rate) {
    for (auto& per_layout : screens) {
        for (terminal_screen& screen : per_layout) terminal_screen_forget(screen);
    }
    const int frames = frame_count(rate);
    for (int l = 0; l < layout_count; ++l) {
        const bench_layout& v = layouts[l];
        reset_render_buffers();
        for (int k = 0; k < frames; ++k) {
            const double start = thread_cpu_us();
            draw_frame_at(static_cast<float>(k) / static_cast<float>(frame_rates[rate]));
            if (l == 0) draw_us[rate][k] = thread_cpu_us() - start;
            const double encode_start = thread_cpu_us();
            build_view_grid(char_plane, attr_plane, v.view, v.colours, terminal_charset::utf8, v.columns, v.rows,
                            grid);
            for (int o = 0; o < order_count; ++o) {
                if (orders[o] != frame_order::shorter) continue;
                frame_bytes[rate][l][o][k] = encode_frame(grid, terminal_charset::utf8, screens[l][o], encoded);
            }
            encode_us[rate][l][k] = thread_cpu_us() - encode_start;
            for (int o = 0; o < order_count; ++o) {
                if (orders[o] == frame_order::shorter) continue;
                frame_bytes[rate][l][o][k] =
                    encode_frame(grid, terminal_charset::utf8, screens[l][o], encoded, orders[o]);
            }
        }
    }
}

void print_table() {
    std::printf("\nterminal output, bytes per frame (median / 95th percentile / maximum) for the show at\n"
                "t = 0..%d s; the first frame is a full redraw. cells: 80 x 50 terminal; blocks: 80 x 25\n",
                show_seconds);
    std::printf("%4s %-13s | %-20s | %-20s | %-20s\n", "fps", "view", "row order", "grouped", "chosen");
    for (int rate = 0; rate < rate_count; ++rate) {
        const int frames = frame_count(rate);
        for (int l = 0; l < layout_count; ++l) {
            std::printf("%4d %-13s", frame_rates[rate], layouts[l].name);
            for (int o = 0; o < order_count; ++o) {
                const summary s = summarise(frame_bytes[rate][l][o], frames);
                std::printf(" | %6zu %6zu %6zu", s.median, s.p95, s.max);
            }
            std::printf("\n");
        }
    }
    std::printf("\nCPU per frame, median us: drawing, encoding (view grid and the chosen stream), both\n");
    std::printf("%4s %-13s | %8s %8s %8s\n", "fps", "view", "draw", "encode", "both");
    for (int rate = 0; rate < rate_count; ++rate) {
        const int frames = frame_count(rate);
        const double draw = median_us(draw_us[rate], frames);
        for (int l = 0; l < layout_count; ++l) {
            std::printf("%4d %-13s | %8.1f %8.1f %8.1f\n", frame_rates[rate], layouts[l].name, draw,
                        median_us(encode_us[rate][l], frames), median_both_us(rate, l));
        }
    }
}

void print_json() {
    std::printf("{");
    for (int rate = 0; rate < rate_count; ++rate) {
        const int frames = frame_count(rate);
        std::printf("%s\"fps_%d\":{", rate > 0 ? "," : "", frame_rates[rate]);
        for (int l = 0; l < layout_count; ++l) {
            std::printf("%s\"%s\":{", l > 0 ? "," : "", layouts[l].name);
            for (int o = 0; o < order_count; ++o) {
                const summary s = summarise(frame_bytes[rate][l][o], frames);
                std::printf("\"%s\":{\"median\":%zu,\"p95\":%zu,\"max\":%zu},", order_names[o], s.median, s.p95,
                            s.max);
            }
            std::printf("\"cpu_us_median\":{\"draw\":%.2f,\"encode\":%.2f,\"both\":%.2f}}",
                        median_us(draw_us[rate], frames), median_us(encode_us[rate][l], frames),
                        median_both_us(rate, l));
        }
        std::printf("}");
    }
    std::printf("}");
}

}  // namespace

void run_terminal_output_bench(bool json) {
    for (int rate = 0; rate < rate_count; ++rate) measure(rate);
    if (json) {
        print_json();
    } else {
        print_table();
    }
}
