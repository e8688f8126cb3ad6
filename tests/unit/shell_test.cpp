// Frame-rate title digits, frame times and the timeline's phases and switches.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "scenes/scenes.h"
#include "shading/colour_cube.h"
#include "shading/frame_hash.h"
#include "shell/fps_meter.h"
#include "shell/present.h"
#include "shell/timeline.h"

namespace {

// The title written over a buffer of stale bytes: all of it, prefix and zero byte included, is new.
std::string title_for(double rate) {
    char title[fps_title_size];
    std::memset(title, 'x', sizeof title);
    write_fps_title(title, rate);
    return title;
}

TEST(FpsTitle, DigitsAreTheFlooredRateZeroPaddedWithinFourDigits) {
    const struct { double rate; const char* title; } cases[] = {
        {0, "FPS=0000"}, {0.99, "FPS=0000"}, {58.8, "FPS=0058"}, {160, "FPS=0160"}, {999.999, "FPS=0999"},
        {1000, "FPS=1000"}, {9999, "FPS=9999"}, {12345, "FPS=9999"}, {1e300, "FPS=9999"}, {-3, "FPS=0000"},
        {std::nan(""), "FPS=0000"},
    };
    for (const auto& c : cases) EXPECT_EQ(title_for(c.rate), c.title) << c.rate;
}

// Feeds frames presented at the given clock readings to a fresh meter; returns each title written.
std::vector<std::string> titles_for(const std::vector<std::uint32_t>& frame_ms) {
    fps_meter meter;
    char title[fps_title_size] = {};
    std::vector<std::string> written;
    for (std::uint32_t now : frame_ms) {
        if (fps_meter_tick(meter, now, title)) written.emplace_back(title);
    }
    return written;
}

// Frame start readings from start_ms on, the intervals repeating in turn, up to end_ms.
std::vector<std::uint32_t> frames(std::uint32_t start_ms, std::uint32_t end_ms, std::vector<std::uint32_t> intervals) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t now = start_ms, i = 0; now <= end_ms; now += intervals[i++ % intervals.size()]) out.push_back(now);
    return out;
}

TEST(FpsTitle, FirstFrameShowsZeroThenEachHalfSecondShowsTheMeanRate) {
    // Frames 6 and 7 ms apart in turn: one frame per 6.5 ms, 153.8 frames per second. Read one at a
    // time on a millisecond clock they would show 166 and 142 in turn.
    const auto titles = titles_for(frames(12345, 12345 + 3000, {6, 7}));
    ASSERT_GE(titles.size(), 6u);
    EXPECT_EQ(titles[0], "FPS=0000");
    for (std::size_t i = 1; i < titles.size(); ++i) EXPECT_TRUE(titles[i] == "FPS=0153" || titles[i] == "FPS=0154") << titles[i];
}

TEST(FpsTitle, FramesWithinOneMillisecondAndLongStallsGiveTheTrueMean) {
    const struct {
        std::vector<std::uint32_t> intervals;
        const char* title;
    } cases[] = {
        {{1}, "FPS=1000"},               // one frame each millisecond
        {{1, 1, 1, 1, 96}, "FPS=0050"},  // bursts and stalls: 5 frames per 100 ms
        {{250}, "FPS=0004"},             // slow frames: the window stretches to the next frame
        {{2000}, "FPS=0000"},            // under one frame per second
    };
    for (const auto& c : cases) {
        const auto titles = titles_for(frames(0, 10000, c.intervals));
        ASSERT_GE(titles.size(), 3u);
        EXPECT_EQ(titles.back(), c.title) << c.title;
    }
}

TEST(FpsTitle, AtMostTwoUpdatesASecond) {
    EXPECT_EQ(titles_for(frames(0, 10000, {1})).size(), 1u + 20u);
}

TEST(FrameTime, MillisecondsBecomeSinglePrecisionSeconds) {
    EXPECT_EQ(frame_time(24520, 0.0f), 24.520000457763672f);
    EXPECT_EQ(frame_time(1500, 500.0f), 1.0f);
    EXPECT_EQ(frame_time(55000, 0.0f), 55.0f);
}

// Records which phase each frame was drawn in, from a scripted list of frame times.
std::vector<float> script;
size_t script_next;
std::vector<std::pair<int, float>> drawn;
float scripted_time() { return script[script_next++]; }
void record_frame(int phase, float t) { drawn.emplace_back(phase, t); }

std::vector<std::pair<int, float>> run_script(std::vector<float> times) {
    script = std::move(times);
    script_next = 0;
    drawn.clear();
    run_phases(scripted_time, record_frame);
    return drawn;
}

TEST(Timeline, EachPhaseEndsWithTheFirstFrameAtOrBeyondItsEnd) {
    const auto frames = run_script({0.0f, 12.9f, 13.0f, 20.0f, 35.5f, 40.0f, 55.0f});
    const std::vector<std::pair<int, float>> expected = {
        {1, 0.0f}, {1, 12.9f}, {1, 13.0f}, {2, 20.0f}, {2, 35.5f}, {3, 40.0f}, {3, 55.0f}};
    EXPECT_EQ(frames, expected);
}

TEST(Timeline, SlowMachinesSkipPhases) {
    EXPECT_EQ(run_script({36.0f, 56.0f}), (std::vector<std::pair<int, float>>{{1, 36.0f}, {3, 56.0f}}));
    EXPECT_EQ(run_script({55.0f}), (std::vector<std::pair<int, float>>{{1, 55.0f}}));
}

TEST(Timeline, SwitchesCompareTheWidenedTimeWithDoubleConstants) {
    EXPECT_LT(static_cast<double>(frame_time(24519, 0.0f)), caption_switch);
    EXPECT_GE(static_cast<double>(frame_time(24520, 0.0f)), caption_switch);
    EXPECT_LT(static_cast<double>(frame_time(40289, 0.0f)), background_switch);
    EXPECT_GE(static_cast<double>(frame_time(40290, 0.0f)), background_switch);
}

using scene_fn = void (*)(float);

// A frame of each phase calls its own scenes in order, whatever its t: a late frame of an earlier
// phase (a slow machine) still draws that phase's scenes. Compared by hand-drawn frames.
TEST(Schedule, EachPhaseCallsItsScenesInOrder) {
    build_colour_cube();
    const struct { int phase; float t; std::vector<scene_fn> scenes; } cases[] = {
        {1, 5.0f, {scene_plasma, scene_title}},
        {1, 45.0f, {scene_plasma, scene_title}},
        {2, 20.0f, {scene_plasma, scene_ball_lattice, scene_figure}},
        {2, 45.0f, {scene_plasma, scene_ball_lattice, scene_greetings}},
        {3, 36.0f, {scene_plasma, scene_cube_lattice, scene_tenth}},
        {3, 53.0f, {scene_carpet, scene_cube_lattice, scene_tenth}},
    };
    for (const auto& c : cases) {
        for (scene_fn scene : c.scenes) scene(c.t);
        const std::uint64_t by_hand = hash_frame(frame_hash_start);
        draw_phase_frame(c.phase, c.t);
        EXPECT_EQ(hash_frame(frame_hash_start), by_hand) << "phase " << c.phase << " at " << c.t;
    }
}

TEST(Schedule, FrameAtCallsFollowsTheSwitchesOfTheBackToBackShow) {
    const struct { scene_fn scene; std::uint32_t ms; bool called; } cases[] = {
        {scene_title, 12999, true},      {scene_title, 13000, false},     {scene_ball_lattice, 13000, true},
        {scene_figure, 24519, true},     {scene_figure, 24520, false},    {scene_greetings, 24520, true},
        {scene_plasma, 40289, true},     {scene_plasma, 40290, false},    {scene_carpet, 40290, true},
        {scene_cube_lattice, 55000, true}, {scene_tenth, 34999, false},
    };
    for (const auto& c : cases) EXPECT_EQ(frame_at_calls(c.scene, frame_time(c.ms, 0.0f)), c.called) << c.ms;
}

TEST(Timeline, PhaseForTimeMatchesTheBackToBackSchedule) {
    const struct { float t; int phase; } cases[] = {
        {0.0f, 1}, {12.999f, 1}, {13.0f, 2}, {34.999f, 2}, {35.0f, 3}, {55.0f, 3}};
    for (const auto& c : cases) EXPECT_EQ(phase_for_time(c.t), c.phase) << c.t;
}

// Waits the pacing asks for, and frame starts, on a scripted clock.
struct paced_run {
    std::vector<std::uint32_t> starts;
    std::uint32_t slept_ms = 0;
    int sleeps = 0;
};

// Runs frames that each take work_ms of clock time, under a limit, until the clock reaches end_ms.
paced_run run_paced(int fps_limit, std::uint32_t work_ms, std::uint32_t end_ms) {
    frame_pacing pacing;
    pacing_reset(pacing, fps_limit);
    paced_run run;
    std::uint32_t now = 1000;
    while (now < end_ms) {
        const std::uint32_t wait = pacing_wait_ms(pacing, now);
        if (wait > 0) {
            now += wait;
            run.slept_ms += wait;
            ++run.sleeps;
            continue;
        }
        pacing_start_frame(pacing, now);
        run.starts.push_back(now);
        now += work_ms;
    }
    return run;
}

TEST(Pacing, NoTwoFramesStartInTheSameMillisecond) {
    // Frames faster than the clock: without pacing most would repeat the previous t.
    const paced_run run = run_paced(0, 0, 1100);
    ASSERT_EQ(run.starts.size(), 100u);
    for (std::size_t i = 1; i < run.starts.size(); ++i) EXPECT_EQ(run.starts[i], run.starts[i - 1] + 1);
    EXPECT_EQ(run.sleeps, 100) << "one sleep to the next millisecond per frame, no spinning";
}

TEST(Pacing, SlowFramesNeverWait) {
    const paced_run run = run_paced(0, 3, 1300);
    EXPECT_EQ(run.sleeps, 0);
    EXPECT_EQ(run.starts.size(), 100u);
}

TEST(Pacing, LimitKeepsTheMeanRateWithoutBursts) {
    const struct { int fps; std::uint32_t work_ms; std::size_t frames_in_10s; } cases[] = {
        {60, 0, 600}, {60, 5, 600}, {1, 0, 10}, {1000, 0, 10000}, {7, 2, 70},
        {60, 40, 250},  // slower than the limit: back to back, as without it
    };
    for (const auto& c : cases) {
        const paced_run run = run_paced(c.fps, c.work_ms, 11000);
        EXPECT_NEAR(static_cast<double>(run.starts.size()), static_cast<double>(c.frames_in_10s), 1.0) << c.fps;
        EXPECT_LE(static_cast<std::size_t>(run.sleeps), run.starts.size()) << c.fps << ": one sleep a frame at most";
        const double interval = 1000.0 / c.fps;
        for (std::size_t i = 1; i < run.starts.size(); ++i) {
            EXPECT_GE(run.starts[i] - run.starts[i - 1], std::floor(interval)) << c.fps << " frame " << i;
        }
    }
}

TEST(Pacing, AfterAStallTheLimitDoesNotCatchUpWithABurst) {
    frame_pacing pacing;
    pacing_reset(pacing, 100);  // a frame each 10 ms
    pacing_start_frame(pacing, 0);
    EXPECT_EQ(pacing_wait_ms(pacing, 4), 6u);
    pacing_start_frame(pacing, 10);
    // A 500 ms stall: the next frame may start at once, the one after 10 ms later.
    EXPECT_EQ(pacing_wait_ms(pacing, 510), 0u);
    pacing_start_frame(pacing, 510);
    EXPECT_EQ(pacing_wait_ms(pacing, 511), 9u);
}

}  // namespace
