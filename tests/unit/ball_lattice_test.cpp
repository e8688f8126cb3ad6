// Ball lattice: ball records at rest and turned, the radius and spacing cycle, and the picture of 27 draws.
#include <gtest/gtest.h>

#include <cmath>

#include "primitives/ball.h"
#include "primitives/vector.h"
#include "scenes/scenes.h"
#include "shading/colour_cube.h"
#include "shading/render_buffers.h"

namespace {

// Used to build the times pi/2 and pi, where 3 cos t + 4 and cos 2t + 2 come out as the whole
// numbers 4, 1 and 1, 3 checked below.
constexpr double pi = 3.14159265358979323846;

// Every cell, guard cells included, black at the reset depth.
void clear_all_cells() {
    for (int i = 0; i < buffer_cells; ++i) {
        colour_buffer[i] = colour{0.0f, 0.0f, 0.0f};
        depth_buffer[i] = reset_depth;
    }
}

class BallLattice : public ::testing::Test {
protected:
    // Each test starts from black at reset_depth in every cell, so any cell a scene writes shows
    // against it.
    void SetUp() override {
        clear_all_cells();
    }
};

TEST_F(BallLattice, AtZeroTheLatticeIsUnturnedWithSpacingSevenAndRadiusThree) {
    const float untouched[4] = {11.0f, 12.0f, 13.0f, 14.0f};
    // Entry 27 gets values the scene has no reason to produce; checking them afterwards shows the
    // scene writes only entries 0 to 26.
    for (int v = 0; v < 4; ++v) ball_table[27][v] = untouched[v];
    scene_ball_lattice(0.0f);
    struct ball_case {
        int ball;
        float x, y, z;
    };
    // Ball n sits at spacing times (1 - J, 1 - I, 1 - K) with I = n / 9, J = n / 3 % 3, K = n % 3;
    // ball 9 gives I = 1, J = K = 0, so (7, 0, 7). At t = 0 the spacing is 3 cos 0 + 4 = 7.
    const ball_case cases[] = {
        {0, 7, 7, 7}, {1, 7, 7, 0}, {2, 7, 7, -7}, {3, 0, 7, 7}, {9, 7, 0, 7}, {13, 0, 0, 0}, {26, -7, -7, -7},
    };
    for (const ball_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "ball " << c.ball);
        EXPECT_EQ(ball_table[c.ball][0], c.x);
        EXPECT_EQ(ball_table[c.ball][1], c.y);
        EXPECT_EQ(ball_table[c.ball][2], c.z);
    }
    for (int ball = 0; ball < 27; ++ball) EXPECT_EQ(ball_table[ball][3], 3.0f) << "ball " << ball;
    for (int v = 0; v < 4; ++v) EXPECT_EQ(ball_table[27][v], untouched[v]);
}

// The lattice point of ball i = 9 I + 3 J + K turned by (t, t, t), worked out in double.
vec3 turned_lattice_point(int ball, double t, double spacing) {
    // Ball 14 splits into I = 1, J = 1, K = 2 and so lies at (0, 0, -spacing) before turning.
    const int I = ball / 9, J = ball / 3 % 3, K = ball % 3;
    const double x = spacing * (1 - J), y = spacing * (1 - I), z = spacing * (1 - K);
    const double s = std::sin(t), c = std::cos(t);
    // Turns about x, then about y, then about z, each by t. The order matters because the turns
    // don't commute; z2 is final because the last turn leaves z alone.
    const double y1 = y * c + z * s, z1 = z * c - y * s;
    const double x2 = x * c + z1 * s, z2 = z1 * c - x * s;
    const double x3 = x2 * c + y1 * s, y3 = y1 * c - x2 * s;
    // All the sums run in double and are narrowed once, which keeps the expected point within the
    // 1e-5 tolerance.
    return {static_cast<float>(x3), static_cast<float>(y3), static_cast<float>(z2)};
}

TEST_F(BallLattice, BallsAreTheTurnedLatticePointsWithBreathingSpacingAndRadius) {
    struct time_case {
        float t;
        double spacing, radius;
    };
    // The last two times have no tidy values, so the spacing 3 cos t + 4 and radius cos 2t + 2 are
    // evaluated directly.
    const time_case cases[] = {
        {static_cast<float>(pi / 2), 4.0, 1.0},
        {static_cast<float>(pi), 1.0, 3.0},
        {0.6f, 3.0 * std::cos(0.6) + 4.0, std::cos(1.2) + 2.0},
        {17.3f, 3.0 * std::cos(17.3) + 4.0, std::cos(34.6) + 2.0},
    };
    for (const time_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "t=" << c.t);
        scene_ball_lattice(c.t);
        for (int ball = 0; ball < 27; ++ball) {
            const vec3 expected = turned_lattice_point(ball, c.t, c.spacing);
            EXPECT_NEAR(ball_table[ball][0], expected.x, 1e-5) << "ball " << ball;
            EXPECT_NEAR(ball_table[ball][1], expected.y, 1e-5) << "ball " << ball;
            EXPECT_NEAR(ball_table[ball][2], expected.z, 1e-5) << "ball " << ball;
            EXPECT_NEAR(ball_table[ball][3], c.radius, 1e-6) << "ball " << ball;
        }
        // Ball 13 is I = J = K = 1, the origin. Each turn only multiplies and adds zeros, so it
        // stays exactly zero at every t.
        EXPECT_EQ(ball_table[13][0], 0.0f);  // the middle ball never moves
        EXPECT_EQ(ball_table[13][1], 0.0f);
        EXPECT_EQ(ball_table[13][2], 0.0f);
    }
}

TEST_F(BallLattice, LeavesTheRotationAtTheTime) {
    scene_ball_lattice(2.5f);
    // All three angles carry the same time, so one sine and one cosine, narrowed from double,
    // cover all six fields.
    const float s = static_cast<float>(std::sin(2.5)), c = static_cast<float>(std::cos(2.5));
    EXPECT_EQ(rotation_state.sin_a, s);
    EXPECT_EQ(rotation_state.sin_b, s);
    EXPECT_EQ(rotation_state.sin_c, s);
    EXPECT_EQ(rotation_state.cos_a, c);
    EXPECT_EQ(rotation_state.cos_b, c);
    EXPECT_EQ(rotation_state.cos_c, c);
}

TEST_F(BallLattice, AtZeroTheNearestMiddleBallFacesTheViewerInTheLatticeColour) {
    // Ball 12 at (0, 0, 7): disc radius 3 * 4.07 cells; its centre cell lies 12.21 in front of it,
    // lit at a third of (1, 1, 0.5).
    scene_ball_lattice(0.0f);
    // Cell (40, 25) is the screen centre, where ball 12's disc is centred.
    const int i = buffer_index(40, 25);
    // The ball's z of 7 plus its 12.21-cell disc radius gives the centre cell's depth 19.21.
    EXPECT_NEAR(depth_buffer[i], 19.21, 1e-4);
    EXPECT_NEAR(colour_buffer[i].red, 1.0 / 3.0, 1e-5);
    EXPECT_NEAR(colour_buffer[i].green, 1.0 / 3.0, 1e-5);
    EXPECT_NEAR(colour_buffer[i].blue, 0.5 / 3.0, 1e-5);
}

TEST_F(BallLattice, PictureIsTwentySevenBallsDrawnInOrderTintedByTheirPlace) {
    // Each time is drawn twice: once by the scene, and once by replaying 27 draw_ball calls over a
    // cleared buffer.
    for (float t : {0.0f, 0.9f, 22.7f}) {
        SCOPED_TRACE(testing::Message() << "t=" << t);
        clear_all_cells();
        scene_ball_lattice(t);
        // static keeps these full-buffer copies off the stack.
        static colour scene_colour[buffer_cells];
        static float scene_depth[buffer_cells];
        for (int i = 0; i < buffer_cells; ++i) {
            scene_colour[i] = colour_buffer[i];
            scene_depth[i] = depth_buffer[i];
        }

        clear_all_cells();
        for (int ball = 0; ball < 27; ++ball) {
            const float red = static_cast<float>(std::cos(static_cast<double>(static_cast<float>(ball / 9) * t)));
            const float green = static_cast<float>(std::cos(static_cast<double>(static_cast<float>(ball / 3 % 3) * t)));
            draw_ball(ball, red * red, green * green, 0.5f);
        }
        int drawn = 0;
        for (int i = 0; i < buffer_cells; ++i) {
            ASSERT_EQ(depth_buffer[i], scene_depth[i]) << "cell " << i;
            ASSERT_EQ(colour_buffer[i].red, scene_colour[i].red) << "cell " << i;
            ASSERT_EQ(colour_buffer[i].green, scene_colour[i].green) << "cell " << i;
            ASSERT_EQ(colour_buffer[i].blue, scene_colour[i].blue) << "cell " << i;
            // Counts the cells nearer than reset_depth. Requiring more than 200 stops a scene that
            // draws nothing from passing by matching an empty replay.
            drawn += scene_depth[i] > reset_depth;
        }
        EXPECT_GT(drawn, 200);
    }
}

}  // namespace
