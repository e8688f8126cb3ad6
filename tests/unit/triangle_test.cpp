// Triangle rasterizer: covered cells and edges, vertex order, clipping, degenerate triangles,
// flat light, depth and the mirrored rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <string>

#include "primitives/ball.h"
#include "primitives/light.h"
#include "primitives/triangle.h"
#include "shading/colour_cube.h"
#include "shading/kernel_choice.h"
#include "shading/render_buffers.h"

namespace {

// The rasterizer in its plainest form: every cell of the screen box works out its three weights and
// is written where all lie within 0..100. draw_triangle leaves out the cells it finds cannot pass,
// so it must write exactly what this writes.
void reference_triangle(const float (&t)[9], float red, float green, float blue) {
    const vec3 v0{t[0], t[1], t[2]};
    const vec3 v1{t[3], t[4], t[5]};
    const vec3 v2{t[6], t[7], t[8]};
    const vec3 e1 = vec_sub(v1, v0);
    const vec3 e2 = vec_sub(v2, v0);
    const double x1 = e1.x, y1 = e1.y, z1 = e1.z;
    const vec3 normal{static_cast<float>(y1 * e2.z - z1 * e2.y), static_cast<float>(z1 * e2.x - x1 * e2.z),
                      static_cast<float>(x1 * e2.y - y1 * e2.x)};
    const float light = square(vec_dot(vec_normalize(normal), light_dir));
    const float r = red * light, g = green * light, b = blue * light;
    const double s0 = projection_scale(v0.z), s1 = projection_scale(v1.z), s2 = projection_scale(v2.z);
    const float p0x = guard_zero(static_cast<float>(s0 * v0.x));
    const float p0y = static_cast<float>(s0 * v0.y);
    const float p1x = static_cast<float>(s1 * v1.x), p1y = static_cast<float>(s1 * v1.y);
    const float p2x = static_cast<float>(s2 * v2.x), p2y = static_cast<float>(s2 * v2.y);
    const float c2 = p2x * p0y - p2y * p0x;
    const float c1_raw = p0x * p1y - p1x * p0y;
    const float det = guard_zero((p0x - p2x) * c1_raw + (p0x - p1x) * c2);
    const float c1 = guard_zero(c1_raw);
    const int first_column = box_edge(40.0f + min_f(min_f(p0x, p1x), p2x), 80.0f);
    const int last_column = box_edge(40.0f + max_f(max_f(p0x, p1x), p2x), 80.0f);
    const int first_row = box_edge(25.0f + min_f(min_f(p0y, p1y), p2y), 50.0f);
    const int last_row = box_edge(25.0f + max_f(max_f(p0y, p1y), p2y), 50.0f);
    const double q0x = p0x, q0y = p0y, q1x = p1x, q2x = p2x, P = static_cast<double>(p1x) - p0x;
    for (int i = first_column; i <= last_column; ++i) {
        for (int j = first_row; j <= last_row; ++j) {
            const double u = i - 40, v = j - 25;
            const double f = v * q0x - u * q0y;
            const double wa = 100.0 * (P * f + (q0x - u) * static_cast<double>(c1)) / det;
            const double wb = (static_cast<double>(c2) * wa + 100.0 * f) / c1;
            const double wc = (100.0 * u - q1x * wb - q2x * wa) / q0x;
            if (!(wa >= 0.0 && wa <= 100.0 && wb >= 0.0 && wb <= 100.0 && wc >= 0.0 && wc <= 100.0)) continue;
            plot_depth(i, 50 - j, static_cast<float>((wc * v0.z + wb * v1.z + wa * v2.z) / 100.0), r, g, b);
        }
    }
}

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

TEST_F(Triangle, EveryKernelWritesWhatWorkingOutTheWholeBoxWrites) {
    // Ordinary triangles of every size and depth, slivers, triangles with collinear or equal corners,
    // upright edges, corners on the centre column (the guarded divisor) and far beyond the screen; drawn over a
    // backdrop of mixed depths so that the depth test decides too.
    std::mt19937 random(20261213);
    std::uniform_real_distribution<float> spread(-1.0f, 1.0f);
    std::uniform_int_distribution<int> kind_of(0, 7);
    static colour expected_colours[buffer_cells];
    static float expected_depths[buffer_cells];
    const kernel_version versions[] = {kernel_version::plain, kernel_version::avx2, kernel_version::avx512};
    for (int n = 0; n < 3000; ++n) {
        float t[9];
        const int kind = kind_of(random);
        const float reach = kind == 0 ? 0.3f : kind == 1 ? 60.0f : 12.0f;
        for (float& value : t) value = reach * spread(random);
        for (int k = 2; k < 9; k += 3) t[k] = 100.0f * spread(random);
        if (kind == 2) {  // a sliver: the third corner close to the line through the first two
            const float w = spread(random);
            for (int k = 0; k < 3; ++k) t[6 + k] = t[k] + w * (t[3 + k] - t[k]) + 1e-4f * spread(random);
        }
        if (kind == 3) {  // collinear corners, exactly
            for (int k = 0; k < 3; ++k) t[6 + k] = t[k] + 0.5f * (t[3 + k] - t[k]);
        }
        if (kind == 4) t[0] = 0.0f;                                 // P0 on the centre column
        if (kind == 5) std::memcpy(t + 3, t, 3 * sizeof(float));    // two equal corners
        if (kind == 6) {                                            // corners on whole cells
            for (int k = 0; k < 9; k += 3) t[k] = static_cast<float>(static_cast<int>(t[k]));
            for (int k = 1; k < 9; k += 3) t[k] = static_cast<float>(static_cast<int>(t[k]));
            for (int k = 2; k < 9; k += 3) t[k] = 0.0f;
        }
        if (kind == 7) {  // an edge all but upright on the screen, so a weight barely changes down a column
            t[3] = t[0] + 1e-4f * spread(random);
            t[5] = t[2];
        }
        SCOPED_TRACE(testing::Message() << "triangle " << n << " kind " << kind);
        const float backdrop = 40.0f * spread(random);
        for (int i = 0; i < buffer_cells; ++i) {
            colour_buffer[i] = {0.0f, 0.0f, 0.0f};
            depth_buffer[i] = (i % 3 == 0) ? backdrop : reset_depth;
        }
        reference_triangle(t, 0.9f, 0.6f, 0.3f);
        std::memcpy(expected_colours, colour_buffer, sizeof colour_buffer);
        std::memcpy(expected_depths, depth_buffer, sizeof depth_buffer);
        for (const kernel_version version : versions) {
            cap_kernel_version(version);
            for (int i = 0; i < buffer_cells; ++i) {
                colour_buffer[i] = {0.0f, 0.0f, 0.0f};
                depth_buffer[i] = (i % 3 == 0) ? backdrop : reset_depth;
            }
            std::memcpy(triangle_slots[0], t, sizeof t);
            draw_triangle(0, 0.9f, 0.6f, 0.3f);
            const char* const name = kernel_version_name(kernel_version_in_use());
            cap_kernel_version(kernel_version::avx512);
            ASSERT_EQ(std::memcmp(depth_buffer, expected_depths, sizeof depth_buffer), 0) << name;
            ASSERT_EQ(std::memcmp(colour_buffer, expected_colours, sizeof colour_buffer), 0) << name;
        }
    }
}

}  // namespace
