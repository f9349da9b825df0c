// System.Random: xoshiro128** (state seeded through SplitMix64), deterministic for a seed, or
// seeded from the kernel's random source. One object is not safe to use from two threads at once
// (as in managed code); separate objects are.
#pragma once

#include "Platform/ManagedRuntime/Corlib/CoreTypes.h"

namespace System {

class Random : public mr::Object {
    MR_CLASS(Random, mr::Object)
public:
    uint32_t _s0;
    uint32_t _s1;
    uint32_t _s2;
    uint32_t _s3;

    void ctor();              // seeded from getrandom
    void ctor(int32_t seed);  // the same seed gives the same sequence

    virtual int32_t Next();                            // [0, 2^31 - 1)
    virtual int32_t Next(int32_t maxValue);            // [0, maxValue); negative: ArgumentOutOfRangeException
    virtual int32_t Next(int32_t minValue, int32_t maxValue);  // [min, max); min = max gives min; min > max throws
    virtual double NextDouble();                       // [0, 1)
    virtual void NextBytes(mr::Array<uint8_t> buffer);  // null: ArgumentNullException

    uint32_t NextUInt32();  // the generator's next output

private:
    void SeedFrom(uint64_t seed);
};

}  // namespace System
