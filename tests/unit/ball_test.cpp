// Ball splatter and the shared depth-tested write: disc coverage, surface depth, light, clipping.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "primitives/ball.h"
#include "shading/colour_cube.h"
#include "shading/kernel_choice.h"
#include "shading/render_buffers.h"

namespace {

class Ball : public ::testing::Test {
protected:
    void SetUp() override {
        reset_depth_everywhere(reset_depth);
    }

    // Every cell, guard cells included, black at the given depth, so any write shows.
    static void reset_depth_everywhere(float depth) {
        reset_render_buffers();
        for (int i = 0; i < buffer_cells; ++i) {
            colour_buffer[i] = {0.0f, 0.0f, 0.0f};
            depth_buffer[i] = depth;
        }
    }

    static void place_ball(float x, float y, float z, float radius) {
        ball_table[3][0] = x;
        ball_table[3][1] = y;
        ball_table[3][2] = z;
        ball_table[3][3] = radius;
    }

    static bool written(int column, int row) { return depth_buffer[buffer_index(column, row)] != reset_depth; }
    static float depth(int column, int row) { return depth_buffer[buffer_index(column, row)]; }
    static float light(int column, int row) { return colour_buffer[buffer_index(column, row)].red; }

    static int written_count() {
        int n = 0;
        for (int i = 0; i < buffer_cells; ++i) n += depth_buffer[i] != reset_depth;
        return n;
    }

    // True when exactly the cells within radius (cells) of (40, 25) were written.
    static void expect_disc(int radius) {
        for (int c = 0; c < buffer_columns; ++c) {
            for (int r = 0; r < buffer_rows; ++r) {
                const bool inside = (c - 40) * (c - 40) + (r - 25) * (r - 25) <= radius * radius;
                ASSERT_EQ(written(c, r), inside) << "cell " << c << "," << r;
            }
        }
    }
};

TEST_F(Ball, PlotDepthWritesOnGreaterOrEqualDepth) {
    struct plot_case {
        int column;
        float depth;
        bool writes;
    };
    const plot_case cases[] = {{3, 5.0f, true}, {4, 4.999f, false}, {5, 6.0f, true}};
    for (const plot_case &p : cases) {
        SCOPED_TRACE(p.column);
        const int cell = buffer_index(p.column, 7);
        depth_buffer[cell] = 5.0f;
        colour_buffer[cell] = {0.5f, 0.5f, 0.5f};
        plot_depth(p.column, 7, p.depth, 0.1f, 0.2f, 0.3f);
        EXPECT_EQ(depth_buffer[cell], p.writes ? p.depth : 5.0f);
        EXPECT_EQ(colour_buffer[cell].red, p.writes ? 0.1f : 0.5f);
        EXPECT_EQ(colour_buffer[cell].green, p.writes ? 0.2f : 0.5f);
        EXPECT_EQ(colour_buffer[cell].blue, p.writes ? 0.3f : 0.5f);
    }
    plot_depth(80, 50, 1.0f, 1.0f, 1.0f, 1.0f);  // the guard corner is a cell like any other
    EXPECT_EQ(depth(80, 50), 1.0f);
}

TEST_F(Ball, BallAtTheOriginCoversItsDiscWithSurfaceDepthAndLight) {
    place_ball(0.0f, 0.0f, 0.0f, 2.0f);
    draw_ball(3, 1.0f, 1.0f, 1.0f);
    expect_disc(8);
    EXPECT_EQ(written_count(), 197);

    EXPECT_EQ(depth(40, 25), 8.0f);
    EXPECT_NEAR(light(40, 25), 1.0f / 3.0f, 1e-6f);
    const int rim[][2] = {{32, 25}, {48, 25}, {40, 17}, {40, 33}};
    for (const auto &cell : rim) {
        SCOPED_TRACE(testing::Message() << "rim " << cell[0] << "," << cell[1]);
        EXPECT_EQ(depth(cell[0], cell[1]), 0.0f);
        EXPECT_NEAR(light(cell[0], cell[1]), 1.0f / 3.0f, 1e-6f);
    }
    EXPECT_NEAR(depth(35, 20), std::sqrt(14.0f), 1e-5f);
    EXPECT_NEAR(light(35, 20), 0.9835f, 1e-4f);
    EXPECT_NEAR(light(35, 30), 0.0729f, 1e-4f);

    // Lit from up and to the left: the brightest cell is (35, 21).
    const colour *brightest = std::max_element(colour_buffer, colour_buffer + buffer_cells,
                                               [](const colour &a, const colour &b) { return a.red < b.red; });
    const int index = static_cast<int>(brightest - colour_buffer);
    EXPECT_EQ(index, buffer_index(35, 21));
    EXPECT_NEAR(brightest->red, 0.9913f, 1e-4f);
    // Full light scales each channel.
    EXPECT_EQ(colour_buffer[index].green, brightest->red);
}

TEST_F(Ball, ColourChannelsAreScaledByTheLight) {
    place_ball(0.0f, 0.0f, 0.0f, 2.0f);
    draw_ball(3, 0.9f, 0.6f, 0.3f);
    const colour c = colour_buffer[buffer_index(40, 25)];
    EXPECT_NEAR(c.red, 0.3f, 1e-6f);
    EXPECT_NEAR(c.green, 0.2f, 1e-6f);
    EXPECT_NEAR(c.blue, 0.1f, 1e-6f);
}

TEST_F(Ball, DistantBallIsDrawnSmallerAtItsDepth) {
    place_ball(0.0f, 0.0f, -100.0f, 2.0f);
    draw_ball(3, 1.0f, 1.0f, 1.0f);
    expect_disc(6);
    EXPECT_EQ(written_count(), 113);
    EXPECT_EQ(depth(40, 25), -94.0f);
}

TEST_F(Ball, NegativeRadiusDrawsLikeItsAbsoluteValue) {
    place_ball(0.0f, 0.0f, 0.0f, 2.0f);
    draw_ball(3, 1.0f, 1.0f, 1.0f);
    std::array<float, buffer_cells> depths;
    std::copy(depth_buffer, depth_buffer + buffer_cells, depths.begin());

    SetUp();
    place_ball(0.0f, 0.0f, 0.0f, -2.0f);
    draw_ball(3, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(written_count(), 197);
    for (int i = 0; i < buffer_cells; ++i) ASSERT_EQ(depth_buffer[i], depths[i]) << "index " << i;
}

TEST_F(Ball, RimCellsFollowTheRoundedHalfChord) {
    // R = 2 and the centre 2^-12 right of column 40: at (40, 23) the half chord sqrt(4 - 2^-24)
    // rounds to 2 in single precision, which reaches dy = 2, so the cell is drawn at depth 0
    // although it lies a hair outside the exact disc.
    place_ball(std::ldexp(1.0f, -14), 0.0f, 0.0f, 0.5f);
    draw_ball(3, 1.0f, 1.0f, 1.0f);
    EXPECT_TRUE(written(40, 23));
    EXPECT_TRUE(written(40, 27));
    EXPECT_EQ(depth(40, 23), 0.0f);
    EXPECT_FALSE(written(38, 25));
    EXPECT_TRUE(written(42, 25));
}

TEST_F(Ball, BallOffToTheRightWritesOnlyTheGuardCell) {
    place_ball(12.0f, 0.0f, 0.0f, 2.0f);  // disc centre at column 88
    draw_ball(3, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(written_count(), 1);
    EXPECT_EQ(depth(80, 25), 0.0f);
}

TEST_F(Ball, RadiusZeroWritesAtMostTheCentreCellInBlack) {
    place_ball(0.0f, 0.0f, 0.0f, 0.0f);
    colour_buffer[buffer_index(40, 25)] = {0.5f, 0.5f, 0.5f};
    draw_ball(3, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(written_count(), 1);
    EXPECT_EQ(depth(40, 25), 0.0f);
    EXPECT_EQ(light(40, 25), 0.0f);

    SetUp();
    place_ball(0.1f, 0.0f, 0.0f, 0.0f);
    draw_ball(3, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(written_count(), 0);
}

TEST_F(Ball, EqualDepthWritesAndNearerDepthHides) {
    place_ball(0.0f, 0.0f, 0.0f, 2.0f);
    depth_buffer[buffer_index(40, 25)] = 8.0f;
    draw_ball(3, 1.0f, 1.0f, 1.0f);
    EXPECT_NEAR(light(40, 25), 1.0f / 3.0f, 1e-6f);

    reset_depth_everywhere(8.5f);
    draw_ball(3, 1.0f, 1.0f, 1.0f);
    for (int i = 0; i < buffer_cells; ++i) {
        ASSERT_EQ(depth_buffer[i], 8.5f);
        ASSERT_EQ(colour_buffer[i].red, 0.0f);
    }
}

TEST_F(Ball, PositiveYIsDownTheScreen) {
    place_ball(0.0f, 3.0f, 0.0f, 1.0f);  // disc centre at row 37, radius 4 cells
    draw_ball(3, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(depth(40, 37), 4.0f);
    EXPECT_TRUE(written(40, 33));
    EXPECT_TRUE(written(40, 41));
    EXPECT_FALSE(written(40, 32));
    EXPECT_FALSE(written(40, 25));
}

TEST_F(Ball, BallsTogetherDrawTheSameCellsAsOneByOne) {
    // Balls x, y, z, radius: a ball twice in two colours (a tie goes to the later), overlapping balls
    // in front of and behind each other, one partly behind a cell already drawn, balls past the edges
    // and off the screen, a NaN ball, and more balls than one run takes.
    constexpr int ball_count = ball_run_limit + 9;
    static ball_paint paints[ball_count];
    for (int n = 0; n < ball_count; ++n) {
        const float f = static_cast<float>(n);
        const float fixed[][4] = {{0.0f, 0.0f, 0.0f, 2.0f},    {0.0f, 0.0f, 0.0f, 2.0f},   {1.5f, 0.5f, 10.0f, 1.5f},
                                  {-1.0f, 0.2f, -20.0f, 2.5f}, {9.0f, 5.0f, 3.0f, 2.0f},   {30.0f, -2.0f, 0.0f, 4.0f},
                                  {NAN, 1.0f, 0.0f, 2.0f},     {-6.0f, -4.0f, 40.0f, -1.0f}};
        const bool listed = n < static_cast<int>(sizeof fixed / sizeof fixed[0]);
        for (int k = 0; k < 4; ++k) {
            ball_table[n][k] = listed ? fixed[n][k] : std::sin(f * (k + 1.3f)) * (k == 3 ? 1.5f : 6.0f);
        }
        paints[n] = ball_paint{n, 0.01f * f, 1.0f - 0.01f * f, 0.5f};
    }
    static colour together[buffer_cells];
    static float together_depth[buffer_cells];
    for (int version = 0; version < kernel_version_count; ++version) {
        cap_kernel_version(static_cast<kernel_version>(version));
        SCOPED_TRACE(kernel_version_name(kernel_version_in_use()));
        SetUp();
        depth_buffer[buffer_index(41, 25)] = 4.0f;  // in front of the first balls' edge, behind their middle
        draw_balls(paints, ball_count);
        std::copy(colour_buffer, colour_buffer + buffer_cells, together);
        std::copy(depth_buffer, depth_buffer + buffer_cells, together_depth);
        SetUp();
        depth_buffer[buffer_index(41, 25)] = 4.0f;
        for (const ball_paint& b : paints) draw_ball(b.index, b.red, b.green, b.blue);
        EXPECT_EQ(std::memcmp(together, colour_buffer, sizeof together), 0);
        EXPECT_EQ(std::memcmp(together_depth, depth_buffer, sizeof together_depth), 0);
        const colour middle = colour_buffer[buffer_index(40, 25)];
        const float lit = middle.blue * 2.0f;  // blue is 0.5 times the light, exactly
        EXPECT_EQ(middle.green, paints[1].green * lit) << "the later of two equal balls";
    }
    cap_kernel_version(kernel_version::avx512);
}

}  // namespace
