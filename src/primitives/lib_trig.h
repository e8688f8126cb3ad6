// Library trigonometry: the C library's double cosine and sine of a float, rounded back to float.
#pragma once

#include <cmath>

// cos(v) in double, rounded to float; v in radians, any finite value. Used by the scenes.
inline float lib_cos(float v) { return static_cast<float>(std::cos(static_cast<double>(v))); }

// sin(v) in double, rounded to float; v in radians, any finite value. Used by the scenes.
inline float lib_sin(float v) { return static_cast<float>(std::sin(static_cast<double>(v))); }
