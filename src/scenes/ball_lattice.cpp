// Scene (stub).
#include "scenes/scenes.h"
void scene_ball_lattice(float) {}
