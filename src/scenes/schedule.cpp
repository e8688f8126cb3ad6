// Show schedule: the three timed phases, the scenes each frame calls and the time of a frame.
#include "scenes/schedule.h"

#include <limits>

#include "scenes/scenes.h"

namespace {
constexpr float ms_per_second = 1000.0f;
// Bounds for scenes drawn throughout their phases.
constexpr double always = -std::numeric_limits<double>::infinity();
constexpr double never = std::numeric_limits<double>::infinity();

// Whether a frame of the phase starting at t calls the scene.
bool calls(const scheduled_scene& scene, int phase, float t) {
    const double wide_t = t;
    return scene.phase == phase && scene.from <= wide_t && wide_t < scene.until;
}

// Draws frames of one phase until a frame's t reaches its end; returns the last t.
float run_phase(int phase, float end, float (*next_time)(), void (*frame)(int, float)) {
    float t;
    do {
        t = next_time();
        frame(phase, t);
    } while (t < end);
    return t;
}
}  // namespace

const scheduled_scene show_scenes[scheduled_scene_count] = {
    {"plasma", scene_plasma, 1, always, never},
    {"title", scene_title, 1, always, never},
    {"plasma", scene_plasma, 2, always, never},
    {"ball_lattice", scene_ball_lattice, 2, always, never},
    {"figure", scene_figure, 2, always, caption_switch},
    {"greetings", scene_greetings, 2, caption_switch, never},
    {"plasma", scene_plasma, 3, always, background_switch},
    {"carpet", scene_carpet, 3, background_switch, never},
    {"cube_lattice", scene_cube_lattice, 3, always, never},
    {"tenth", scene_tenth, 3, always, never},
};

float frame_time(std::uint32_t now_ms, float start_ms) {
    return static_cast<float>((static_cast<double>(now_ms) - static_cast<double>(start_ms)) /
                              static_cast<double>(ms_per_second));
}

void draw_phase_frame(int phase, float t) {
    for (const scheduled_scene& scene : show_scenes) {
        if (calls(scene, phase, t)) scene.draw(t);
    }
}

int phase_for_time(float t) {
    if (t < phase1_end) return 1;
    if (t < phase2_end) return 2;
    return 3;
}

void draw_frame_at(float t) { draw_phase_frame(phase_for_time(t), t); }

bool frame_at_calls(void (*scene)(float), float t) {
    const int phase = phase_for_time(t);
    for (const scheduled_scene& s : show_scenes) {
        if (s.draw == scene && calls(s, phase, t)) return true;
    }
    return false;
}

void run_phases(float (*next_time)(), void (*frame)(int phase, float t)) {
    float t = run_phase(1, phase1_end, next_time, frame);
    if (t < phase2_end) t = run_phase(2, phase2_end, next_time, frame);
    if (t < phase3_end) run_phase(3, phase3_end, next_time, frame);
}
