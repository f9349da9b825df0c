// The processor's own reciprocal-square-root estimate of x (about 12 bits on x86 and ARM), the
// starting point of the refined and scaled inverses the particle geometry uses. Where the
// processor has no estimate instruction the exact 1/sqrt(x) stands in. Any thread.
#pragma once

#include <cmath>

#if defined(__SSE__) || defined(_M_X64)
#include <xmmintrin.h>
#elif defined(__aarch64__)
#include <arm_neon.h>
#endif

inline float ReciprocalSqrtEstimate(float x)
{
#if defined(__SSE__) || defined(_M_X64)
    return _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(x)));
#elif defined(__aarch64__)
    return vrsqrtes_f32(x);
#else
    return 1.0f / std::sqrt(x);
#endif
}
