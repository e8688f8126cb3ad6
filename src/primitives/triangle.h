// Triangle rasterizer: flat-lit, depth-tested triangles projected into the cell grid.
#pragma once

constexpr int triangle_slot_count = 30000;

// Triangle slots: x0, y0, z0, x1, y1, z1, x2, y2, z2 (y points up on screen).
extern float triangle_slots[triangle_slot_count][9];

// Draws the triangle in the slot lit once by light_dir; colour channels 0..1 at full light.
void draw_triangle(int slot, float red, float green, float blue);
