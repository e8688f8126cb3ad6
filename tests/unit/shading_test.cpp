// Colour cube and resolve pass: table points, tie-breaks, truncation and buffer resets.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "primitives/light.h"
#include "shading/colour_cube.h"
#include "shading/render_buffers.h"
#include "shading/resolve_frame.h"

namespace {

// Each test sees the colour cube built once for the suite and render buffers reset fresh, so
// writes from an earlier test never leak into the next.
class Shading : public ::testing::Test {
protected:
    // The cube tables are only read by these tests, so one build serves them all; it must come
    // before any shade_cell call or read of mix_ratio, back_attr or fore_attr.
    static void SetUpTestSuite() { build_colour_cube(); }
    void SetUp() override { reset_render_buffers(); }
};

// One colour with the character and attribute shade_cell should write for it, and the mix_ratio
// stored at its grid point.
struct cube_case {
    float red, green, blue;
    unsigned char character;
    std::uint16_t attribute;
    double ratio;
};

TEST_F(Shading, CubePointsPickNearestColoursWithHighestIndexOnTies) {
    const cube_case cases[] = {
        {0.0f, 0.0f, 0.0f, 0x20, 0x04, 1.0},
        {1.0f, 1.0f, 1.0f, 0x2E, 0xF7, 0.9375},
        {0.5f, 0.5f, 0.5f, 0x2E, 0x87, std::sqrt(867.0) / (std::sqrt(3.0) + std::sqrt(867.0))},
        {1.0f, 0.0f, 0.0f, 0x20, 0xC4, 0.96875},
        {0.25f, 0.25f, 0.25f, 0x33, 0x04, std::sqrt(739.0) / (std::sqrt(675.0) + std::sqrt(739.0))},
    };
    for (const cube_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.red << "," << c.green << "," << c.blue);
        shade_cell(0, c.red, c.green, c.blue);
        EXPECT_EQ(char_plane[0], c.character);
        EXPECT_EQ(attr_plane[0], c.attribute);
        // The cube index has 64 steps per channel, with red strides of 4096, green of 64 and blue
        // of 1. For 0.25 each channel truncates int(15.75) to 15, giving 15*4096 + 15*64 + 15 =
        // 62415.
        const int i = int(63 * c.red) * 4096 + int(63 * c.green) * 64 + int(63 * c.blue);
        EXPECT_NEAR(mix_ratio[i], c.ratio, 1e-6);
    }
}

TEST_F(Shading, RatioOfOneHalfGivesTheTenthRampCharacter) {
    // Grid point (0, 0, 16): 16 from black, 16 from blue; blue is nearest by the tie-break.
    const int i = 0 * 4096 + 0 * 64 + 16;
    EXPECT_EQ(mix_ratio[i], 0.5f);
    // The background's colour index sits in the high nibble, so blue, index 1, is stored as 0x10.
    EXPECT_EQ(back_attr[i], 1 * 16);
    EXPECT_EQ(fore_attr[i], 0);
    // Blue is nudged just past 16/63 so that truncation lands on grid step 16 and not on 15.
    shade_cell(5, 0.0f, 0.0f, 16.0f / 63.0f + 1e-6f);
    EXPECT_EQ(char_plane[5], '3');
    EXPECT_EQ(attr_plane[5], 0x10);
}

TEST_F(Shading, ComponentsTruncateTowardZero) {
    // 0.999 * 63 = 62.937, which truncates to step 62, so the cell must take grid point 62's
    // colours and not the 0xC4 of step 63.
    shade_cell(0, 0.999f, 0.0f, 0.0f);  // 62, not 63
    shade_cell(1, 1.0f, 0.0f, 0.0f);
    const int i62 = 62 * 4096;
    EXPECT_EQ(attr_plane[0], back_attr[i62] | fore_attr[i62]);
    EXPECT_EQ(attr_plane[1], 0xC4);
}

// NaN, negative and tiny values map to step 0, and anything at or above 1 maps to 63. Both
// coordinate forms must agree, and the bit form also handles a NaN with its sign bit set.
TEST_F(Shading, StrayChannelsStayInsideTheCube) {
    const struct { float channel; int coordinate; } cases[] = {
        {NAN, 0},   {-INFINITY, 0}, {-1.0f, 0},  {-0.0f, 0},      {1e-40f, 0},       {0.5f, 31},
        {0.999f, 62}, {1.0f, 63},   {1.0001f, 63}, {1e30f, 63}, {INFINITY, 63},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cube_coordinate(c.channel), c.coordinate) << c.channel;
        EXPECT_EQ(cube_coordinate_from_bits(c.channel), c.coordinate) << c.channel;
    }
    EXPECT_EQ(cube_coordinate_from_bits(-NAN), 0);
}

TEST_F(Shading, CoordinateFromBitsMatchesTheDoubleFormAtEveryStep) {
    // Each step k / 63 and the floats either side, where truncation turns; the powers of two where the
    // shift changes; the subnormals. verify-exact tries every float.
    auto expect_same = [](float c) { EXPECT_EQ(cube_coordinate_from_bits(c), cube_coordinate(c)) << c; };
    for (int k = 0; k <= 63; ++k) {
        // The step is formed in double and then rounded to float, so its float neighbours probe
        // where the truncated coordinate changes.
        const float step = static_cast<float>(k / 63.0);
        expect_same(step);
        expect_same(std::nextafter(step, 0.0f));
        expect_same(std::nextafter(step, 2.0f));
    }
    for (int e = -10; e <= 0; ++e) {
        const float power = std::ldexp(1.0f, e);
        expect_same(power);
        expect_same(std::nextafter(power, 0.0f));
    }
    expect_same(std::numeric_limits<float>::denorm_min());
    expect_same(std::nextafter(std::numeric_limits<float>::min(), 0.0f));
}

// Every grid point keeps a ratio from 0.5 to 1 and a background index in the high nibble that
// differs from its foreground.
TEST_F(Shading, MixRatioStaysWithinHalfAndOne) {
    for (int i = 0; i < cube_entries; ++i) {
        ASSERT_GE(mix_ratio[i], 0.5f) << i;
        ASSERT_LE(mix_ratio[i], 1.0f) << i;
        ASSERT_NE(back_attr[i] >> 4, fore_attr[i]) << i;
    }
}

TEST_F(Shading, LightDirectionIsNormalised) {
    // The three equal components are 1/sqrt(3), about 0.57735, which gives the vector unit length.
    EXPECT_NEAR(light_dir.x, 0.57735, 1e-5);
    EXPECT_EQ(light_dir.x, light_dir.y);
    EXPECT_EQ(light_dir.y, light_dir.z);
}

// A reset colour buffer is black, so every cell resolves to the same space and attribute as the
// black cube case.
TEST_F(Shading, UndrawnCellsResolveToRedOnBlackSpaces) {
    resolve_frame();
    for (int cell = 0; cell < plane_cells; ++cell) {
        ASSERT_EQ(char_plane[cell], 0x20);
        ASSERT_EQ(attr_plane[cell], 0x04);
    }
}

TEST_F(Shading, ResolveMapsColumnsAndRowsToPlaneCells) {
    // Plane cells run 80 to a row, so cell = row * 80 + column; for example, (79, 49) gives 49*80
    // + 79 = 3999.
    const struct { int column, row, cell; } corners[] = {{79, 0, 79}, {0, 1, 80}, {79, 49, 3999}, {0, 0, 0}};
    for (const auto& c : corners) colour_buffer[buffer_index(c.column, c.row)] = {1.0f, 0.0f, 0.0f};
    resolve_frame();
    for (const auto& c : corners) EXPECT_EQ(attr_plane[c.cell], 0xC4) << c.cell;
    EXPECT_EQ(attr_plane[1], 0x04);
}

TEST_F(Shading, ResolveResetsVisibleCellsAndLeavesGlowAndGuardCells) {
    for (int i = 0; i < buffer_cells; ++i) {
        colour_buffer[i] = {0.3f, 0.6f, 0.9f};
        depth_buffer[i] = 12.0f;
        glow_buffer[i] = 0.25f;
    }
    resolve_frame();
    for (int column = 0; column < buffer_columns; ++column) {
        for (int row = 0; row < buffer_rows; ++row) {
            const int i = buffer_index(column, row);
            // Guard cells are the extra column at screen_columns and the extra row at screen_rows.
            // Resolve clears colour and depth only on visible cells and leaves the glow buffer
            // untouched everywhere.
            const bool guard = column == screen_columns || row == screen_rows;
            EXPECT_EQ(colour_buffer[i].green, guard ? 0.6f : 0.0f) << column << "," << row;
            EXPECT_EQ(depth_buffer[i], guard ? 12.0f : reset_depth) << column << "," << row;
            EXPECT_EQ(glow_buffer[i], 0.25f) << column << "," << row;
        }
    }
}

TEST(LightDirection, ZeroVectorStaysZero) {
    // Normalising a zero vector must give all zeros.
    const vec3 n = vec_normalize({0.0f, 0.0f, 0.0f});
    EXPECT_EQ(n.x, 0.0f);
    EXPECT_EQ(n.y, 0.0f);
    EXPECT_EQ(n.z, 0.0f);
}

}  // namespace
