// Kernel versions: the drawing's few hot loops (the resolve pass, glow, the scenes' rows) are built
// three times, for plain SSE2, for AVX2 and for AVX-512, and the widest the processor runs is used.
// All give the same bits.
#pragma once

// KAXO_AVX2 and KAXO_AVX512 mark a function built for that instruction set. Neither lets the compiler
// fuse multiply-adds (the build turns contraction off), so the wider versions round as the default
// one does. KAXO_HAS_WIDE_KERNELS says whether this compiler and processor family build them at all.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define KAXO_HAS_WIDE_KERNELS 1
#define KAXO_AVX2 __attribute__((target("avx2")))
#define KAXO_AVX512 __attribute__((target("avx2,avx512f,avx512vl,avx512dq,avx512bw")))
#else
#define KAXO_HAS_WIDE_KERNELS 0
#define KAXO_AVX2
#define KAXO_AVX512
#endif

// A kernel's body, written once and inlined into each version so that each is vectorised for its own
// instruction set.
#if defined(__GNUC__)
#define KAXO_KERNEL_BODY inline __attribute__((always_inline))
#else
#define KAXO_KERNEL_BODY inline
#endif

// The versions, narrowest first; each needs the instruction sets of those before it.
enum class kernel_version { plain, avx2, avx512 };
constexpr int kernel_version_count = 3;

// The widest version this processor runs and this build has. Pure; any thread.
kernel_version widest_kernel_version();

// The version the drawing calls: the widest, or narrower where capped. Called per kernel call.
kernel_version kernel_version_in_use();

// Caps the versions used at `widest` (kernel_version::avx512 lifts the cap). A seam for the tests and
// kaxo-bench, which check that every version draws the same frames.
void cap_kernel_version(kernel_version widest);

// The version's name for people: "default (SSE2)", "AVX2" or "AVX-512".
const char* kernel_version_name(kernel_version version);
