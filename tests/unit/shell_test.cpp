// Frame-rate title digits, frame times and the timeline's phases and switches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/present.h"
#include "shell/timeline.h"

namespace {

std::string digits_for(double interval_ms) {
    char title[9] = {'F', 'P', 'S', '=', 0, 0, 0, 0, 0};
    write_fps_digits(title, interval_ms);
    return title;
}

TEST(FpsTitle, DigitsFollowTheFrameInterval) {
    const struct { double ms; const char* title; } cases[] = {
        {1, "FPS=1000"}, {17, "FPS=0058"}, {1000, "FPS=0001"}, {1001, "FPS=0000"},
        {2, "FPS=0500"}, {3, "FPS=0333"}, {1e9, "FPS=0000"},
    };
    for (const auto& c : cases) EXPECT_EQ(digits_for(c.ms), c.title) << c.ms;
}

TEST(FpsTitle, IntervalsOfZeroOrBelowShowTheHighestMeasurableRate) {
    for (double ms : {0.0, -0.0, -1.0, -5000.0}) EXPECT_EQ(digits_for(ms), "FPS=1000") << ms;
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
    EXPECT_LT(static_cast<double>(24.519998550415039f), caption_switch);
    EXPECT_GE(static_cast<double>(24.520000457763672f), caption_switch);
}

TEST(Timeline, PhaseForTimeMatchesTheBackToBackSchedule) {
    const struct { float t; int phase; } cases[] = {
        {0.0f, 1}, {12.999f, 1}, {13.0f, 2}, {34.999f, 2}, {35.0f, 3}, {55.0f, 3}};
    for (const auto& c : cases) EXPECT_EQ(phase_for_time(c.t), c.phase) << c.t;
}

}  // namespace
