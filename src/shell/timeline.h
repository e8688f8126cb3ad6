// Scene timeline: the show's run loop on the real clock, and its frame pacing.
#pragma once
#include <cstdint>

#include "scenes/schedule.h"

// Frame pacing: when the next frame may start. A frame never starts in the millisecond of the
// previous one (it would show the same t, so the same picture), and with a limit, no earlier than
// one frame interval after the previous frame was due.
struct frame_pacing {
    double interval_ms = 0.0;      // 1000 / limit, or 0 for no limit
    double due_ms = 0.0;           // earliest start of the next frame under the limit
    std::uint32_t last_ms = 0;     // clock reading of the previous frame
    bool started = false;          // a frame has started
};

// Sets the limit in frames per second (1..1000; 0 for none) and forgets earlier frames.
void pacing_reset(frame_pacing& pacing, int fps_limit);

// Milliseconds to wait before a frame may start at clock reading now_ms; 0 when it may start now.
std::uint32_t pacing_wait_ms(const frame_pacing& pacing, std::uint32_t now_ms);

// Records that a frame starts at clock reading now_ms (after pacing_wait_ms gave 0).
void pacing_start_frame(frame_pacing& pacing, std::uint32_t now_ms);

// Waits on the real clock, sleeping, until the pacing lets a frame start; records the start and
// returns the frame's t for a show that started at clock reading start_ms. Used by run_timeline and
// the pacing benchmark.
float paced_frame_time(frame_pacing& pacing, float start_ms);

// The show's wait for its next frame, which is also the previous frame's ESC poll: sleeps until the
// pacing lets a frame start while watching the keyboard, so that a key is read the moment it comes
// (ESC ends the process); a frame that ran past its millisecond gets the poll alone. The first frame
// starts at once, without a poll. Records the start and returns its clock reading. Called by
// run_timeline before every frame.
std::uint32_t await_next_frame(frame_pacing& pacing);

// Sets the frame-rate limit of run_timeline (1..1000 frames per second; 0 for none). Called by
// main before the first run.
void timeline_limit_fps(int fps_limit);

// The clock reading at which a show that begins start_seconds into itself started, so that a frame
// at clock reading now_ms has t = now_ms - origin (in seconds). start_seconds: 0 to 55.
float timeline_origin_ms(std::uint32_t now_ms, double start_seconds);

// Runs the show on the real clock from start_seconds (0 to 55) into it, presenting every frame;
// returns when the show is over. Can be called again to run the show once more.
void run_timeline(double start_seconds);
