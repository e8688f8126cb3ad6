// verify-exact: proves, by trying every float argument, that the drawing's fast routines give exactly
// what the operations they replace give: fast_cos against lib_cos for |v| <= fast_cos_limit,
// whole_steps and square_steps against floor of the float quotient over the carpet folds' ranges,
// and the colour cube's coordinate from a float's bits against the one worked out in double, for
// every float.
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>
#include <utility>

#include "primitives/fast_cos.h"
#include "scenes/carpet.h"
#include "shading/colour_cube.h"

namespace {

float float_from_bits(std::uint32_t bits) {
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

std::uint32_t bits_of(float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

bool same_float(float p, float q) { return bits_of(p) == bits_of(q); }

struct count {
    std::uint64_t checked = 0;
    std::uint64_t differ = 0;
    float first_differ = 0.0f;
};

// One claim: same(v) must hold for every float between from and to (same sign, inclusive).
struct claim {
    const char* what;
    float from, to;
    bool (*same)(float);
};

bool cos_same(float v) { return same_float(fast_cos(v), lib_cos(v)); }

bool coordinate_same(float v) { return cube_coordinate_from_bits(v) == cube_coordinate(v); }

template <int step>
bool steps_same(float v) {
    constexpr float s = static_cast<float>(step);
    return same_float(whole_steps(v, s), static_cast<float>(std::floor(static_cast<double>(v / s))));
}

template <int step>
bool square_steps_same(float v) {
    constexpr float s = static_cast<float>(step);
    return same_float(square_steps(v, s), static_cast<float>(std::floor(static_cast<double>(v / s))));
}

// Floats of one sign are in the order of their bit patterns; this walks the patterns first..last.
void check_bits(std::uint32_t first, std::uint32_t last, bool (*same)(float), count* out) {
    for (std::uint32_t bits = first;; ++bits) {
        const float v = float_from_bits(bits);
        ++out->checked;
        if (!same(v) && out->differ++ == 0) out->first_differ = v;
        if (bits == last) break;
    }
}

// Checks a claim on two threads; returns the number of floats that differ.
std::uint64_t check(const claim& c) {
    std::uint32_t first = bits_of(c.from);
    std::uint32_t last = bits_of(c.to);
    if (first > last) std::swap(first, last);  // negative floats run backwards
    const std::uint32_t middle = first + (last - first) / 2;
    count low, high;
    std::thread worker(check_bits, first, middle, c.same, &low);
    check_bits(middle + 1, last, c.same, &high);
    worker.join();
    const std::uint64_t differ = low.differ + high.differ;
    std::printf("%-44s %11" PRIu64 " floats, %" PRIu64 " differ", c.what, low.checked + high.checked, differ);
    if (differ) std::printf(" (first at %.9g)", static_cast<double>(low.differ ? low.first_differ : high.first_differ));
    std::printf("\n");
    return differ;
}

}  // namespace

int main() {
    const float cos_limit = static_cast<float>(fast_cos_limit);
    const float smallest_negative_shift = -std::ldexp(1.0f, -15);
    const claim claims[] = {
        {"fast_cos, 0 .. limit", 0.0f, cos_limit, cos_same},
        {"fast_cos, -0 .. -limit", -0.0f, -cos_limit, cos_same},
        {"whole_steps by 300, -300 .. -2^-15", -300.0f, smallest_negative_shift, steps_same<300>},
        {"whole_steps by 300, 0 .. 900", 0.0f, std::nextafter(900.0f, 0.0f), steps_same<300>},
        {"whole_steps by 2, 0 .. 6", 0.0f, 6.0f, steps_same<2>},
        {"whole_steps by 3, 0 .. 6", 0.0f, 6.0f, steps_same<3>},
        {"square_steps by 2, 0 .. 6", 0.0f, 6.0f, square_steps_same<2>},
        {"square_steps by 3, 0 .. 6", 0.0f, 6.0f, square_steps_same<3>},
        {"cube coordinate from bits, 0 .. NaN", 0.0f, float_from_bits(0x7fffffffu), coordinate_same},
        {"cube coordinate from bits, -0 .. -NaN", -0.0f, float_from_bits(0xffffffffu), coordinate_same},
    };
    std::uint64_t differ = 0;
    for (const claim& c : claims) differ += check(c);
    std::printf("verify-exact: %s\n", differ ? "FAILED" : "every claim holds for every float");
    return differ ? 1 : 0;
}
