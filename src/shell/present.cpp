// Frame close: presentation of the planes, the ESC poll and the frame-rate title.
#include "shell/present.h"

#include <cstdlib>
#include <cstring>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "shell/fps_meter.h"
#include "shading/render_buffers.h"

char fps_title[fps_title_size];

namespace {
constexpr int escape_key = 27;
fps_meter title_meter;
}  // namespace

void present_frame() {
    console_write_chars(char_plane, plane_cells);
    console_write_attrs(attr_plane, plane_cells);
    console_present();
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

void update_fps_title() {
    char digits[4];
    std::memcpy(digits, fps_title + 4, sizeof digits);
    const bool first = title_meter.shown == false;
    if (!fps_meter_tick(title_meter, clock_ms(), fps_title)) return;
    if (!first && std::memcmp(digits, fps_title + 4, sizeof digits) == 0) return;
    console_set_title(fps_title);
}
