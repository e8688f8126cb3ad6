// Glow strokes (stub).
#include "primitives/glow.h"
glow_transform stroke_transform;
void draw_glow_segment(float, float, float, float, float) {}
void draw_glow_curve(float, float, float, float, float, float) {}
void blend_glow(float, float, float) {}
