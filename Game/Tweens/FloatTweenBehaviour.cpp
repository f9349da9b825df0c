/*
 * Sets the non-zero end of a float fade and registers the class with the managed runtime.
 */
#include "Game/Tweens/FloatTweenBehaviour.h"

#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Platform/ManagedRuntime/Corlib/Primitives.h"

namespace Brelloq
{
void FloatTweenBehaviour::SetLevel(float value)
{
    // The from test comes first, so with both ends 0 the value goes to to: 0.8 gives 0 to 0.8.
    // With from 1 and to 0 it replaces from.
    if (from == 0.0f)
        to = value;
    else if (to == 0.0f)
        from = value;
    else
        OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(mr::String::Concat(mr::String::Concat(u"FloatTweenBehaviour: neither end is silent, from "_ms,
                                          System::Single::ToString(from)), mr::String::Concat(u" to "_ms, System::Single::ToString(to)))),
            OndrelEngine::LogContextRef(this));
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::FloatTweenBehaviour, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "FloatTweenBehaviour");
    MR_CTOR(c, ctor);
    MR_STATIC_METHOD(c, Interpolate, mr::Public);
    MR_METHOD(c, SetLevel, mr::Public);
}
