// Greetings caption: three names in blue on one line, scrolling in from the right after 25 s.
#include <iterator>

#include "scenes/caption.h"
#include "scenes/scenes.h"
#include "shading/resolve_frame.h"

namespace {

constexpr float greetings_start_column = 80.0f;  // x origin at greetings_start_time (column)
constexpr float greetings_start_time = 25.0f;    // seconds
constexpr float greetings_speed = 35.0f;         // columns per second, leftwards
constexpr float greetings_y_origin = 0.0f;
constexpr float greetings_scale = 2.2f;
constexpr float greetings_width = 2.0f;
constexpr colour greetings_colour = {0.0f, 0.0f, 1.0f};

// One line, in drawing order: segments x0, y0, x1, y1 in stroke units, width 2; a zero-length
// segment is a round dot. Base line on row 17; capitals reach up to row 10 (11 in the second name),
// descenders down to row 21 (19 in the second and third). The names are separated by dots,
// one-unit strokes on the base line.
constexpr caption_stroke greetings_strokes[] = {
    // first name: Pelgondrab
    segment_stroke(6, 17, 6, 10),       // P
    segment_stroke(6, 10, 9, 10),
    segment_stroke(9, 10, 10, 11),
    segment_stroke(10, 11, 10, 13),
    segment_stroke(10, 13, 9, 14),
    segment_stroke(9, 14, 6, 14),
    segment_stroke(12, 15, 15, 15),     // e
    segment_stroke(15, 15, 15, 14),
    segment_stroke(15, 14, 14, 13),
    segment_stroke(14, 13, 13, 13),
    segment_stroke(13, 13, 12, 14),
    segment_stroke(12, 14, 12, 16),
    segment_stroke(12, 16, 13, 17),
    segment_stroke(13, 17, 15, 17),
    segment_stroke(17, 10, 17, 17),     // l
    segment_stroke(22, 13, 20, 13),     // g
    segment_stroke(20, 13, 19, 14),
    segment_stroke(19, 14, 19, 16),
    segment_stroke(19, 16, 20, 17),
    segment_stroke(20, 17, 22, 17),
    segment_stroke(22, 13, 22, 20),
    segment_stroke(22, 20, 21, 21),
    segment_stroke(21, 21, 19, 21),
    segment_stroke(24, 14, 25, 13),     // o
    segment_stroke(25, 13, 26, 13),
    segment_stroke(26, 13, 27, 14),
    segment_stroke(27, 14, 27, 16),
    segment_stroke(27, 16, 26, 17),
    segment_stroke(26, 17, 25, 17),
    segment_stroke(25, 17, 24, 16),
    segment_stroke(24, 16, 24, 14),
    segment_stroke(29, 17, 29, 13),     // n
    segment_stroke(29, 14, 30, 13),
    segment_stroke(30, 13, 31, 13),
    segment_stroke(31, 13, 32, 14),
    segment_stroke(32, 14, 32, 17),
    segment_stroke(37, 10, 37, 17),     // d
    segment_stroke(37, 14, 36, 13),
    segment_stroke(36, 13, 35, 13),
    segment_stroke(35, 13, 34, 14),
    segment_stroke(34, 14, 34, 16),
    segment_stroke(34, 16, 35, 17),
    segment_stroke(35, 17, 37, 17),
    segment_stroke(39, 13, 39, 17),     // r
    segment_stroke(39, 14, 40, 13),
    segment_stroke(40, 13, 42, 13),
    segment_stroke(44, 14, 45, 13),     // a
    segment_stroke(45, 13, 46, 13),
    segment_stroke(46, 13, 47, 14),
    segment_stroke(47, 14, 47, 17),
    segment_stroke(47, 15, 45, 15),
    segment_stroke(45, 15, 44, 16),
    segment_stroke(44, 16, 45, 17),
    segment_stroke(45, 17, 47, 17),
    segment_stroke(49, 10, 49, 17),     // b
    segment_stroke(49, 14, 50, 13),
    segment_stroke(50, 13, 51, 13),
    segment_stroke(51, 13, 52, 14),
    segment_stroke(52, 14, 52, 16),
    segment_stroke(52, 16, 51, 17),
    segment_stroke(51, 17, 49, 17),
    // dot
    segment_stroke(56, 17, 57, 17),
    // second name: Vepily
    segment_stroke(60, 11, 62, 17),     // V
    segment_stroke(62, 17, 64, 11),
    segment_stroke(66, 15, 69, 15),     // e
    segment_stroke(69, 15, 69, 14),
    segment_stroke(69, 14, 68, 13),
    segment_stroke(68, 13, 67, 13),
    segment_stroke(67, 13, 66, 14),
    segment_stroke(66, 14, 66, 16),
    segment_stroke(66, 16, 67, 17),
    segment_stroke(67, 17, 69, 17),
    segment_stroke(71, 13, 71, 19),     // p
    segment_stroke(71, 13, 73, 13),
    segment_stroke(73, 13, 74, 14),
    segment_stroke(74, 14, 74, 16),
    segment_stroke(74, 16, 73, 17),
    segment_stroke(73, 17, 71, 17),
    segment_stroke(76, 11, 76, 11),     // i, dot
    segment_stroke(76, 14, 76, 17),
    segment_stroke(78, 11, 78, 17),     // l
    segment_stroke(80, 13, 82, 17),     // y
    segment_stroke(84, 13, 81, 19),
    // dot
    segment_stroke(86, 17, 87, 17),
    // third name: Sojim
    segment_stroke(93, 11, 92, 10),     // S
    segment_stroke(92, 10, 90, 10),
    segment_stroke(90, 10, 89, 11),
    segment_stroke(89, 11, 89, 13),
    segment_stroke(89, 13, 90, 14),
    segment_stroke(90, 14, 92, 14),
    segment_stroke(92, 14, 93, 15),
    segment_stroke(93, 15, 93, 16),
    segment_stroke(93, 16, 92, 17),
    segment_stroke(92, 17, 89, 17),
    segment_stroke(95, 14, 96, 13),     // o
    segment_stroke(96, 13, 97, 13),
    segment_stroke(97, 13, 98, 14),
    segment_stroke(98, 14, 98, 16),
    segment_stroke(98, 16, 97, 17),
    segment_stroke(97, 17, 96, 17),
    segment_stroke(96, 17, 95, 16),
    segment_stroke(95, 16, 95, 14),
    segment_stroke(101, 10, 101, 10),   // j, dot
    segment_stroke(101, 13, 101, 18),
    segment_stroke(101, 18, 100, 19),
    segment_stroke(103, 10, 103, 10),   // i, dot
    segment_stroke(103, 13, 103, 17),
    segment_stroke(105, 17, 105, 14),   // m
    segment_stroke(105, 14, 106, 13),
    segment_stroke(106, 13, 107, 14),
    segment_stroke(107, 14, 107, 17),
    segment_stroke(107, 14, 108, 13),
    segment_stroke(108, 13, 109, 14),
    segment_stroke(109, 14, 109, 17),
};
static_assert(std::size(greetings_strokes) == 114, "the greetings line has 114 strokes");

}  // namespace

caption_pass greetings_pass(float t) {
    // Formed in double and rounded once: the column of stroke column 0 at time t.
    const float x_origin = static_cast<float>(
        greetings_start_column -
        static_cast<double>(greetings_speed) * (static_cast<double>(t) - greetings_start_time));
    return {{x_origin, greetings_y_origin, greetings_scale}, greetings_strokes,
            static_cast<int>(std::size(greetings_strokes)), greetings_width, greetings_colour};
}

void scene_greetings(float t) {
    draw_caption(greetings_pass(t));
    resolve_frame();
}
