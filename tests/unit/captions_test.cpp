// Caption scenes: stroke layouts, the heart and closing-caption thresholds, the transform each
// scene leaves, title and greetings motion, the blend colours and the resolve on every call.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "scenes/caption.h"
#include "scenes/scenes.h"
#include "shading/colour_cube.h"
#include "shading/render_buffers.h"
#include "shading/resolve_frame.h"

namespace {

class Captions : public ::testing::Test {
protected:
    // The colour cube is built once, before any test of the suite resolves a frame.
    static void SetUpTestSuite() { build_colour_cube(); }
    void SetUp() override {
        reset_render_buffers();
        // Zeroing the transform lets a test see whether a scene set one. A scale of 0 is never a
        // transform a scene leaves.
        stroke_transform = {0.0f, 0.0f, 0.0f};
    }

    // Returns a reference, so tests both read cells and fill them through it.
    static colour& cell(int column, int row) { return colour_buffer[buffer_index(column, row)]; }

    static void fill_visible(colour c, float depth) {
        // Only the 80 by 50 visible cells are filled; guard cells keep what reset_render_buffers
        // gave them.
        for (int column = 0; column < screen_columns; ++column) {
            for (int row = 0; row < screen_rows; ++row) {
                cell(column, row) = c;
                depth_buffer[buffer_index(column, row)] = depth;
            }
        }
    }

    // Largest colour channel over the visible rows first_row..last_row.
    static float brightest(int first_row, int last_row) {
        // Starts at 0, so an all-black range reports exactly 0.
        float most = 0.0f;
        for (int column = 0; column < screen_columns; ++column) {
            for (int row = first_row; row <= last_row; ++row) {
                const colour& c = cell(column, row);
                most = std::max({most, c.red, c.green, c.blue});
            }
        }
        return most;
    }

    // Planes of a frame in which nothing was drawn.
    static void blank_planes(unsigned char* chars, std::uint16_t* attrs) {
        reset_render_buffers();
        // These reference planes come from resolving an empty frame; the scenes that draw nothing
        // visible must match them byte for byte.
        resolve_frame();
        std::memcpy(chars, char_plane, sizeof char_plane);
        std::memcpy(attrs, attr_plane, sizeof attr_plane);
    }
};

// Exact equality, since each scene stores fixed constants or whole-number results.
void expect_transform(float x_origin, float y_origin, float scale) {
    EXPECT_EQ(stroke_transform.x_origin, x_origin);
    EXPECT_EQ(stroke_transform.y_origin, y_origin);
    EXPECT_EQ(stroke_transform.scale, scale);
}

// A piece of a stroke layout: the strokes lying wholly within its columns and rows, how many there
// must be, and the exact extent they span together.
struct piece {
    const char* name;
    int count;
    float first_column, last_column, first_row, last_row;
};

bool inside(const piece& p, float x, float y) {
    return x >= p.first_column && x <= p.last_column && y >= p.first_row && y <= p.last_row;
}

void expect_layout(const caption_pass& pass, const piece* pieces, int piece_count) {
    // The eight slots cap piece_count at eight. A piece that catches no stroke keeps its 1e9 and
    // -1e9 bounds and fails its extent checks.
    int counts[8] = {};
    float x_min[8], x_max[8], y_min[8], y_max[8];
    std::fill(x_min, x_min + 8, 1e9f);
    std::fill(y_min, y_min + 8, 1e9f);
    std::fill(x_max, x_max + 8, -1e9f);
    std::fill(y_max, y_max + 8, -1e9f);
    for (int n = 0; n < pass.stroke_count; ++n) {
        const caption_stroke& s = pass.strokes[n];
        SCOPED_TRACE(testing::Message() << "stroke " << n);
        ASSERT_EQ(s.kind, stroke_kind::segment);
        // The layouts are authored on whole numbers. A fractional endpoint fails here before any
        // extent is compared.
        for (float v : {s.x0, s.y0, s.x1, s.y1}) EXPECT_EQ(v, std::floor(v)) << "off the whole-number grid";
        // A stroke counts toward the first piece holding both its endpoints, so where pieces
        // overlap, their order decides which one gets it.
        int k = 0;
        while (k < piece_count && !(inside(pieces[k], s.x0, s.y0) && inside(pieces[k], s.x1, s.y1))) ++k;
        ASSERT_LT(k, piece_count) << "stroke lies in no piece";
        ++counts[k];
        x_min[k] = std::min({x_min[k], s.x0, s.x1});
        x_max[k] = std::max({x_max[k], s.x0, s.x1});
        y_min[k] = std::min({y_min[k], s.y0, s.y1});
        y_max[k] = std::max({y_max[k], s.y0, s.y1});
    }
    // Each piece's count and its exact min and max over all its strokes must equal the listed
    // values, so an extra, missing or stray stroke shows up.
    for (int k = 0; k < piece_count; ++k) {
        const piece& p = pieces[k];
        SCOPED_TRACE(p.name);
        EXPECT_EQ(counts[k], p.count);
        EXPECT_EQ(x_min[k], p.first_column);
        EXPECT_EQ(x_max[k], p.last_column);
        EXPECT_EQ(y_min[k], p.first_row);
        EXPECT_EQ(y_max[k], p.last_row);
    }
}

TEST(CaptionLayout, TitleLinesHaveTheirStrokeCountsAndExtents) {
    const piece lines[] = {
        {"line 1", 22, 2, 20, 2, 8},
        {"line 2", 6, 6, 15, 11, 17},
        {"line 3", 9, 4, 20, 20, 26},
        {"line 4", 11, 2, 19, 29, 36},
    };
    const caption_pass pass = title_pass(0.0f);
    // The four lines' counts, 22 + 6 + 9 + 11, add up to 48, so no stroke falls outside them.
    EXPECT_EQ(pass.stroke_count, 48);
    EXPECT_EQ(pass.segment_width, 2.0f);
    expect_layout(pass, lines, 4);
}

TEST(CaptionLayout, GreetingsNamesAndDotsHaveTheirStrokeCountsAndExtents) {
    const piece pieces[] = {
        {"first name", 61, 6, 52, 10, 21},
        {"first dot", 1, 56, 57, 17, 17},
        {"second name", 21, 60, 84, 11, 19},
        {"second dot", 1, 86, 87, 17, 17},
        {"third name", 30, 89, 109, 10, 19},
    };
    // Counts 61 + 1 + 21 + 1 + 30 = 114. The time only moves the transform, so any time would give
    // the same layout.
    const caption_pass pass = greetings_pass(25.0f);
    EXPECT_EQ(pass.stroke_count, 114);
    EXPECT_EQ(pass.segment_width, 2.0f);
    expect_layout(pass, pieces, 5);
}

// The dots of i and j (zero-length strokes) stand far enough above their stems that the two glows
// stay apart on screen: at least 6 rows at the caption's scale (3 units of the greetings' 2.2, 2 of
// the title's 3). Closer, "Vepily" read "Veplly".
TEST(CaptionLayout, DotsStandClearOfTheirStems) {
    const caption_pass passes[] = {title_pass(0.0f), greetings_pass(25.0f)};
    for (const caption_pass& pass : passes) {
        int dots = 0;
        for (int d = 0; d < pass.stroke_count; ++d) {
            const caption_stroke& dot = pass.strokes[d];
            // Only zero-length strokes are dots.
            if (dot.x0 != dot.x1 || dot.y0 != dot.y1) continue;
            ++dots;
            float stem_top = 1e9f;
            for (int n = 0; n < pass.stroke_count; ++n) {
                const caption_stroke& s = pass.strokes[n];
                // A stem is any other stroke with both ends in the dot's column. Its smaller y is
                // its top, since y grows down the screen.
                if (n == d || s.x0 != dot.x0 || s.x1 != dot.x0) continue;
                stem_top = std::min({stem_top, s.y0, s.y1});
            }
            SCOPED_TRACE(testing::Message() << "dot at (" << dot.x0 << ", " << dot.y0 << ")");
            ASSERT_LT(stem_top, 1e9f) << "a dot with no stem under it";
            // The gap in layout units times the scale gives screen rows: 3 × 2.2 = 6.6 for the
            // greetings and 2 × 3 = 6 for the title, both at least 6.
            EXPECT_GE((stem_top - dot.y0) * pass.transform.scale, 6.0f);
        }
        EXPECT_GT(dots, 0);
    }
}

struct transform_case {
    float t;
    float x_origin, y_origin, scale;
};

TEST_F(Captions, HeartJoinsTheFigureStrictlyAfterItsTimeComparedInDouble) {
    // 21.02f lies just above the double 21.02, so it already shows the heart.
    ASSERT_GT(static_cast<double>(21.02f), 21.02);
    // The float just below 21.02f still gives the figure's transform (0, -30, 2.2). 21.02f itself
    // gives the heart's (10, -5, 3), the transform of the last pass drawn.
    const transform_case cases[] = {
        {0.0f, 0.0f, -30.0f, 2.2f},
        {std::nextafter(21.02f, 0.0f), 0.0f, -30.0f, 2.2f},
        {21.02f, 10.0f, -5.0f, 3.0f},
        {24.5f, 10.0f, -5.0f, 3.0f},
    };
    for (const transform_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "t=" << c.t);
        scene_figure(c.t);
        expect_transform(c.x_origin, c.y_origin, c.scale);
    }
}

TEST_F(Captions, TenthCaptionStaysOffUntilAfterFiftyTwoSecondsYetEveryFrameResolves) {
    // Row 49 of column 79 is far from every tenth-caption stroke, so only a whole-buffer reset or
    // the blend changes its glow.
    const int far = buffer_index(79, 49);  // no stroke reaches this cell
    // The smallest float above 52, so the threshold is strict.
    const float after = std::nextafter(52.0f, 60.0f);

    // A sentinel transform and glow: at exactly 52 both must survive, proving no caption pass ran.
    stroke_transform = {7.0f, 8.0f, 9.0f};
    glow_buffer[far] = 0.5f;
    fill_visible({0.5f, 0.5f, 0.5f}, 0.0f);
    scene_tenth(52.0f);
    expect_transform(7.0f, 8.0f, 9.0f);
    EXPECT_EQ(glow_buffer[far], 0.5f);
    // The grey fill is gone and the depth is back at reset_depth, so the frame was still resolved
    // and the buffers reset without the caption.
    EXPECT_EQ(brightest(0, 49), 0.0f);
    EXPECT_EQ(depth_buffer[far], reset_depth);

    // Just past 52 the caption draws, leaving its transform. Its blend clears the far cell's glow,
    // even though no stroke lights it.
    scene_tenth(after);
    expect_transform(0.0f, 0.0f, 2.2f);
    EXPECT_EQ(glow_buffer[far], 0.0f);  // consumed by the blend
}

TEST_F(Captions, EveryCaptionSceneResolvesOnEveryCall) {
    struct call {
        void (*scene)(float);
        float t;
    };
    const call calls[] = {
        {scene_title, 0.0f},     {scene_title, 13.0f},      {scene_figure, 12.0f},
        {scene_figure, 22.0f},   {scene_greetings, 25.0f},  {scene_greetings, 30.0f},
        {scene_tenth, 40.0f},    {scene_tenth, 53.0f},
    };
    for (const call& c : calls) {
        SCOPED_TRACE(testing::Message() << "call " << (&c - calls));
        fill_visible({0.5f, 0.25f, 0.75f}, 0.0f);
        // Zeroing the char plane makes any nonzero character below proof that this call wrote the
        // cell.
        std::memset(char_plane, 0, sizeof char_plane);
        c.scene(c.t);
        // Whatever a scene drew, the visible colour must be black and the depth back at
        // reset_depth once it returns.
        EXPECT_EQ(brightest(0, 49), 0.0f);
        for (int column = 0; column < screen_columns; ++column) {
            for (int row = 0; row < screen_rows; ++row) {
                ASSERT_EQ(depth_buffer[buffer_index(column, row)], reset_depth);
                ASSERT_NE(char_plane[plane_index(column, row)], 0);
            }
        }
    }
}

TEST_F(Captions, OriginsFollowTheTitleRiseAndTheGreetingsScroll) {
    // The title rises 30 rows a second from y = 50: 50 - 30 × 13 = -340.
    const transform_case title[] = {{0.0f, 0.0f, 50.0f, 3.0f}, {0.5f, 0.0f, 35.0f, 3.0f}, {1.0f, 0.0f, 20.0f, 3.0f},
                                    {13.0f, 0.0f, -340.0f, 3.0f}};
    for (const transform_case& c : title) {
        SCOPED_TRACE(testing::Message() << "title t=" << c.t);
        const glow_transform g = title_pass(c.t).transform;
        EXPECT_EQ(g.x_origin, c.x_origin);
        EXPECT_EQ(g.y_origin, c.y_origin);
        EXPECT_EQ(g.scale, c.scale);
    }
    // The greetings scroll left 35 columns a second from x = 80 at t = 25. At 24.52 that gives 80
    // + 0.48 × 35 = 96.8.
    const transform_case greetings[] = {{24.52f, 96.8f, 0.0f, 2.2f}, {25.0f, 80.0f, 0.0f, 2.2f},
                                        {26.0f, 45.0f, 0.0f, 2.2f},  {35.0f, -270.0f, 0.0f, 2.2f}};
    for (const transform_case& c : greetings) {
        SCOPED_TRACE(testing::Message() << "greetings t=" << c.t);
        const glow_transform g = greetings_pass(c.t).transform;
        // NEAR only for x, since 24.52f is not exactly 24.52 and the origin carries that error.
        EXPECT_NEAR(g.x_origin, c.x_origin, 1e-4f);
        EXPECT_EQ(g.y_origin, c.y_origin);
        EXPECT_EQ(g.scale, c.scale);
    }
}

TEST_F(Captions, TitleAtStartAndGreetingsAtTwentyFiveLeaveTheFrameBlank) {
    unsigned char blank_chars[plane_cells];
    std::uint16_t blank_attrs[plane_cells];
    blank_planes(blank_chars, blank_attrs);

    // The title's top stroke row lands on screen row 56; the scan margin of its strokes reaches up to
    // row 46 with a faint tail of the falloff, and nothing above.
    reset_render_buffers();
    // draw_caption alone leaves the colour buffer unresolved, so the glow's reach can be measured
    // row by row.
    draw_caption(title_pass(0.0f));
    EXPECT_EQ(brightest(0, 45), 0.0f);
    EXPECT_LT(brightest(46, 49), 0.001f);
    reset_render_buffers();
    // The whole scene must then resolve to planes identical to the empty frame: the faint tail in
    // rows 46 to 49 is too weak to change a character or attribute.
    scene_title(0.0f);
    EXPECT_EQ(std::memcmp(char_plane, blank_chars, sizeof char_plane), 0);
    EXPECT_EQ(std::memcmp(attr_plane, blank_attrs, sizeof attr_plane), 0);

    // The greetings' first stroke lands on screen column 93.2.
    reset_render_buffers();
    scene_greetings(25.0f);
    expect_transform(80.0f, 0.0f, 2.2f);
    EXPECT_EQ(std::memcmp(char_plane, blank_chars, sizeof char_plane), 0);
    EXPECT_EQ(std::memcmp(attr_plane, blank_attrs, sizeof attr_plane), 0);
}

TEST_F(Captions, TitleLineOneCoversRowsTwentySixToFortyFourAtOneSecond) {
    draw_caption(title_pass(1.0f));
    int first = screen_rows, last = -1;
    for (int column = 0; column < screen_columns; ++column) {
        for (int row = 0; row < screen_rows; ++row) {
            const colour& c = cell(column, row);
            // Only cells at full white glow count as on a stroke; the falloff around them is
            // ignored.
            if (c.red != 1.0f || c.green != 1.0f || c.blue != 1.0f) continue;  // not on a stroke
            first = std::min(first, row);
            last = std::max(last, row);
        }
    }
    EXPECT_EQ(first, 26);
    EXPECT_EQ(last, 44);
}

TEST_F(Captions, FullGlowTakesExactlyThePassColourAndNoGlowKeepsTheBackground) {
    struct pass_case {
        const char* name;
        caption_pass pass;
    };
    const pass_case cases[] = {
        {"title", title_pass(1.0f)},
        {"heart", heart_pass()},
        {"greetings", greetings_pass(27.0f)},
        {"tenth", tenth_pass()},
    };
    // The background sits at reset_depth in every channel's middle range, so both a full
    // replacement and an untouched cell are unmistakable.
    const colour background = {0.25f, 0.5f, 0.75f};
    for (const pass_case& c : cases) {
        SCOPED_TRACE(c.name);
        fill_visible(background, reset_depth);
        draw_caption(c.pass);

        // A stroke's first point that lands exactly on a visible cell has glow 1 there.
        const glow_transform& g = c.pass.transform;
        int found = 0;
        for (int n = 0; n < c.pass.stroke_count && !found; ++n) {
            const caption_stroke& s = c.pass.strokes[n];
            // The screen point is formed in double from the float origin and scale, then narrowed.
            // Only a point landing exactly on a whole visible cell is sure to have glow 1.
            const float x = static_cast<float>(g.x_origin + static_cast<double>(g.scale) * s.x0);
            const float y = static_cast<float>(g.y_origin + static_cast<double>(g.scale) * s.y0);
            if (x != std::floor(x) || y != std::floor(y) || x < 0 || x > 79 || y < 0 || y > 49) continue;
            const colour& on = cell(static_cast<int>(x), static_cast<int>(y));
            EXPECT_EQ(on.red, c.pass.stroke_colour.red);
            EXPECT_EQ(on.green, c.pass.stroke_colour.green);
            EXPECT_EQ(on.blue, c.pass.stroke_colour.blue);
            found = 1;
        }
        EXPECT_TRUE(found) << "no stroke point on a whole cell";

        // No pass's strokes reach the top-right corner, so its background must survive exactly.
        const colour& off = cell(79, 0);  // beyond every stroke's scan range
        EXPECT_EQ(off.red, background.red);
        EXPECT_EQ(off.green, background.green);
        EXPECT_EQ(off.blue, background.blue);
    }
}

TEST_F(Captions, HeartTurnsTheWhiteFigureRedByItsOwnGlow) {
    // static keeps the two full-buffer copies off the stack.
    static colour figure_only[buffer_cells];
    static colour heart_only[buffer_cells];
    draw_caption(figure_pass());
    std::memcpy(figure_only, colour_buffer, sizeof colour_buffer);
    reset_render_buffers();
    // Drawn alone over black, the heart's red channel is its glow, as the figure's green channel
    // is the white glow.
    draw_caption(heart_pass());
    std::memcpy(heart_only, colour_buffer, sizeof colour_buffer);  // red channel = heart glow
    reset_render_buffers();
    draw_caption(figure_pass());
    draw_caption(heart_pass());

    int overlaps = 0;
    for (int column = 0; column < screen_columns; ++column) {
        for (int row = 0; row < screen_rows; ++row) {
            const int i = buffer_index(column, row);
            const double heart = heart_only[i].red;
            const double white = figure_only[i].green;
            SCOPED_TRACE(testing::Message() << "cell " << column << "," << row);
            // The heart blends over the figure as its own glow h of red over the rest. Red becomes
            // h + w(1 - h) and green becomes w(1 - h): at h = 1 the cell is pure red, and at h = 0
            // it stays white.
            ASSERT_NEAR(colour_buffer[i].red, heart + white * (1.0 - heart), 1e-6);
            ASSERT_NEAR(colour_buffer[i].green, white * (1.0 - heart), 1e-6);
            ASSERT_EQ(colour_buffer[i].green, colour_buffer[i].blue);
            if (heart > 0.5 && white > 0.5) ++overlaps;
        }
    }
    // At least one cell must have both glows above 0.5, so the blend was checked where the two
    // truly overlap.
    EXPECT_GT(overlaps, 0);
}

}  // namespace
