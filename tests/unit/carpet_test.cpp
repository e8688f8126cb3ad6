// Fractal carpet: the three probes at their bounds and levels, the pattern clock, counts, palette and backdrop depth.
#include <gtest/gtest.h>

#include <cmath>

#include "backdrop_cases.h"
#include "scenes/carpet.h"
#include "scenes/scenes.h"
#include "shading/render_buffers.h"

namespace {

struct probe_case {
    float a, b, result;
};

void expect_probe(float (*probe)(float, float), const probe_case* cases, int count) {
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(testing::Message() << "a=" << cases[i].a << " b=" << cases[i].b);
        EXPECT_EQ(probe(cases[i].a, cases[i].b), cases[i].result);
    }
}

TEST(CarpetProbes, BarsRejectTheRangeBoundsAndTestBarsStrictly) {
    const probe_case cases[] = {
        {300.0f, 0.0f, 1.0f},  {-300.0f, 0.0f, 1.0f}, {0.0f, 300.0f, 1.0f},   {0.0f, -300.0f, 1.0f},
        {NAN, 0.0f, 1.0f},     {0.0f, NAN, 1.0f},
        {0.0f, 0.0f, 0.0f},    {9.99f, 149.9f, 0.0f},  {-9.99f, -149.9f, 0.0f},  // the level-0 bar
        {10.0f, 0.0f, 1.0f},   {-10.0f, 0.0f, 1.0f},                              // its edges are off it
        {100.0f, 150.0f, 0.0f}, {-100.0f, -150.0f, 0.0f},                         // level-1 bars at b = +-150
        {100.0f, 140.0f, 1.0f},
    };
    expect_probe(probe_bars, cases, sizeof cases / sizeof cases[0]);
}

// Whole steps stand in for floor(v / step) of the float quotient: right at and just below each
// multiple of the step, where a rounded quotient could land on the whole number early.
TEST(CarpetProbes, WholeStepsEqualTheFlooredQuotientAtEveryThreshold) {
    const struct { float step, v; } cases[] = {
        {300.0f, -300.0f}, {300.0f, -10.4f}, {300.0f, -0.000030517578125f}, {300.0f, 0.0f},
        {300.0f, 300.0f}, {300.0f, std::nextafter(300.0f, 0.0f)}, {300.0f, 600.0f},
        {300.0f, std::nextafter(600.0f, 0.0f)}, {300.0f, 610.4f}, {300.0f, std::nextafter(900.0f, 0.0f)},
        {2.0f, 0.0f}, {2.0f, std::nextafter(2.0f, 0.0f)}, {2.0f, 2.0f}, {2.0f, std::nextafter(4.0f, 0.0f)},
        {2.0f, 4.0f}, {2.0f, std::nextafter(6.0f, 0.0f)}, {2.0f, 6.0f},
        {3.0f, 0.0f}, {3.0f, std::nextafter(3.0f, 0.0f)}, {3.0f, 3.0f}, {3.0f, std::nextafter(6.0f, 0.0f)},
        {3.0f, 6.0f},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(whole_steps(c.v, c.step), std::floor(c.v / c.step)) << "v=" << c.v << " step=" << c.step;
    }
}

TEST(CarpetProbes, ThirdsAcceptTheSquareBoundsAndHaveHolesDownToTheThirdLevel) {
    const probe_case cases[] = {
        {-3.0f, -3.0f, 0.0f},   {3.0f, 3.0f, 0.0f},   {-3.0f, 3.0f, 0.0f},       // corners of the square pass
        {3.001f, 0.0f, 1.0f},   {0.0f, -3.001f, 1.0f},                            // just outside
        {0.0f, 0.0f, 1.0f},     {0.999f, -0.999f, 1.0f},                          // middle ninth
        {-1.0f, 0.0f, 0.0f},    {1.0f, 0.0f, 0.0f},   {0.0f, 1.0f, 0.0f},         // hole edges e, f = 2, 4
        {-2.0f, -2.0f, 1.0f},                                                     // level-1 hole (e = f = 1)
        {-2.6666667f, -2.6666667f, 1.0f},                                         // level-2 hole (e = f = 1/3)
        {-2.9f, -2.9f, 0.0f},                                                     // would be a level-3 hole
    };
    expect_probe(probe_thirds, cases, sizeof cases / sizeof cases[0]);
}

TEST(CarpetProbes, HalvesAcceptTheSquareBoundsAndHaveHolesDownToTheFifthLevel) {
    const probe_case cases[] = {
        {-3.0f, -3.0f, 0.0f},     {3.0f, 3.0f, 0.0f},  {3.0f, -3.0f, 0.0f},
        {3.001f, 0.0f, 1.0f},     {0.0f, 3.001f, 1.0f},
        {0.0f, 0.0f, 1.0f},       {1.49f, -1.49f, 1.0f},
        {-1.5f, 0.0f, 0.0f},      {1.5f, 0.0f, 0.0f},                           // hole edges e = 1.5, 4.5
        {-2.0f, -2.0f, 1.0f},                                                   // level-1 hole (e = f = 1)
        {-2.84375f, -2.84375f, 1.0f},                                           // level-4 hole (e = f = 2.5 / 16)
        {-2.921875f, -2.921875f, 0.0f},                                         // would be a level-5 hole
    };
    expect_probe(probe_halves, cases, sizeof cases / sizeof cases[0]);
}

// Colour of a cell whose count is o at time t, from the palette formulas in double precision.
colour palette(float t, int o) {
    const double s = 0.25 * o;
    const auto positive = [](double v) { return static_cast<float>(v > 0.0 ? v : 0.0); };
    return colour{positive(std::cos(t + s - 1.0)), positive(std::cos(t + s)), positive(std::sin(t + s))};
}

bool near(const colour& c, const colour& expected, float tolerance) {
    return std::fabs(c.red - expected.red) <= tolerance && std::fabs(c.green - expected.green) <= tolerance &&
           std::fabs(c.blue - expected.blue) <= tolerance;
}

::testing::AssertionResult cell_shows(int x, int y, const colour& expected) {
    const colour c = colour_buffer[buffer_index(x, y)];
    if (near(c, expected, 1e-5f)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "cell (" << x << ", " << y << ") is (" << c.red << ", " << c.green << ", "
                                         << c.blue << "), expected (" << expected.red << ", " << expected.green
                                         << ", " << expected.blue << ")";
}

class Carpet : public ::testing::Test {
protected:
    void SetUp() override { reset_render_buffers(); }
};

TEST_F(Carpet, PatternSwitchesExactlyAtMultiplesOfThreeSeconds) {
    // Near 42 s the view angle is about -1.2 rad and cell (48, 27) samples a ~ 1.1, b ~ 0: on the
    // thirds carpet (count 0) but in the central hole of the quarters (count 4). Near 45 s the central
    // cells lie on the central bar (count 0) after lying in the quarters' central hole.
    struct switch_case {
        float t;
        int x, y, count;
    };
    const switch_case cases[] = {
        {41.99f, 48, 27, 0}, {42.0f, 48, 27, 4}, {44.99f, 39, 24, 4}, {44.99f, 40, 25, 4},
        {45.0f, 39, 24, 0},  {45.0f, 40, 25, 0},
    };
    for (const switch_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "t=" << c.t);
        scene_carpet(c.t);
        EXPECT_TRUE(cell_shows(c.x, c.y, palette(c.t, c.count)));
    }
}

TEST_F(Carpet, CornersAndCentreCountFourInBothCarpets) {
    const float times[] = {41.5f, 42.5f, 44.0f, 48.5f, 50.0f, 51.5f, 52.5f};
    const int cells[][2] = {{0, 0}, {79, 0}, {0, 49}, {79, 49}, {39, 24}, {40, 24}, {39, 25}, {40, 25}};
    for (float t : times) {
        SCOPED_TRACE(testing::Message() << "t=" << t);
        scene_carpet(t);
        for (const auto& cell : cells) EXPECT_TRUE(cell_shows(cell[0], cell[1], palette(t, 4)));
    }
}

// The count (0..4) a cell shows, read back through the palette: the nearest of the five colours.
int count_shown(float t, int x, int y) {
    const colour c = colour_buffer[buffer_index(x, y)];
    int best = 0;
    float best_distance = 2.0f;
    for (int o = 0; o < 5; ++o) {
        const colour p = palette(t, o);
        const float d = std::fmax(std::fabs(c.red - p.red),
                                  std::fmax(std::fabs(c.green - p.green), std::fabs(c.blue - p.blue)));
        if (d < best_distance) best = o, best_distance = d;
    }
    return best;
}

TEST_F(Carpet, WholeRowsMatchCountsWorkedOutIndependentlyInSinglePrecision) {
    // One time per pattern, with a strong ripple and a palette whose five colours lie far apart.
    // Each row of counts depends on every step: sub-sample places, view turn, ripple, probe levels and folds.
    struct row_case {
        float t;
        int y;
        const char* counts;
    };
    const row_case cases[] = {
        {45.7f, 20, "44444444444444444443444444221000134444444444443323443340431022342200000024444444"},
        {45.7f, 30, "44444300012444444444432024443244244444444444444432000444444334444444444444444444"},
        {50.8f, 5, "44444444444444440004410001444444000000000002410000000000021144444444444444444444"},
        {50.8f, 25, "44444444444444410000000110000140144444444444444300000014200000002444444444444444"},
        {52.1f, 8, "44444444444444444444444444431302441344444444324430313444444444444444444444444444"},
        {52.1f, 30, "44444444221342200144444441134444444444444444444444443114444444200234422134444444"},
    };
    for (const row_case& c : cases) {
        reset_render_buffers();
        scene_carpet(c.t);
        char shown[screen_columns + 1] = {};
        for (int x = 0; x < screen_columns; ++x) shown[x] = static_cast<char>('0' + count_shown(c.t, x, c.y));
        EXPECT_STREQ(shown, c.counts) << "t=" << c.t << " row " << c.y;
    }
}

TEST_F(Carpet, CountFourColoursAtFortyFourAndFortyOne) {
    scene_carpet(44.0f);
    EXPECT_TRUE(near(colour_buffer[buffer_index(0, 0)], colour{0.9998f, 0.5253f, 0.8509f}, 1e-4f));
    scene_carpet(41.0f);
    EXPECT_TRUE(cell_shows(0, 0, colour{0.0f, 0.0f, 0.0f}));
}

TEST_F(Carpet, CentralBarAtFortySevenAndFortySixPointThree) {
    struct centre_case {
        float t;
        int x, y;
        colour expected;
    };
    const colour bar{0.0f, 0.0f, 0.1236f};
    const centre_case cases[] = {
        {47.0f, 39, 24, bar}, {47.0f, 40, 24, bar}, {47.0f, 39, 25, bar}, {47.0f, 40, 25, bar},
        {46.3f, 39, 24, palette(46.3f, 1)}, {46.3f, 40, 25, palette(46.3f, 1)},
        {46.3f, 40, 24, palette(46.3f, 0)}, {46.3f, 39, 25, palette(46.3f, 0)},
    };
    for (const centre_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "t=" << c.t << " cell " << c.x << "," << c.y);
        scene_carpet(c.t);
        EXPECT_TRUE(near(colour_buffer[buffer_index(c.x, c.y)], c.expected, 1e-4f));
    }
}

TEST_F(Carpet, EveryCellAtFiftyTakesOneOfTheFivePaletteColours) {
    const colour rows[5] = {
        {0.3006f, 0.9650f, 0.0f},    {0.5272f, 0.9999f, 0.0f},    {0.7210f, 0.9726f, 0.2324f},
        {0.8701f, 0.8849f, 0.4658f}, {0.9650f, 0.7422f, 0.6702f},
    };
    scene_carpet(50.0f);
    int seen[5] = {};
    for (int x = 0; x < screen_columns; ++x) {
        for (int y = 0; y < screen_rows; ++y) {
            int match = -1;
            for (int o = 0; o < 5; ++o) {
                if (near(colour_buffer[buffer_index(x, y)], rows[o], 1e-4f)) match = o;
            }
            ASSERT_GE(match, 0) << "cell " << x << "," << y;
            ++seen[match];
        }
    }
    for (int o = 0; o < 5; ++o) EXPECT_GT(seen[o], 0) << "count " << o;
}

TEST_F(Carpet, PaintsOnlyAtOrBehindTheBackdropDepthAndNeverTheGuardCells) {
    prepare_backdrop_cases();
    scene_carpet(50.0f);
    for (const backdrop_case& c : backdrop_cases) {
        SCOPED_TRACE(testing::Message() << "cell " << c.x << "," << c.y << " at depth " << c.depth);
        const int i = buffer_index(c.x, c.y);
        EXPECT_EQ(depth_buffer[i], c.painted ? backdrop_depth : c.depth);
        EXPECT_EQ(near(colour_buffer[i], backdrop_marker, 0.0f), !c.painted);
    }
    expect_guard_cells_untouched();
}

TEST_F(Carpet, ColoursStayWithinZeroAndOneAndEveryCellIsAtTheBackdrop) {
    // Includes times outside the show: negative, huge and not a number must stay defined.
    const float times[] = {40.29f, 43.17f, 46.81f, 49.93f, 52.66f, 54.99f, -7.0f, 1e30f, INFINITY, NAN};
    for (float t : times) {
        SCOPED_TRACE(testing::Message() << "t=" << t);
        reset_render_buffers();
        scene_carpet(t);
        for (int x = 0; x < screen_columns; ++x) {
            for (int y = 0; y < screen_rows; ++y) {
                const int i = buffer_index(x, y);
                ASSERT_EQ(depth_buffer[i], backdrop_depth);
                for (float v : {colour_buffer[i].red, colour_buffer[i].green, colour_buffer[i].blue}) {
                    ASSERT_TRUE(v >= 0.0f && v <= 1.0f) << "cell " << x << "," << y << ": " << v;
                }
            }
        }
    }
}

}  // namespace
