// Caption pass: draws one stroke list through stroke_transform and blends it in its colour.
#include "scenes/caption.h"

void draw_caption(const caption_pass& pass) {
    stroke_transform = pass.transform;
    for (int n = 0; n < pass.stroke_count; ++n) {
        const caption_stroke& s = pass.strokes[n];
        if (s.kind == stroke_kind::curve) {
            draw_glow_curve(s.x0, s.y0, s.x1, s.y1, s.x2, s.y2);
            continue;
        }
        draw_glow_segment(s.x0, s.y0, s.x1, s.y1, pass.segment_width);
    }
    blend_glow(pass.stroke_colour.red, pass.stroke_colour.green, pass.stroke_colour.blue);
}
