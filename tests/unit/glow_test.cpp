// Glow strokes: coverage falloff, scan ranges, clipping, the unscaled width, curves and the blend.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "primitives/glow.h"
#include "shading/kernel_choice.h"
#include "shading/render_buffers.h"

namespace {

class Glow : public ::testing::Test {
protected:
    void SetUp() override {
        reset_render_buffers();
        for (int i = 0; i < buffer_cells; ++i) {  // guard cells too
            glow_buffer[i] = 0.0f;
            colour_buffer[i] = {0.0f, 0.0f, 0.0f};
        }
        stroke_transform = {0.0f, 0.0f, 1.0f};
    }
    void TearDown() override { cap_kernel_version(kernel_version::avx512); }

    static float glow(int column, int row) { return glow_buffer[buffer_index(column, row)]; }

    // Bounding box and count of the cells a stroke touched (every scanned cell gets glow > 0).
    struct touched {
        int first_column = 1000, last_column = -1, first_row = 1000, last_row = -1, count = 0;
    };
    static touched touched_cells() {
        touched t;
        for (int c = 0; c < buffer_columns; ++c) {
            for (int r = 0; r < buffer_rows; ++r) {
                if (glow(c, r) == 0.0f) continue;
                t.first_column = std::min(t.first_column, c);
                t.last_column = std::max(t.last_column, c);
                t.first_row = std::min(t.first_row, r);
                t.last_row = std::max(t.last_row, r);
                ++t.count;
            }
        }
        return t;
    }

    static void expect_scan(int first_column, int last_column, int first_row, int last_row) {
        const touched t = touched_cells();
        EXPECT_EQ(t.first_column, first_column);
        EXPECT_EQ(t.last_column, last_column);
        EXPECT_EQ(t.first_row, first_row);
        EXPECT_EQ(t.last_row, last_row);
        EXPECT_EQ(t.count, (last_column - first_column + 1) * (last_row - first_row + 1));
    }
};

struct glow_point {
    int column, row;
    float expected;
};

void expect_glow(const glow_point *points, int n) {
    for (int k = 0; k < n; ++k) {
        const glow_point &p = points[k];
        SCOPED_TRACE(testing::Message() << "cell " << p.column << "," << p.row);
        EXPECT_NEAR(glow_buffer[buffer_index(p.column, p.row)], p.expected, 1e-6f);
    }
}

TEST_F(Glow, HorizontalSegmentIsACapsuleOverItsScanRange) {
    draw_glow_segment(10.0f, 10.0f, 20.0f, 10.0f, 1.0f);
    const glow_point points[] = {
        {15, 10, 1.0f},        {10, 10, 1.0f},        {20, 10, 1.0f},       {15, 11, 0.5f},
        {21, 11, 1.0f / 9.0f}, {15, 12, 1.0f / 65.0f}, {22, 10, 1.0f / 65.0f}, {8, 10, 1.0f / 65.0f},
        {15, 13, 0.0f},
    };
    expect_glow(points, sizeof points / sizeof points[0]);
    expect_scan(8, 22, 8, 12);
}

TEST_F(Glow, VerticalSegmentKeepsItsFootPointsOnTheCell) {
    draw_glow_segment(30.0f, 5.0f, 30.0f, 15.0f, 1.0f);
    const glow_point points[] = {
        {30, 10, 1.0f}, {31, 10, 0.5f}, {29, 7, 0.5f}, {30, 17, 1.0f / 65.0f}, {30, 3, 1.0f / 65.0f},
        {32, 10, 1.0f / 65.0f}, {31, 16, 1.0f / 9.0f},
    };
    expect_glow(points, sizeof points / sizeof points[0]);
    expect_scan(28, 32, 3, 17);
}

TEST_F(Glow, VerticalSegmentAtTheRightEdgeStaysExact) {
    // The intercept is about -8e7 here; single precision would move the foot point by cells.
    draw_glow_segment(79.0f, 2.0f, 79.0f, 47.0f, 1.0f);
    for (int row = 2; row <= 47; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(glow(79, row), 1.0f);
        EXPECT_NEAR(glow(78, row), 0.5f, 1e-6f);
        EXPECT_NEAR(glow(80, row), 0.5f, 1e-6f);
    }
}

TEST_F(Glow, ZeroLengthSegmentIsARoundDot) {
    draw_glow_segment(40.0f, 20.0f, 40.0f, 20.0f, 1.0f);
    const glow_point points[] = {
        {40, 20, 1.0f}, {41, 20, 0.5f}, {40, 19, 0.5f}, {42, 21, 1.0f / 126.0f}, {38, 19, 1.0f / 126.0f},
    };
    expect_glow(points, sizeof points / sizeof points[0]);
    expect_scan(38, 42, 18, 22);
}

TEST_F(Glow, SegmentOffTheScreenScansOnlyTheCornerWithFaintCoverage) {
    draw_glow_segment(-20.0f, -20.0f, -10.0f, -10.0f, 1.0f);
    expect_scan(0, 2, 0, 2);
    for (int c = 0; c <= 2; ++c) {
        for (int r = 0; r <= 2; ++r) EXPECT_LT(glow(c, r), 0.000001f);
    }
}

TEST_F(Glow, SegmentPastTheEdgesWritesGuardCellsThatTheBlendLeavesAlone) {
    draw_glow_segment(70.0f, 40.0f, 95.0f, 60.0f, 1.5f);
    expect_scan(67, 80, 37, 50);
    const float guard_corner = glow(80, 50);
    const float guard_column = glow(80, 45);
    EXPECT_GT(guard_corner, 0.1f);
    EXPECT_GT(guard_column, 0.01f);
    EXPECT_GT(glow(79, 49), 0.1f);

    blend_glow(1.0f, 1.0f, 1.0f);
    EXPECT_EQ(glow(79, 49), 0.0f);
    EXPECT_GT(colour_buffer[buffer_index(79, 49)].red, 0.1f);
    EXPECT_EQ(glow(80, 50), guard_corner);
    EXPECT_EQ(glow(80, 45), guard_column);
    EXPECT_EQ(colour_buffer[buffer_index(80, 45)].red, 0.0f);
}

TEST_F(Glow, OverlappingStrokesKeepTheLargerCoverage) {
    draw_glow_segment(10.0f, 10.0f, 20.0f, 10.0f, 1.0f);
    draw_glow_segment(15.0f, 5.0f, 15.0f, 15.0f, 1.0f);
    EXPECT_EQ(glow(15, 10), 1.0f);
    EXPECT_EQ(glow(15, 7), 1.0f);
    EXPECT_NEAR(glow(17, 11), 0.5f, 1e-6f);
    EXPECT_NEAR(glow(17, 13), 1.0f / 65.0f, 1e-6f);
    // A later wide stroke raises only the cells where it gives more.
    draw_glow_segment(15.0f, 13.0f, 16.0f, 13.0f, 2.0f);
    EXPECT_EQ(glow(15, 10), 1.0f);
    EXPECT_NEAR(glow(17, 11), 0.5f, 1e-6f);
    EXPECT_NEAR(glow(17, 13), 64.0f / 65.0f, 1e-6f);
}

TEST_F(Glow, TransformMovesAndScalesPointsButNotTheWidth) {
    stroke_transform = {10.0f, 5.0f, 2.0f};
    draw_glow_segment(1.0f, 1.0f, 3.0f, 1.0f, 1.0f);
    const glow_point points[] = {{12, 7, 1.0f}, {14, 7, 1.0f}, {16, 7, 1.0f}, {14, 8, 0.5f}, {14, 9, 1.0f / 65.0f}};
    expect_glow(points, sizeof points / sizeof points[0]);
    expect_scan(10, 18, 5, 9);
}

TEST_F(Glow, CurveIsSevenSegmentsThroughTheMiddleAndLastPoints) {
    draw_glow_curve(0.0f, 0.0f, 3.0f, 9.0f, 7.0f, 49.0f);
    std::array<float, buffer_cells> curve;
    std::copy(glow_buffer, glow_buffer + buffer_cells, curve.begin());

    SetUp();
    const float points[8][2] = {{0, 0}, {1, 1}, {2, 4}, {3, 9}, {4, 16}, {5, 25}, {6, 36}, {7, 49}};
    for (int k = 0; k < 7; ++k) {
        draw_glow_segment(points[k][0], points[k][1], points[k + 1][0], points[k + 1][1], 0.8f);
    }
    for (int i = 0; i < buffer_cells; ++i) {
        ASSERT_EQ(curve[i], glow_buffer[i]) << "cell " << i / buffer_rows << "," << i % buffer_rows;
    }
}

TEST_F(Glow, CurveGoesThroughItsPointsUnderTheTransform) {
    stroke_transform = {20.0f, 10.0f, 2.0f};
    draw_glow_curve(0.0f, 0.0f, 5.0f, 2.0f, 10.0f, 0.0f);
    EXPECT_EQ(glow(20, 10), 1.0f);
    EXPECT_EQ(glow(30, 14), 1.0f);
    EXPECT_EQ(glow(40, 10), 1.0f);
}

TEST_F(Glow, BlendMixesByCoverageAndClearsTheGlow) {
    const int mixed = buffer_index(5, 6);
    const int untouched = buffer_index(7, 8);
    colour_buffer[mixed] = {0.0f, 0.4f, 0.8f};
    colour_buffer[untouched] = {0.1f, 0.2f, 0.3f};
    glow_buffer[mixed] = 0.25f;
    depth_buffer[mixed] = 3.0f;

    blend_glow(1.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(colour_buffer[mixed].red, 0.25f);
    EXPECT_FLOAT_EQ(colour_buffer[mixed].green, 0.3f);
    EXPECT_FLOAT_EQ(colour_buffer[mixed].blue, 0.6f);
    EXPECT_EQ(glow_buffer[mixed], 0.0f);
    EXPECT_EQ(depth_buffer[mixed], 3.0f);
    EXPECT_EQ(colour_buffer[untouched].red, 0.1f);
    EXPECT_EQ(colour_buffer[untouched].green, 0.2f);
    EXPECT_EQ(colour_buffer[untouched].blue, 0.3f);
}

TEST_F(Glow, FullCoverageGivesTheStrokeColour) {
    draw_glow_segment(10.0f, 10.0f, 20.0f, 10.0f, 1.0f);
    colour_buffer[buffer_index(15, 10)] = {0.9f, 0.9f, 0.9f};
    blend_glow(0.2f, 0.5f, 1.0f);
    const colour c = colour_buffer[buffer_index(15, 10)];
    EXPECT_EQ(c.red, 0.2f);
    EXPECT_EQ(c.green, 0.5f);
    EXPECT_EQ(c.blue, 1.0f);
    EXPECT_EQ(touched_cells().count, 0);
}

// The glow of one cell from one segment in screen space, worked out as the falloff is defined: the
// nearest point of the line y = k x + b (slope 1e6 for a vertical or zero-length segment) clamped into
// the segment's box, its distance d rounded to float, and 1 / (1 + (d/w)^6) rounded to float.
float falloff(float x0, float y0, float x1, float y1, float width, int i, int j) {
    const double k = x0 == x1 ? 1000000.0 : (static_cast<double>(y0) - y1) / (static_cast<double>(x0) - x1);
    const double b = y0 - k * x0;
    const double foot_x = (i + k * (j - b)) / (k * k + 1.0);
    const double foot_y = k * foot_x + b;
    const double ex = i - std::min<double>(std::max<double>(foot_x, std::min(x0, x1)), std::max(x0, x1));
    const double ey = j - std::min<double>(std::max<double>(foot_y, std::min(y0, y1)), std::max(y0, y1));
    const float d = static_cast<float>(std::sqrt(ex * ex + ey * ey));
    const double r = d / static_cast<double>(width);
    return static_cast<float>(1.0 / (1.0 + r * r * r * r * r * r));
}

TEST_F(Glow, EveryScannedCellTakesTheFalloffsBits) {
    // Level segments run either way, a vertical one, slopes and a dot, in every kernel version.
    const float segments[][5] = {{10.0f, 20.0f, 30.0f, 20.0f, 2.0f}, {30.5f, 7.25f, 12.0f, 7.25f, 0.8f},
                                 {40.0f, 5.0f, 40.0f, 30.0f, 1.0f},  {5.0f, 45.0f, 60.0f, 3.3f, 1.5f},
                                 {70.0f, 10.0f, 61.0f, 40.0f, 2.0f}, {33.3f, 33.3f, 33.3f, 33.3f, 1.0f}};
    for (int version = 0; version < kernel_version_count; ++version) {
        cap_kernel_version(static_cast<kernel_version>(version));
        for (const auto& g : segments) {
            SetUp();
            draw_glow_segment(g[0], g[1], g[2], g[3], g[4]);
            for (int c = 0; c < buffer_columns; ++c) {
                for (int r = 0; r < buffer_rows; ++r) {
                    if (glow(c, r) == 0.0f) continue;  // not scanned
                    ASSERT_EQ(glow(c, r), falloff(g[0], g[1], g[2], g[3], g[4], c, r))
                        << "segment from " << g[0] << "," << g[1] << ", cell " << c << "," << r
                        << ", kernels " << kernel_version_name(kernel_version_in_use());
                }
            }
            EXPECT_GT(touched_cells().count, 20);
        }
    }
}

TEST_F(Glow, SegmentsTogetherRaiseTheSameBitsAsOneByOne) {
    // Runs of one width: overlapping strokes, a dot, strokes past every edge and off the screen, odd
    // widths (zero, negative, infinite) and a NaN end point among finite ones.
    const glow_segment letters[] = {{10.0f, 10.0f, 10.0f, 17.0f}, {10.0f, 10.0f, 13.0f, 10.0f}, {13.0f, 10.0f, 14.0f, 11.0f},
                                    {14.0f, 11.0f, 14.0f, 13.0f}, {14.0f, 13.0f, 10.0f, 14.0f}, {12.0f, 12.0f, 12.0f, 12.0f}};
    const glow_segment edges[] = {{-5.0f, 20.0f, 90.0f, 22.0f}, {78.0f, -3.0f, 79.5f, 55.0f}, {100.0f, 60.0f, 120.0f, 70.0f},
                                  {0.5f, 49.5f, 3.0f, 48.0f}, {40.0f, 0.0f, 41.0f, 50.0f}};
    const glow_segment crossing[] = {{20.0f, 20.0f, 30.0f, 20.0f}, {22.0f, 19.0f, 28.0f, 21.0f}};
    const glow_segment with_nan[] = {{20.0f, 20.0f, 30.0f, 25.0f}, {NAN, 22.0f, 25.0f, 30.0f}, {22.0f, 18.0f, 28.0f, 18.0f}};
    struct run {
        const glow_segment* segments;
        int count;
        float width;
    };
    const run runs[] = {
        {letters, 6, 2.0f}, {letters, 6, 0.8f}, {crossing, 2, 0.0f},     {letters, 6, -1.5f},
        {letters, 6, INFINITY}, {edges, 5, 1.0f}, {edges, 5, 3.7f}, {with_nan, 3, 1.0f},
    };
    static float together[buffer_cells];
    for (int n = 0; n < kernel_version_count * static_cast<int>(sizeof runs / sizeof runs[0]); ++n) {
        const run& r = runs[n / kernel_version_count];
        cap_kernel_version(static_cast<kernel_version>(n % kernel_version_count));
        SetUp();
        // Glow already there, above and below the strokes', and a -0 on one stroke's line, which a zero
        // width's coverage of 0 from the other stroke turns to +0.
        glow_buffer[buffer_index(11, 11)] = 0.5f;
        glow_buffer[buffer_index(30, 21)] = 0.99f;
        glow_buffer[buffer_index(23, 20)] = -0.0f;
        draw_glow_segments(r.segments, r.count, r.width);
        std::copy(glow_buffer, glow_buffer + buffer_cells, together);
        SetUp();
        glow_buffer[buffer_index(11, 11)] = 0.5f;
        glow_buffer[buffer_index(30, 21)] = 0.99f;
        glow_buffer[buffer_index(23, 20)] = -0.0f;
        for (int k = 0; k < r.count; ++k) {
            const glow_segment& g = r.segments[k];
            draw_glow_segment(g.x0, g.y0, g.x1, g.y1, r.width);
        }
        EXPECT_EQ(std::memcmp(together, glow_buffer, sizeof together), 0)
            << "run " << n / kernel_version_count << ", kernels " << kernel_version_name(kernel_version_in_use());
    }
}

// The mix the blend stands for: stroke * g + c * (1 - g) in double, rounded to float.
float mixed_channel(float stroke, float glow, float channel) {
    const double g = glow;
    return static_cast<float>(stroke * g + channel * (1.0 - g));
}

// True when a blended channel has the mix's bits. A non-finite stroke channel can bring a NaN of its
// own (infinity times 0) to a NaN channel, and which of two NaNs a sum keeps is the compiler's choice
// of operand order, so there any NaN will do.
bool same_mix(float got, float stroke, float glow, float channel) {
    const float expected = mixed_channel(stroke, glow, channel);
    if (!std::isfinite(stroke) && std::isnan(expected)) return std::isnan(got);
    return std::memcmp(&got, &expected, sizeof got) == 0;
}

TEST_F(Glow, BlendGivesEveryCellTheMixsBitsWithOrWithoutGlow) {
    // Channels a cell may hold, signed zeros and non-finite ones included, under strokes of every sign,
    // zero and non-finite channels; glow +0, -0 and some, in columns with glow and columns without.
    const float channels[] = {0.0f, -0.0f, 0.3f, -1.0f, 1e30f, INFINITY, NAN};
    const colour strokes[] = {{0.0f, 0.0f, 1.0f}, {-0.0f, -0.5f, 0.2f}, {1.0f, INFINITY, 0.0f}, {NAN, 0.5f, -0.0f}};
    const float glows[] = {0.0f, -0.0f, 0.25f, 1.0f};
    constexpr int channel_count = sizeof channels / sizeof channels[0];
    constexpr int stroke_count = sizeof strokes / sizeof strokes[0];
    static colour before[buffer_cells];
    static float glow_before[buffer_cells];
    for (int n = 0; n < kernel_version_count * stroke_count; ++n) {
        const colour stroke = strokes[n % stroke_count];
        cap_kernel_version(static_cast<kernel_version>(n / stroke_count));
        for (int column = 0; column < screen_columns; ++column) {
            for (int row = 0; row < screen_rows; ++row) {
                const int i = buffer_index(column, row);
                const int k = column * screen_rows + row;
                colour_buffer[i] = {channels[k % channel_count], channels[k / 3 % channel_count],
                                    channels[k / 5 % channel_count]};
                // Glow in every third column, on every fourth row and at the column's ends.
                const bool lit = column % 3 == 0 && (row % 4 == 1 || row == 0 || row == screen_rows - 1);
                glow_buffer[i] = lit ? glows[k / 7 % 4] : 0.0f;
            }
        }
        std::copy(colour_buffer, colour_buffer + buffer_cells, before);
        std::copy(glow_buffer, glow_buffer + buffer_cells, glow_before);
        blend_glow(stroke.red, stroke.green, stroke.blue);
        for (int column = 0; column < screen_columns; ++column) {
            for (int row = 0; row < screen_rows; ++row) {
                const int i = buffer_index(column, row);
                const float g = glow_before[i];
                const colour got = colour_buffer[i];
                ASSERT_TRUE(same_mix(got.red, stroke.red, g, before[i].red) &&
                            same_mix(got.green, stroke.green, g, before[i].green) &&
                            same_mix(got.blue, stroke.blue, g, before[i].blue))
                    << kernel_version_name(kernel_version_in_use()) << " kernels, stroke " << stroke.red << ","
                    << stroke.green << "," << stroke.blue << " cell " << column << "," << row;
                ASSERT_EQ(glow_buffer[i], 0.0f);
            }
        }
    }
}

}  // namespace
