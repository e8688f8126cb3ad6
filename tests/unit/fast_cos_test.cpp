// Fast cosine: equal to the library's float cosine at the edges of its fast path and beyond, and on a
// spread of arguments (verify-exact tries every float of the fast path in the optimised builds).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>

#include "primitives/fast_cos.h"

namespace {

std::uint32_t bits_of(float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

void expect_same_as_library(float v) {
    const float fast = fast_cos(v);
    const float lib = lib_cos(v);
    if (std::isnan(lib)) {
        EXPECT_TRUE(std::isnan(fast)) << "v=" << v;
        return;
    }
    EXPECT_EQ(bits_of(fast), bits_of(lib)) << "v=" << v << " fast=" << fast << " lib=" << lib;
}

TEST(FastCos, EqualsTheLibraryAtTheEdgesOfItsFastPathAndBeyond) {
    const float limit = static_cast<float>(fast_cos_limit);
    const float pi_half = 1.57079637f;
    const float cases[] = {
        0.0f, -0.0f, std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::min(),
        pi_half, std::nextafter(pi_half, 0.0f), 3.14159274f, 4.71238899f, -4.71238899f,  // near zeros and -1
        limit, -limit, std::nextafter(limit, 200.0f), -std::nextafter(limit, 200.0f),    // last fast, first slow
        10431.0f, 1.0e30f, std::numeric_limits<float>::max(),
        std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
        std::numeric_limits<float>::quiet_NaN(),
    };
    for (float v : cases) expect_same_as_library(v);
}

TEST(FastCos, BlockGivesTheSameFloatsAsOneAtATime) {
    // Edge cases (both sides of the limit, infinities, NaN) between ordinary arguments, so that each
    // pass of the block sees slow and fast arguments side by side.
    const float limit = static_cast<float>(fast_cos_limit);
    const float edges[] = {
        0.0f, -0.0f, std::numeric_limits<float>::denorm_min(), limit, -limit,
        std::nextafter(limit, 200.0f), -std::nextafter(limit, 200.0f), 1.0e30f,
        std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
        std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
    };
    constexpr int block = 80;
    float in[block];
    for (int n = 0; n < block; ++n) in[n] = 1.618f * static_cast<float>(n) - 60.0f;
    for (std::size_t e = 0; e < std::size(edges); ++e) in[e * 6 + 1] = edges[e];
    float out[block];
    fast_cos_block<block>(in, out);
    for (int n = 0; n < block; ++n) {
        const float one = fast_cos(in[n]);
        if (std::isnan(one)) {
            EXPECT_TRUE(std::isnan(out[n])) << "v=" << in[n];
            continue;
        }
        EXPECT_EQ(bits_of(out[n]), bits_of(one)) << "v=" << in[n];
    }
}

TEST(FastCos, EqualsTheLibraryOnASpreadOfArguments) {
    // Every 2,003rd float pattern up to the limit, both signs: about a million arguments.
    const float limit = static_cast<float>(fast_cos_limit);
    for (std::uint32_t bits = 0; bits <= bits_of(limit); bits += 2003) {
        float v;
        std::memcpy(&v, &bits, sizeof v);
        expect_same_as_library(v);
        expect_same_as_library(-v);
        if (HasFailure()) return;
    }
}

}  // namespace
