// Tenth caption: "10ème" in cyan, shown after 52 s; the scene resolves every frame of phase 3.
#include <iterator>

#include "scenes/caption.h"
#include "scenes/scenes.h"
#include "scenes/show_times.h"
#include "shading/resolve_frame.h"

namespace {

constexpr float tenth_x_origin = 0.0f;
constexpr float tenth_y_origin = 0.0f;
constexpr float tenth_scale = 2.2f;
constexpr float tenth_width = 1.0f;
constexpr colour tenth_colour = {0.0f, 1.0f, 1.0f};

// Glyphs 1, 0, è, m, e and the accent of è, in drawing order: segments x0, y0, x1, y1 in stroke
// units, width 1. Covers about columns 7..68 and rows 9..31 on screen.
constexpr caption_stroke tenth_strokes[] = {
    segment_stroke(3, 8, 7, 4),      // 1
    segment_stroke(7, 4, 7, 14),     // 1
    segment_stroke(9, 12, 10, 14),   // 0
    segment_stroke(10, 14, 13, 14),  // 0
    segment_stroke(13, 14, 14, 12),  // 0
    segment_stroke(14, 12, 14, 6),   // 0
    segment_stroke(14, 6, 13, 4),    // 0
    segment_stroke(13, 4, 10, 4),    // 0
    segment_stroke(10, 4, 9, 6),     // 0
    segment_stroke(9, 6, 9, 12),     // 0
    segment_stroke(17, 12, 19, 12),  // è
    segment_stroke(19, 12, 20, 11),  // è
    segment_stroke(20, 11, 19, 10),  // è
    segment_stroke(19, 10, 18, 10),  // è
    segment_stroke(18, 10, 17, 11),  // è
    segment_stroke(17, 11, 17, 13),  // è
    segment_stroke(17, 13, 20, 13),  // è
    segment_stroke(22, 13, 22, 11),  // m
    segment_stroke(22, 11, 23, 10),  // m
    segment_stroke(23, 10, 24, 11),  // m
    segment_stroke(24, 11, 24, 12),  // m
    segment_stroke(24, 11, 25, 10),  // m
    segment_stroke(25, 10, 26, 11),  // m
    segment_stroke(26, 11, 26, 14),  // m
    segment_stroke(28, 11, 29, 12),  // e
    segment_stroke(29, 12, 30, 12),  // e
    segment_stroke(30, 12, 31, 11),  // e
    segment_stroke(31, 11, 30, 10),  // e
    segment_stroke(30, 10, 29, 10),  // e
    segment_stroke(29, 10, 28, 11),  // e
    segment_stroke(28, 11, 28, 13),  // e
    segment_stroke(28, 13, 31, 13),  // e
    segment_stroke(19, 8, 18, 7),    // accent of è
};
static_assert(std::size(tenth_strokes) == 33, "the tenth caption has 33 strokes");

}  // namespace

caption_pass tenth_pass() {
    return {{tenth_x_origin, tenth_y_origin, tenth_scale}, tenth_strokes,
            static_cast<int>(std::size(tenth_strokes)), tenth_width, tenth_colour};
}

void scene_tenth(float t) {
    if (static_cast<double>(t) > show_closing_after) draw_caption(tenth_pass());
    resolve_frame();
}
