// Pacing benchmark: frames drawn for every frame that differs from the one before, in a live-like run.
#include "pacing_bench.h"

#include <cstdio>
#include <cstring>

#include "platform/clock.h"
#include "shading/render_buffers.h"
#include "shell/timeline.h"

namespace {

constexpr std::uint32_t segment_ms = 2000;  // wall time run from each starting point
// Show times the segments start at: one in each phase.
constexpr float segment_starts[] = {1.0f, 20.0f, 45.0f};
constexpr int segment_count = sizeof segment_starts / sizeof segment_starts[0];

unsigned char previous_chars[plane_cells];
std::uint16_t previous_attrs[plane_cells];

struct counts {
    long drawn = 0;
    long sent = 0;
};

// Draws one frame at t and counts it as sent when its planes differ from the previous frame's.
void draw_and_count(float t, counts& c) {
    draw_frame_at(t);
    ++c.drawn;
    const bool same = std::memcmp(previous_chars, char_plane, sizeof previous_chars) == 0 &&
                      std::memcmp(previous_attrs, attr_plane, sizeof previous_attrs) == 0;
    if (c.drawn > 1 && same) return;
    ++c.sent;
    std::memcpy(previous_chars, char_plane, sizeof previous_chars);
    std::memcpy(previous_attrs, attr_plane, sizeof previous_attrs);
}

// Runs the show from show time first for segment_ms of wall time, paced or back to back.
counts run_segment(float first, bool paced) {
    counts c;
    frame_pacing pacing;
    pacing_reset(pacing, 0);
    const std::uint32_t begin = clock_ms();
    const float start_ms = static_cast<float>(static_cast<double>(begin) - static_cast<double>(first) * 1000.0);
    while (clock_ms() - begin < segment_ms) {
        const float t = paced ? paced_frame_time(pacing, start_ms) : frame_time(clock_ms(), start_ms);
        draw_and_count(t, c);
    }
    return c;
}

double ratio(const counts& c) { return c.sent > 0 ? static_cast<double>(c.drawn) / static_cast<double>(c.sent) : 0.0; }

}  // namespace

void run_pacing_bench(bool json) {
    counts paced[segment_count];
    counts free_running[segment_count];
    for (int i = 0; i < segment_count; ++i) {
        paced[i] = run_segment(segment_starts[i], true);
        free_running[i] = run_segment(segment_starts[i], false);
    }
    if (json) {
        std::printf("{\"segment_ms\":%u,\"segments\":[", static_cast<unsigned>(segment_ms));
        for (int i = 0; i < segment_count; ++i) {
            std::printf("%s{\"from_s\":%.2f,\"paced\":{\"drawn\":%ld,\"sent\":%ld,\"drawn_per_sent\":%.3f},"
                        "\"unpaced\":{\"drawn\":%ld,\"sent\":%ld,\"drawn_per_sent\":%.3f}}",
                        i > 0 ? "," : "", static_cast<double>(segment_starts[i]), paced[i].drawn, paced[i].sent,
                        ratio(paced[i]), free_running[i].drawn, free_running[i].sent, ratio(free_running[i]));
        }
        std::printf("]}");
        return;
    }
    std::printf("Frames drawn per frame sent, %u ms of live drawing from each time (no terminal):\n",
                static_cast<unsigned>(segment_ms));
    std::printf("%-10s %12s %12s %14s %12s %12s %14s\n", "from", "paced drawn", "paced sent", "paced ratio",
                "free drawn", "free sent", "free ratio");
    for (int i = 0; i < segment_count; ++i) {
        std::printf("%8.2fs %12ld %12ld %14.3f %12ld %12ld %14.3f\n", static_cast<double>(segment_starts[i]),
                    paced[i].drawn, paced[i].sent, ratio(paced[i]), free_running[i].drawn, free_running[i].sent,
                    ratio(free_running[i]));
    }
}
