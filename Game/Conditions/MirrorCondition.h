// MirrorCondition and ProximityCondition: two polled conditions. A mirror shows another object's
// condition (false when the source is none); a proximity condition is true while one of the
// scene's tracked items, projected onto the plane through this object with normal planeNormal,
// lies closer than radius to it. Main thread.
#pragma once

#include "Game/Behaviours/ConditionWatcher.h"
#include "Managed/OndrelEngine/CoreModule/Math/Vector3.h"

namespace Brelloq
{
class MirrorCondition : public ConditionWatcher
{
    MR_CLASS(MirrorCondition, ConditionWatcher)
public:
    mr::Ref<OndrelEngine::Object> source;
    mr::Ref<IGameCondition> sourceCondition;

    void ctor() { Base::ctor(); }
    // sourceCondition = the source seen as a condition (null when it is not one).
    void Awake();
    bool Evaluate() override { return sourceCondition ? sourceCondition->get_State() : false; }
};

class ProximityCondition : public ConditionWatcher
{
    MR_CLASS(ProximityCondition, ConditionWatcher)
public:
    OndrelEngine::Vector3 planeNormal;
    float radius;

    void ctor() { Base::ctor(); }
    bool Evaluate() override;
    // point - normal x dot(normal, point - planePoint) (the normal is used as it is).
    static OndrelEngine::Vector3 ProjectPointOnPlane(OndrelEngine::Vector3 normal, OndrelEngine::Vector3 planePoint, OndrelEngine::Vector3 point);
};
} // namespace Brelloq
