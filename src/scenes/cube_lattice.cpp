// Scene (stub).
#include "scenes/scenes.h"
void scene_cube_lattice(float) {}
