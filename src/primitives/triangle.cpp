// Triangle rasterizer (stub).
#include "primitives/triangle.h"
float triangle_slots[triangle_slot_count][9];
void draw_triangle(int, float, float, float) {}
