// SourceValueTween: a float tween over the value of a scene object that offers the value
// interfaces of the progress track (a stepped group, a value companion): it runs that value to 1.
// An object that is not a ranged value leaves the tween without a target (the tween base's one
// error). Main thread.
#pragma once

#include "Game/Tweens/FloatTweenBehaviour.h"
#include "Game/Tweens/ProgressTrack.h"

namespace Brelloq
{
class SourceValueTween : public FloatTweenBehaviour
{
    MR_CLASS(SourceValueTween, FloatTweenBehaviour)
public:
    // The object whose value is animated (scene data).
    mr::Ref<OndrelEngine::Object> sourceObject;
    // sourceObject taken as a ranged value, or null.
    mr::Ref<IRangedValue> valueSource;

    void ctor() { Base::ctor(); }
    // valueSource from sourceObject, then the base's initialisation, then to = 1.
    void OnInitialized() override;
    mr::Ref<Accessor> CreateAccessor() override;
};
} // namespace Brelloq
