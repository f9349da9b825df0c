// Walker zones: a region of the scene (everything under a root transform) that can take charge of a
// waypoint walker. WalkerZone finds the walker that belongs to it and runs an action on it; the
// step behaviour WalkerZoneEntry leads the walker into the zone (it registers with the walker, so
// that the walker takes only this zone's moves, asks it to walk to the zone's pieces, and waits
// until it stands on one of them); WalkerZoneToggle registers or unregisters the zone and
// WalkerZoneFacing turns the walker along the zone's forward direction, each as a step that is
// done at once. Main thread.
#pragma once

#include "Game/Behaviours/GameBehaviourBase.h"
#include "Game/Walkers/WaypointWalker.h"

namespace Brelloq
{
class WalkerZone : public GameBehaviourBase
{
    MR_CLASS(WalkerZone, GameBehaviourBase)
public:
    using WalkerArray = mr::Array<mr::Ref<WaypointWalker>>;
    using WalkerAction = System::Action<mr::Ref<WaypointWalker>>;

    // ---- settings (scene data)
    // When set, always the zone's walker.
    mr::Ref<WaypointWalker> walker;
    // ---- state: the scene's items, taken at initialisation
    WalkerArray items;
    // ---- settings
    // A piece belongs to the zone when its transform lies under this root.
    mr::Ref<OndrelEngine::Transform> root;

    void ctor() { Base::ctor(); }
    void OnInitialized() override;
    // The fixed walker; else a walker hint; else the first enabled walker under the zone's object;
    // else the nearest live walker among the items; else null.
    mr::Ref<WaypointWalker> FindWalker(mr::Ref<mr::Object> hint);
    // The action on FindWalker(hint)'s walker; without one, the zone is described in the log.
    void WithWalker(mr::Ref<WalkerAction> action, mr::Ref<mr::Object> hint);
    float DistanceTo(mr::Ref<OndrelEngine::Component> component);
    // Whether the transform lies under the zone's root (false without a root).
    bool Contains(mr::Ref<OndrelEngine::Transform> transform);
};

class WalkerZoneEntry : public WalkerZone
{
    MR_CLASS(WalkerZoneEntry, WalkerZone)
public:
    // The walker the running step leads (given back its other zones' moves when the step ends).
    mr::Ref<WaypointWalker> ledWalker;

    void ctor() { Base::ctor(); }
    void OnInitialized() override;
    StepSequence StepBody(mr::Ref<mr::Object> argument) override;
    // However the step ends (arrived, stopped or skipped from outside), the zone lets go of its walker.
    void OnStepTaskFinished(bool stoppedByHand) override;
    void ReleaseWalker();

    static mr::Enumerator EntryRoutine(mr::Ref<WalkerZoneEntry> zone, mr::Ref<mr::Object> hint);
};

class WalkerZoneToggle : public WalkerZone
{
    MR_CLASS(WalkerZoneToggle, WalkerZone)
public:
    void ctor() { Base::ctor(); }
    bool IsStepDone(mr::Ref<mr::Object> argument) override;
};

class WalkerZoneFacing : public WalkerZone
{
    MR_CLASS(WalkerZoneFacing, WalkerZone)
public:
    void ctor() { Base::ctor(); }
    bool IsStepDone(mr::Ref<mr::Object> argument) override;
    void FaceWalker(mr::Ref<WaypointWalker> target);
};
} // namespace Brelloq
