// Frame close: presentation of the planes, the ESC poll and the frame-rate title.
#pragma once
#include <cstdint>

// "FPS=" then four digit slots and a zero byte; the slots are written before the first show.
extern char fps_title[9];

// Writes char_plane then attr_plane to the console, polls ESC, updates the title. Called after every frame.
void present_frame();

// Reads every waiting key; on ESC gives the console back and ends the process with status 0.
void poll_escape();

// Counts the frame just presented and shows the frame rate ("FPS=dddd") in the console title
// when its digits change. Called by present_frame after every frame.
void update_fps_title();
