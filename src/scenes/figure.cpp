// Figure caption: a standing figure with raised arms in white, and after 21.02 s a red heart over it.
#include <iterator>

#include "scenes/caption.h"
#include "scenes/scenes.h"
#include "scenes/show_times.h"
#include "shading/resolve_frame.h"

namespace {

constexpr float figure_x_origin = 0.0f;
constexpr float figure_y_origin = -30.0f;
constexpr float figure_scale = 2.2f;
constexpr float figure_width = 1.0f;
constexpr colour figure_colour = {1.0f, 1.0f, 1.0f};

constexpr float heart_x_origin = 10.0f;
constexpr float heart_y_origin = -5.0f;
constexpr float heart_scale = 3.0f;
constexpr colour heart_colour = {1.0f, 0.0f, 0.0f};
// The heart is curves only, which bring their own width; a segment would match the figure.
constexpr float heart_width = figure_width;

// Figure, in drawing order: segments x0, y0, x1, y1 (width 1) and curves through first, middle,
// last point; stroke units. Covers about columns 22..46 and rows 5..45 on screen.
constexpr caption_stroke figure_strokes[] = {
    segment_stroke(16, 26, 16, 21),          // trunk
    curve_stroke(16, 21, 18, 19, 17, 16),    // head, right side
    curve_stroke(17, 16, 14, 17, 16, 21),    // head, left side
    segment_stroke(16, 26, 13, 31),          // body triangle, left edge
    segment_stroke(13, 31, 19, 31),          // body triangle, base
    segment_stroke(19, 31, 16, 26),          // body triangle, right edge
    segment_stroke(15, 31, 14, 34),          // left leg
    segment_stroke(17, 31, 18, 34),          // right leg
    segment_stroke(13, 23, 19, 23),          // arm line
    segment_stroke(19, 23, 21, 20),          // right forearm, raised
    segment_stroke(13, 23, 10, 19),          // left forearm, raised
};
static_assert(std::size(figure_strokes) == 11, "the figure has 9 segments and 2 curves");

// Heart, in drawing order: curves through first, middle, last point, stroke units; mirror-symmetric
// about stroke column 9. Covers columns 22..52 and rows 13..40 on screen.
constexpr caption_stroke heart_strokes[] = {
    curve_stroke(9, 8, 7, 6, 4, 9),
    curve_stroke(4, 9, 7, 12, 9, 15),
    curve_stroke(9, 8, 11, 6, 14, 9),
    curve_stroke(14, 9, 11, 12, 9, 15),
};
static_assert(std::size(heart_strokes) == 4, "the heart has 4 curves");

}  // namespace

caption_pass figure_pass() {
    return {{figure_x_origin, figure_y_origin, figure_scale}, figure_strokes,
            static_cast<int>(std::size(figure_strokes)), figure_width, figure_colour};
}

caption_pass heart_pass() {
    return {{heart_x_origin, heart_y_origin, heart_scale}, heart_strokes,
            static_cast<int>(std::size(heart_strokes)), heart_width, heart_colour};
}

void scene_figure(float t) {
    draw_caption(figure_pass());
    if (static_cast<double>(t) > show_heart_after) draw_caption(heart_pass());
    resolve_frame();
}
