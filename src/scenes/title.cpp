// Title caption: "Kaxo vit à la RUD" in white, rising from below the screen through phase 1.
#include <iterator>

#include "scenes/caption.h"
#include "scenes/scenes.h"
#include "shading/resolve_frame.h"

namespace {

constexpr float title_x_origin = 0.0f;
constexpr float title_start_row = 50.0f;  // y origin at t = 0 (row)
constexpr float title_rise_speed = 30.0f;  // rows per second, upwards
constexpr float title_scale = 3.0f;
constexpr float title_width = 2.0f;
constexpr colour title_colour = {1.0f, 1.0f, 1.0f};

// Four lines of glyphs, in drawing order: segments x0, y0, x1, y1 in stroke units, width 2; a
// zero-length segment is a round dot. Lines start 9 stroke rows apart: line 1 rows 2..8, line 2
// rows 11..17, line 3 rows 20..26, line 4 rows 29..36; base lines on rows 8, 17, 26 and 36.
constexpr caption_stroke title_strokes[] = {
    // line 1: Kaxo
    segment_stroke(2, 2, 2, 8),         // K
    segment_stroke(2, 5, 3, 5),
    segment_stroke(3, 5, 5, 2),
    segment_stroke(3, 5, 5, 8),
    segment_stroke(7, 5, 8, 4),         // a
    segment_stroke(8, 4, 9, 4),
    segment_stroke(9, 4, 10, 5),
    segment_stroke(10, 5, 10, 8),
    segment_stroke(10, 6, 8, 6),
    segment_stroke(8, 6, 7, 7),
    segment_stroke(7, 7, 8, 8),
    segment_stroke(8, 8, 10, 8),
    segment_stroke(12, 4, 15, 8),       // x
    segment_stroke(15, 4, 12, 8),
    segment_stroke(17, 5, 18, 4),       // o
    segment_stroke(18, 4, 19, 4),
    segment_stroke(19, 4, 20, 5),
    segment_stroke(20, 5, 20, 7),
    segment_stroke(20, 7, 19, 8),
    segment_stroke(19, 8, 18, 8),
    segment_stroke(18, 8, 17, 7),
    segment_stroke(17, 7, 17, 5),
    // line 2: vit
    segment_stroke(6, 13, 8, 17),       // v
    segment_stroke(8, 17, 10, 13),
    segment_stroke(12, 11, 12, 11),     // i, dot
    segment_stroke(12, 13, 12, 17),
    segment_stroke(14, 11, 14, 17),     // t
    segment_stroke(13, 13, 15, 13),
    // line 3: à la
    segment_stroke(9, 22, 9, 26),       // a
    segment_stroke(9, 23, 4, 25),
    segment_stroke(4, 25, 9, 26),
    segment_stroke(6, 20, 7, 21),       // grave accent
    segment_stroke(13, 20, 13, 25),     // l
    segment_stroke(13, 25, 14, 26),
    segment_stroke(20, 22, 20, 26),     // a
    segment_stroke(20, 23, 15, 25),
    segment_stroke(15, 25, 20, 26),
    // line 4: RUD
    segment_stroke(2, 29, 2, 36),       // R
    segment_stroke(2, 29, 6, 31),
    segment_stroke(6, 31, 2, 33),
    segment_stroke(4, 32, 6, 36),
    segment_stroke(8, 29, 8, 36),       // U
    segment_stroke(8, 36, 13, 36),
    segment_stroke(13, 36, 13, 29),
    segment_stroke(15, 29, 15, 36),     // D
    segment_stroke(15, 29, 19, 32),
    segment_stroke(19, 32, 19, 33),
    segment_stroke(19, 33, 15, 36),
};
static_assert(std::size(title_strokes) == 48, "the title has 48 strokes");

}  // namespace

caption_pass title_pass(float t) {
    // Formed in double and rounded once: the row of stroke row 0 at time t.
    const float y_origin = static_cast<float>(title_start_row - static_cast<double>(title_rise_speed) * t);
    return {{title_x_origin, y_origin, title_scale}, title_strokes,
            static_cast<int>(std::size(title_strokes)), title_width, title_colour};
}

void scene_title(float t) {
    draw_caption(title_pass(t));
    resolve_frame();
}
