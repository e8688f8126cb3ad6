// kaxo-frame: the show's frames at chosen times as cell codes, terminal text or PNG pictures, an
// animated GIF excerpt, or the whole show as an asciicast recording.
#include <getopt.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "export/show_export.h"
#include "terminal/terminal_text.h"
#include "shading/colour_cube.h"
#include "shading/render_buffers.h"
#include "scenes/schedule.h"
#include "shell/option_values.h"

namespace {

constexpr int max_times = 4096;
constexpr int max_spans = 16;
constexpr int default_cast_fps = 30;
constexpr int default_gif_fps = 10;
constexpr int highest_gif_fps = 50;    // GIF delays are hundredths of a second; viewers slow anything faster
constexpr int highest_cast_fps = 1000;  // the show's clock counts milliseconds

const char* const usage =
    "usage: kaxo-frame [--cells | --ansi] [--colours 16|256|24] T...\n"
    "       kaxo-frame --png FILE [--view cells|blocks] T\n"
    "       kaxo-frame --gif FILE [--view cells|blocks] [--fps N] --from A --to B [--from A --to B]...\n"
    "       kaxo-frame --cast FILE [--view cells|blocks] [--colours 16|256|24] [--fps N]\n"
    "T, A and B are seconds from 0 to 55 as plain decimal numbers (30, 12.5, 1e1).";

enum class output_kind { cells, ansi, png, gif, cast };

struct request {
    output_kind kind = output_kind::cells;
    const char* file = nullptr;
    picture_view view = picture_view::cells;
    int colours = 0;  // 16, 256, 24, or 0 for the default
    int fps = 0;      // 0 for the default
    time_span spans[max_spans];
    int span_count = 0;
    bool open_from = false;  // a --from waits for its --to
    double times[max_times];
    int time_count = 0;
};

// One frame of terminal text: at most ~40 bytes of colour and 3 of character per cell, plus line ends.
char text_buffer[terminal_frame_text_capacity];
request wanted;

int fail(const char* message, const char* value) {
    std::fprintf(stderr, "kaxo-frame: %s%s%s\n%s\n", message, value ? ": " : "", value ? value : "", usage);
    return 2;
}

long to_ms(double seconds) { return std::lround(seconds * 1000.0); }

// Reads the command line into wanted. Returns -1 to go on, or the exit status.
int parse_arguments(int argc, char** argv) {
    enum { opt_cells = 256, opt_ansi, opt_png, opt_gif, opt_cast, opt_view, opt_colours, opt_fps, opt_from, opt_to,
           opt_help };
    static const option options[] = {
        {"cells", no_argument, nullptr, opt_cells},       {"ansi", no_argument, nullptr, opt_ansi},
        {"png", required_argument, nullptr, opt_png},     {"gif", required_argument, nullptr, opt_gif},
        {"cast", required_argument, nullptr, opt_cast},   {"view", required_argument, nullptr, opt_view},
        {"colours", required_argument, nullptr, opt_colours}, {"colors", required_argument, nullptr, opt_colours},
        {"fps", required_argument, nullptr, opt_fps},     {"from", required_argument, nullptr, opt_from},
        {"to", required_argument, nullptr, opt_to},       {"help", no_argument, nullptr, opt_help},
        {nullptr, 0, nullptr, 0},
    };
    opterr = 0;
    int kinds = 0;
    for (int option; (option = getopt_long(argc, argv, ":", options, nullptr)) != -1;) {
        double seconds = 0.0;
        switch (option) {
            case opt_cells: wanted.kind = output_kind::cells; ++kinds; break;
            case opt_ansi: wanted.kind = output_kind::ansi; ++kinds; break;
            case opt_png: wanted.kind = output_kind::png; wanted.file = optarg; ++kinds; break;
            case opt_gif: wanted.kind = output_kind::gif; wanted.file = optarg; ++kinds; break;
            case opt_cast: wanted.kind = output_kind::cast; wanted.file = optarg; ++kinds; break;
            case opt_view: {
                console_view view = console_view::automatic;
                if (!parse_view_value(optarg, view) || view == console_view::automatic || view == console_view::wide) {
                    return fail("--view takes cells or blocks", optarg);
                }
                wanted.view = view == console_view::cells ? picture_view::cells : picture_view::blocks;
                break;
            }
            case opt_colours: {
                console_colours colours = console_colours::detect;
                if (!parse_colours_value(optarg, colours)) return fail("--colours takes 16, 256 or 24", optarg);
                wanted.colours = colours == console_colours::truecolor    ? 24
                                 : colours == console_colours::palette256 ? 256
                                                                          : 16;
                break;
            }
            case opt_fps:
                if (!parse_count_value(optarg, 1, highest_cast_fps, wanted.fps)) return fail("not a frame rate", optarg);
                break;
            case opt_from:
                if (wanted.open_from) return fail("--from needs a --to before the next --from", optarg);
                if (wanted.span_count == max_spans) return fail("too many --from/--to spans", nullptr);
                if (!parse_seconds_value(optarg, seconds)) return fail("not a time in seconds between 0 and 55", optarg);
                wanted.spans[wanted.span_count].from_ms = to_ms(seconds);
                wanted.open_from = true;
                break;
            case opt_to:
                if (!wanted.open_from) return fail("--to needs a --from before it", optarg);
                if (!parse_seconds_value(optarg, seconds)) return fail("not a time in seconds between 0 and 55", optarg);
                wanted.spans[wanted.span_count].to_ms = to_ms(seconds);
                if (wanted.spans[wanted.span_count].to_ms < wanted.spans[wanted.span_count].from_ms + 10) {
                    return fail("--to must be at least 0.01 s after --from", optarg);
                }
                ++wanted.span_count;
                wanted.open_from = false;
                break;
            case opt_help: std::printf("%s\n", usage); return 0;
            case ':': return fail("option needs a value", argv[optind - 1]);
            default: return fail("unknown option", argv[optind - 1]);
        }
    }
    for (int i = optind; i < argc; ++i) {
        if (wanted.time_count == max_times) return fail("too many times", nullptr);
        if (!parse_seconds_value(argv[i], wanted.times[wanted.time_count++])) {
            return fail("not a time in seconds between 0 and 55", argv[i]);
        }
    }
    if (kinds > 1) return fail("choose one of --cells, --ansi, --png, --gif and --cast", nullptr);
    return -1;
}

// Checks that the options fit the chosen output. Returns -1 to go on, or the exit status.
int check_request() {
    const bool frames = wanted.kind == output_kind::cells || wanted.kind == output_kind::ansi;
    if (wanted.open_from) return fail("--from needs a --to", nullptr);
    if (wanted.span_count > 0 && wanted.kind != output_kind::gif) return fail("--from and --to are for --gif", nullptr);
    if (wanted.fps != 0 && wanted.kind != output_kind::gif && wanted.kind != output_kind::cast) {
        return fail("--fps is for --gif and --cast", nullptr);
    }
    if (wanted.view != picture_view::cells && frames) return fail("--view is for --png, --gif and --cast", nullptr);
    if (wanted.colours != 0 && wanted.kind != output_kind::ansi && wanted.kind != output_kind::cast) {
        return fail("--colours is for --ansi and --cast", nullptr);
    }
    if (frames && wanted.time_count == 0) return fail("no time given", nullptr);
    if (wanted.kind == output_kind::png && wanted.time_count != 1) return fail("--png takes exactly one time", nullptr);
    if (wanted.kind == output_kind::gif && wanted.time_count != 0) return fail("--gif takes --from and --to, not times", nullptr);
    if (wanted.kind == output_kind::gif && wanted.span_count == 0) return fail("--gif needs --from A --to B", nullptr);
    if (wanted.kind == output_kind::gif && wanted.fps > highest_gif_fps) return fail("--gif takes at most 50 fps", nullptr);
    if (wanted.kind == output_kind::cast && wanted.time_count != 0) return fail("--cast records the whole show, not times", nullptr);
    if (!frames && wanted.file[0] == '\0') return fail("empty file name", nullptr);
    return -1;
}

int write_failed() {
    std::fprintf(stderr, "kaxo-frame: cannot write standard output: %s\n",
                 errno != 0 ? std::strerror(errno) : "write failed");
    return 1;
}

bool put_cells() {
    static char line[screen_columns * 5 + 2];
    for (int row = 0; row < screen_rows; ++row) {
        char* p = line;
        for (int column = 0; column < screen_columns; ++column) {
            const int cell = plane_index(column, row);
            p += std::snprintf(p, 6, column ? " %02x%02x" : "%02x%02x", char_plane[cell], attr_plane[cell] & 0xFF);
        }
        *p++ = '\n';
        const std::size_t length = static_cast<std::size_t>(p - line);
        if (std::fwrite(line, 1, length, stdout) != length) return false;
    }
    return true;
}

// The colours asked for; by default 24-bit when COLORTERM asks for it, else the 16 classic colours.
colour_mode wanted_colour_mode() {
    if (wanted.colours == 24 || (wanted.colours == 0 && terminal_truecolor_requested())) return colour_mode::truecolor;
    return wanted.colours == 256 ? colour_mode::palette256 : colour_mode::sixteen;
}

// Prints the frames at the wanted times, stopping at the first write that fails.
int print_frames() {
    const bool ansi = wanted.kind == output_kind::ansi;
    const colour_mode mode = wanted_colour_mode();
    errno = 0;
    for (int i = 0; i < wanted.time_count; ++i) {
        draw_frame_at(static_cast<float>(wanted.times[i]));
        if (!ansi) {
            if (!put_cells()) return write_failed();
            continue;
        }
        const std::size_t n = terminal_frame_text(char_plane, attr_plane, mode, text_buffer, sizeof text_buffer);
        if (std::fwrite(text_buffer, 1, n, stdout) != n) return write_failed();
    }
    if (std::fflush(stdout) != 0) return write_failed();
    return 0;
}

int exported(const char* error) {
    if (error == nullptr) return 0;
    std::fprintf(stderr, "kaxo-frame: %s\n", error);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    int status = parse_arguments(argc, argv);
    if (status < 0) status = check_request();
    if (status >= 0) return status;

    build_colour_cube();
    switch (wanted.kind) {
        case output_kind::png: return exported(export_png(wanted.file, wanted.times[0], wanted.view));
        case output_kind::gif:
            return exported(export_gif(wanted.file, wanted.spans, wanted.span_count,
                                       wanted.fps ? wanted.fps : default_gif_fps, wanted.view));
        case output_kind::cast:
            return exported(export_cast(wanted.file, wanted.fps ? wanted.fps : default_cast_fps, wanted.view,
                                        wanted_colour_mode()));
        default: return print_frames();
    }
}
