// Lattice rotation: the stored sines and cosines and the three-axis turn of a point.
#include "primitives/vector.h"

#include <cmath>

rotation rotation_state;

void set_rotation(float a, float b, float c) {
    rotation_state.sin_a = static_cast<float>(std::sin(static_cast<double>(a)));
    rotation_state.sin_b = static_cast<float>(std::sin(static_cast<double>(b)));
    rotation_state.sin_c = static_cast<float>(std::sin(static_cast<double>(c)));
    rotation_state.cos_a = static_cast<float>(std::cos(static_cast<double>(a)));
    rotation_state.cos_b = static_cast<float>(std::cos(static_cast<double>(b)));
    rotation_state.cos_c = static_cast<float>(std::cos(static_cast<double>(c)));
}

// Positive a carries +y towards -z, positive b carries +x towards -z, positive c carries +x
// towards -y. The intermediate coordinates stay in double; only the result is rounded.
vec3 rotate_point(float x, float y, float z) {
    const rotation r = rotation_state;
    const double y1 = static_cast<double>(y) * r.cos_a + static_cast<double>(z) * r.sin_a;
    const double z1 = static_cast<double>(z) * r.cos_a - static_cast<double>(y) * r.sin_a;
    const double x2 = static_cast<double>(x) * r.cos_b + z1 * r.sin_b;
    const double z2 = z1 * r.cos_b - static_cast<double>(x) * r.sin_b;
    const double x3 = x2 * r.cos_c + y1 * r.sin_c;
    const double y3 = y1 * r.cos_c - x2 * r.sin_c;
    return {static_cast<float>(x3), static_cast<float>(y3), static_cast<float>(z2)};
}
