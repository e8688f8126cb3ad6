// Stream prints: every frame the console sends over the show, as its byte count and FNV-1a hash.
#include "stream_prints.h"

#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "bench_layouts.h"
#include "export/asciicast.h"
#include "scenes/schedule.h"
#include "scenes/show_times.h"
#include "shading/frame_hash.h"
#include "terminal/frame_encoder.h"
#include "shading/render_buffers.h"

namespace {

constexpr int show_seconds = static_cast<int>(show_end);
const int frame_rates[] = {60, 500};

constexpr int layout_count = bench_layout_count;
const bench_layout* const layouts = bench_layouts;

// The two pricings the encoder chooses under: a terminal's (a byte each) and a recording's.
struct pricing {
    const char* name;
    const byte_costs* costs;
};
const pricing pricings[] = {{"terminal", &raw_byte_costs}, {"recording", &cast_byte_costs}};
constexpr int pricing_count = 2;

terminal_screen screens[layout_count][pricing_count];
terminal_grid grid;
char encoded[frame_encoding_capacity];

// Encodes every frame at one rate; returns false when a line could not be written.
bool print_rate(std::FILE* out, int rate) {
    for (auto& per_layout : screens) {
        for (terminal_screen& screen : per_layout) terminal_screen_forget(screen);
    }
    const int frames = show_seconds * rate + 1;
    for (int k = 0; k < frames; ++k) {
        draw_frame_at(static_cast<float>(k) / static_cast<float>(rate));
        for (int l = 0; l < layout_count; ++l) {
            const bench_layout& v = layouts[l];
            build_view_grid(char_plane, attr_plane, v.view, v.colours, terminal_charset::utf8, v.columns, v.rows,
                            grid);
            for (int p = 0; p < pricing_count; ++p) {
                const std::size_t n = encode_frame(grid, terminal_charset::utf8, screens[l][p], encoded,
                                                   frame_order::shorter, *pricings[p].costs);
                if (std::fprintf(out, "%d %s %s %d %zu %016" PRIx64 "\n", rate, v.name, pricings[p].name, k, n,
                                 hash_bytes(frame_hash_start, encoded, n)) < 0) {
                    return false;
                }
            }
        }
    }
    return true;
}

}  // namespace

int write_stream_prints(const char* path) {
    std::FILE* out = std::fopen(path, "w");
    if (!out) {
        std::perror(path);
        return 1;
    }
    bool ok = true;
    for (int rate : frame_rates) ok = ok && print_rate(out, rate);
    if (std::fclose(out) != 0 || !ok) {
        std::perror(path);
        return 1;
    }
    return 0;
}
