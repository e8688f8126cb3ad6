// Light: the one directional light of the 3-D primitives.
#pragma once

#include "primitives/vector.h"

// Unit vector (1, 1, 1) / sqrt(3), each component rounded to float; read by draw_ball and draw_triangle.
extern const vec3 light_dir;
