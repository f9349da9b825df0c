// OndrelEngine.Random (uniform numbers in a float or integer range from the engine's one global
// generator) and RangeInt (a start and a length). Main thread: the generator is not locked.
#pragma once

#include "Managed/OndrelEngine/CoreModule/CoreModuleAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"

namespace OndrelEngine
{
class Random : public mr::Object
{
    MR_CLASS(Random, mr::Object)
public:
    void ctor() { Base::ctor(); }
    // Both ends can be returned; min and max may come in either order.
    static float Range(float min, float max);
    // [min, max - 1] for min < max, [max + 1, min] for max < min, min (no draw) when equal.
    static int32_t Range(int32_t min, int32_t max) { return RandomRangeInt(min, max); }
    static int32_t RandomRangeInt(int32_t min, int32_t max);
};

struct RangeInt
{
    int32_t start;
    int32_t length;

    // start + length with 32-bit wrap-around.
    int32_t get_end() const { return static_cast<int32_t>(static_cast<uint32_t>(start) + static_cast<uint32_t>(length)); }
};
} // namespace OndrelEngine
