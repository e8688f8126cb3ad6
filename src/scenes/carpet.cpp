// Scene (stub).
#include "scenes/scenes.h"
void scene_carpet(float) {}
