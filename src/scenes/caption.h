// Caption pass: a fixed list of glowing strokes, placed by stroke_transform and mixed in one colour.
#pragma once

#include "primitives/glow.h"
#include "shading/render_buffers.h"

// Stroke units: a caption's own grid, x to the right and y downwards like columns and rows.
enum class stroke_kind { segment, curve };

// One stroke in stroke units. A segment runs from (x0, y0) to (x1, y1) at its pass's segment
// width and leaves x2, y2 at 0; a curve passes through (x0, y0), (x1, y1) and (x2, y2) at the
// curve primitive's own width.
struct caption_stroke {
    stroke_kind kind;
    float x0, y0, x1, y1, x2, y2;
};

constexpr caption_stroke segment_stroke(float x0, float y0, float x1, float y1) {
    return {stroke_kind::segment, x0, y0, x1, y1, 0.0f, 0.0f};
}

constexpr caption_stroke curve_stroke(float x0, float y0, float x1, float y1, float x2, float y2) {
    return {stroke_kind::curve, x0, y0, x1, y1, x2, y2};
}

// One pass of a caption: where its strokes land on screen, the strokes in drawing order, the
// width of its segments (cells, unscaled, > 0) and the colour its glow mixes in.
struct caption_pass {
    glow_transform transform;
    const caption_stroke* strokes;
    int stroke_count;
    float segment_width;
    colour stroke_colour;
};

// Sets stroke_transform to the pass's transform, draws its strokes in order into glow_buffer and
// blends them into colour_buffer; glow_buffer is back at 0 over the visible cells afterwards.
// Called by the caption scenes, once per pass.
void draw_caption(const caption_pass& pass);

// The passes of the caption scenes; t is the show time in seconds. Defined beside their scenes.
caption_pass title_pass(float t);      // rising title, white
caption_pass figure_pass();            // standing figure, white
caption_pass heart_pass();             // heart over the figure, red
caption_pass greetings_pass(float t);  // greetings line scrolling left, blue
caption_pass tenth_pass();             // closing caption, cyan
