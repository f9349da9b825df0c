// VectorTweenBase: the base of the game's position tweens: a companion tween of a three-component
// vector whose interpolation eases each component with the ease curve. Main thread.
#pragma once

#include "Game/Tweens/CompanionTween.h"

namespace Brelloq
{
class VectorTweenBase : public CompanionTween<OndrelEngine::Vector3>
{
    MR_CLASS(VectorTweenBase, CompanionTween<OndrelEngine::Vector3>)
public:
    void ctor() { Base::ctor(); }
    Interpolator CreateInterpolator() override { return &EaseUtil::EaseVector3; }
};
} // namespace Brelloq
