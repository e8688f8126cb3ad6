// Ball splatter: lit, depth-tested balls and the depth-tested cell write shared by all 3-D drawing.
#pragma once

#include "primitives/vector.h"

constexpr int ball_table_size = 2000;

// Ball records: centre x, centre y, centre z, radius (y grows downwards on screen).
extern float ball_table[ball_table_size][4];

// Writes depth and colour to (column 0..80, row 0..50) when depth >= the stored depth.
void plot_depth(int column, int row, float depth, float red, float green, float blue);

// Draws ball_table[index] lit by light_dir; colour channels 0..1 at full light.
void draw_ball(int index, float red, float green, float blue);

// One ball to draw: its record in ball_table and its colour at full light.
struct ball_paint {
    int index;
    float red, green, blue;
};

// Balls drawn together by draw_balls, at most; longer lists are taken this many at a time.
constexpr int ball_run_limit = 64;

// Draws count balls in order, the very same cells as draw_ball on each in turn, in less time: each
// cell is lit once, by the ball it ends with. Called by the ball lattice.
void draw_balls(const ball_paint* balls, int count);

// Cells per unit at depth z for balls and triangles, about the screen centre (40, 25):
// 3 at z = -100, 4 at z = 0, 5 at z = 100. Kept in double; callers round what they store.
inline double projection_scale(float z) { return (z + 100.0) / 100.0 + 3.0; }

// Clamps a screen-box edge to 0..limit (limit 80 for columns, 50 for rows) and truncates it.
// A NaN edge ends up at limit, so every value converts safely.
inline int box_edge(float v, float limit) { return static_cast<int>(min_f(max_f(v, 0.0f), limit)); }
