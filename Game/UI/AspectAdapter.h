// AspectAdapter<TTarget>: the generic base of the UI adapters that interpolate a property of their
// target component by the screen's aspect ratio (height over width) over an aspect range. It finds
// the target on its own object (BindTarget, which the adapters that want it call when they wake),
// turns the aspect into a progress between 0 and 1, interpolates floats and rounded integers by it,
// and applies the derived adapter's values when its rectangle changes, while it is enabled and its
// target alive. AspectAdapterVariant<TTarget> is the same base under a second name (one text-size
// adapter derives from it). Main thread.
#pragma once

#include <cmath>

#include "Game/UI/UiBehaviourBase.h"
#include "Game/Util/FloatRange.h"
#include "Game/Util/GameUtil.h"
#include "Game/Util/ObjectUtil.h"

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

    // The screen aspect's place in the range, clamped to 0..1; 0 for an empty range. A NaN aspect
    // gives NaN (RefreshIfAspectValid keeps it from being applied).
    float AspectProgress()
    {
        const FloatRange range = GetAspectRange();
        const float aspect = GameUtil::GetScreenAspect();
        if (range.min == range.max)
            return 0.0f;
        const float t = (aspect - range.min) / (range.max - range.min);
        if (t < 0.0f)
            return 0.0f;
        if (t > 1.0f)
            return 1.0f;
        return t;
    }
    float LerpByAspect(float a, float b) { return a + (b - a) * AspectProgress(); }
    // Halves go to the even neighbour.
    int32_t LerpByAspectRounded(float a, float b) { return ObjectUtil::RoundToInt(LerpByAspect(a, b)); }

    // Target = the TTarget on this object, then the rectangle notification (which applies).
    void BindTarget()
    {
        Target = GetComponent<TTarget>();
        OnRectTransformDimensionsChange();
    }
    void ApplyIfReady()
    {
        if (get_enabled() && OndrelEngine::Object::op_Implicit(Target))
            Apply();
    }
    // Applies unless the screen has no usable aspect (a width of 0 gives an infinite or NaN one).
    void RefreshIfAspectValid()
    {
        const float aspect = GameUtil::GetScreenAspect();
        if (aspect != 0.0f && std::isfinite(aspect))
            ApplyIfReady();
    }
    // Takes the stored values from the target's current properties.
    virtual void Capture() {}
    // Writes the interpolated values into the target.
    virtual void Apply() {}

    void OnRectTransformDimensionsChange() override { RefreshIfAspectValid(); }
};

template <class TTarget>
class AspectAdapterVariant : public AspectAdapter<TTarget>
{
    MR_CLASS(AspectAdapterVariant, AspectAdapter<TTarget>)
public:
    void ctor() { AspectAdapter<TTarget>::ctor(); }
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
    MR_METHOD(c, AspectProgress, mr::Public);
    MR_METHOD(c, LerpByAspect, mr::Public);
    MR_METHOD(c, LerpByAspectRounded, mr::Public);
    MR_METHOD(c, BindTarget, mr::Public);
    MR_METHOD(c, ApplyIfReady, mr::Public);
    MR_METHOD(c, RefreshIfAspectValid, mr::Public);
    MR_METHOD(c, Capture, mr::Public).Virtual();
    MR_METHOD(c, Apply, mr::Public).Virtual();
    MR_METHOD(c, OnRectTransformDimensionsChange, mr::Protected).Virtual();
}

MR_DESCRIBE_TEMPLATE((class TTarget), Brelloq::AspectAdapterVariant<TTarget>, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "AspectAdapterVariant`1").GenericInstance({mr::ClassOf<TTarget>()});
    MR_CTOR(c, ctor);
}
