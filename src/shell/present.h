// Frame close: presentation of the planes, the ESC poll and the frame-rate title.
#pragma once
#include <cstdint>

// "FPS=" then four digit slots and a zero byte; the slots are written before the first show.
extern char fps_title[9];

// Clock reading (ms) at the end of the previous title update; 0 at program start.
extern float last_frame_ms;

// Writes char_plane then attr_plane to the console, polls ESC, updates the title. Called after every frame.
void present_frame();

// Reads every waiting key; on ESC gives the console back and ends the process with status 0.
void poll_escape();

// Shows the rate of the frame just finished ("FPS=dddd") in the console title.
void update_fps_title();

// Writes the four rate characters for a frame interval (ms since the last update) into title[4..7].
// A positive interval gives zero-padded floor(1000 / interval); an interval of 0 or below gives "1000",
// the highest rate a millisecond clock can tell.
void write_fps_digits(char* title, double interval_ms);
