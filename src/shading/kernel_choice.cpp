// Kernel versions: the processor check, made once, and the cap that the tests and kaxo-bench set.
#include "shading/kernel_choice.h"

namespace {

// AVX-512 as the kernels are built for it: the foundation, vector lengths, double and quad words,
// bytes and words. The compiler's check also asks whether the system saves the wide registers.
kernel_version processor_widest() {
#if KAXO_HAS_WIDE_KERNELS
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
        __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx2")) {
        return kernel_version::avx512;
    }
    if (__builtin_cpu_supports("avx2")) return kernel_version::avx2;
#endif
    return kernel_version::plain;
}

kernel_version cap = kernel_version::avx512;

}  // namespace

kernel_version widest_kernel_version() {
    static const kernel_version widest = processor_widest();  // on first use, whatever the start-up order
    return widest;
}

kernel_version kernel_version_in_use() {
    const kernel_version widest = widest_kernel_version();
    return cap < widest ? cap : widest;
}

void cap_kernel_version(kernel_version widest) { cap = widest; }

const char* kernel_version_name(kernel_version version) {
    switch (version) {
        case kernel_version::avx512:
            return "AVX-512";
        case kernel_version::avx2:
            return "AVX2";
        case kernel_version::plain:
            break;
    }
    return "default (SSE2)";
}
