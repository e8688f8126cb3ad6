// Vector helpers: three-component single-precision vectors, scalar guards and the lattice rotation.
#pragma once

struct vec3 {
    float x, y, z;
};

// Single-precision value nearest 0.0001; replaces divisors that are exactly zero.
constexpr float guard_epsilon = 0.0001f;

// Intermediates are formed in double; results are rounded to float.
float vec_length(vec3 v);
float vec_distance(vec3 u, vec3 v);
vec3 vec_normalize(vec3 v);  // zero vector stays zero (divides by guard_epsilon)
float vec_dot(vec3 u, vec3 v);
vec3 vec_add(vec3 u, vec3 v);
vec3 vec_sub(vec3 u, vec3 v);  // u - v
vec3 vec_scale(vec3 v, float s);
float min_f(float p, float q);     // p when p < q, else q
float max_f(float p, float q);     // q when q >= p, else p
float guard_zero(float p);         // p, or guard_epsilon when p is +0 or -0
float square(float p);

// Sines and cosines of the three rotation angles, as last given to set_rotation.
struct rotation {
    float sin_a, sin_b, sin_c, cos_a, cos_b, cos_c;
};
extern rotation rotation_state;

// Stores sin and cos of the angles (radians) in rotation_state. Called by the lattice scenes.
void set_rotation(float a, float b, float c);

// Turns a point about x by a, then y by b, then z by c, reading rotation_state.
vec3 rotate_point(float x, float y, float z);
