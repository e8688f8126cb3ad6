// Scene timeline: the show's three timed phases and the scenes each frame calls.
#include "shell/timeline.h"

#include <cmath>

#include "platform/clock.h"
#include "scenes/scenes.h"
#include "shell/present.h"

namespace {
constexpr float ms_per_second = 1000.0f;
float show_start_ms = 0.0f;
frame_pacing show_pacing;

float next_frame_time() { return paced_frame_time(show_pacing, show_start_ms); }

void draw_and_present(int phase, float t) {
    draw_phase_frame(phase, t);
    present_frame();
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

void pacing_reset(frame_pacing& pacing, int fps_limit) {
    pacing = frame_pacing{};
    pacing.interval_ms = fps_limit > 0 ? 1000.0 / fps_limit : 0.0;
}

std::uint32_t pacing_wait_ms(const frame_pacing& pacing, std::uint32_t now_ms) {
    if (!pacing.started) return 0;
    // The clock has not moved on: the next millisecond brings a new t.
    if (now_ms == pacing.last_ms) return 1;
    const double now = static_cast<double>(now_ms);
    if (now >= pacing.due_ms) return 0;
    return static_cast<std::uint32_t>(std::ceil(pacing.due_ms - now));
}

void pacing_start_frame(frame_pacing& pacing, std::uint32_t now_ms) {
    const double now = static_cast<double>(now_ms);
    if (pacing.interval_ms > 0.0) {
        // Frames keep to the limit's grid on average; after a slow frame the grid starts afresh
        // instead of drawing a burst of frames to catch up.
        const double next = pacing.started ? pacing.due_ms + pacing.interval_ms : now + pacing.interval_ms;
        pacing.due_ms = next <= now ? now + pacing.interval_ms : next;
    }
    pacing.last_ms = now_ms;
    pacing.started = true;
}

float paced_frame_time(frame_pacing& pacing, float start_ms) {
    std::uint32_t now = clock_ms();
    // Sleeps, never spins: a wait is at least the rest of the current millisecond.
    for (std::uint32_t wait = pacing_wait_ms(pacing, now); wait > 0; wait = pacing_wait_ms(pacing, now)) {
        clock_pause(wait);
        now = clock_ms();
    }
    pacing_start_frame(pacing, now);
    return frame_time(now, start_ms);
}

void timeline_limit_fps(int fps_limit) { pacing_reset(show_pacing, fps_limit); }

void run_timeline() {
    show_start_ms = static_cast<float>(clock_ms());
    run_phases(next_frame_time, draw_and_present);
}
