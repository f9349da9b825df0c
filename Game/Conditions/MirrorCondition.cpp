/*
 * Resolves the mirrored source once in Awake, and tests whether a tracked item is near this object
 * when distance along planeNormal is ignored. The proximity test walks the items of AppFlowManager
 * afresh at each call and keeps nothing between calls.
 */
#include "Game/Conditions/MirrorCondition.h"

#include "Game/App/AppFlowManager.h"
#include "Game/Walkers/WaypointWalker.h"
#include "Managed/OndrelEngine/CoreModule/Transform.h"

namespace Brelloq
{
using OndrelEngine::Vector3;

void MirrorCondition::Awake()
{
    // The mirror's Evaluate reads only this cast result, so a source assigned after Awake has no
    // effect.
    sourceCondition = mr::As<IGameCondition>(mr::Ref<mr::Object>(source));
}

Vector3 ProximityCondition::ProjectPointOnPlane(Vector3 normal, Vector3 planePoint, Vector3 point)
{
    // With normal (0,1,0), planePoint (0,2,0) and point (3,7,4) the dot product is 5 and the
    // result (3,2,4). The result lies on the plane only for a normal of length 1; a zero normal
    // returns the point unchanged.
    return point - normal * Vector3::Dot(normal, point - planePoint);
}

bool ProximityCondition::Evaluate()
{
    const Vector3 here = get_transform()->get_position();
    mr::Array<mr::Ref<WaypointWalker>> items = AppFlowManager::LockedSingletonInstance()->get_Items();
    const int32_t count = items ? items.get_Length() : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        mr::Ref<WaypointWalker> item = items[i].Get();
        if (!item)
            continue;
        const Vector3 onPlane = ProjectPointOnPlane(planeNormal, here, item->get_transform()->get_position());
        // The comparison is strict: an item exactly at radius does not count, and a radius of 0
        // matches nothing.
        if (Vector3::Distance(onPlane, here) < radius)
            return true;
    }
    return false;
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::MirrorCondition, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "MirrorCondition");
    MR_FIELD(c, source, mr::Public);
    MR_FIELD(c, sourceCondition, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Awake, mr::Private);
    MR_METHOD(c, Evaluate, mr::Public).Virtual();
}

MR_DESCRIBE(Brelloq::ProximityCondition, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "ProximityCondition");
    MR_FIELD(c, planeNormal, mr::Public);
    MR_FIELD(c, radius, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Evaluate, mr::Public).Virtual();
    MR_STATIC_METHOD(c, ProjectPointOnPlane, mr::Public);
}
