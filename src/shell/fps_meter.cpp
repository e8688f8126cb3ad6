// Frame-rate meter: frames counted over half-second windows, written as the title "FPS=dddd".
#include "shell/fps_meter.h"

#include <cmath>
#include <cstring>

namespace {
// The highest rate four digits can show.
constexpr double highest_rate = 9999.0;
constexpr char title_prefix[] = "FPS=";
constexpr int prefix_length = 4;
}  // namespace

void write_fps_title(char (&title)[fps_title_size], double rate) {
    std::memcpy(title, title_prefix, prefix_length);
    title[fps_title_size - 1] = '\0';
    // Checked as "not within range" so that a NaN rate also lands on 0.
    if (!(rate >= 0.0)) rate = 0.0;
    if (rate > highest_rate) rate = highest_rate;
    float left = static_cast<float>(std::floor(rate));
    for (int p = 3; p >= 0; --p) {
        const double unit = std::pow(10.0, p);
        const int q = static_cast<int>(static_cast<double>(left) / unit);
        title[prefix_length + (3 - p)] = static_cast<char>('0' + q);
        left = static_cast<float>(static_cast<double>(left) - q * unit);
    }
}

bool fps_meter_tick(fps_meter& meter, std::uint32_t now_ms, char (&title)[fps_title_size]) {
    if (!meter.shown) {
        // The first frame replaces the start-up title before any rate can be measured.
        meter.shown = true;
        meter.window_start_ms = now_ms;
        meter.frames = 0;
        write_fps_title(title, 0.0);
        return true;
    }
    meter.frames += 1;
    const std::uint32_t elapsed = now_ms - meter.window_start_ms;
    if (elapsed < fps_window_ms) return false;
    write_fps_title(title, static_cast<double>(meter.frames) * 1000.0 / static_cast<double>(elapsed));
    meter.window_start_ms = now_ms;
    meter.frames = 0;
    return true;
}
