// Light: the one directional light of the 3-D primitives.
#include "primitives/light.h"

const vec3 light_dir = vec_normalize({1.0f, 1.0f, 1.0f});
