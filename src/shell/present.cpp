// Frame close: presentation of the planes, the ESC poll and the frame-rate title.
#include "shell/present.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "shading/render_buffers.h"

char fps_title[9] = {'F', 'P', 'S', '=', 0, 0, 0, 0, 0};

namespace {
constexpr int escape_key = 27;
// The highest rate four digits can show.
constexpr double highest_rate = 9999.0;
fps_meter title_meter;
}  // namespace

void present_frame() {
    console_write_chars(char_plane, plane_cells);
    console_write_attrs(attr_plane, plane_cells);
    console_present();
    poll_escape();
    update_fps_title();
}

void poll_escape() {
    // Every key that has arrived, so that ESC acts at once whatever was typed or pasted before it.
    while (keyboard_hit()) {
        if (keyboard_get() != escape_key) continue;
        console_restore();  // the terminal first: nothing at exit may hold it
        std::exit(0);
    }
}

void write_fps_digits(char* title, double rate) {
    // Checked as "not within range" so that a NaN rate also lands on 0.
    if (!(rate >= 0.0)) rate = 0.0;
    if (rate > highest_rate) rate = highest_rate;
    float left = static_cast<float>(std::floor(rate));
    for (int p = 3; p >= 0; --p) {
        const double unit = std::pow(10.0, p);
        const int q = static_cast<int>(static_cast<double>(left) / unit);
        title[4 + (3 - p)] = static_cast<char>('0' + q);
        left = static_cast<float>(static_cast<double>(left) - q * unit);
    }
}

bool fps_meter_tick(fps_meter& meter, std::uint32_t now_ms, char* title) {
    if (!meter.shown) {
        // The first frame replaces the start-up title before any rate can be measured.
        meter.shown = true;
        meter.window_start_ms = now_ms;
        meter.frames = 0;
        write_fps_digits(title, 0.0);
        return true;
    }
    meter.frames += 1;
    const std::uint32_t elapsed = now_ms - meter.window_start_ms;
    if (elapsed < fps_window_ms) return false;
    write_fps_digits(title, static_cast<double>(meter.frames) * 1000.0 / static_cast<double>(elapsed));
    meter.window_start_ms = now_ms;
    meter.frames = 0;
    return true;
}

void update_fps_title() {
    char digits[4];
    std::memcpy(digits, fps_title + 4, sizeof digits);
    const bool first = title_meter.shown == false;
    if (!fps_meter_tick(title_meter, clock_ms(), fps_title)) return;
    if (!first && std::memcmp(digits, fps_title + 4, sizeof digits) == 0) return;
    console_set_title(fps_title);
}
