// Command line: the options kaxo accepts, their parsing and the usage text.
#include "shell/options.h"

#include <getopt.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "shell/music.h"
#include "shell/option_values.h"
#include "terminal/quoted_text.h"

#ifndef KAXO_VERSION
// Used only when the build defines no version; print_version writes it.
#define KAXO_VERSION "0.0.0"
#endif

namespace {

// Codes of the long options that have no short form; above any character code.
enum long_only : int { opt_view = 0x100, opt_colours, opt_mute, opt_music, opt_loop, opt_fps, opt_start };

// Program name in the lines written through bad_value_message and for a stray argument; the other
// messages spell "kaxo" out.
constexpr const char* program = "kaxo";
constexpr const char* music_value_expected = "a file name";
// Longest stray argument shown in full in a message.
constexpr std::size_t shown_argument_bytes = 256;

// '+': stop at the first operand instead of reordering argv; ':': a missing value is told apart.
const char short_options[] = "+:hV";

// --colours and --colors give the same code; only help and version have short forms, and
// getopt_long needs the all-zero entry that ends the table.
const option long_options[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {"view", required_argument, nullptr, opt_view},
    {"colours", required_argument, nullptr, opt_colours},
    {"colors", required_argument, nullptr, opt_colours},
    {"mute", no_argument, nullptr, opt_mute},
    {"music", required_argument, nullptr, opt_music},
    {"loop", no_argument, nullptr, opt_loop},
    {"fps", required_argument, nullptr, opt_fps},
    {"start", required_argument, nullptr, opt_start},
    {nullptr, 0, nullptr, 0},
};

// The option as the user wrote it, for messages: "--name" without any "=value", or "-c"; quoted
// for the terminal, since an unknown option's name is anything the user typed.
void option_name(const char* argument, int short_code, char* out, std::size_t size) {
    // Names longer than 63 bytes are cut by snprintf before quoting.
    char written[64];
    if (argument != nullptr && std::strncmp(argument, "--", 2) == 0) {
        // "--fps=0" gives "--fps"; an argument without '=' is kept whole.
        const std::size_t length = std::strcspn(argument, "=");
        std::snprintf(written, sizeof written, "%.*s", static_cast<int>(length), argument);
    } else {
        // A short option is named from its code, since its argument may hold several bundled
        // options; a code outside printable ASCII shows as "-?".
        std::snprintf(written, sizeof written, "-%c", short_code > 0x20 && short_code < 0x7F ? short_code : '?');
    }
    quote_for_terminal(written, out, size);
}

// Applies one recognised option; false when its value is bad, with what it expects in expected.
bool apply(int code, const char* value, kaxo_options& options, char* expected, std::size_t size) {
    // For a code not listed, wanted stays empty and ok false, so such a code is refused with
    // nothing expected.
    const char* wanted = "";
    bool ok = false;
    switch (code) {
        case opt_view: wanted = view_value_expected; ok = parse_view_value(value, options.view); break;
        case opt_colours: wanted = colours_value_expected; ok = parse_colours_value(value, options.colours); break;
        // Switches take no value and leave expected as it was.
        case opt_mute: options.mute = true; return true;
        // An empty file name, as in "--music=", is refused; the value is stored before the check.
        case opt_music: wanted = music_value_expected; options.music = value; ok = *value != '\0'; break;
        case opt_loop: options.loop = true; return true;
        case opt_fps:
            // The range is written before parsing so that a refused count's message names
            // fps_limit_lowest and fps_limit_highest.
            count_value_expected(fps_limit_lowest, fps_limit_highest, expected, size);
            return parse_count_value(value, fps_limit_lowest, fps_limit_highest, options.fps);
        case opt_start: wanted = seconds_value_expected; ok = parse_seconds_value(value, options.start); break;
        default: break;
    }
    std::snprintf(expected, size, "%s", wanted);
    return ok;
}

}  // namespace

// Options and error are reset first, so a repeated call keeps nothing from before. Help and
// version keep the first one seen, yet any bad option anywhere still makes the line bad: "kaxo -V
// -h" prints the version, "kaxo -h --bogus" is a usage error.
options_action parse_options(int argc, char** argv, kaxo_options& options, char* error, std::size_t error_size) {
    options = kaxo_options{};
    error[0] = '\0';
    opterr = 0;  // the messages are ours: one line naming the argument
    // In GNU getopt, 0 also makes it reinitialise its internal state, not only restart at argv[1].
    optind = 0;  // a fresh scan, also when called again
    options_action action = options_action::run;
    char name[quoted_text_capacity(64)];
    char expected[128];
    for (;;) {
        // With '+' nothing is reordered, so the argument being read is the one at optind now.
        const int at = optind == 0 ? 1 : optind;
        const char* argument = at < argc ? argv[at] : nullptr;
        const int code = getopt_long(argc, argv, short_options, long_options, nullptr);
        if (code == -1) break;
        switch (code) {
            case 'h':
                if (action == options_action::run) action = options_action::help;
                continue;
            case 'V':
                if (action == options_action::run) action = options_action::version;
                continue;
            // getopt_long sets optopt to 0 for an unknown long option and to the option's code
            // when a known one is refused, so nonzero together with "--" means a known long option
            // given a value.
            case '?':
                option_name(argument, optopt, name, sizeof name);
                // A known option that takes no value was given one ("--mute=yes").
                if (optopt != 0 && argument != nullptr && std::strncmp(argument, "--", 2) == 0) {
                    std::snprintf(error, error_size, "kaxo: option '%s' takes no value", name);
                } else {
                    std::snprintf(error, error_size, "kaxo: unknown option '%s'", name);
                }
                return options_action::bad;
            // ':' comes back only because short_options has ':' after '+'; without it a missing
            // value would come back as '?'.
            case ':':
                option_name(argument, optopt, name, sizeof name);
                std::snprintf(error, error_size, "kaxo: option '%s' needs a value", name);
                return options_action::bad;
            default:
                break;
        }
        // Every other code, the long-only options, reaches apply here.
        if (!apply(code, optarg, options, expected, sizeof expected)) {
            // The name is the argument up to any '=', so "--start=99" and "--start 99" both name
            // "--start"; the name buffer is reused.
            std::snprintf(name, sizeof name, "%.*s", static_cast<int>(std::strcspn(argument ? argument : "", "=")),
                          argument ? argument : "");
            bad_value_message(program, name, optarg, expected, error, error_size);
            return options_action::bad;
        }
    }
    // With '+' the scan stops at the first operand (or after "--"), so any argument left over is
    // refused: "kaxo 30" gives "unexpected argument '30'".
    if (optind < argc) {
        char shown[quoted_text_capacity(shown_argument_bytes)];
        quote_for_terminal(argv[optind], shown, sizeof shown);
        std::snprintf(error, error_size, "%s: unexpected argument '%s'", program, shown);
        return options_action::bad;
    }
    return action;
}

void print_usage(std::FILE* out) {
    music_places places;
    // The list is the one built when no --music is given, so the help shows the paths searched, in
    // their order.
    list_music_places(nullptr, places);
    std::fprintf(out,
                 "Usage: kaxo [OPTION]...\n"
                 "A 55-second text-mode show of real-time effects with music. ESC ends it.\n"
                 "\n"
                 "  -h, --help          show this help and exit\n"
                 "  -V, --version       show the version and exit\n"
                 "      --view MODE     cells: one terminal cell per picture cell (80 x 50);\n"
                 "                      blocks: two picture rows per cell, as half blocks (80 x 25);\n"
                 "                      wide: two terminal columns per picture cell (160 x 50);\n"
                 "                      auto (default): the largest view in true proportion that fits\n"
                 "      --colours N     16: the terminal's 16 colours; 256: the xterm-256 palette;\n"
                 "                      24: exact 24-bit colours\n"
                 "                      (default: COLORTERM, else asking the terminal, else 16)\n"
                 "      --colors N      the same as --colours\n"
                 "      --mute          play no sound and show no notice about it\n"
                 "      --music FILE    play FILE instead of the shipped music\n"
                 "      --loop          start again from the beginning at the end, until ESC\n"
                 "      --start T       begin the show, and the music, at T seconds (0 to 55)\n"
                 "      --fps N         draw at most N frames per second (%d to %d); by default\n"
                 "                      frames follow each other as fast as the clock moves on\n"
                 "\n"
                 "Without --music, the music is the first of these that exists:\n",
                 fps_limit_lowest, fps_limit_highest);
    for (int i = 0; i < places.count; ++i) {
        // The bare file name is the entry for the current folder, so that line alone says so.
        const bool here = std::strcmp(places.paths[i], music_file) == 0;
        static char shown[quoted_text_capacity(music_path_capacity)];
        quote_for_terminal(places.paths[i], shown, sizeof shown);
        std::fprintf(out, "  %s%s\n", shown, here ? " in the current folder" : "");
    }
    std::fprintf(out,
                 "and without any, the show plays silently.\n"
                 "\n"
                 "Exit status: 0 when the show ends or ESC is pressed, 1 when the terminal goes away,\n"
                 "2 for a bad command line; a signal ends it with the signal's own status.\n");
}

void print_version(std::FILE* out) { std::fprintf(out, "kaxo %s\n", KAXO_VERSION); }
