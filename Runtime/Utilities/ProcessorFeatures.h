// What the processor we run on offers beyond the instruction set the build targets (plain x86-64,
// that is SSE2). Kernels that have a wider form compile it for that set alone and take it only
// where the processor has it; the question is asked once per process.
#pragma once

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__clang__) || defined(__GNUC__))
// Functions can be compiled for AVX on their own ([[gnu::target("avx")]]) and chosen at run time.
#define ONDREL_RUNTIME_AVX 1

// Whether the processor (and the system, which saves the wide registers) supports AVX.
inline bool ProcessorHasAvx()
{
    static const bool have = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx") != 0;
    }();
    return have;
}
#else
#define ONDREL_RUNTIME_AVX 0

inline bool ProcessorHasAvx()
{
    return false;
}
#endif
