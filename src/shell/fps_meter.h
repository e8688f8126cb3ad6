// Frame-rate meter: frames counted over half-second windows, written as the title's four digits.
#pragma once
#include <cstdint>

// The frame-rate meter: frames presented since the start of the current measuring window.
struct fps_meter {
    std::uint32_t window_start_ms = 0;  // clock reading that opened the window
    int frames = 0;                     // frames presented since then
    bool shown = false;                 // a rate has been written into the title
};

// Length of one measuring window: the rate shown is the mean over about this long.
constexpr std::uint32_t fps_window_ms = 500;

// Counts one frame presented at clock reading now_ms. The first frame writes 0000 (no rate yet);
// then, once a window of fps_window_ms has passed, writes floor(frames * 1000 / window length)
// into title[4..7] and opens the next window. True when title[4..7] were written.
bool fps_meter_tick(fps_meter& meter, std::uint32_t now_ms, char* title);

// Writes a rate in frames per second as four zero-padded digits into title[4..7]; rates above
// 9999 show 9999, rates below 0 (or not a number) show 0000.
void write_fps_digits(char* title, double rate);
