// Scene timeline: the show's three timed phases and the scenes each frame calls.
#pragma once
#include <cstdint>

#include "scenes/show_times.h"

// Phase ends in single precision, as frame times compare with them; each is a whole second, so exact.
constexpr float phase1_end = static_cast<float>(show_figure_start);
constexpr float phase2_end = static_cast<float>(show_cubes_start);
constexpr float phase3_end = static_cast<float>(show_end);
constexpr double caption_switch = show_greetings_start;  // phase 2: figure below, greetings from here on
constexpr double background_switch = show_carpet_start;  // phase 3: plasma below, carpet from here on

// Seconds since the start (single precision) of a frame starting at clock reading now_ms.
float frame_time(std::uint32_t now_ms, float start_ms);

// Draws one frame of the given phase (1..3) at time t and resolves it into the planes.
void draw_phase_frame(int phase, float t);

// The phase a frame starting at t belongs to when the phases run back to back.
int phase_for_time(float t);

// Draws the frame the show displays when a frame starts at t (used by tools and tests).
void draw_frame_at(float t);

// Runs the phases: next_time gives each frame's t, frame draws and presents it.
// Returns after the first frame of phase 3 with t >= 55 (or when phases are skipped).
void run_phases(float (*next_time)(), void (*frame)(int phase, float t));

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

// Sets the frame-rate limit of run_timeline (1..1000 frames per second; 0 for none). Called by
// main before the first run.
void timeline_limit_fps(int fps_limit);

// Runs the show on the real clock, presenting every frame; returns when the show is over. Can be
// called again to run the show once more from its start.
void run_timeline();
