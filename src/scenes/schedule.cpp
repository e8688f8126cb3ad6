// Show schedule: the three timed phases, the scenes each frame calls and the time of a frame.
#include "scenes/schedule.h"

#include "scenes/scenes.h"

namespace {
constexpr float ms_per_second = 1000.0f;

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

float frame_time(std::uint32_t now_ms, float start_ms) {
    return static_cast<float>((static_cast<double>(now_ms) - static_cast<double>(start_ms)) /
                              static_cast<double>(ms_per_second));
}

void draw_phase_frame(int phase, float t) {
    const double wide_t = t;
    switch (phase) {
        case 1:
            scene_plasma(t);
            scene_title(t);
            break;
        case 2:
            scene_plasma(t);
            scene_ball_lattice(t);
            if (wide_t < caption_switch) {
                scene_figure(t);
            } else {
                scene_greetings(t);
            }
            break;
        default:
            if (wide_t < background_switch) {
                scene_plasma(t);
            } else {
                scene_carpet(t);
            }
            scene_cube_lattice(t);
            scene_tenth(t);
            break;
    }
}

int phase_for_time(float t) {
    if (t < phase1_end) return 1;
    if (t < phase2_end) return 2;
    return 3;
}

void draw_frame_at(float t) { draw_phase_frame(phase_for_time(t), t); }

void run_phases(float (*next_time)(), void (*frame)(int phase, float t)) {
    float t = run_phase(1, phase1_end, next_time, frame);
    if (t < phase2_end) t = run_phase(2, phase2_end, next_time, frame);
    if (t < phase3_end) run_phase(3, phase3_end, next_time, frame);
}
