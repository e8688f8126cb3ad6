// Vector helpers: three-component single-precision vectors, scalar guards and the lattice rotation.
#pragma once

#include <cmath>

struct vec3 {
    float x, y, z;
};

// Single-precision value nearest 0.0001; replaces divisors that are exactly zero.
constexpr float guard_epsilon = 0.0001f;

// The helpers below run inside per-cell loops, so they are defined here to be expanded in place.
// Sums and products are formed in double and the result is rounded to float. Where an operation
// is a single float add, multiply or divide, the float operation is used: it rounds exactly as
// the double operation followed by a rounding to float would.

// p when p < q, else q.
inline float min_f(float p, float q) { return p < q ? p : q; }

// q when q >= p, else p.
inline float max_f(float p, float q) { return q >= p ? q : p; }

// p, or guard_epsilon when p is +0 or -0. Guards divisors.
inline float guard_zero(float p) { return p == 0.0f ? guard_epsilon : p; }

inline float square(float p) { return p * p; }

// Square root of x^2 + y^2 + z^2; the sum in double cannot overflow for finite floats.
inline float vec_length(vec3 v) {
    const double x = v.x;
    const double y = v.y;
    const double z = v.z;
    return static_cast<float>(std::sqrt(x * x + y * y + z * z));
}

// u - v.
inline vec3 vec_sub(vec3 u, vec3 v) { return {u.x - v.x, u.y - v.y, u.z - v.z}; }

// Length of u - v, the difference rounded to float first.
inline float vec_distance(vec3 u, vec3 v) { return vec_length(vec_sub(u, v)); }

// v divided by its length; the zero vector stays zero (divides by guard_epsilon).
inline vec3 vec_normalize(vec3 v) {
    const float n = guard_zero(vec_length(v));
    return {v.x / n, v.y / n, v.z / n};
}

inline float vec_dot(vec3 u, vec3 v) {
    return static_cast<float>(static_cast<double>(u.x) * v.x + static_cast<double>(u.y) * v.y +
                              static_cast<double>(u.z) * v.z);
}

// Sines and cosines of the three rotation angles, as last given to set_rotation.
struct rotation {
    float sin_a, sin_b, sin_c, cos_a, cos_b, cos_c;
};
extern rotation rotation_state;

// Stores sin and cos of the angles (radians) in rotation_state. Called by the lattice scenes.
void set_rotation(float a, float b, float c);

// Turns a point about x by a, then y by b, then z by c, reading rotation_state.
vec3 rotate_point(float x, float y, float z);
