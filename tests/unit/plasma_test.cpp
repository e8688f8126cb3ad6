// Plasma backdrop: ring values at fixed times, the vanishing rings at 5 pi, point symmetry and the backdrop depth rule.
#include <gtest/gtest.h>

#include <cmath>

#include "backdrop_cases.h"
#include "primitives/lib_trig.h"
#include "primitives/vector.h"
#include "scenes/scenes.h"
#include "shading/render_buffers.h"

namespace {

// pi is a double so that 5 * pi is rounded to float only once, at the call.
constexpr double pi = 3.14159265358979323846;

class Plasma : public ::testing::Test {
protected:
    // Every test starts from freshly reset buffers, so depth and colour checks see only what the
    // plasma drew.
    void SetUp() override { reset_render_buffers(); }
};

// At t = 0, k = cos 0 = 1 and orbit = 10 + 15 = 25. The two centres mirror through (40, 25), so
// the centre cell is 25 from both. Each ring is (1 + cos 25) / 2 ≈ 0.9956, and their product is ≈
// 0.991.
TEST_F(Plasma, AtZeroEveryCellIsAtTheBackdropWithHalfRedAndHalfBlue) {
    scene_plasma(0.0f);
    for (int x = 0; x < screen_columns; ++x) {
        for (int y = 0; y < screen_rows; ++y) {
            const int i = buffer_index(x, y);
            ASSERT_EQ(depth_buffer[i], backdrop_depth) << x << "," << y;
            ASSERT_EQ(colour_buffer[i].red, 0.5f) << x << "," << y;
            ASSERT_EQ(colour_buffer[i].blue, 0.5f) << x << "," << y;
        }
    }
    EXPECT_NEAR(colour_buffer[buffer_index(40, 25)].green, 0.991, 5e-4);
}

// 5π / 10 = π / 2, so k = cos(π / 2) is about -4e-8 in float. Even at a distance near 100, k × d
// is about 4e-6, whose cosine rounds to 1. Both rings are therefore exactly 1.
TEST_F(Plasma, AtFivePiTheRingsVanish) {
    scene_plasma(static_cast<float>(5.0 * pi));
    for (int x = 0; x < screen_columns; ++x) {
        for (int y = 0; y < screen_rows; ++y) ASSERT_EQ(colour_buffer[buffer_index(x, y)].green, 1.0f) << x << "," << y;
    }
}

// Blue is the same for every cell at a given t in this table, so it depends only on time.
TEST_F(Plasma, GreenAndBlueMatchValuesWorkedOutIndependentlyInSinglePrecision) {
    struct cell_case {
        float t;
        int x, y;
        float green, blue;
    };
    const cell_case cases[] = {
        {3.3f, 40, 25, 0.694712f, 0.102875f},  {3.3f, 0, 0, 0.002361f, 0.102875f},
        {3.3f, 79, 49, 0.058488f, 0.102875f},  {7.77f, 40, 25, 0.137595f, 0.362689f},
        {7.77f, 13, 37, 0.614719f, 0.362689f}, {12.5f, 79, 49, 0.010223f, 0.134699f},
        {12.5f, 13, 37, 0.348830f, 0.134699f}, {38.9f, 40, 25, 0.000434f, 0.424070f},
        {38.9f, 0, 0, 0.142662f, 0.424070f},
    };
    for (const cell_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "t=" << c.t << " cell " << c.x << "," << c.y);
        scene_plasma(c.t);
        const colour got = colour_buffer[buffer_index(c.x, c.y)];
        EXPECT_NEAR(got.green, c.green, 2e-6);
        EXPECT_NEAR(got.blue, c.blue, 2e-6);
    }
}

// Starting at 1 keeps the mirrored indices 80 - x and 50 - y at 79 and 49 at most. The 1e-4
// tolerance allows centres that miss exact mirroring by a rounding.
TEST_F(Plasma, RingCentresArePointSymmetricAboutTheScreenCentre) {
    for (float t : {0.0f, 3.3f, 7.77f, 12.5f, 21.04f}) {
        SCOPED_TRACE(testing::Message() << "t=" << t);
        scene_plasma(t);
        for (int x = 1; x < screen_columns; ++x) {
            for (int y = 1; y < screen_rows; ++y) {
                ASSERT_NEAR(colour_buffer[buffer_index(x, y)].green,
                            colour_buffer[buffer_index(80 - x, 50 - y)].green, 1e-4)
                    << x << "," << y;
            }
        }
    }
}

// Exact equality holds only while these steps repeat the scene's float operations in the same
// order.
TEST_F(Plasma, EveryCellIsTheProductOfItsTwoRingTermsToTheBit) {
    // Worked out one cell at a time from both centres: at 3.3 s the centres mirror each other exactly
    // through (40, 25), at 12.5 s they miss by a rounding, and at 0.011 s they miss so that about 30
    // columns mirror and the others do not, so every way of drawing the rings is seen.
    for (float t : {3.3f, 12.5f, 0.011f}) {
        SCOPED_TRACE(testing::Message() << "t=" << t);
        // At t = 0.011, k is just under 1 and orbit = 10 cos 0.066 + 15 ≈ 24.98.
        const float k = lib_cos(t / 10.0f);
        const float orbit = 10.0f * lib_cos(6.0f * t) + 15.0f;
        const float cx = orbit * lib_cos(3.0f * k);
        const float cy = orbit * lib_sin(3.0f * k);
        const vec3 centre1{40.0f + cx, 25.0f + cy, 0.0f};
        const vec3 centre2{40.0f - cx, 25.0f - cy, 0.0f};
        scene_plasma(t);
        for (int x = 0; x < screen_columns; ++x) {
            for (int y = 0; y < screen_rows; ++y) {
                const vec3 cell{static_cast<float>(x), static_cast<float>(y), 0.0f};
                // Each ring term lies in [0, 1], so green, their product, does too.
                const float ring1 = (1.0f + lib_cos(k * vec_distance(cell, centre1))) / 2.0f;
                const float ring2 = (1.0f + lib_cos(k * vec_distance(cell, centre2))) / 2.0f;
                ASSERT_EQ(colour_buffer[buffer_index(x, y)].green, ring1 * ring2) << x << "," << y;
            }
        }
    }
}

// 60 steps of 0.73 s sample t from 0 to 43.07 s. Red must stay exactly 0.5 and blue within [0,
// 0.5].
TEST_F(Plasma, ChannelsStayInRange) {
    for (int step = 0; step < 60; ++step) {
        const float t = 0.73f * static_cast<float>(step);
        scene_plasma(t);
        for (int x = 0; x < screen_columns; ++x) {
            for (int y = 0; y < screen_rows; ++y) {
                const colour c = colour_buffer[buffer_index(x, y)];
                ASSERT_EQ(c.red, 0.5f);
                ASSERT_TRUE(c.green >= 0.0f && c.green <= 1.0f) << "t=" << t << " " << c.green;
                ASSERT_TRUE(c.blue >= 0.0f && c.blue <= 0.5f) << "t=" << t << " " << c.blue;
            }
        }
    }
}

// Cells that should be painted end at backdrop_depth with red 0.5. The others keep their prepared
// depth and the marker colour, and the green check shows a marker left only where nothing was
// painted.
TEST_F(Plasma, PaintsOnlyAtOrBehindTheBackdropDepthAndNeverTheGuardCells) {
    prepare_backdrop_cases();
    scene_plasma(2.0f);
    for (const backdrop_case& c : backdrop_cases) {
        SCOPED_TRACE(testing::Message() << "cell " << c.x << "," << c.y << " at depth " << c.depth);
        const int i = buffer_index(c.x, c.y);
        EXPECT_EQ(depth_buffer[i], c.painted ? backdrop_depth : c.depth);
        EXPECT_EQ(colour_buffer[i].red, c.painted ? 0.5f : backdrop_marker.red);
        EXPECT_EQ(colour_buffer[i].green == backdrop_marker.green, !c.painted);
    }
    // Guard cells lie outside the screen loops, so they are checked separately.
    expect_guard_cells_untouched();
}

}  // namespace
