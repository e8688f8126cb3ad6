// kaxo: a 55-second text-mode show of real-time effects with music; options in shell/options.h.
#include <cstdio>

#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "shading/colour_cube.h"
#include "shading/render_buffers.h"
#include "shell/music.h"
#include "shell/options.h"
#include "shell/timeline.h"
#include "terminal/quoted_text.h"

namespace {
constexpr const char* startup_title = "Kaxo_rud by Velmarquin !  fullscreen = Alt + Entrer";
constexpr std::uint32_t settle_ms = 100;
constexpr std::uint32_t farewell_ms = 500;
constexpr int status_bad_usage = 2;
constexpr int status_write_failed = 1;

// Ends an informational run (--help, --version): 0, or 1 with a message when stdout failed.
int finish_output() {
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "kaxo: could not write the output\n");
        return status_write_failed;
    }
    return 0;
}

int bad_usage(const char* line) {
    std::fprintf(stderr, "%s\n", line);
    print_usage(stderr);
    return status_bad_usage;
}
}  // namespace

int main(int argc, char** argv) {
    kaxo_options options;
    // Room for the longest music path, every byte escaped, and the words around it.
    static char error[quoted_text_capacity(music_path_capacity) + 128];
    switch (parse_options(argc, argv, options, error, sizeof error)) {
        case options_action::help:
            print_usage(stdout);
            return finish_output();
        case options_action::version:
            print_version(stdout);
            return finish_output();
        case options_action::bad:
            return bad_usage(error);
        case options_action::run:
            break;
    }
    // A music file asked for by name must be there: falling back to another would surprise.
    music_places places;
    list_music_places(options.music, places);
    if (!options.mute && !prepare_music(places, options.music != nullptr)) {
        static char shown[quoted_text_capacity(music_path_capacity)];
        quote_for_terminal(options.music, shown, sizeof shown);
        std::snprintf(error, sizeof error, "kaxo: no music file at '%s' (it must be a regular file)", shown);
        return bad_usage(error);
    }
    console_choose_view(options.view);
    console_choose_colours(options.colours);
    timeline_limit_fps(options.fps);

    console_open();
    console_set_title(startup_title);
    console_set_size(screen_columns, screen_rows);
    console_hide_cursor();
    // The colour cube is built within the settling pause, which only waits for what is left of it.
    const std::uint32_t settle_start = clock_ms();
    build_colour_cube();
    const std::uint32_t building_ms = clock_ms() - settle_start;
    if (building_ms < settle_ms) clock_pause(settle_ms - building_ms);
    console_clear();
    if (!options.mute && start_music(options.start) == music_outcome::escape) {
        stop_music();
        console_restore();
        print_music_line();
        return 0;
    }
    // The first run begins at the chosen time; a loop starts again from the beginning.
    for (double from = options.start;; from = 0.0) {
        run_timeline(from);
        if (!options.loop) break;
        restart_music();
    }
    stop_music();
    clock_pause(farewell_ms);
    console_restore();  // the terminal first: the line about the music goes on the normal screen
    print_music_line();
    return 0;
}
