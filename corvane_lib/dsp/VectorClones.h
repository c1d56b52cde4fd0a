#pragma once

// Loops over independent samples run twice as wide on the AVX2 units nearly every x86-64
// machine has. A function whose definition is marked CORVANE_VECTOR_CLONES is compiled twice, for
// AVX2 and for the x86-64 baseline every machine runs, and the loader picks one once. Only GCC,
// the compiler of the shipped builds, does this: clang wants the mark on a function's first
// declaration, and with the mark there GCC has every file that calls the function build a
// chooser of its own that refers to copies only the defining file holds. Neither copy allows
// fused multiply-adds and neither reorders a sum, so both round every operation alike and give
// the same samples; only the number of lanes differs.

// ThreadSanitizer's runtime is not up yet when the loader runs the choice, which then crashes.
#if defined(__SANITIZE_THREAD__)
    #define CORVANE_NO_VECTOR_CLONES 1
#endif

#if defined(__x86_64__) && defined(__linux__) && defined(__GNUC__) && ! defined(__clang__) \
    && ! defined(CORVANE_NO_VECTOR_CLONES)
    #define CORVANE_VECTOR_CLONES __attribute__ ((target_clones ("avx2", "default")))
#else
    #define CORVANE_VECTOR_CLONES
#endif
