/*
 * Steps xorshift128 generators four at a time in SIMD lanes, draws ranged integers from a single
 * one and holds the process-wide one. InitializeRandomStates must fill a lane state before
 * GetRandomStates advances it.
 */
#include "Runtime/Math/Random.h"

#include <ctime>

#include "Platform/Simd/Simd4.h"

void InitializeRandomStates(RandState4& state, uint32_t seed)
{
    for (uint32_t k = 0; k < 4; ++k)
    {
        const Rand lane(seed + 367u * k);
        state.x[k] = lane.x;
        state.y[k] = lane.y;
        state.z[k] = lane.z;
        state.w[k] = lane.w;
    }
}

void GetRandomStates(RandState4& state, uint32_t out[4])
{
    const simd::int4 x = simd::LoadInt(state.x);
    const simd::int4 t = simd::Xor(x, simd::ShiftLeft<11>(x));
    const simd::int4 w = simd::LoadInt(state.w);
    const simd::int4 next = simd::Xor(simd::Xor(w, simd::ShiftRight<19>(w)), simd::Xor(t, simd::ShiftRight<8>(t)));
    // The words move down one place, so each array is read before the next store overwrites it.
    simd::StoreInt(state.x, simd::LoadInt(state.y));
    simd::StoreInt(state.y, simd::LoadInt(state.z));
    simd::StoreInt(state.z, w);
    simd::StoreInt(state.w, next);
    simd::StoreInt(out, next);
}

int32_t RangedRandom(Rand& r, int32_t min, int32_t max)
{
    // Drawn before the bounds are compared, so equal bounds still advance the generator. For [-5,
    // 5), a draw of 23 leaves remainder 3 and gives -2.
    const uint32_t value = r.Get();
    if (min < max)
        return int32_t(int64_t(min) + int64_t(value % uint64_t(int64_t(max) - min)));
    if (max < min)
        return int32_t(int64_t(min) - int64_t(value % uint64_t(int64_t(min) - max)));
    return min;
}

namespace
{
Rand& GlobalRandStorage()
{
    // Built on the first call, so an initialiser that runs earlier still gets a seeded generator.
    static Rand rand(static_cast<uint32_t>(std::time(nullptr)));
    return rand;
}

// Seeded from the process start time while the module loads.
[[maybe_unused]] Rand& g_GlobalRandAtLoad = GlobalRandStorage();
} // namespace

Rand& GetGlobalRand()
{
    return GlobalRandStorage();
}
