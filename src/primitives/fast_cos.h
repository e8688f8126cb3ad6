// Fast cosine: the same float as lib_cos for every argument, at a fraction of the C library's cost.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "primitives/lib_trig.h"

// Arguments with |v| at most this (radians) take the fast path. tools/verify_exact checks every float
// in -fast_cos_limit..fast_cos_limit against lib_cos; larger, infinite and NaN arguments go to lib_cos.
constexpr double fast_cos_limit = 128.0;

namespace fast_cos_detail {

// The circle is cut into steps of pi / 256; |v| = j steps + d with |d| <= half a step.
constexpr int steps_per_turn = 512;
constexpr double steps_per_radian = 81.48733086305042;  // 256 / pi, only to pick the nearest step
// The step split in two: its leading 37 bits, so that j * step_high is exact for every j below 2^16,
// and the rest rounded to double.
constexpr double step_high = 0x1.921fb5444p-7;
constexpr double step_low = 0x1.68c234c4c6629p-46;

// cos and sin of j steps for j = 0..511, as {cos, sin} pairs; filled before main.
extern double step_table[steps_per_turn][2];

// Bound on the absolute error of the double result: far above the few double ulps of the table, the
// reduction and the series, far below a float ulp of all but the smallest results, so only results
// within 2^-45 of halfway between two floats take the slow path.
constexpr double error_bound = 1.0 / 35184372088832.0;  // 2^-45

}  // namespace fast_cos_detail

// cos(v) rounded to float, equal to lib_cos(v) for every float v. Called per cell by the backdrops.
inline float fast_cos(float v) {
    using namespace fast_cos_detail;
    const double a = std::fabs(static_cast<double>(v));
    if (!(a <= fast_cos_limit)) return lib_cos(v);
    const int j = static_cast<int>(a * steps_per_radian + 0.5);  // at most 10431
    const double d = (a - j * step_high) - j * step_low;
    const double* cs = step_table[j & (steps_per_turn - 1)];
    // cos(d) and sin(d) by their Taylor series; |d| < 0.0062, so the first terms left out are below 1e-16
    // and 1e-19.
    const double d2 = d * d;
    const double cos_d = 1.0 - d2 * (0.5 - d2 * (1.0 / 24.0));
    const double sin_d = d * (1.0 - d2 * (1.0 / 6.0 - d2 * (1.0 / 120.0)));
    const double y = cs[0] * cos_d - cs[1] * sin_d;
    // The true cosine lies within y +- error_bound; when both ends round to the same float, so does it.
    const float low = static_cast<float>(y - error_bound);
    if (low == static_cast<float>(y + error_bound)) return low;
    return lib_cos(v);
}

// fast_cos of each of the N arguments in in[], into out[]: the very same floats, in passes over the
// whole block (reduction and series, table look-up, combination, then the rare slow cases) that the
// compiler can run several arguments at a time. Called per row by the backdrops' row kernels, into
// which it is always inlined so that each kernel version vectorises it for its own instruction set.
template <int N>
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline void fast_cos_block(const float* in, float* out) {
    using namespace fast_cos_detail;
    double cos_part[N], sin_part[N], step_cs[N][2];
    int step[N];
    // Magnitudes, with everything beyond the fast path (infinities and NaN too) clamped to
    // fast_cos_limit, on the float's bits: for floats without their sign, integer order is value
    // order and every NaN lies above the infinities. Integer selects compile without branches.
    static_assert(fast_cos_limit == 128.0, "limit_bits are the bits of 128.0f");
    constexpr std::int32_t limit_bits = 0x43000000;
    std::int32_t bits[N], beyond[N];
    std::memcpy(bits, in, sizeof bits);
    for (int n = 0; n < N; ++n) {
        const std::int32_t magnitude = bits[n] & 0x7fffffff;
        beyond[n] = magnitude > limit_bits;
        bits[n] = magnitude < limit_bits ? magnitude : limit_bits;
    }
    float magnitude[N];
    std::memcpy(magnitude, bits, sizeof magnitude);
    // Reduction and series; arguments beyond the fast path are reduced as fast_cos_limit here and
    // redone below.
    for (int n = 0; n < N; ++n) {
        const double a = magnitude[n];
        const int j = static_cast<int>(a * steps_per_radian + 0.5);
        const double d = (a - j * step_high) - j * step_low;
        step[n] = j & (steps_per_turn - 1);
        const double d2 = d * d;
        cos_part[n] = 1.0 - d2 * (0.5 - d2 * (1.0 / 24.0));
        sin_part[n] = d * (1.0 - d2 * (1.0 / 6.0 - d2 * (1.0 / 120.0)));
    }
    // Each step's cosine and sine are neighbours in the table: one copy of both.
    for (int n = 0; n < N; ++n) std::memcpy(step_cs[n], step_table[step[n]], sizeof step_cs[n]);
    // Arguments to redo: beyond the fast path, or too near halfway between two floats. Flags and their
    // union compile without branches; the rare redo is one loop behind one branch.
    std::int32_t redo[N];
    for (int n = 0; n < N; ++n) {
        const double y = step_cs[n][0] * cos_part[n] - step_cs[n][1] * sin_part[n];
        const float low = static_cast<float>(y - error_bound);
        out[n] = low;
        redo[n] = beyond[n] | (low != static_cast<float>(y + error_bound));
    }
    std::int32_t any = 0;
    for (int n = 0; n < N; ++n) any |= redo[n];
    if (any == 0) return;
    for (int n = 0; n < N; ++n) {
        if (redo[n]) out[n] = lib_cos(in[n]);
    }
}
