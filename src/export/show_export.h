// Show export: stills, animated excerpts and whole-show recordings of the show's frames.
#pragma once


#include "export/view_grid.h"

// A stretch of show time in milliseconds, from (included) to (excluded), within 0..55000.
struct time_span {
    long from_ms;
    long to_ms;
};

// Writes the frame at t seconds (0..55) as a PNG of the view's terminal cells, each 10 x 20 pixels, in
// 24-bit colour: in the cell view each character anti-aliased in DejaVu Sans Mono in the exact console
// palette (800 x 1000 pixels); in the block view each picture cell a 10 x 10 square of its mixed
// colour (800 x 500); in the wide view each picture cell its character twice, side by side, in the
// console palette (1600 x 1000). build_colour_cube must have run. Returns nullptr or a one-line error. Called by
// kaxo-frame --png.
const char* export_png(const char* path, double t, picture_view view);

// Writes the spans one after another as a looping GIF at fps frames per second (1..50), terminal cells
// of 8 x 16 pixels in the 16 classic colours (one-bit ink in the cell and wide views, the nearest classic colour
// of each 8 x 8 square in the block view), so every pixel is one of the 16 console colours. Frame k of a span shows
// the time from + floor(k * 100 / fps) hundredths of a second and lasts until the next frame or the
// span's end. build_colour_cube must have run. Called by kaxo-frame --gif.
const char* export_gif(const char* path, const time_span* spans, int span_count, int fps, picture_view view);

// The number of GIF frames export_gif writes for one span at fps.
int gif_frame_count(const time_span& span, int fps);

// Records the whole show (0..55 s) as an asciicast v2 file at fps frames per second (1..1000), for a
// terminal of columns x rows cells (1..grid_max_columns, 1..grid_max_rows; the header gives this
// size): the frame at floor(k * 1000 / fps) ms for every k up to 55 s, the view placed on that
// terminal as the console places it (centred; where it is smaller, the centred part that fits), each
// frame sent as the bytes the terminal gets (the first drawn in full, then only what changed), with
// the frame-rate title when it changes. mode: the colours sent (16 classic, xterm-256 or 24-bit).
// Called by kaxo-frame --cast.
const char* export_cast(const char* path, int fps, picture_view view, colour_mode mode, int columns, int rows);
