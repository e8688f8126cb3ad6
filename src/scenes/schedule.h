// Show schedule: the three timed phases, the scenes each frame calls and the time of a frame.
// Pure: no clock, no console; the shell's run loop and the tools drive it.
#pragma once
#include <cstdint>

#include "scenes/show_times.h"

// Phase ends in single precision, as frame times compare with them; each is a whole second, so exact.
constexpr float phase1_end = static_cast<float>(show_figure_start);
constexpr float phase2_end = static_cast<float>(show_cubes_start);
constexpr float phase3_end = static_cast<float>(show_end);
constexpr double caption_switch = show_greetings_start;  // phase 2: figure below, greetings from here on
constexpr double background_switch = show_carpet_start;  // phase 3: plasma below, carpet from here on

// One call of a scene in one phase (1..3): frames of that phase call it while from <= t < until,
// t widened to double.
struct scheduled_scene {
    const char* name;
    void (*draw)(float t);
    int phase;
    double from, until;
};

constexpr int scheduled_scene_count = 10;

// The whole schedule, phase by phase, each phase's scenes in the order its frames call them: the
// backdrop, the 3-D scene, then the caption, which ends with the resolve pass.
extern const scheduled_scene show_scenes[scheduled_scene_count];

// Seconds since the start (single precision) of a frame starting at clock reading now_ms.
float frame_time(std::uint32_t now_ms, float start_ms);

// Draws one frame of the given phase (1..3) at time t and resolves it into the planes.
void draw_phase_frame(int phase, float t);

// The phase a frame starting at t belongs to when the phases run back to back.
int phase_for_time(float t);

// Draws the frame the show displays when a frame starts at t (used by tools and tests).
void draw_frame_at(float t);

// Whether draw_frame_at(t) calls the scene (used by the benchmark to time each scene where it runs).
bool frame_at_calls(void (*scene)(float), float t);

// Runs the phases: next_time gives each frame's t, frame draws and presents it.
// Returns after the first frame of phase 3 with t >= phase3_end (or when phases are skipped).
void run_phases(float (*next_time)(), void (*frame)(int phase, float t));
