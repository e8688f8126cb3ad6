// verify_trig: proves that fast_cos returns the same float as lib_cos for every float argument in
// -fast_cos_limit..fast_cos_limit, by trying all of them (about 2.2 billion) on two threads.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <thread>

#include "primitives/fast_cos.h"

namespace {

struct result {
    std::uint64_t checked = 0;
    std::uint64_t differ = 0;
    float first_differ = 0.0f;
};

float float_from_bits(std::uint32_t bits) {
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// Checks the non-negative floats with bit patterns first..last (inclusive) and their negatives.
void check_range(std::uint32_t first, std::uint32_t last, result* out) {
    for (std::uint32_t bits = first;; ++bits) {
        for (std::uint32_t sign : {0u, 0x80000000u}) {
            const float v = float_from_bits(bits | sign);
            ++out->checked;
            const float fast = fast_cos(v);
            const float lib = lib_cos(v);
            if (std::memcmp(&fast, &lib, sizeof fast) == 0) continue;
            if (out->differ++ == 0) out->first_differ = v;
        }
        if (bits == last) break;
    }
}

}  // namespace

int main() {
    const float limit = static_cast<float>(fast_cos_limit);
    std::uint32_t last_bits;
    std::memcpy(&last_bits, &limit, sizeof last_bits);
    if (static_cast<double>(limit) != fast_cos_limit) {
        std::fprintf(stderr, "verify_trig: the limit is not a float\n");
        return 2;
    }
    // Bit patterns are in float order for non-negative floats; split them evenly over two threads.
    const std::uint32_t middle = last_bits / 2;
    result low, high;
    std::thread worker(check_range, 0u, middle, &low);
    check_range(middle + 1, last_bits, &high);
    worker.join();

    const std::uint64_t checked = low.checked + high.checked;
    const std::uint64_t differ = low.differ + high.differ;
    std::printf("verify_trig: %" PRIu64 " floats with |v| <= %g checked, %" PRIu64 " differ\n", checked, fast_cos_limit,
                differ);
    if (differ == 0) return 0;
    std::printf("first difference at v = %.9g\n", static_cast<double>(low.differ ? low.first_differ : high.first_differ));
    return 1;
}
