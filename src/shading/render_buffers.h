// Render buffers: the per-cell colour, depth and glow canvas every scene paints, and the two console planes.
#pragma once
#include <cstdint>

// Buffer space: 81 columns x 51 rows, column-major (index = column * 51 + row).
// Columns 0..79 and rows 0..49 are shown; column 80 and row 50 are guard cells
// that primitives may write and nothing shows, resolves or clears.
constexpr int screen_columns = 80;
constexpr int screen_rows = 50;
constexpr int buffer_columns = 81;
constexpr int buffer_rows = 51;
constexpr int buffer_cells = buffer_columns * buffer_rows;
constexpr int plane_cells = screen_columns * screen_rows;

// Depth: larger is nearer. Reset value lies behind everything; backgrounds paint at backdrop_depth.
constexpr float reset_depth = -10000.0f;
constexpr float backdrop_depth = -900.0f;

// One cell's colour, each channel within 0..1.
struct colour {
    float red, green, blue;
};

extern colour colour_buffer[buffer_cells];
extern float depth_buffer[buffer_cells];
extern float glow_buffer[buffer_cells];

// Console planes, row-major over the visible cells (cell = column + row * 80).
// attr: background index in bits 4..7, foreground index in bits 0..3 (console colour order).
extern unsigned char char_plane[plane_cells];
extern std::uint16_t attr_plane[plane_cells];

// Buffer index of (column 0..80, row 0..50).
inline int buffer_index(int column, int row) { return column * buffer_rows + row; }

// Plane index of a visible cell (column 0..79, row 0..49).
inline int plane_index(int column, int row) { return column + row * screen_columns; }

// Sets every visible cell to colour black, glow 0 and depth reset_depth (start-up reset).
void reset_render_buffers();
