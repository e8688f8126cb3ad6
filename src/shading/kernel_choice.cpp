// Kernel versions: the processor check, made once, and the switch that forces the default ones.
#include "shading/kernel_choice.h"

namespace {

bool processor_has_avx2() {
#if KAXO_HAS_AVX2_KERNELS
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
#else
    return false;
#endif
}

bool defaults_forced = false;

}  // namespace

bool avx2_kernels_available() {
    static const bool available = processor_has_avx2();  // on first use, whatever the start-up order
    return available;
}

bool use_avx2_kernels() { return !defaults_forced && avx2_kernels_available(); }

void force_default_kernels(bool forced) { defaults_forced = forced; }
