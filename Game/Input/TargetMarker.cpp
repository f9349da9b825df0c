/*
 * Keeps the scene's marker on the frame of the piece recorded last. Mark and Show store that
 * frame, and LateUpdate copies its position and rotation on each call, so the marker follows a
 * moving piece. The choice of look travels through two flags and is applied only after a Show.
 */
#include "Game/Input/TargetMarker.h"

#include "Game/Util/LiveObjects.h"

namespace Brelloq
{
void TargetMarker::Mark(mr::Ref<ConnectablePiece> piece)
{
    if (!IsLive(piece))
        return;
    target = ConnectablePiece::GrandparentOf(mr::Ref<OndrelEngine::Component>(piece));
    if (IsLive(indicator))
        indicator->Activate();
}

void TargetMarker::Show(mr::Ref<ConnectablePiece> piece, bool pathFound)
{
    if (!IsLive(piece) || piece->disablePointsInSight)
        return;
    target = ConnectablePiece::GrandparentOf(mr::Ref<OndrelEngine::Component>(piece));
    // The old value is read before found takes in this tap. Show calls with false, true, false set
    // useSecondLook to true, false, false, as one found way settles it.
    const bool before = found;
    found = found || pathFound;
    useSecondLook = !before && !pathFound;
    refresh = true;
}

void TargetMarker::LateUpdate()
{
    // When the frame is gone the marker stays where it last stood, and a pending change of look is
    // still made.
    if (IsLive(target))
    {
        mr::Ref<OndrelEngine::Transform> own = get_transform();
        own->set_position(target->get_position());
        own->set_rotation(target->get_rotation());
    }
    if (!refresh)
        return;
    refresh = false;
    if (IsLive(firstLook))
        firstLook->SetActive(!useSecondLook);
    if (IsLive(secondLook))
        secondLook->SetActive(useSecondLook);
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::TargetMarker, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "TargetMarker");
    MR_FIELD(c, indicator, mr::Public);
    MR_FIELD(c, firstLook, mr::Public);
    MR_FIELD(c, secondLook, mr::Public);
    // These four are run-time state and stay out of the serialized scene data, unlike the three
    // settings above.
    MR_FIELD(c, target, mr::Private).NonSerialized();
    MR_FIELD(c, found, mr::Private).NonSerialized();
    MR_FIELD(c, useSecondLook, mr::Private).NonSerialized();
    MR_FIELD(c, refresh, mr::Private).NonSerialized();
    MR_CTOR(c, ctor);
    MR_METHOD(c, Mark, mr::Public);
    MR_METHOD(c, Show, mr::Public);
    MR_METHOD(c, LateUpdate, mr::Private);
}
