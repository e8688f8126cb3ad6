// Cube lattice: the model slots, the last drawn triangle, and the picture at rest and at 36 s.
#include <gtest/gtest.h>

#include <cmath>

#include "primitives/triangle.h"
#include "primitives/vector.h"
#include "scenes/scenes.h"
#include "shading/colour_cube.h"
#include "shading/render_buffers.h"

namespace {

// The cube with corners at +-1, slots 1 to 12: x0, y0, z0, x1, y1, z1, x2, y2, z2 per row.
const float cube_model[12][9] = {
    {1, 1, 1, 1, -1, 1, -1, 1, 1},     {-1, -1, 1, 1, -1, 1, -1, 1, 1},   {1, 1, -1, 1, -1, -1, -1, 1, -1},
    {-1, -1, -1, 1, -1, -1, -1, 1, -1}, {1, 1, 1, 1, -1, -1, 1, 1, -1},    {1, 1, 1, 1, -1, -1, 1, -1, 1},
    {-1, 1, 1, -1, -1, -1, -1, 1, -1}, {-1, 1, 1, -1, -1, -1, -1, -1, 1}, {1, 1, 1, -1, 1, -1, 1, 1, -1},
    {1, 1, 1, -1, 1, -1, -1, 1, 1},    {1, -1, 1, -1, -1, -1, 1, -1, -1}, {1, -1, 1, -1, -1, -1, -1, -1, 1},
};

class CubeLattice : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < buffer_cells; ++i) {
            colour_buffer[i] = colour{0.0f, 0.0f, 0.0f};
            depth_buffer[i] = reset_depth;
        }
    }
};

TEST_F(CubeLattice, SlotsOneToTwelveHoldTheModelAfterEveryCall) {
    for (float t : {0.0f, 36.0f, 47.25f}) {
        SCOPED_TRACE(testing::Message() << "t=" << t);
        for (int slot = 1; slot <= 13; ++slot) {
            for (int v = 0; v < 9; ++v) triangle_slots[slot][v] = 50.0f + static_cast<float>(slot);
        }
        scene_cube_lattice(t);
        for (int slot = 1; slot <= 12; ++slot) {
            for (int v = 0; v < 9; ++v) EXPECT_EQ(triangle_slots[slot][v], cube_model[slot - 1][v]) << slot << ":" << v;
        }
        for (int v = 0; v < 9; ++v) EXPECT_EQ(triangle_slots[13][v], 63.0f);  // beyond the model: untouched
    }
}

TEST_F(CubeLattice, SlotZeroHoldsTheLastTriangleOfTheLastCubeTurnedByTheTime) {
    // Cube (4, 4), model slot 12, placed at x and y offset -2 and bobbed by cos(16 t), then turned by (t, t, t).
    for (double t : {0.0, 36.0, 50.3}) {
        SCOPED_TRACE(testing::Message() << "t=" << t);
        const float time = static_cast<float>(t);
        scene_cube_lattice(time);
        const double s = std::sin(time), c = std::cos(time);
        const double bob = std::cos(16.0 * time);
        for (int v = 0; v < 9; v += 3) {
            const double x = 3.0 * (0.4 * cube_model[11][v] - 2.0);
            const double y = 3.0 * (0.4 * cube_model[11][v + 1] - 2.0);
            const double z = 3.0 * (0.4 * cube_model[11][v + 2] + 2.0 * bob);
            const double y1 = y * c + z * s, z1 = z * c - y * s;
            const double x2 = x * c + z1 * s, z2 = z1 * c - x * s;
            const double x3 = x2 * c + y1 * s, y3 = y1 * c - x2 * s;
            EXPECT_NEAR(triangle_slots[0][v], x3, 2e-5) << "vertex " << v / 3;
            EXPECT_NEAR(triangle_slots[0][v + 1], y3, 2e-5) << "vertex " << v / 3;
            EXPECT_NEAR(triangle_slots[0][v + 2], z2, 2e-5) << "vertex " << v / 3;
        }
    }
}

TEST_F(CubeLattice, AtRestTheCubesFaceTheViewerInYellowWithGapsBetweenThem) {
    // Every cube at z = 6, front faces at depth 7.2; every visible face is lit at a third.
    scene_cube_lattice(0.0f);
    struct cell_case {
        int x, y;
        bool covered;
    };
    const cell_case cases[] = {
        {40, 25, true},   // cube (2, 2), centre (0, 0)
        {52, 13, true},   // cube (1, 1), centre (3, 3): y points up on screen
        {16, 49, true},   // cube (4, 4), centre (-6, -6)
        {46, 25, false},  // between cubes (2, 2) and (1, 2)
        {40, 31, false},  // between cubes (2, 2) and (2, 3)
        {65, 25, false},  // right of the grid: x centres are 3, 0, -3, -6
    };
    for (const cell_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "cell " << c.x << "," << c.y);
        const int i = buffer_index(c.x, c.y);
        if (!c.covered) {
            EXPECT_EQ(depth_buffer[i], reset_depth);
            continue;
        }
        EXPECT_NEAR(depth_buffer[i], 7.2, 1e-5);
        EXPECT_NEAR(colour_buffer[i].red, 1.0 / 3.0, 1e-5);
        EXPECT_NEAR(colour_buffer[i].green, 1.0 / 3.0, 1e-5);
        EXPECT_EQ(colour_buffer[i].blue, 0.0f);
    }
}

TEST_F(CubeLattice, AtThirtySixEachCubeShowsTheColourOfItsColumnIndexAndBobsByItsProduct) {
    // Cells at projected cube centres; the hue (red and blue relative to green) is cos^2(36 I)
    // and 1 - cos^2(36 I), the depth lies within the cube's half-diagonal of its turned centre.
    struct cube_case {
        int x, y, I;
        double centre_z;
    };
    const cube_case cases[] = {
        {60, 20, 2, 0.0856},   // cube (2, 2)
        {40, 39, 1, 2.582},    // cube (1, 1)
        {18, 32, 1, 2.8803},   // cube (1, 2)
        {51, 33, 3, -3.3192},  // cube (3, 1)
        {62, 28, 4, -6.2458},  // cube (4, 1)
    };
    scene_cube_lattice(36.0f);
    for (const cube_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "cell " << c.x << "," << c.y);
        const colour got = colour_buffer[buffer_index(c.x, c.y)];
        const double q = std::cos(36.0 * c.I);
        ASSERT_GT(got.green, 0.0f);
        EXPECT_NEAR(got.red / got.green, q * q, 1e-4);
        EXPECT_NEAR(got.blue / got.green, 1.0 - q * q, 1e-4);
        EXPECT_NEAR(depth_buffer[buffer_index(c.x, c.y)], c.centre_z, 1.2 * std::sqrt(3.0));
    }
}

}  // namespace
