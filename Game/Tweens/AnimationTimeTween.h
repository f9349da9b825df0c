// AnimationTimeTween: a float tween over the normalised time of the one clip of the object's legacy
// animation: the clip is started and frozen (speed 0), so that only the tween moves it, from the
// time it had to the clip's end. An animation without exactly one clip is reported and the tween
// animates nothing. Main thread.
#pragma once

#include "Game/Tweens/FloatTweenBehaviour.h"

namespace Brelloq
{
class AnimationTimeTween : public FloatTweenBehaviour
{
    MR_CLASS(AnimationTimeTween, FloatTweenBehaviour)
public:
    void ctor() { Base::ctor(); }
    // The tween runs to the clip's end.
    void OnInitialized() override;
    mr::Ref<Accessor> CreateAccessor() override;
    // CreateAccessor reports its own failure.
    void LogMissingTarget() override {}
};
} // namespace Brelloq
