// The graphics caches' hash: the inline short-key steps give the xxHash library's value.
#include <gtest/gtest.h>

#include <cstdint>

#include <xxhash.h>

#include "Runtime/GfxDevice/GfxDoubleCache.h"

// The keys cover zero, full words, a set top bit and a value in just the upper half, where sign
// extension or a dropped half would change the hash. The 32-bit form is checked with the low word
// of the same keys.
TEST(GfxGenericHash, ShortKeysHashAsTheLibraryDoes)
{
    const uint64_t keys[] = {0, 1, 0x80, 0xFFFFFFFFull, 0x100000000ull, 0x0000000100000085ull, 0xFEFEFEFEFEFEFEFEull, 0xFFFFFFFFFFFFFFFFull,
        0x123456789ABCDEF0ull, 0x8F37154B8F37154Bull};
    for (uint64_t key : keys)
    {
        EXPECT_EQ(GfxGenericHash<uint64_t>()(key), XXH32(&key, 8, GfxGenericHash<uint64_t>::kSeed)) << std::hex << key;
        const uint32_t low = static_cast<uint32_t>(key);
        EXPECT_EQ(GfxGenericHash<uint32_t>()(low), XXH32(&low, 4, GfxGenericHash<uint32_t>::kSeed)) << std::hex << low;
    }
}
