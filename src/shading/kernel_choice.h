// Kernel versions: the drawing's few hot loops (the resolve pass, glow, the scenes' rows) are built
// twice, for plain SSE2 and for AVX2, and the AVX2 ones run where the processor has that instruction
// set. Both give the same bits.
#pragma once

// KAXO_AVX2 marks a function built for AVX2 (without fused multiply-adds, which AVX2 does not
// include); KAXO_HAS_AVX2_KERNELS says whether this compiler and processor family build them at all.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define KAXO_HAS_AVX2_KERNELS 1
#define KAXO_AVX2 __attribute__((target("avx2")))
#else
#define KAXO_HAS_AVX2_KERNELS 0
#define KAXO_AVX2
#endif

// A kernel's body, written once and inlined into each version so that each is vectorised for its own
// instruction set.
#if defined(__GNUC__)
#define KAXO_KERNEL_BODY inline __attribute__((always_inline))
#else
#define KAXO_KERNEL_BODY inline
#endif

// True when the processor runs AVX2 and this build has AVX2 kernels. Pure; any thread.
bool avx2_kernels_available();

// True when the scenes should call the AVX2 versions: available and not forced off. Called per frame.
bool use_avx2_kernels();

// Forces the default versions (true) or lets the AVX2 ones run where available (false). A seam for
// the tests and kaxo-bench, which check that every version draws the same frames.
void force_default_kernels(bool forced);
