/*
 * Computes a 64-bit hash of longer inputs, choosing one of three methods by length: up to 32
 * bytes, up to 64, and a chunked loop beyond that. The short methods read from both ends and let
 * the reads overlap, so no leftover bytes need separate handling.
 */
#include "Runtime/Utilities/CityHash.h"

#include <cstring>
#include <utility>

using namespace cityhash_detail;

namespace
{
// The 128-to-64-bit mix.
inline uint64_t Hash128to64(uint64_t u, uint64_t v) { return HashLen16(u, v, kMul); }

// Reads the first 16 and last 16 bytes, so it needs at least 16. At length 20 these are bytes 0 to
// 15 and 4 to 19. The length enters through mul.
uint64_t HashLen17to32(const uint8_t* s, size_t len)
{
    const uint64_t mul = k2 + len * 2;
    const uint64_t a = Fetch64(s) * k1;
    const uint64_t b = Fetch64(s + 8);
    const uint64_t c = Fetch64(s + len - 8) * mul;
    const uint64_t d = Fetch64(s + len - 16) * k2;
    return HashLen16(Rotate(a + b, 43) + Rotate(c, 30) + d, a + Rotate(b + k2, 18) + c, mul);
}

// Same scheme with 32 bytes from each end: at length 40, bytes 0 to 31 and 8 to 39.
uint64_t HashLen33to64(const uint8_t* s, size_t len)
{
    const uint64_t mul = k2 + len * 2;
    uint64_t a = Fetch64(s) * k2;
    uint64_t b = Fetch64(s + 8);
    const uint64_t c = Fetch64(s + len - 24);
    const uint64_t d = Fetch64(s + len - 32);
    const uint64_t e = Fetch64(s + 16) * k2;
    const uint64_t f = Fetch64(s + 24) * 9;
    const uint64_t g = Fetch64(s + len - 8);
    const uint64_t h = Fetch64(s + len - 16) * mul;
    const uint64_t u = Rotate(a + g, 43) + (Rotate(b, 30) + c) * 9;
    const uint64_t v = ((a + g) ^ d) + f + 1;
    const uint64_t w = __builtin_bswap64((u + v) * mul) + h;
    const uint64_t x = Rotate(e + f, 42) + c;
    const uint64_t y = (__builtin_bswap64((v + w) * mul) + g) * mul;
    const uint64_t z = e + f + c;
    a = __builtin_bswap64((x + z) * mul + y) + b;
    b = ShiftMix((z + a) * mul + d + h) * mul;
    return b + x;
}

std::pair<uint64_t, uint64_t> WeakHashLen32WithSeeds(uint64_t w, uint64_t x, uint64_t y, uint64_t z, uint64_t a, uint64_t b)
{
    a += w;
    b = Rotate(b + a + z, 21);
    // Keeps the sum as it stands after w alone, since the second result needs it without x and y.
    const uint64_t c = a;
    a += x;
    a += y;
    b += Rotate(a, 44);
    return {a + z, b + c};
}

std::pair<uint64_t, uint64_t> WeakHashLen32WithSeeds(const uint8_t* s, uint64_t a, uint64_t b)
{
    return WeakHashLen32WithSeeds(Fetch64(s), Fetch64(s + 8), Fetch64(s + 16), Fetch64(s + 24), a, b);
}
} // namespace

uint64_t cityhash_detail::CityHash64Over16(const uint8_t* s, size_t len)
{
    if (len <= 32)
        return HashLen17to32(s, len);
    if (len <= 64)
        return HashLen33to64(s, len);

    // Longer inputs: hash the end first, then 64-byte chunks with 56 bytes of state.
    uint64_t x = Fetch64(s + len - 40);
    uint64_t y = Fetch64(s + len - 16) + Fetch64(s + len - 56);
    uint64_t z = Hash128to64(Fetch64(s + len - 48) + len, Fetch64(s + len - 24));
    // The last 64 bytes are mixed in here, so the loop may stop short of the end. Lengths above 64
    // guarantee that they exist.
    std::pair<uint64_t, uint64_t> v = WeakHashLen32WithSeeds(s + len - 64, len, z);
    std::pair<uint64_t, uint64_t> w = WeakHashLen32WithSeeds(s + len - 32, y + k1, x);
    x = x * k1 + Fetch64(s);

    // Rounds down to whole chunks, leaving out a final full one: 65 and 128 both give 64, one
    // pass, and 129 gives 128, two passes. The result is never 0 here, which the do-while needs.
    len = (len - 1) & ~size_t(63);
    do
    {
        // The order of these updates is part of the hash: v is rebuilt from the old w, and w from
        // the new z. Reordering them changes the results.
        x = Rotate(x + y + v.first + Fetch64(s + 8), 37) * k1;
        y = Rotate(y + v.second + Fetch64(s + 48), 42) * k1;
        x ^= w.second;
        y += v.first + Fetch64(s + 40);
        z = Rotate(z + w.first, 33) * k1;
        v = WeakHashLen32WithSeeds(s, v.second * k1, x + w.first);
        w = WeakHashLen32WithSeeds(s + 32, z + w.second, y + Fetch64(s + 16));
        std::swap(z, x);
        s += 64;
        len -= 64;
    } while (len != 0);
    return Hash128to64(Hash128to64(v.first, w.first) + ShiftMix(y) * k1 + z, Hash128to64(v.second, w.second) + x);
}
