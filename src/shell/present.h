// Frame close: presentation of the planes, the ESC poll and the frame-rate title.
#pragma once
#include <cstdint>

#include "shell/fps_meter.h"

// The frame-rate title, written by the meter from the first frame on.
extern char fps_title[fps_title_size];

// Writes char_plane then attr_plane to the console and updates the title. Called after every frame;
// the frame's ESC poll follows in the timeline, while it waits for the next frame.
void present_frame();

// Reads every waiting key; on ESC gives the console back and ends the process with status 0. Called
// by the timeline once after every frame.
void poll_escape();

// Counts the frame just presented and shows the frame rate ("FPS=dddd") in the console title
// when its digits change. Called by present_frame after every frame.
void update_fps_title();
