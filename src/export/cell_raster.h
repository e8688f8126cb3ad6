// Cell raster: draws a picture grid as pixels, each character in a real monospace font (FreeType).
#pragma once
#include <cstdint>

#include "terminal/terminal_grid.h"

// Pixel size of one terminal cell and the font's pixel size (em height) inside it.
struct cell_metrics {
    int width;
    int height;
    int font_pixels;
};

// Cells of the still pictures: 10 x 20 pixels, DejaVu Sans Mono at 16 pixels.
constexpr cell_metrics still_cell = {10, 20, 16};
// Cells of the animated excerpt: 8 x 16 pixels, DejaVu Sans Mono at 13 pixels.
constexpr cell_metrics movie_cell = {8, 16, 13};

// The monospace font every cell is drawn in (Debian's fonts-dejavu-core).
constexpr const char* cell_font_path = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// Largest image: the wide view's 160 x 50 cells of the largest metrics.
constexpr int raster_max_width = 160 * 10;
constexpr int raster_max_height = 50 * 20;

// An RGB image, 3 bytes per pixel, row-major from the top-left.
struct raster_image {
    int width;
    int height;
    std::uint8_t rgb[raster_max_width * raster_max_height * 3];
};

// Loads the font at cell_font_path for the given cell metrics. Returns nullptr or a one-line error.
// Called once before raster_grid; again to change the metrics.
const char* raster_open_font(const cell_metrics& metrics);

// Draws every cell of grid (at most 160 x 50) into image (grid.columns * width by grid.rows * height
// pixels): the cell is filled with its bg colour, then its character is inked in its fg colour. smooth: anti-aliased ink
// (mixed colours); otherwise every pixel is exactly fg or bg. A space is pure bg. U+2580 (upper half
// block) is drawn exactly: the top half of the cell in fg, the bottom half in bg.
void raster_grid(const terminal_grid& grid, bool smooth, raster_image& image);

// Releases the font. Safe to call when none is open.
void raster_close_font();
