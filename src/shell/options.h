// Command line: the options kaxo accepts, their parsing and the usage text.
#pragma once
#include <cstddef>
#include <cstdio>

#include "platform/console.h"

// What the command line asks for. Defaults: the whole show once, with sound if it can, no frame-rate limit.
struct kaxo_options {
    console_view view = console_view::automatic;
    console_colours colours = console_colours::detect;
    bool mute = false;              // no audio device is touched and no notice is shown
    const char* music = nullptr;    // --music FILE, or null to look for the shipped music
    bool loop = false;              // start again from the beginning until ESC
    int fps = 0;                    // upper bound on frames per second, 1..1000; 0 for none
    double start = 0.0;             // --start T: seconds into the show where it begins, 0..55
};

// What main does after parsing.
enum class options_action { run, help, version, bad };

constexpr int fps_limit_lowest = 1;
constexpr int fps_limit_highest = 1000;

// Parses argv[1..argc-1] with getopt_long into options. On bad input, writes one line naming the
// offending argument (no newline) into error and returns options_action::bad. Called once by main;
// tests may call it again (it resets the parser's state first).
options_action parse_options(int argc, char** argv, kaxo_options& options, char* error, std::size_t error_size);

// Writes the usage text, including where the music is looked for, to out.
void print_usage(std::FILE* out);

// Writes "kaxo VERSION" and a newline to out.
void print_version(std::FILE* out);
