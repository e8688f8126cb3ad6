// kaxo-bench: time per call of each scene, of resolve_frame, of a whole frame per phase and of the cube
// build, then the bytes per frame the console sends.
#include <chrono>
#include <cstdio>

#include "shading/colour_cube.h"
#include "shading/render_buffers.h"
#include "scenes/scenes.h"
#include "shell/timeline.h"
#include "terminal_bench.h"

namespace {

using bench_clock = std::chrono::steady_clock;

// Minimum wall time spent on each measured point, so short calls get many repetitions.
constexpr double min_seconds = 0.05;

struct scene_entry {
    const char* name;
    void (*scene)(float);
    float first, last;  // the times the timeline calls it at
};

// Scenes with the span of show time they are drawn in.
const scene_entry scenes[] = {
    {"scene_plasma", scene_plasma, 0.0f, 40.29f},
    {"scene_title", scene_title, 0.0f, 13.0f},
    {"scene_ball_lattice", scene_ball_lattice, 13.0f, 35.0f},
    {"scene_figure", scene_figure, 13.0f, 24.52f},
    {"scene_greetings", scene_greetings, 24.52f, 35.0f},
    {"scene_cube_lattice", scene_cube_lattice, 35.0f, 55.0f},
    {"scene_carpet", scene_carpet, 40.29f, 55.0f},
    {"scene_tenth", scene_tenth, 35.0f, 55.0f},
};

constexpr int points_per_span = 5;

// Microseconds per call of fn(t), repeated until min_seconds have passed.
template <typename F>
double micros_per_call(F fn) {
    int calls = 0;
    const auto start = bench_clock::now();
    double elapsed = 0.0;
    do {
        fn();
        ++calls;
        elapsed = std::chrono::duration<double>(bench_clock::now() - start).count();
    } while (elapsed < min_seconds);
    return elapsed * 1e6 / calls;
}

void print_row(const char* name, float first, float last, double (*at)(const scene_entry&, float), const scene_entry& e) {
    std::printf("%-22s", name);
    for (int i = 0; i < points_per_span; ++i) {
        const float t = first + (last - first) * static_cast<float>(i) / (points_per_span - 1);
        std::printf("  %6.2fs:%8.1f", t, at(e, t));
    }
    std::printf("\n");
}

double scene_micros(const scene_entry& e, float t) {
    return micros_per_call([&] {
        e.scene(t);
        reset_render_buffers();
    });
}

}  // namespace

int main() {
    const auto start = bench_clock::now();
    build_colour_cube();
    const double cube_ms = std::chrono::duration<double, std::milli>(bench_clock::now() - start).count();

    std::printf("kaxo-bench: microseconds per call (each includes a %.0f us buffer reset)\n",
                micros_per_call([] { reset_render_buffers(); }));
    std::printf("build_colour_cube: %.1f ms\n\n", cube_ms);

    for (const scene_entry& e : scenes) print_row(e.name, e.first, e.last, scene_micros, e);
    std::printf("%-22s  %8.1f\n", "resolve_frame", micros_per_call([] { resolve_frame(); }));

    std::printf("\nwhole frame (scenes + resolve), microseconds:\n");
    const struct { const char* name; float first, last; } phases[] = {
        {"phase 1", 0.0f, 13.0f}, {"phase 2", 13.0f, 35.0f}, {"phase 3", 35.0f, 55.0f}};
    for (const auto& p : phases) {
        std::printf("%-22s", p.name);
        for (int i = 0; i < points_per_span; ++i) {
            const float t = p.first + (p.last - p.first) * static_cast<float>(i) / (points_per_span - 1);
            std::printf("  %6.2fs:%8.1f", t, micros_per_call([t] { draw_frame_at(t); }));
        }
        std::printf("\n");
    }

    std::printf("\n");
    run_terminal_output_bench(false);
    return 0;
}
