// Terminal views: the ink coverage and the mixing of the block view, the nearest classic colour,
// which view a terminal gets, and where the picture lands on it.
#include "terminal/terminal_view.h"

#include <gtest/gtest.h>

#include <cmath>

#include "terminal/ink_coverage.h"
#include "terminal/view_mix.h"

namespace {

bool same(rgb8 a, const std::uint8_t* b) { return a.red == b[0] && a.green == b[1] && a.blue == b[2]; }

TEST(ViewMix, CoverageIsWithinZeroToOneWithBlankAndFullCellsAtTheEnds) {
    for (int c = 0; c < 256; ++c) {
        EXPECT_GE(ink_coverage[c], 0.0f) << c;
        EXPECT_LE(ink_coverage[c], 1.0f) << c;
    }
    EXPECT_EQ(ink_coverage[0x20], 0.0f) << "space";
    EXPECT_EQ(ink_coverage[0x00], 0.0f) << "NUL shows as a blank";
    EXPECT_EQ(ink_coverage[0xFF], 0.0f) << "no-break space";
    EXPECT_EQ(ink_coverage[0xDB], 1.0f) << "full block";
    // The shading characters of the colour cube ink more as the ramp climbs, as a font shows them.
    EXPECT_LT(ink_coverage['.'], ink_coverage[':']);
    EXPECT_LT(ink_coverage[':'], ink_coverage['o']);
    EXPECT_LT(ink_coverage[0xB0], ink_coverage[0xB1]);
}

TEST(ViewMix, ASpaceIsPureBackgroundAndAFullCellPureForeground) {
    for (int attr = 0; attr < 256; ++attr) {
        const auto a = static_cast<std::uint16_t>(attr);
        EXPECT_TRUE(same(cell_look(0x20, a), console_rgb[attr >> 4])) << attr;
        EXPECT_TRUE(same(cell_look(0xDB, a), console_rgb[attr & 15])) << attr;
        EXPECT_EQ(cell_look_classic(0x20, a), attr >> 4) << attr;
        EXPECT_EQ(cell_look_classic(0xDB, a), attr & 15) << attr;
    }
}

TEST(ViewMix, MixesInLinearLight) {
    // Half the cell white on black gives half the light: sRGB 188, not the 128 of mixing sRGB values.
    const rgb8 half = cell_look(0xB1, 0x0F);
    EXPECT_EQ(half.red, 188);
    EXPECT_EQ(half.green, 188);
    EXPECT_EQ(half.blue, 188);
    // A quarter of bright red over blue: each channel on its own.
    const rgb8 quarter = cell_look(0xB0, 0x1C);
    EXPECT_EQ(quarter.red, 137);   // 0.25 of full red's light
    EXPECT_EQ(quarter.green, 0);
    EXPECT_EQ(quarter.blue, 112);  // 0.75 of blue 128's light
}

TEST(ViewMix, NearestClassicColourByCie76) {
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(nearest_classic({console_rgb[k][0], console_rgb[k][1], console_rgb[k][2]}), k) << k;
    }
    const struct {
        rgb8 colour;
        int nearest;
    } cases[] = {
        {{188, 188, 188}, 7},  // light grey
        {{60, 60, 60}, 0},     // black
        {{64, 64, 64}, 8},     // dark grey, though nearer to black in sRGB values
        {{0, 64, 0}, 2},       // green, though nearer to black in sRGB values
        {{255, 128, 0}, 12},   // orange: bright red, though nearer to brown in sRGB values
        {{0, 0, 180}, 1},      // blue
        {{0, 0, 200}, 9},      // bright blue
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nearest_classic(c.colour), c.nearest) << int(c.colour.red) << "," << int(c.colour.green) << ","
                                                        << int(c.colour.blue);
    }
}

TEST(ViewChoice, AutomaticPicksTheLargestTrueViewForTheCellShapeAndBlocksNeedUtf8) {
    using cv = console_view;
    using tc = terminal_charset;
    constexpr double tall = usual_cell_aspect;
    const double nan = std::nan("");
    const struct {
        console_view chosen;
        int columns, rows;
        terminal_charset charset;
        double aspect;
        picture_view view;
    } cases[] = {
        {cv::automatic, 80, 24, tc::utf8, tall, picture_view::blocks},
        {cv::automatic, 80, 50, tc::utf8, tall, picture_view::blocks},
        {cv::automatic, 159, 60, tc::utf8, tall, picture_view::blocks},
        {cv::automatic, 200, 49, tc::utf8, tall, picture_view::blocks},
        {cv::automatic, 160, 50, tc::utf8, tall, picture_view::wide},
        {cv::automatic, 600, 300, tc::utf8, 2.3, picture_view::wide},
        {cv::automatic, 160, 50, tc::utf8, 1.5, picture_view::wide},
        {cv::automatic, 160, 50, tc::utf8, 1.4, picture_view::cells},   // square enough
        {cv::automatic, 80, 50, tc::utf8, 1.0, picture_view::cells},
        {cv::automatic, 80, 24, tc::utf8, 1.0, picture_view::cells},    // true, though cut
        {cv::automatic, 80, 24, tc::utf8, 0.0, picture_view::blocks},   // unknown shapes count as tall
        {cv::automatic, 80, 24, tc::utf8, -1.0, picture_view::blocks},
        {cv::automatic, 80, 24, tc::utf8, nan, picture_view::blocks},
        {cv::automatic, 80, 24, tc::latin1, tall, picture_view::cells},
        {cv::automatic, 200, 60, tc::ascii, tall, picture_view::wide},  // needs no half block
        {cv::cells, 200, 60, tc::utf8, tall, picture_view::cells},
        {cv::blocks, 200, 60, tc::utf8, 1.0, picture_view::blocks},
        {cv::blocks, 80, 24, tc::latin9, tall, picture_view::cells},
        {cv::blocks, 80, 24, tc::ascii, tall, picture_view::cells},
        {cv::wide, 80, 24, tc::utf8, 1.0, picture_view::wide},
        {cv::wide, 200, 60, tc::ascii, tall, picture_view::wide},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pick_view(c.chosen, c.columns, c.rows, c.charset, c.aspect), c.view)
            << int(c.chosen) << " " << c.columns << "x" << c.rows << " charset " << int(c.charset) << " aspect "
            << c.aspect;
    }
}

TEST(ViewChoice, CellShapeComesFromThePixelSizeWhenTheTerminalGivesOne) {
    const struct {
        int columns, rows, width, height;
        double aspect;
    } cases[] = {
        {80, 24, 640, 384, 2.0},   // 8 x 16 cells
        {200, 60, 1800, 1200, 20.0 / 9.0},
        {100, 100, 1000, 1000, 1.0},
        {80, 24, 0, 0, usual_cell_aspect},  // not reported
        {80, 24, 640, 0, usual_cell_aspect},
        {0, 24, 640, 384, usual_cell_aspect},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(cell_aspect_of(c.columns, c.rows, c.width, c.height), c.aspect)
            << c.columns << "x" << c.rows << " " << c.width << "x" << c.height;
    }
}

TEST(ViewPlacement, CentresTheViewOrItsCentredPart) {
    const struct {
        picture_view view;
        int columns, rows;
        view_placement want;
    } cases[] = {
        // view size, left, top, first column, first row, columns, rows shown, whole
        {picture_view::blocks, 80, 24, {80, 25, 0, 0, 0, 1, 80, 48, false}},
        {picture_view::blocks, 80, 25, {80, 25, 0, 0, 0, 0, 80, 50, true}},
        {picture_view::blocks, 120, 40, {80, 25, 20, 7, 0, 0, 80, 50, true}},
        {picture_view::blocks, 200, 60, {80, 25, 60, 17, 0, 0, 80, 50, true}},
        {picture_view::blocks, 81, 26, {80, 25, 0, 0, 0, 0, 80, 50, true}},
        {picture_view::blocks, 60, 10, {80, 25, 0, 0, 10, 15, 60, 20, false}},
        {picture_view::blocks, 1, 1, {80, 25, 0, 0, 39, 24, 1, 2, false}},
        {picture_view::cells, 80, 50, {80, 50, 0, 0, 0, 0, 80, 50, true}},
        {picture_view::cells, 100, 60, {80, 50, 10, 5, 0, 0, 80, 50, true}},
        {picture_view::cells, 80, 24, {80, 50, 0, 0, 0, 13, 80, 24, false}},
        {picture_view::cells, 79, 51, {80, 50, 0, 0, 0, 0, 79, 50, false}},
        {picture_view::wide, 160, 50, {160, 50, 0, 0, 0, 0, 80, 50, true}},
        {picture_view::wide, 200, 60, {160, 50, 20, 5, 0, 0, 80, 50, true}},
        {picture_view::wide, 161, 51, {160, 50, 0, 0, 0, 0, 80, 50, true}},
        {picture_view::wide, 120, 40, {160, 50, 0, 0, 10, 5, 60, 40, false}},
        {picture_view::wide, 159, 50, {160, 50, 0, 0, 0, 0, 79, 50, false}},
        {picture_view::wide, 1, 1, {160, 50, 0, 0, 40, 24, 0, 1, false}},
        // Beyond the largest grid: centred in the whole terminal while that stays within the grid,
        // otherwise as near the centre as the grid allows.
        {picture_view::wide, 600, 300, {160, 50, 220, 125, 0, 0, 80, 50, true}},
        {picture_view::cells, 2000, 1000, {80, 50, 432, 206, 0, 0, 80, 50, true}},
    };
    for (const auto& c : cases) {
        const view_placement p = place_view(c.view, c.columns, c.rows);
        const view_placement& w = c.want;
        EXPECT_TRUE(p.view_columns == w.view_columns && p.view_rows == w.view_rows && p.left == w.left &&
                    p.top == w.top && p.first_column == w.first_column && p.first_row == w.first_row &&
                    p.shown_columns == w.shown_columns && p.shown_rows == w.shown_rows && p.whole == w.whole)
            << int(c.view) << " " << c.columns << "x" << c.rows << ": got left "
            << p.left << " top " << p.top << " first " << p.first_column << "," << p.first_row << " shown "
            << p.shown_columns << "x" << p.shown_rows << " whole " << p.whole;
    }
}

TEST(WideView, EachCellShowsItsCharacterTwiceButHalfBlocksKeepTheirSide) {
    const struct {
        unsigned char character, left, right;
    } cases[] = {
        {'o', 'o', 'o'}, {0xB0, 0xB0, 0xB0}, {0xDB, 0xDB, 0xDB}, {0xDC, 0xDC, 0xDC}, {0x20, 0x20, 0x20},
        {0xDD, 0xDB, 0x20}, {0xDE, 0x20, 0xDB},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wide_character(c.character, 0), c.left) << int(c.character);
        EXPECT_EQ(wide_character(c.character, 1), c.right) << int(c.character);
    }
}

}  // namespace
