/*
 * Registers the class with the runtime and implements its generator. Both constructors hand a
 * 64-bit seed to SeedFrom, which fills the four 32-bit state words, and the drawing methods take
 * their raw bits from NextUInt32, which advances that state. They differ in how they shape those
 * bits and in how many outputs they consume, so changing either alters the sequence a given seed
 * produces. A constructor must run before the first draw, because an all-zero state yields only
 * zeros.
 */
#include "Platform/ManagedRuntime/Corlib/Random.h"

#include "Platform/ManagedRuntime/ClassBuilder.h"

#include <cerrno>
#include <sys/random.h>

MR_DESCRIBE(System::Random, c)
{
    c.Name(mr::kCorlibImageName, "System", "Random").Serializable();
    MR_FIELD(c, _s0, mr::Private);
    MR_FIELD(c, _s1, mr::Private);
    MR_FIELD(c, _s2, mr::Private);
    MR_FIELD(c, _s3, mr::Private);
    MR_CTOR_SIG(c, ctor, void());
    MR_CTOR_SIG(c, ctor, void(int32_t));
    MR_METHOD_SIG(c, Next, mr::Public, int32_t()).Virtual();
    MR_METHOD_SIG(c, Next, mr::Public, int32_t(int32_t)).Virtual();
    MR_METHOD_SIG(c, Next, mr::Public, int32_t(int32_t, int32_t)).Virtual();
    MR_METHOD(c, NextDouble, mr::Public).Virtual();
    MR_METHOD(c, NextBytes, mr::Public).Virtual();
}

namespace {

uint64_t RandomSplitMix64(uint64_t& x)
{
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

uint32_t RandomRotateLeft(uint32_t x, int k)
{
    return (x << k) | (x >> (32 - k));
}

}  // namespace

namespace System {

void Random::SeedFrom(uint64_t seed)
{
    // Each call advances the local copy of seed, so a and b come from successive SplitMix64 steps
    // and differ.
    uint64_t a = RandomSplitMix64(seed), b = RandomSplitMix64(seed);
    _s0 = static_cast<uint32_t>(a);
    _s1 = static_cast<uint32_t>(a >> 32);
    _s2 = static_cast<uint32_t>(b);
    _s3 = static_cast<uint32_t>(b >> 32);
    if ((_s0 | _s1 | _s2 | _s3) == 0)
        _s0 = 1;  // the all-zero state would stay zero
}

void Random::ctor()
{
    Base::ctor();
    uint64_t seed = 0;
    ssize_t n;
    do {
        n = getrandom(&seed, sizeof(seed), 0);
    } while (n < 0 && errno == EINTR);
    // On a failed or short read, the clock and the object's address are mixed into whatever bytes
    // did arrive.
    if (n != static_cast<ssize_t>(sizeof(seed))) {
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        seed ^= static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(now.tv_sec) << 30) ^ reinterpret_cast<uintptr_t>(this);
    }
    SeedFrom(seed);
}

void Random::ctor(int32_t seed)
{
    Base::ctor();
    // Going through uint32_t prevents sign extension: seed -1 becomes 0x00000000FFFFFFFF.
    SeedFrom(static_cast<uint64_t>(static_cast<uint32_t>(seed)));
}

uint32_t Random::NextUInt32()
{
    const uint32_t result = RandomRotateLeft(_s1 * 5, 7) * 9;
    const uint32_t t = _s1 << 9;
    _s2 ^= _s0;
    _s3 ^= _s1;
    _s1 ^= _s2;
    _s0 ^= _s3;
    _s2 ^= t;
    _s3 = RandomRotateLeft(_s3, 11);
    return result;
}

int32_t Random::Next()
{
    for (;;) {
        // The shift leaves 31 bits, 0 to 0x7FFFFFFF; the top value is redrawn because the upper
        // bound is exclusive.
        uint32_t r = NextUInt32() >> 1;
        if (r != 0x7FFFFFFFu)
            return static_cast<int32_t>(r);
    }
}

int32_t Random::Next(int32_t maxValue)
{
    if (maxValue < 0)
        mr::Throw<ArgumentOutOfRangeException>(mr::String::FromUtf8("maxValue"), mr::String::FromUtf8("'maxValue' must be greater than zero."));
    // Scales by taking the high half of a 64-bit product: with maxValue 10, output 0x80000000
    // gives 5. A maxValue of 0 gives 0 but still consumes an output.
    return static_cast<int32_t>((static_cast<uint64_t>(NextUInt32()) * static_cast<uint32_t>(maxValue)) >> 32);
}

int32_t Random::Next(int32_t minValue, int32_t maxValue)
{
    if (minValue > maxValue)
        mr::Throw<ArgumentOutOfRangeException>(mr::String::FromUtf8("minValue"),
                                               mr::String::FromUtf8("'minValue' cannot be greater than maxValue."));
    // Subtracts in 64 bits, since the widest span, INT32_MIN to INT32_MAX, is 4294967295 and would
    // overflow int32_t.
    uint64_t range = static_cast<uint64_t>(static_cast<int64_t>(maxValue) - minValue);
    return static_cast<int32_t>(minValue + static_cast<int64_t>((static_cast<uint64_t>(NextUInt32()) * range) >> 32));
}

double Random::NextDouble()
{
    // Two outputs are joined and cut to 53 bits, which a double holds exactly, so the largest
    // result is 1 - 2^-53 and never rounds up to 1.
    uint64_t bits = ((static_cast<uint64_t>(NextUInt32()) << 32) | NextUInt32()) >> 11;
    return static_cast<double>(bits) * 0x1.0p-53;
}

void Random::NextBytes(mr::Array<uint8_t> buffer)
{
    if (!buffer)
        mr::Throw(mr::CreateArgumentNullException("buffer"));
    uint8_t* data = buffer.Data();
    int32_t n = buffer.get_Length();
    // Spends a whole output on each byte and keeps its top eight bits.
    for (int32_t i = 0; i < n; ++i)
        data[i] = static_cast<uint8_t>(NextUInt32() >> 24);
}

}  // namespace System
