// Vector helpers (stub).
#include "primitives/vector.h"
rotation rotation_state;
float vec_length(vec3) { return 0; }
float vec_distance(vec3, vec3) { return 0; }
vec3 vec_normalize(vec3 v) { return v; }
float vec_dot(vec3, vec3) { return 0; }
vec3 vec_add(vec3 u, vec3) { return u; }
vec3 vec_sub(vec3 u, vec3) { return u; }
vec3 vec_scale(vec3 v, float) { return v; }
float min_f(float p, float q) { return p < q ? p : q; }
float max_f(float p, float q) { return q >= p ? q : p; }
float guard_zero(float p) { return p == 0.0f ? guard_epsilon : p; }
float square(float p) { return p * p; }
void set_rotation(float, float, float) {}
vec3 rotate_point(float x, float y, float z) { return {x, y, z}; }
