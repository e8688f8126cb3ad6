// kaxo: a 55-second text-mode show of real-time effects with music. Arguments are ignored.
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "shading/colour_cube.h"
#include "shading/render_buffers.h"
#include "shell/music.h"
#include "shell/timeline.h"

namespace {
constexpr const char* startup_title = "Kaxo_rud by Velmarquin !  fullscreen = Alt + Entrer";
constexpr std::uint32_t settle_ms = 100;
constexpr std::uint32_t farewell_ms = 500;
}  // namespace

int main() {
    console_open();
    console_set_title(startup_title);
    console_set_size(screen_columns, screen_rows);
    console_hide_cursor();
    build_colour_cube();
    clock_pause(settle_ms);
    console_clear();
    start_music();
    run_timeline();
    audio_free();
    clock_pause(farewell_ms);
    return 0;
}
