// Scene timeline: the show's run loop on the real clock, and its frame pacing.
#include "shell/timeline.h"

#include <cmath>

#include "platform/clock.h"
#include "platform/keyboard.h"
#include "shell/present.h"

namespace {
constexpr double ms_per_second = 1000.0;
float show_start_ms = 0.0f;
frame_pacing show_pacing;

float next_frame_time() { return frame_time(await_next_frame(show_pacing), show_start_ms); }

void draw_and_present(int phase, float t) {
    draw_phase_frame(phase, t);
    present_frame();
}
}  // namespace

void pacing_reset(frame_pacing& pacing, int fps_limit) {
    pacing = frame_pacing{};
    pacing.interval_ms = fps_limit > 0 ? 1000.0 / fps_limit : 0.0;
}

std::uint32_t pacing_wait_ms(const frame_pacing& pacing, std::uint32_t now_ms) {
    if (!pacing.started) return 0;
    // Both rules at once, so that one sleep serves them: the limit's due time, and a clock that has
    // moved on (the next millisecond brings a new t).
    const double now = static_cast<double>(now_ms);
    const std::uint32_t to_due = now >= pacing.due_ms ? 0u : static_cast<std::uint32_t>(std::ceil(pacing.due_ms - now));
    const std::uint32_t to_new_ms = now_ms == pacing.last_ms ? 1u : 0u;
    return to_due > to_new_ms ? to_due : to_new_ms;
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
    // One sleep to the start of the millisecond the pacing names; never a spin.
    for (std::uint32_t wait = pacing_wait_ms(pacing, now); wait > 0; wait = pacing_wait_ms(pacing, now)) {
        clock_pause_until(now + wait);
        now = clock_ms();
    }
    pacing_start_frame(pacing, now);
    return frame_time(now, start_ms);
}

std::uint32_t await_next_frame(frame_pacing& pacing) {
    std::uint32_t now = clock_ms();
    std::uint32_t wait = pacing_wait_ms(pacing, now);
    // A frame that ran past its millisecond: the poll alone, without a wait.
    if (pacing.started && wait == 0 && keyboard_wait_until(now)) poll_escape();
    while (wait > 0) {
        if (keyboard_wait_until(now + wait)) poll_escape();
        now = clock_ms();
        wait = pacing_wait_ms(pacing, now);
    }
    pacing_start_frame(pacing, now);
    return now;
}

void timeline_limit_fps(int fps_limit) { pacing_reset(show_pacing, fps_limit); }

float timeline_origin_ms(std::uint32_t now_ms, double start_seconds) {
    return static_cast<float>(static_cast<double>(now_ms) - start_seconds * ms_per_second);
}

void run_timeline(double start_seconds) {
    show_start_ms = timeline_origin_ms(clock_ms(), start_seconds);
    run_phases(next_frame_time, draw_and_present);
    poll_escape();  // the last frame's poll, which no next frame makes
}
