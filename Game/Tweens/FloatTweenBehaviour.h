// FloatTweenBehaviour: the float tween, the base of the game's fades and levels. It adds the float
// interpolation (the ease curve's value between from and to) and no accessor of its own: subclasses
// supply CreateAccessor, or a caller binds a target. Main thread.
#pragma once

#include "Game/Tweens/ValueTween.h"

namespace Brelloq
{
class FloatTweenBehaviour : public ValueTween<float>
{
    MR_CLASS(FloatTweenBehaviour, ValueTween<float>)
public:
    void ctor() { Base::ctor(); }
    Interpolator CreateInterpolator() override { return &Interpolate; }
    // EaseUtil::Evaluate(kind, from, to, t).
    static float Interpolate(EaseType kind, float from, float to, float t) { return EaseUtil::Evaluate(kind, from, to, t); }
    // The loud end of a fade whose other end is silence: to = value when from is 0, else from =
    // value when to is 0; with both ends non-zero an error and nothing changes.
    void SetLevel(float value);
};
} // namespace Brelloq
