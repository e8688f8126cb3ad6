// Frame close: presentation of the planes, the ESC poll and the frame-rate title.
#pragma once
#include <cstdint>

// "FPS=" then four digit slots and a zero byte; the slots are written before the first show.
extern char fps_title[9];

// The frame-rate meter: frames presented since the start of the current measuring window.
struct fps_meter {
    std::uint32_t window_start_ms = 0;  // clock reading that opened the window
    int frames = 0;                     // frames presented since then
    bool shown = false;                 // a rate has been written into the title
};

// Length of one measuring window: the rate shown is the mean over about this long.
constexpr std::uint32_t fps_window_ms = 500;

// Writes char_plane then attr_plane to the console, polls ESC, updates the title. Called after every frame.
void present_frame();

// Reads every waiting key; on ESC gives the console back and ends the process with status 0.
void poll_escape();

// Counts the frame just presented and shows the frame rate ("FPS=dddd") in the console title
// when its digits change. Called by present_frame after every frame.
void update_fps_title();

// Counts one frame presented at clock reading now_ms. The first frame writes 0000 (no rate yet);
// then, once a window of fps_window_ms has passed, writes floor(frames * 1000 / window length)
// into title[4..7] and opens the next window. True when title[4..7] were written.
bool fps_meter_tick(fps_meter& meter, std::uint32_t now_ms, char* title);

// Writes a rate in frames per second as four zero-padded digits into title[4..7]; rates above
// 9999 show 9999, rates below 0 (or not a number) show 0000.
void write_fps_digits(char* title, double rate);
