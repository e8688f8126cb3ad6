// Frame close: presentation of the planes, the ESC poll and the frame-rate title.
#include "shell/present.h"

#include <cmath>
#include <cstdlib>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "shading/render_buffers.h"

char fps_title[9] = {'F', 'P', 'S', '=', 0, 0, 0, 0, 0};
float last_frame_ms = 0.0f;

namespace {
constexpr int escape_key = 27;
// Highest rate a millisecond clock can measure: a frame shorter than 1 ms reads as 0 ms.
constexpr float highest_rate = 1000.0f;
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

void write_fps_digits(char* title, double interval_ms) {
    const double interval = interval_ms / 1000.0;
    // No whole millisecond passed: the frame was at least as fast as the clock can tell.
    float rate = interval > 0.0 ? static_cast<float>(std::floor(1.0 / interval)) : highest_rate;
    if (rate > highest_rate) rate = highest_rate;
    for (int p = 3; p >= 0; --p) {
        const double unit = std::pow(10.0, p);
        const int q = static_cast<int>(static_cast<double>(rate) / unit);
        title[4 + (3 - p)] = static_cast<char>('0' + q);
        rate = static_cast<float>(static_cast<double>(rate) - q * unit);
    }
}

void update_fps_title() {
    const std::uint32_t now = clock_ms();
    write_fps_digits(fps_title, static_cast<double>(now) - static_cast<double>(last_frame_ms));
    console_set_title(fps_title);
    last_frame_ms = static_cast<float>(clock_ms());
}
