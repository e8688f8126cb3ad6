// kaxo-frame: the show's frames at chosen times as cell codes, terminal text or PNG pictures, an
// animated GIF excerpt, or the whole show as an asciicast recording; its manual is man/kaxo-frame.1.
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
#include "terminal/quoted_text.h"

namespace {

constexpr const char* program = "kaxo-frame";
constexpr int max_times = 4096;
constexpr int max_spans = 16;
constexpr int default_cast_fps = 30;
constexpr int default_gif_fps = 10;
constexpr int highest_gif_fps = 50;    // GIF delays are hundredths of a second; viewers slow anything faster
constexpr int highest_cast_fps = 1000;  // the show's clock counts milliseconds
constexpr int status_bad_usage = 2;
constexpr int status_write_failed = 1;
constexpr int go_on = -1;
// Room for a message naming an argument of any length the command line allows, escaped.
constexpr std::size_t message_capacity = quoted_text_capacity(4096) + 256;

const char* const usage =
    "usage: kaxo-frame [--cells | --ansi] [--colours 16|256|24] T...\n"
    "       kaxo-frame --png FILE [--view cells|blocks|wide] T\n"
    "       kaxo-frame --gif FILE [--view cells|blocks|wide] [--fps N] --from A --to B [--from A --to B]...\n"
    "       kaxo-frame --cast FILE [--view cells|blocks|wide] [--colours 16|256|24] [--fps N] [--size COLUMNSxROWS]\n"
    "       kaxo-frame -h | --help | -V | --version\n"
    "T, A and B are seconds from 0 to 55 as plain decimal numbers (30, 12.5, 1e1).";

// The views and colour depths kaxo-frame exports, out of those the shared parser reads. What it
// expects goes into the message when one is refused.
constexpr const char* frame_view_expected = "cells, blocks or wide";
constexpr const char* frame_colours_expected = "16, 256 or 24";

bool frame_view_of(console_view view, picture_view& picture) {
    if (view == console_view::cells) picture = picture_view::cells;
    else if (view == console_view::blocks) picture = picture_view::blocks;
    else if (view == console_view::wide) picture = picture_view::wide;
    else return false;
    return true;
}

// 16, 256 or 24 for the colour depth, the way request::colours holds it.
bool frame_colours_of(console_colours colours, int& depth) {
    if (colours == console_colours::sixteen) depth = 16;
    else if (colours == console_colours::palette256) depth = 256;
    else if (colours == console_colours::truecolor) depth = 24;
    else return false;
    return true;
}

enum class output_kind { cells, ansi, png, gif, cast };
enum class info_kind { none, help, version };

struct request {
    output_kind kind = output_kind::cells;
    info_kind info = info_kind::none;  // -h or -V: print and end, once the command line has been read
    const char* file = nullptr;
    picture_view view = picture_view::cells;
    int colours = 0;  // 16, 256, 24, or 0 for the default
    int fps = 0;      // 0 for the default
    int columns = 0;  // terminal size of a recording; 0 x 0 for the view's own size
    int rows = 0;
    time_span spans[max_spans];
    int span_count = 0;
    bool open_from = false;  // a --from waits for its --to
    double times[max_times];
    int time_count = 0;
};

// One frame of terminal text: at most ~40 bytes of colour and 3 of character per cell, plus line ends.
char text_buffer[terminal_frame_text_capacity];
request wanted;
char message[message_capacity];
char shown[quoted_text_capacity(4096)];

// Prints one line (message, without the program's name) and the usage to stderr; the bad-usage status.
int fail(const char* line) {
    std::fprintf(stderr, "%s: %s\n%s\n", program, line, usage);
    return status_bad_usage;
}

// Like fail, with the user's text after the line, quoted: "LINE: 'TEXT'".
int fail_at(const char* line, const char* text) {
    quote_for_terminal(text, shown, sizeof shown);
    std::snprintf(message, sizeof message, "%s: '%s'", line, shown);
    return fail(message);
}

// A refused value, worded as kaxo words them.
int fail_value(const char* option, const char* value, const char* expected) {
    bad_value_message(program, option, value, expected, message, sizeof message);
    std::fprintf(stderr, "%s\n%s\n", message, usage);
    return status_bad_usage;
}

long to_ms(double seconds) { return std::lround(seconds * 1000.0); }

// A terminal size written COLUMNSxROWS (80x24), each a whole number within the largest grid drawn.
bool parse_size(const char* text, int& columns, int& rows) {
    char digits[16];
    const char* cross = std::strchr(text, 'x');
    if (cross == nullptr || static_cast<std::size_t>(cross - text) >= sizeof digits) return false;
    std::memcpy(digits, text, static_cast<std::size_t>(cross - text));
    digits[cross - text] = '\0';
    return parse_count_value(digits, 1, grid_max_columns, columns) && parse_count_value(cross + 1, 1, grid_max_rows, rows);
}

// The option getopt_long just read, as the user wrote it: "--name" without any "=value", or "-c".
// A value given apart ("--fps 5") is the last argument read, and its option the one before.
const char* option_as_written(char** argv, bool short_option) {
    static char name[64];
    if (short_option) {
        std::snprintf(name, sizeof name, "-%c", optopt > 0x20 && optopt < 0x7F ? optopt : '?');
        return name;
    }
    const char* argument = argv[optind - 1];
    if (argument == optarg && optind >= 2) argument = argv[optind - 2];
    std::snprintf(name, sizeof name, "%.*s", static_cast<int>(std::strcspn(argument, "=")), argument);
    return name;
}

// An unknown option, a missing value or a value given to an option that takes none, worded as kaxo
// words them.
int bad_option(int code, char** argv) {
    // A short option is known by its letter; a long one by the text getopt_long stepped over.
    const bool short_option = optopt > 0 && optopt < 0x100;
    quote_for_terminal(option_as_written(argv, short_option), shown, sizeof shown);
    const char* form = code == ':' ? "option '%s' needs a value"
                       : optopt >= 0x100 ? "option '%s' takes no value"
                                         : "unknown option '%s'";
    std::snprintf(message, sizeof message, form, shown);
    return fail(message);
}

// Reads the command line into wanted. Returns go_on, or the exit status.
int parse_arguments(int argc, char** argv) {
    // Long options have codes above any character, so that optopt tells a short option from a long one.
    enum { opt_cells = 0x100, opt_ansi, opt_png, opt_gif, opt_cast, opt_view, opt_colours, opt_fps, opt_from, opt_to,
           opt_size, opt_help, opt_version };
    static const option options[] = {
        {"cells", no_argument, nullptr, opt_cells},       {"ansi", no_argument, nullptr, opt_ansi},
        {"png", required_argument, nullptr, opt_png},     {"gif", required_argument, nullptr, opt_gif},
        {"cast", required_argument, nullptr, opt_cast},   {"view", required_argument, nullptr, opt_view},
        {"colours", required_argument, nullptr, opt_colours}, {"colors", required_argument, nullptr, opt_colours},
        {"fps", required_argument, nullptr, opt_fps},     {"from", required_argument, nullptr, opt_from},
        {"to", required_argument, nullptr, opt_to},       {"size", required_argument, nullptr, opt_size},
        {"help", no_argument, nullptr, opt_help},         {"version", no_argument, nullptr, opt_version},
        {nullptr, 0, nullptr, 0},
    };
    opterr = 0;
    int kinds = 0;
    char expected[64];
    for (int option; (option = getopt_long(argc, argv, ":hV", options, nullptr)) != -1;) {
        double seconds = 0.0;
        const char* name = option >= 0x100 && optarg != nullptr ? option_as_written(argv, false) : "";
        switch (option) {
            case 'h':
            case opt_help:
                if (wanted.info == info_kind::none) wanted.info = info_kind::help;
                break;
            case 'V':
            case opt_version:
                if (wanted.info == info_kind::none) wanted.info = info_kind::version;
                break;
            case opt_cells: wanted.kind = output_kind::cells; ++kinds; break;
            case opt_ansi: wanted.kind = output_kind::ansi; ++kinds; break;
            case opt_png: wanted.kind = output_kind::png; wanted.file = optarg; ++kinds; break;
            case opt_gif: wanted.kind = output_kind::gif; wanted.file = optarg; ++kinds; break;
            case opt_cast: wanted.kind = output_kind::cast; wanted.file = optarg; ++kinds; break;
            case opt_view: {
                console_view view = console_view::automatic;
                if (!parse_view_value(optarg, view) || !frame_view_of(view, wanted.view)) {
                    return fail_value(name, optarg, frame_view_expected);
                }
                break;
            }
            case opt_colours: {
                console_colours colours = console_colours::detect;
                if (!parse_colours_value(optarg, colours) || !frame_colours_of(colours, wanted.colours)) {
                    return fail_value(name, optarg, frame_colours_expected);
                }
                break;
            }
            case opt_fps:
                if (!parse_count_value(optarg, 1, highest_cast_fps, wanted.fps)) {
                    count_value_expected(1, highest_cast_fps, expected, sizeof expected);
                    return fail_value(name, optarg, expected);
                }
                break;
            case opt_from:
                if (wanted.open_from) return fail_at("--from needs a --to before the next --from", optarg);
                if (wanted.span_count == max_spans) return fail("too many --from/--to spans");
                if (!parse_seconds_value(optarg, seconds)) return fail_value(name, optarg, seconds_value_expected);
                wanted.spans[wanted.span_count].from_ms = to_ms(seconds);
                wanted.open_from = true;
                break;
            case opt_to:
                if (!wanted.open_from) return fail_at("--to needs a --from before it", optarg);
                if (!parse_seconds_value(optarg, seconds)) return fail_value(name, optarg, seconds_value_expected);
                wanted.spans[wanted.span_count].to_ms = to_ms(seconds);
                if (wanted.spans[wanted.span_count].to_ms < wanted.spans[wanted.span_count].from_ms + 10) {
                    return fail_at("--to must be at least 0.01 s after --from", optarg);
                }
                ++wanted.span_count;
                wanted.open_from = false;
                break;
            case opt_size:
                if (!parse_size(optarg, wanted.columns, wanted.rows)) {
                    return fail_value(name, optarg, "COLUMNSxROWS, from 1x1 to 512x256");
                }
                break;
            default: return bad_option(option, argv);
        }
    }
    for (int i = optind; i < argc; ++i) {
        if (wanted.time_count == max_times) return fail("too many times");
        if (!parse_seconds_value(argv[i], wanted.times[wanted.time_count++])) {
            return fail_value(nullptr, argv[i], seconds_value_expected);
        }
    }
    if (kinds > 1) return fail("choose one of --cells, --ansi, --png, --gif and --cast");
    return go_on;
}

// Checks that the options fit the chosen output. Returns go_on, or the exit status.
int check_request() {
    const bool frames = wanted.kind == output_kind::cells || wanted.kind == output_kind::ansi;
    if (wanted.open_from) return fail("--from needs a --to");
    if (wanted.span_count > 0 && wanted.kind != output_kind::gif) return fail("--from and --to are for --gif");
    if (wanted.fps != 0 && wanted.kind != output_kind::gif && wanted.kind != output_kind::cast) {
        return fail("--fps is for --gif and --cast");
    }
    if (wanted.columns != 0 && wanted.kind != output_kind::cast) return fail("--size is for --cast");
    if (wanted.view != picture_view::cells && frames) return fail("--view is for --png, --gif and --cast");
    if (wanted.colours != 0 && wanted.kind != output_kind::ansi && wanted.kind != output_kind::cast) {
        return fail("--colours is for --ansi and --cast");
    }
    if (frames && wanted.time_count == 0) return fail("no time given");
    if (wanted.kind == output_kind::png && wanted.time_count != 1) return fail("--png takes exactly one time");
    if (wanted.kind == output_kind::gif && wanted.time_count != 0) return fail("--gif takes --from and --to, not times");
    if (wanted.kind == output_kind::gif && wanted.span_count == 0) return fail("--gif needs --from A --to B");
    if (wanted.kind == output_kind::gif && wanted.fps > highest_gif_fps) return fail("--gif takes at most 50 fps");
    if (wanted.kind == output_kind::cast && wanted.time_count != 0) return fail("--cast records the whole show, not times");
    if (!frames && wanted.file[0] == '\0') return fail("empty file name");
    return go_on;
}

int write_failed() {
    std::fprintf(stderr, "%s: cannot write standard output: %s\n", program,
                 errno != 0 ? std::strerror(errno) : "write failed");
    return status_write_failed;
}

// Prints the usage or the version to stdout: 0, or 1 with a message when stdout can't take it.
int print_info() {
    errno = 0;
    if (wanted.info == info_kind::help) std::printf("%s\n", usage);
    else std::printf("%s %s\n", program, KAXO_VERSION);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) return write_failed();
    return 0;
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

// A recording's colours: as asked, by default the 16 classic colours whatever this terminal shows.
colour_mode recording_colour_mode() {
    if (wanted.colours == 24) return colour_mode::truecolor;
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
    std::fprintf(stderr, "%s: %s\n", program, error);
    return status_write_failed;
}

}  // namespace

int main(int argc, char** argv) {
    int status = parse_arguments(argc, argv);
    if (status != go_on) return status;
    if (wanted.info != info_kind::none) return print_info();
    status = check_request();
    if (status != go_on) return status;

    build_colour_cube();
    switch (wanted.kind) {
        case output_kind::png: return exported(export_png(wanted.file, wanted.times[0], wanted.view));
        case output_kind::gif:
            return exported(export_gif(wanted.file, wanted.spans, wanted.span_count,
                                       wanted.fps ? wanted.fps : default_gif_fps, wanted.view));
        case output_kind::cast: {
            // Without --size, a terminal of exactly the view's size.
            const view_placement whole = place_view(wanted.view, grid_max_columns, grid_max_rows);
            return exported(export_cast(wanted.file, wanted.fps ? wanted.fps : default_cast_fps, wanted.view,
                                        recording_colour_mode(), wanted.columns ? wanted.columns : whole.view_columns,
                                        wanted.rows ? wanted.rows : whole.view_rows));
        }
        default: return print_frames();
    }
}
