// Scene (stub).
#include "scenes/scenes.h"
void scene_plasma(float) {}
