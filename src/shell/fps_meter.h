// Frame-rate meter: frames counted over half-second windows, written as the title "FPS=dddd".
#pragma once
#include <cstdint>

// Bytes of the title "FPS=" and four digits, with its zero byte.
constexpr int fps_title_size = 9;

// The frame-rate meter: frames presented since the start of the current measuring window.
struct fps_meter {
    std::uint32_t window_start_ms = 0;  // clock reading that opened the window
    int frames = 0;                     // frames presented since then
    bool shown = false;                 // a rate has been written into the title
};

// Length of one measuring window: the rate shown is the mean over about this long.
constexpr std::uint32_t fps_window_ms = 500;

// Counts one frame presented at clock reading now_ms. The first frame writes the title with 0000
// (no rate yet); then, once a window of fps_window_ms has passed, writes it with
// floor(frames * 1000 / window length) and opens the next window. True when the title was written.
bool fps_meter_tick(fps_meter& meter, std::uint32_t now_ms, char (&title)[fps_title_size]);

// Writes "FPS=", a rate in frames per second as four zero-padded digits and a zero byte; rates
// above 9999 show 9999, rates below 0 (or not a number) show 0000. The one writer of the title,
// for the show and for recordings.
void write_fps_title(char (&title)[fps_title_size], double rate);
