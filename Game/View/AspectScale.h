// AspectScale: sets a transform's uniform scale from the screen's aspect ratio (height over
// width): scaleAtMin at or below the adapter's aspect range, scaleAtMax at or above it, linearly
// between. Start applies it, and so does the scene set-up's first preparation pass. Main thread.
#pragma once

#include "Game/UI/AspectAdapter.h"
#include "Game/Util/GameUtil.h"
#include "Managed/OndrelEngine/CoreModule/Math/Vector3.h"
#include "Managed/OndrelEngine/CoreModule/Transform.h"

namespace Brelloq
{
class AspectScale : public AspectAdapter<OndrelEngine::Transform>, public IPreparable
{
    MR_CLASS(AspectScale, AspectAdapter<OndrelEngine::Transform>)
public:
    mr::Ref<OndrelEngine::Transform> target;
    float scaleAtMin;
    float scaleAtMax;
    // A missing target has been reported for this object.
    bool reportedNoTarget;

    void ctor() { Base::ctor(); }

    // scaleAtMin = scaleAtMax = the target's local scale x.
    void CaptureScale();
    // The target's local scale = ScaleForAspect(scaleAtMin, scaleAtMax, its local scale).
    void Apply() override;
    // (a, a, a) to (b, b, b) at the screen aspect's place in the range (0 when the range is
    // empty); a NaN bound logs an error and gives current back.
    OndrelEngine::Vector3 ScaleForAspect(float a, float b, OndrelEngine::Vector3 current);
    void Start() override { Apply(); }
    void Prepare() override { Apply(); }

private:
    bool HasTarget();
};
} // namespace Brelloq
