// UiTweenBase: the base of the UI tweens that follow a float companion tween on their game object
// (CompanionFloatTween, a CompanionTween<float>): their progress is the tween's progress mapped
// into `range`, and Apply, which subclasses fill, runs again on each of the tween's writes.
// CompanionFloatTween animates only that trigger (its own value, 0 to 1 by default); a step
// sequence runs it like any other step. Main thread.
#pragma once

#include "Game/Tweens/CompanionTween.h"
#include "Game/Tweens/FloatTweenBehaviour.h"
#include "Game/Util/FloatRange.h"

namespace Brelloq
{
class CompanionFloatTween;

class UiTweenBase : public TweenCompanion
{
    MR_CLASS(UiTweenBase, TweenCompanion)
public:
    FloatRange range;
    // The companion tween that drives it (found on the object on first need).
    mr::Ref<CompanionFloatTween> tween;

    void ctor()
    {
        range = FloatRange(0.0f, 1.0f);
        Base::ctor();
    }
    // Lerp(range.min, range.max, the tween's progress); range.min without a tween.
    float get_Progress();
    // Puts the current progress in place; called on each write of the tween.
    virtual void Apply() {}
};

class CompanionFloatTween : public CompanionTween<float>
{
    MR_CLASS(CompanionFloatTween, CompanionTween<float>)
public:
    float value;

    void ctor()
    {
        to = 1.0f;
        Base::ctor();
    }
    Interpolator CreateInterpolator() override { return &FloatTweenBehaviour::Interpolate; }
    // An accessor over `value` whose writes re-apply a UI tween companion.
    mr::Ref<Accessor> FindDefaultTarget() override;
    float GetValue() { return value; }
    void SetValue(float written);
};
} // namespace Brelloq
