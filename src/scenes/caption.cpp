// Caption pass: draws one stroke list through stroke_transform and blends it in its colour.
#include "scenes/caption.h"

void draw_caption(const caption_pass& pass) {
    stroke_transform = pass.transform;
    // Consecutive segments go together, which gives the glow of drawing them one by one.
    glow_segment run[glow_run_limit];
    int run_length = 0;
    for (int n = 0; n < pass.stroke_count; ++n) {
        const caption_stroke& s = pass.strokes[n];
        if (s.kind == stroke_kind::segment) run[run_length++] = glow_segment{s.x0, s.y0, s.x1, s.y1};
        const bool last = n + 1 == pass.stroke_count;
        if (run_length > 0 && (s.kind == stroke_kind::curve || run_length == glow_run_limit || last)) {
            draw_glow_segments(run, run_length, pass.segment_width);
            run_length = 0;
        }
        if (s.kind == stroke_kind::curve) draw_glow_curve(s.x0, s.y0, s.x1, s.y1, s.x2, s.y2);
    }
    blend_glow(pass.stroke_colour.red, pass.stroke_colour.green, pass.stroke_colour.blue);
}
