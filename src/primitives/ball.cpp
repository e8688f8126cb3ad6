// Ball splatter (stub).
#include "primitives/ball.h"
float ball_table[ball_table_size][4];
void plot_depth(int, int, float, float, float, float) {}
void draw_ball(int, float, float, float) {}
