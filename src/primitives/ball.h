// Ball splatter: lit, depth-tested balls and the depth-tested cell write shared by all 3-D drawing.
#pragma once

constexpr int ball_table_size = 2000;

// Ball records: centre x, centre y, centre z, radius (y grows downwards on screen).
extern float ball_table[ball_table_size][4];

// Writes depth and colour to (column 0..80, row 0..50) when depth >= the stored depth.
void plot_depth(int column, int row, float depth, float red, float green, float blue);

// Draws ball_table[index] lit by light_dir; colour channels 0..1 at full light.
void draw_ball(int index, float red, float green, float blue);
