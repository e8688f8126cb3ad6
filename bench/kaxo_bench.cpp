// kaxo-bench: CPU to draw a frame and each scene (median over times spread evenly across the show),
// then the bytes per frame the console sends; or, with --verify, a hash of every frame of the show.
#include <getopt.h>
#include <time.h>

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "scenes/schedule.h"
#include "scenes/show_times.h"
#include "shading/colour_cube.h"
#include "shading/frame_hash.h"
#include "shading/kernel_choice.h"
#include "shading/render_buffers.h"
#include "shell/timeline.h"
#include "pacing_bench.h"
#include "stream_floor.h"
#include "stream_prints.h"
#include "terminal_bench.h"

namespace {

// Times measured: t = 55 i / 1499 for i = 0..1499, the show's first and last frame included.
constexpr int sample_count = 1500;

// Each time is measured this many times and the least CPU kept, which filters out other work.
constexpr int repeats = 3;

// The show's clock counts whole milliseconds, so these are all the frames it can draw.
constexpr std::uint32_t show_last_ms = static_cast<std::uint32_t>(show_end * 1000.0);

const char* const usage =
    "usage: kaxo-bench [KERNELS] [--drawing] [--json] | kaxo-bench [KERNELS] --verify [FILE]\n"
    "       kaxo-bench --streams FILE | kaxo-bench --floor | kaxo-bench -h | --help\n"
    "Prints the drawing, terminal output and pacing figures (--json: as one JSON object; --drawing: the\n"
    "drawing figures alone), or with --verify the hash of every frame the show can draw (FILE: each\n"
    "frame's hash written there). The drawing uses the widest row kernels this processor runs; KERNELS,\n"
    "--kernels default|avx2|avx512, draws with none wider than those (--default-kernels: default).\n"
    "--streams writes the size and hash of every frame the console would send over the show, in every\n"
    "view, colour mode and pricing at 60 and 500 fps, one line each (bench/compare_streams.sh compares\n"
    "two such files). --floor prints, for the block view with 24-bit colour at 60 fps, the bytes sent\n"
    "beside a floor that no stream of the same sequences can go below (about five minutes).";

// The scenes the schedule calls, each once, in the order frames first call them. The caption
// scenes include the resolve pass.
const scheduled_scene* scenes[scheduled_scene_count];
int scene_count = 0;

void collect_scenes() {
    for (const scheduled_scene& entry : show_scenes) {
        bool known = false;
        for (int s = 0; s < scene_count; ++s) known = known || scenes[s]->draw == entry.draw;
        if (!known) scenes[scene_count++] = &entry;
    }
}

struct figures {
    double frame_ms;                           // median CPU per whole frame (scenes and resolve)
    double frame_mean_ms;                      // mean of the same times: the whole show's drawing per frame
    double scene_ms[scheduled_scene_count];    // median CPU per call of each scene over the times it is drawn
    int scene_samples[scheduled_scene_count];  // how many of the times fall in each scene's span
    float scene_first[scheduled_scene_count];  // the first and last of those times, in seconds
    float scene_last[scheduled_scene_count];
    double cube_build_ms;                      // CPU of build_colour_cube, once at start-up
};

// Which versions of the drawing's row kernels this run uses.
const char* kernels_in_use() { return kernel_version_name(kernel_version_in_use()); }

// The --kernels values, indexed by kernel_version.
const char* const kernel_option_names[kernel_version_count] = {"default", "avx2", "avx512"};

double thread_cpu_ms() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

float sample_time(int i) { return static_cast<float>(show_end * i / (sample_count - 1)); }

// Least thread CPU (ms) of `repeats` calls of fn, each followed by an untimed buffer reset.
template <typename F>
double least_cpu_ms(F fn) {
    double least = 1e30;
    for (int r = 0; r < repeats; ++r) {
        const double start = thread_cpu_ms();
        fn();
        least = std::min(least, thread_cpu_ms() - start);
        reset_render_buffers();
    }
    return least;
}

double median(double* values, int n) {
    std::sort(values, values + n);
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

figures measure() {
    static double samples[sample_count];
    figures f{};
    const double start = thread_cpu_ms();
    build_colour_cube();
    f.cube_build_ms = thread_cpu_ms() - start;

    for (int i = 0; i < sample_count; ++i) {
        const float t = sample_time(i);
        samples[i] = least_cpu_ms([t] { draw_frame_at(t); });
    }
    double total = 0.0;
    for (int i = 0; i < sample_count; ++i) total += samples[i];
    f.frame_mean_ms = total / sample_count;
    f.frame_ms = median(samples, sample_count);

    for (int s = 0; s < scene_count; ++s) {
        int n = 0;
        for (int i = 0; i < sample_count; ++i) {
            const float t = sample_time(i);
            if (!frame_at_calls(scenes[s]->draw, t)) continue;
            if (n == 0) f.scene_first[s] = t;
            f.scene_last[s] = t;
            samples[n++] = least_cpu_ms([s, t] { scenes[s]->draw(t); });
        }
        f.scene_samples[s] = n;
        f.scene_ms[s] = median(samples, n);
    }
    return f;
}

void print_text(const figures& f) {
    std::printf("kaxo-bench: CPU per call on one core, median over %d times spread evenly over 0..55 s\n",
                sample_count);
    std::printf("(least of %d runs at each time; %s row kernels)\n\n", repeats, kernels_in_use());
    std::printf("%-16s %8.3f ms\n", "whole frame", f.frame_ms);
    std::printf("%-16s %8.3f ms\n", "  mean of show", f.frame_mean_ms);
    for (int s = 0; s < scene_count; ++s) {
        std::printf("%-16s %8.3f ms  (%4d times, %5.2f to %5.2f s)\n", scenes[s]->name, f.scene_ms[s],
                    f.scene_samples[s], static_cast<double>(f.scene_first[s]), static_cast<double>(f.scene_last[s]));
    }
    std::printf("%-16s %8.3f ms  (once at start-up)\n\n", "colour cube", f.cube_build_ms);
}

void print_json(const figures& f) {
    std::printf("{\"samples\": %d, \"frame_ms\": %.4f, \"frame_mean_ms\": %.4f, \"scene_ms\": {", sample_count,
                f.frame_ms, f.frame_mean_ms);
    for (int s = 0; s < scene_count; ++s) {
        std::printf("%s\"%s\": %.4f", s ? ", " : "", scenes[s]->name, f.scene_ms[s]);
    }
    std::printf("}, \"colour_cube_build_ms\": %.3f, \"row_kernels\": \"%s\"", f.cube_build_ms,
                kernel_option_names[static_cast<int>(kernel_version_in_use())]);
}

// Draws every frame of the show at 1 ms steps, as the show times them, and prints one FNV-1a 64-bit
// hash over all of them; with a file name, also writes each frame's own hash there, one
// "milliseconds hash" line per frame. Returns the exit status.
int verify_frames(const char* dump_path) {
    FILE* dump = nullptr;
    if (dump_path) {
        dump = std::fopen(dump_path, "w");
        if (!dump) {
            std::perror(dump_path);
            return 1;
        }
    }
    build_colour_cube();
    std::uint64_t all = frame_hash_start;
    for (std::uint32_t ms = 0; ms <= show_last_ms; ++ms) {
        draw_frame_at(frame_time(ms, 0.0f));
        all = hash_frame(all);
        if (dump) std::fprintf(dump, "%" PRIu32 " %016" PRIx64 "\n", ms, hash_frame(frame_hash_start));
    }
    if (dump && std::fclose(dump) != 0) {
        std::perror(dump_path);
        return 1;
    }
    std::printf("row kernels: %s\n", kernels_in_use());
    std::printf("kaxo-bench --verify: %" PRIu32 " frames (0 to %" PRIu32 " ms), FNV-1a 64 over all: %016" PRIx64 "\n",
                show_last_ms + 1, show_last_ms, all);
    return 0;
}

// Caps the row kernels at the version a --kernels value names; false for an unknown name.
bool kernel_cap_from(const char* name) {
    for (int v = 0; v < kernel_version_count; ++v) {
        if (std::strcmp(name, kernel_option_names[v]) == 0) {
            cap_kernel_version(static_cast<kernel_version>(v));
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    static const option options[] = {
        {"verify", no_argument, nullptr, 'v'},
        {"json", no_argument, nullptr, 'j'},
        {"default-kernels", no_argument, nullptr, 'd'},  // draws with the default (SSE2) row kernels only
        {"kernels", required_argument, nullptr, 'k'},    // the widest row kernels to draw with
        {"drawing", no_argument, nullptr, 'g'},          // the drawing figures alone
        {"streams", required_argument, nullptr, 's'},    // every frame's stream size and hash, to a file
        {"floor", no_argument, nullptr, 'f'},            // the block view's bytes against their floor
        {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0}};
    bool verify = false;
    bool json = false;
    bool drawing_only = false;
    const char* streams_path = nullptr;
    bool floor = false;
    for (int c; (c = getopt_long(argc, argv, "h", options, nullptr)) != -1;) {
        if (c == 'h') {
            std::printf("%s\n", usage);
            if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
            std::fprintf(stderr, "kaxo-bench: could not write the output\n");
            return 1;
        } else if (c == 'v') {
            verify = true;
        } else if (c == 'j') {
            json = true;
        } else if (c == 'g') {
            drawing_only = true;
        } else if (c == 's') {
            streams_path = optarg;
        } else if (c == 'f') {
            floor = true;
        } else if (c == 'd') {
            cap_kernel_version(kernel_version::plain);
        } else if (c == 'k') {
            if (!kernel_cap_from(optarg)) {
                std::fprintf(stderr, "kaxo-bench: unknown kernels '%s'\n%s\n", optarg, usage);
                return 2;
            }
        } else {
            std::fprintf(stderr, "%s\n", usage);
            return 2;
        }
    }
    const int extra = argc - optind;
    if ((verify && (json || drawing_only)) || extra > (verify ? 1 : 0)) {
        std::fprintf(stderr, "%s\n", usage);
        return 2;
    }
    if ((streams_path || floor) && (verify || json || drawing_only || extra || (streams_path && floor))) {
        std::fprintf(stderr, "%s\n", usage);
        return 2;
    }
    if (verify) return verify_frames(extra ? argv[optind] : nullptr);
    if (streams_path) {
        build_colour_cube();
        return write_stream_prints(streams_path);
    }
    if (floor) {
        build_colour_cube();
        return print_block_floor();
    }

    collect_scenes();
    const figures f = measure();
    if (json) {
        print_json(f);
        if (drawing_only) {
            std::printf("}\n");
            return 0;
        }
        std::printf(", \"terminal_output\": ");
        run_terminal_output_bench(true);
        std::printf(", \"pacing\": ");
        run_pacing_bench(true);
        std::printf("}\n");
        return 0;
    }
    print_text(f);
    if (drawing_only) return 0;
    run_terminal_output_bench(false);
    run_pacing_bench(false);
    return 0;
}
