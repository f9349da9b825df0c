/*
 * Supplies the random pick and the text form of a range, and describes the value type to the
 * runtime.
 */
#include "Game/Util/FloatRange.h"

#include "Managed/OndrelEngine/CoreModule/Random.h"
#include "Platform/ManagedRuntime/Boxing.h"

namespace Brelloq
{
float FloatRange::RandomValue() const
{
    // With equal bounds, as made by the one-argument constructor, the result is that one value.
    return OndrelEngine::Random::Range(min, max);
}

mr::String FloatRange::ToString() const
{
    // Format takes objects, so the floats are boxed; a range of 1 to 2 reads "min 1, max 2".
    return mr::String::Format(u"min {0}, max {1}"_ms, mr::Box(min), mr::Box(max));
}
} // namespace Brelloq

MR_DESCRIBE_VALUE(Brelloq::FloatRange, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "FloatRange").Serializable();
    MR_FIELD(c, min, mr::Public);
    MR_FIELD(c, max, mr::Public);
    MR_CTOR_SIG(c, ctor, void(float));
    MR_CTOR_SIG(c, ctor, void(float, float));
    MR_STATIC_METHOD(c, Symmetric, mr::Public);
    MR_METHOD(c, RandomValue, mr::Public);
    MR_METHOD(c, ToString, mr::Public);
}
