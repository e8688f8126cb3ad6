// Glow strokes: soft-coverage segments and curves in glow_buffer, blended into colour_buffer.
#pragma once

// Maps a stroke point (x, y) to the screen point (x_origin + scale * x, y_origin + scale * y), in cells.
struct glow_transform {
    float x_origin, y_origin, scale;
};
extern glow_transform stroke_transform;

// A segment from (x0, y0) to (x1, y1) in stroke coordinates.
struct glow_segment {
    float x0, y0, x1, y1;
};

// Raises glow_buffer around a segment given in stroke coordinates; width in cells (unscaled), > 0.
void draw_glow_segment(float x0, float y0, float x1, float y1, float width);

// Segments drawn together by draw_glow_segments, at most; longer lists are taken this many at a time.
constexpr int glow_run_limit = 128;

// Raises glow_buffer around each of count segments of one width, the very same glow as
// draw_glow_segment on each in turn, in less time (called by the caption pass and curves).
void draw_glow_segments(const glow_segment* segments, int count, float width);

// Seven width-0.8 segments through first, middle and last point (stroke coordinates).
void draw_glow_curve(float x0, float y0, float x1, float y1, float x2, float y2);

// Mixes the colour into every visible cell by its glow, then clears that glow.
void blend_glow(float red, float green, float blue);
