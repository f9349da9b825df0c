// AspectAdapter<TTarget>: the generic base of the UI adapters that interpolate a property of their
// target component by the screen's aspect ratio (height over width) over an aspect range. Here the
// least its first subclass needs: the range fields, the target and the overridable range, which
// falls back to 1:1 to 16:9 when both bounds are 0. Main thread.
#pragma once

#include "Game/UI/UiBehaviourBase.h"
#include "Game/Util/FloatRange.h"

namespace Brelloq
{
template <class TTarget>
class AspectAdapter : public UiBehaviourBase
{
    MR_CLASS(AspectAdapter, UiBehaviourBase)
public:
    float MinAspect;
    float MaxAspect;
    mr::Ref<TTarget> Target;

    void ctor() { Base::ctor(); }

    // (MinAspect, MaxAspect); (1, 1.7777778) when both are exactly 0.
    virtual FloatRange GetAspectRange()
    {
        if (MinAspect == 0.0f && MaxAspect == 0.0f)
            return FloatRange(1.0f, 1.7777778f);
        return FloatRange(MinAspect, MaxAspect);
    }
};
} // namespace Brelloq

MR_DESCRIBE_TEMPLATE((class TTarget), Brelloq::AspectAdapter<TTarget>, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "AspectAdapter`1").GenericInstance({mr::ClassOf<TTarget>()});
    MR_FIELD(c, MinAspect, mr::Public);
    MR_FIELD(c, MaxAspect, mr::Public);
    MR_FIELD(c, Target, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, GetAspectRange, mr::Public).Virtual();
}
