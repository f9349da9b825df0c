// AnchoredPositionTweener: slides a UI rectangle: at each write of its companion tween the
// rectangle's anchored position becomes from + (to - from) x clamp01(progress). `target` is the
// rectangle (its own when not set). Main thread.
#pragma once

#include "Game/Tweens/UiTweenBase.h"
#include "Managed/OndrelEngine/CoreModule/RectTransform.h"

namespace Brelloq
{
class AnchoredPositionTweener : public UiTweenBase
{
    MR_CLASS(AnchoredPositionTweener, UiTweenBase)
public:
    mr::Ref<OndrelEngine::RectTransform> target;
    OndrelEngine::Vector2 from;
    OndrelEngine::Vector2 to;
    bool reportedNoTarget;

    void ctor() { Base::ctor(); }
    // from = to = the rectangle's anchored position (nothing moves until `to` changes).
    void CaptureStart();
    void Apply() override;

private:
    // target, or the object's own rectangle; null (reported once) when it has none.
    mr::Ref<OndrelEngine::RectTransform> Rectangle();
};
} // namespace Brelloq
