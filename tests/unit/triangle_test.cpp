// Triangle rasterizer: covered cells and edges, vertex order, clipping, degenerate triangles,
// flat light, depth and the mirrored rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "primitives/ball.h"
#include "primitives/triangle.h"
#include "shading/colour_cube.h"
#include "shading/render_buffers.h"

namespace {

class Triangle : public ::testing::Test {
protected:
    void SetUp() override {
        reset_render_buffers();
        for (int i = 0; i < buffer_cells; ++i) {  // guard cells too, so any write shows
            colour_buffer[i] = {0.0f, 0.0f, 0.0f};
            depth_buffer[i] = reset_depth;
        }
    }

    static void place(const vec3 (&v)[3]) {
        for (int k = 0; k < 3; ++k) {
            triangle_slots[0][3 * k] = v[k].x;
            triangle_slots[0][3 * k + 1] = v[k].y;
            triangle_slots[0][3 * k + 2] = v[k].z;
        }
    }

    static bool written(int column, int row) { return depth_buffer[buffer_index(column, row)] != reset_depth; }
    static float depth(int column, int row) { return depth_buffer[buffer_index(column, row)]; }

    static int written_count() {
        int n = 0;
        for (int i = 0; i < buffer_cells; ++i) n += depth_buffer[i] != reset_depth;
        return n;
    }

    // The cells (column + p, row - q) with p, q >= 0 and p + q <= legs were written, at the given
    // depth and colour, and no others. Where the weights on the hypotenuse are not exact in
    // binary, rounding decides its cells, so they are only checked when exact is set.
    static void expect_right_triangle(int column, int row, int legs, float z, colour c, bool exact = true) {
        for (int i = 0; i < buffer_columns; ++i) {
            for (int j = 0; j < buffer_rows; ++j) {
                const int p = i - column;
                const int q = row - j;
                const bool inside = p >= 0 && q >= 0 && p + q <= legs;
                if (!exact && inside && p + q == legs && !written(i, j)) continue;
                ASSERT_EQ(written(i, j), inside) << "cell " << i << "," << j;
                if (!inside) continue;
                const colour got = colour_buffer[buffer_index(i, j)];
                ASSERT_EQ(depth(i, j), z) << "cell " << i << "," << j;
                ASSERT_NEAR(got.red, c.red, 1e-6f);
                ASSERT_NEAR(got.green, c.green, 1e-6f);
                ASSERT_NEAR(got.blue, c.blue, 1e-6f);
            }
        }
    }
};

TEST_F(Triangle, RightTriangleCoversItsEdgesInEveryVertexOrder) {
    // Projects to (4, 4), (20, 4), (4, 20): shown at columns 44.., rows ..21, mirrored upwards.
    const vec3 corners[3] = {{1.0f, 1.0f, 0.0f}, {5.0f, 1.0f, 0.0f}, {1.0f, 5.0f, 0.0f}};
    int order[3] = {0, 1, 2};
    do {
        SCOPED_TRACE(testing::Message() << "order " << order[0] << order[1] << order[2]);
        SetUp();
        place({corners[order[0]], corners[order[1]], corners[order[2]]});
        draw_triangle(0, 0.9f, 0.6f, 0.3f);
        expect_right_triangle(44, 21, 16, 0.0f, {0.3f, 0.2f, 0.1f});
        EXPECT_EQ(written_count(), 153);
    } while (std::next_permutation(order, order + 3));
}

TEST_F(Triangle, ProjectionScaleFollowsDepth) {
    place({{1.0f, 1.0f, -100.0f}, {5.0f, 1.0f, -100.0f}, {1.0f, 5.0f, -100.0f}});  // scale 3
    draw_triangle(0, 1.0f, 1.0f, 1.0f);
    expect_right_triangle(43, 22, 12, -100.0f, {1.0f / 3.0f, 1.0f / 3.0f, 1.0f / 3.0f}, false);

    SetUp();
    place({{1.0f, 1.0f, 100.0f}, {5.0f, 1.0f, 100.0f}, {1.0f, 5.0f, 100.0f}});  // scale 5
    draw_triangle(0, 1.0f, 1.0f, 1.0f);
    expect_right_triangle(45, 20, 20, 100.0f, {1.0f / 3.0f, 1.0f / 3.0f, 1.0f / 3.0f}, false);
}

TEST_F(Triangle, InexactEdgeCellsFollowTheWeightsAsWritten) {
    // At scale 3 the long edge's weights are thirds, not exact in binary, so which of its 13 cells
    // are drawn depends on the vertex order and on forming a, b and c in double, left to right as
    // written, with c from the x relation. Column 43 + p, row 22 - (12 - p), p = 0..12.
    const vec3 corners[3] = {{1.0f, 1.0f, -100.0f}, {5.0f, 1.0f, -100.0f}, {1.0f, 5.0f, -100.0f}};
    struct order_case {
        int order[3];
        const char *long_edge;
        int count;
    };
    const order_case cases[] = {
        {{0, 1, 2}, "1101011101111", 88}, {{0, 2, 1}, "1001011101111", 87},
        {{1, 0, 2}, "1111011101001", 87}, {{1, 2, 0}, "1111111111111", 91},
        {{2, 0, 1}, "1001011101111", 86}, {{2, 1, 0}, "1111111111111", 88},
    };
    for (const order_case &c : cases) {
        SCOPED_TRACE(testing::Message() << "order " << c.order[0] << c.order[1] << c.order[2]);
        SetUp();
        place({corners[c.order[0]], corners[c.order[1]], corners[c.order[2]]});
        draw_triangle(0, 1.0f, 1.0f, 1.0f);
        std::string edge;
        for (int p = 0; p <= 12; ++p) edge += written(43 + p, 10 + p) ? '1' : '0';
        EXPECT_EQ(edge, c.long_edge);
        EXPECT_EQ(written_count(), c.count);
    }
}

TEST_F(Triangle, DepthIsInterpolatedLinearlyAcrossTheScreen) {
    // Projects to (4, 4) at z 0, (12, 3) at z -100 and (5, 20) at z 100.
    place({{1.0f, 1.0f, 0.0f}, {4.0f, 1.0f, -100.0f}, {1.0f, 4.0f, 100.0f}});
    draw_triangle(0, 1.0f, 1.0f, 1.0f);
    // At a covered cell (u, v) the depth lies on the plane through the projected vertices.
    const double p[3][3] = {{4, 4, 0}, {12, 3, -100}, {5, 20, 100}};
    const double ux = p[1][0] - p[0][0], uy = p[1][1] - p[0][1], uz = p[1][2] - p[0][2];
    const double vx = p[2][0] - p[0][0], vy = p[2][1] - p[0][1], vz = p[2][2] - p[0][2];
    const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    const int cells[][2] = {{5, 5}, {8, 6}, {6, 14}, {7, 10}};
    for (const auto &cell : cells) {
        const int u = cell[0];
        const int v = cell[1];
        SCOPED_TRACE(testing::Message() << "u " << u << " v " << v);
        const double z = p[0][2] - (nx * (u - p[0][0]) + ny * (v - p[0][1])) / nz;
        ASSERT_TRUE(written(40 + u, 25 - v));
        EXPECT_NEAR(depth(40 + u, 25 - v), z, 1e-4);
    }
}

TEST_F(Triangle, LargeTriangleCoversEveryCellIncludingTheGuards) {
    place({{-30.0f, -30.0f, 0.0f}, {30.0f, -30.0f, 0.0f}, {0.0f, 30.0f, 0.0f}});
    draw_triangle(0, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(written_count(), buffer_cells);
}

TEST_F(Triangle, PointTriangleWritesOneBlackCentreCell) {
    place({{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}});
    colour_buffer[buffer_index(40, 25)] = {0.5f, 0.5f, 0.5f};
    draw_triangle(0, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(written_count(), 1);
    EXPECT_EQ(depth(40, 25), 0.0f);
    EXPECT_EQ(colour_buffer[buffer_index(40, 25)].red, 0.0f);
}

TEST_F(Triangle, EqualDepthWritesAndNearerDepthHides) {
    place({{1.0f, 1.0f, 0.0f}, {5.0f, 1.0f, 0.0f}, {1.0f, 5.0f, 0.0f}});
    depth_buffer[buffer_index(44, 21)] = 0.0f;
    depth_buffer[buffer_index(45, 20)] = 0.5f;
    draw_triangle(0, 1.0f, 1.0f, 1.0f);
    EXPECT_NEAR(colour_buffer[buffer_index(44, 21)].red, 1.0f / 3.0f, 1e-6f);
    EXPECT_EQ(colour_buffer[buffer_index(45, 20)].red, 0.0f);
    EXPECT_EQ(depth(45, 20), 0.5f);
}

TEST_F(Triangle, TrianglesMirrorRowsWhileBallsKeepYDownwards) {
    // The same positive y shows above the centre row for a triangle, below it for a ball.
    place({{1.0f, 1.0f, 0.0f}, {5.0f, 1.0f, 0.0f}, {1.0f, 5.0f, 0.0f}});
    draw_triangle(0, 1.0f, 1.0f, 1.0f);
    ball_table[0][0] = -3.0f;  // disc centre at column 28, row 37, radius 4 cells
    ball_table[0][1] = 3.0f;
    ball_table[0][2] = 0.0f;
    ball_table[0][3] = 1.0f;
    draw_ball(0, 1.0f, 1.0f, 1.0f);
    for (int i = 0; i < buffer_columns; ++i) {
        for (int j = 0; j < buffer_rows; ++j) {
            if (!written(i, j)) continue;
            if (i >= 44) {
                EXPECT_LE(j, 21) << "triangle cell " << i << "," << j;
            } else {
                EXPECT_GE(j, 33) << "ball cell " << i << "," << j;
            }
        }
    }
    EXPECT_TRUE(written(44, 5));
    EXPECT_TRUE(written(28, 41));

    SetUp();
    place({{1.0f, -1.0f, 0.0f}, {5.0f, -1.0f, 0.0f}, {1.0f, -5.0f, 0.0f}});  // all P.y < 0
    draw_triangle(0, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(written_count(), 153);
    for (int i = 0; i < buffer_columns; ++i) {
        for (int j = 0; j <= 25; ++j) ASSERT_FALSE(written(i, j)) << "cell " << i << "," << j;
    }
    EXPECT_TRUE(written(44, 29));
    EXPECT_TRUE(written(44, 45));
    EXPECT_TRUE(written(60, 29));
}

}  // namespace
