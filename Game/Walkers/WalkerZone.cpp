/*
 * Chooses a walker for a zone and carries out the zone's step on it. The steps reach their walker
 * through FindWalker, whose last resort is the items array filled in OnInitialized. The entry step
 * is a coroutine that registers the zone, notes the walker in ledWalker and polls its standing
 * piece; ReleaseWalker undoes the registration on arrival or when the step's task finishes. The
 * toggle and facing steps do their work inside IsStepDone, so they are over after one call.
 */
#include "Game/Walkers/WalkerZone.h"

#include "Game/App/AppFlowManager.h"
#include "Game/Util/GameUtil.h"
#include "Game/Util/LiveObjects.h"
#include "Game/Util/ObjectUtil.h"
#include "Game/Walkers/TapWalkController.h"
#include "Managed/OndrelEngine/CoreModule/Coroutines.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/GameObject.h"

namespace Brelloq
{
namespace
{
void LogZoneError(WalkerZone* zone, mr::String text)
{
    OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(text), OndrelEngine::LogContextRef(zone));
}
} // namespace

void WalkerZone::OnInitialized()
{
    mr::Ref<AppFlowManager> manager = AppFlowManager::LockedSingletonInstance();
    // Set before the base call, so items is ready if base initialisation leads to a walker search.
    // Without a live manager it is an empty array.
    items = IsLive(manager) ? manager->get_Items() : WalkerArray::New(0);
    Base::OnInitialized();
}

mr::Ref<WaypointWalker> WalkerZone::FindWalker(mr::Ref<mr::Object> hint)
{
    // A live fixed walker wins over the hint.
    if (IsLive(walker))
        return walker;
    mr::Ref<WaypointWalker> candidate = mr::As<WaypointWalker>(hint);
    if (!IsLive(candidate))
    {
        // A destroyed hint can still be a non-null reference, and the loop below and the test
        // after it look at the reference alone. Without this reset it would block the search and
        // be returned.
        candidate = nullptr;
        mr::Ref<GameUtil::ComponentList<WaypointWalker>> under = GameUtil::GetComponentsInActiveChildren<WaypointWalker>(mr::Ref<OndrelEngine::Component>(this));
        // Stops at the first match. The enabled test applies to this search alone; a hint or a
        // nearest walker may be disabled.
        for (int32_t i = 0; i < under->get_Count() && !candidate; ++i)
            if (IsLive(under->get_Item(i)) && under->get_Item(i)->get_enabled())
                candidate = under->get_Item(i);
    }
    if (candidate)
        return candidate;
    // The nearest of the scene's walkers (destroyed ones are skipped).
    mr::Ref<WaypointWalker> nearest;
    float nearestDistance = 0.0f;
    for (int32_t i = 0; items && i < items.get_Length(); ++i)
    {
        mr::Ref<WaypointWalker> item = items[i].Get();
        if (!IsLive(item))
            continue;
        const float distance = DistanceTo(mr::Ref<OndrelEngine::Component>(item));
        // The first live walker is taken whatever its distance, so the starting 0 is never
        // compared. The strict comparison keeps the earlier walker on a tie: distances 5, 3, 3
        // give the second.
        if (!nearest || distance < nearestDistance)
        {
            nearest = item;
            nearestDistance = distance;
        }
    }
    return nearest;
}

void WalkerZone::WithWalker(mr::Ref<WalkerAction> action, mr::Ref<mr::Object> hint)
{
    mr::Ref<WaypointWalker> found = FindWalker(hint);
    if (!found)
    {
        ObjectUtil::DescribeObject(OndrelEngine::LogContextRef(this), u"WalkerZone without a walker"_ms);
        return;
    }
    // A null action is allowed, but the search and its log entry still happen.
    if (action)
        action->Invoke(found);
}

// Measured between the two transform positions, so the extent of the zone under its root plays no
// part.
float WalkerZone::DistanceTo(mr::Ref<OndrelEngine::Component> component)
{
    return OndrelEngine::Vector3::Distance(get_transform()->get_position(), component->get_transform()->get_position());
}

bool WalkerZone::Contains(mr::Ref<OndrelEngine::Transform> transform)
{
    return IsLive(root) && IsLive(transform) && transform->IsChildOf(root);
}

void WalkerZoneEntry::OnInitialized()
{
    Base::OnInitialized();
    // Only logged, the step can still be started. Without a root Contains is false for every
    // piece, so an entry step cannot end by arrival.
    if (!IsLive(root))
        LogZoneError(this, mr::String::Concat(u"WalkerZoneEntry: the zone has no root: "_ms, ObjectUtil::GetObjectPath(get_transform())));
}

GameBehaviourBase::StepSequence WalkerZoneEntry::StepBody(mr::Ref<mr::Object> argument)
{
    return EntryRoutine(this, argument);
}

mr::Enumerator WalkerZoneEntry::EntryRoutine(mr::Ref<WalkerZoneEntry> zone, mr::Ref<mr::Object> hint)
{
    // WalkToAny belongs to the tap controller, so a plain waypoint walker turns into null here and
    // the step ends with the error below.
    mr::Ref<TapWalkController> controller = mr::As<TapWalkController>(mr::Ref<mr::Object>(zone->FindWalker(hint)));
    if (!controller)
    {
        LogZoneError(zone.get(), u"WalkerZoneEntry: no tap-walking walker to lead into the zone"_ms);
        co_return;
    }
    // The walk is requested before this zone registers; WalkToAny has no parameter to say which
    // zone is asking. Without a live root it receives null.
    controller->WalkToAny(IsLive(zone->root) ? ConnectablePiece::FindPiecesFromObject(mr::Ref<OndrelEngine::Component>(zone->root)) : nullptr);
    controller->RegisterZone(mr::Ref<WalkerZone>(zone));
    // Must be set before the first yield: if the step is stopped during the wait,
    // OnStepTaskFinished finds the walker to release through this field.
    zone->ledWalker = controller;
    // Checked at the end of each frame, after the walker's own moves of that frame.
    const mr::Ref<OndrelEngine::WaitForEndOfFrame> endOfFrame = mr::New<OndrelEngine::WaitForEndOfFrame>();
    // One wait object serves all the passes. A walker already standing in the zone breaks out on
    // the first pass without waiting a frame.
    while (true)
    {
        mr::Ref<ConnectablePiece> standing = controller->GetStandingPiece();
        if (IsLive(standing) && zone->Contains(standing->get_transform()))
            break;
        co_yield endOfFrame;
    }
    zone->ReleaseWalker();
}

void WalkerZoneEntry::ReleaseWalker()
{
    // The field is cleared before the walker is touched, so a second call does nothing. That
    // matters because arrival and OnStepTaskFinished both release.
    mr::Ref<WaypointWalker> led = ledWalker;
    ledWalker = nullptr;
    // The registration may already have been removed elsewhere, so it is checked before it is
    // undone.
    if (IsLive(led) && led->IsZoneRegistered(this))
        led->UnregisterZone(this);
}

void WalkerZoneEntry::OnStepTaskFinished(bool stoppedByHand)
{
    // A step stopped from outside would otherwise leave its walker refusing every other zone's moves.
    ReleaseWalker();
    // The base runs last, when the walker is already released.
    Base::OnStepTaskFinished(stoppedByHand);
}

// Each call flips the registration, so a second call undoes the first. It must run once per step,
// not as a repeated poll.
bool WalkerZoneToggle::IsStepDone(mr::Ref<mr::Object> argument)
{
    mr::Ref<WaypointWalker> found = FindWalker(argument);
    if (!IsLive(found))
        LogZoneError(this, u"WalkerZoneToggle: no walker to register the zone with"_ms);
    else if (found->IsZoneRegistered(this))
        found->UnregisterZone(this);
    else
        found->RegisterZone(this);
    // True even without a walker, so the logged error does not hold up the step.
    return true;
}

bool WalkerZoneFacing::IsStepDone(mr::Ref<mr::Object> argument)
{
    // Without a walker, WithWalker logs and FaceWalker is not called, so its target is never null
    // on this path; the step still counts as done.
    WithWalker(mr::New<WalkerAction>(mr::Bind<&WalkerZoneFacing::FaceWalker>(mr::Ref<WalkerZoneFacing>(this))), argument);
    return true;
}

void WalkerZoneFacing::FaceWalker(mr::Ref<WaypointWalker> target)
{
    target->FaceDirectionWhenIdle(get_transform()->get_forward());
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::WalkerZone, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "WalkerZone");
    MR_FIELD(c, walker, mr::Public);
    // Not stored with the scene, as OnInitialized fills it anew.
    MR_FIELD(c, items, mr::Private).NonSerialized();
    MR_FIELD(c, root, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, OnInitialized, mr::Protected).Virtual();
    MR_METHOD(c, FindWalker, mr::Public);
    MR_METHOD(c, WithWalker, mr::Public);
    MR_METHOD(c, DistanceTo, mr::Public);
    MR_METHOD(c, Contains, mr::Public);
}

MR_DESCRIBE(Brelloq::WalkerZoneEntry, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "WalkerZoneEntry");
    // Holds a value only while an entry step leads a walker, so it is not stored either.
    MR_FIELD(c, ledWalker, mr::Private).NonSerialized();
    MR_CTOR(c, ctor);
    MR_METHOD(c, OnInitialized, mr::Protected).Virtual();
    MR_METHOD(c, StepBody, mr::Protected).Virtual();
    MR_METHOD(c, OnStepTaskFinished, mr::Protected).Virtual();
    MR_METHOD(c, ReleaseWalker, mr::Public);
}

MR_DESCRIBE(Brelloq::WalkerZoneToggle, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "WalkerZoneToggle");
    MR_CTOR(c, ctor);
    MR_METHOD(c, IsStepDone, mr::Protected).Virtual();
}

MR_DESCRIBE(Brelloq::WalkerZoneFacing, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "WalkerZoneFacing");
    MR_CTOR(c, ctor);
    MR_METHOD(c, IsStepDone, mr::Protected).Virtual();
    MR_METHOD(c, FaceWalker, mr::Public);
}
