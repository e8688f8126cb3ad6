// Starting the show at a time: the timeline's clock origin and the phases a show begun at T runs,
// driven by a scripted millisecond clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "scenes/schedule.h"
#include "shell/timeline.h"

namespace {

constexpr std::uint32_t first_reading_ms = 1234;  // the clock when the show starts
constexpr std::uint32_t frame_step_ms = 16;

float origin_ms = 0.0f;
std::uint32_t clock_now = 0;
std::vector<std::pair<int, float>> drawn;

// A frame every frame_step_ms on the scripted clock, timed as the show's run loop times it.
float next_scripted_time() {
    const float t = frame_time(clock_now, origin_ms);
    clock_now += frame_step_ms;
    return t;
}
void record_frame(int phase, float t) { drawn.emplace_back(phase, t); }

std::vector<std::pair<int, float>> run_from(double start_seconds) {
    clock_now = first_reading_ms;
    origin_ms = timeline_origin_ms(clock_now, start_seconds);
    drawn.clear();
    run_phases(next_scripted_time, record_frame);
    return drawn;
}

TEST(StartTime, FirstFrameIsAtTheStartAndTheShowEndsAtItsEnd) {
    const struct {
        double start;
        float first_t;
        int last_phase;
    } cases[] = {
        {0.0, 0.0f, 3}, {0.5, 0.5f, 3}, {13.0, 13.0f, 3}, {36.25, 36.25f, 3}, {52.0, 52.0f, 3}, {55.0, 55.0f, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        const auto frames = run_from(c.start);
        ASSERT_FALSE(frames.empty());
        EXPECT_EQ(frames.front().second, c.first_t);
        EXPECT_EQ(frames.back().first, c.last_phase);
        EXPECT_GE(frames.back().second, phase3_end);
        if (frames.size() > 1) {
            EXPECT_LT(frames[frames.size() - 2].second, phase3_end) << "no frame after the end";
        }
        // Clock time run: what is left of the show, to within a frame.
        const double ran_s = (clock_now - first_reading_ms - frame_step_ms) / 1000.0;
        EXPECT_NEAR(ran_s, phase3_end - c.start, frame_step_ms / 1000.0);
    }
}

// Phases that end before the start are not drawn beyond the one frame the schedule draws before it
// looks at the time; from 52 s the rest is the closing phase.
TEST(StartTime, PhasesBeforeTheStartAreSkipped) {
    const auto frames = run_from(52.0);
    ASSERT_GE(frames.size(), 3u);
    EXPECT_EQ(frames[0].first, 1);
    for (std::size_t i = 1; i < frames.size(); ++i) EXPECT_EQ(frames[i].first, 3) << i;
    const auto middle = run_from(20.0);
    EXPECT_EQ(middle[1].first, 2);
    EXPECT_EQ(middle[1].second, frame_time(first_reading_ms + frame_step_ms, origin_ms));
}

// Starting at 0 times frames exactly as the show always has: the origin is the clock reading.
TEST(StartTime, StartAtZeroKeepsTheClockReadingAsOrigin) {
    for (const std::uint32_t now : {0u, 1u, 999u, 123457u, 16777217u}) {
        EXPECT_EQ(timeline_origin_ms(now, 0.0), static_cast<float>(now)) << now;
    }
}

}  // namespace
