// OndrelEngine.Random's bindings and the descriptions of Random and RangeInt.
#include "Managed/OndrelEngine/CoreModule/Random.h"

#include "Platform/ManagedRuntime/InternalCallRegistry.h"

namespace OndrelEngine
{
// The float and integer ranges have separate engine calls because their upper ends differ: here
// max itself can come back.
float Random::Range(float min, float max)
{
    return MR_ICALL("OndrelEngine.Random::Range(System.Single,System.Single)", float (*)(float, float))(min, max);
}

// The integer Range overload forwards here. With min 0 and max 3 it yields 0, 1 or 2.
int32_t Random::RandomRangeInt(int32_t min, int32_t max)
{
    return MR_ICALL("OndrelEngine.Random::RandomRangeInt(System.Int32,System.Int32)", int32_t (*)(int32_t, int32_t))(min, max);
}
} // namespace OndrelEngine

MR_DESCRIBE(OndrelEngine::Random, c)
{
    using OndrelEngine::Random;
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "Random").Sealed();
    MR_CTOR(c, ctor);
    // The signatures are needed to tell the two Range overloads apart.
    MR_STATIC_METHOD_SIG(c, Range, mr::Public, float(float, float));
    MR_STATIC_METHOD_SIG(c, Range, mr::Public, int32_t(int32_t, int32_t));
    MR_STATIC_METHOD(c, RandomRangeInt, mr::Private);
}

MR_DESCRIBE_VALUE(OndrelEngine::RangeInt, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "RangeInt");
    MR_FIELD(c, start, mr::Public);
    MR_FIELD(c, length, mr::Public);
    // The end is computed on each read: start 5 and length 3 give 8.
    MR_PROPERTY_GET(c, end);
}
