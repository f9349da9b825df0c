// AppFlowManager: the scene-wide manager every scene holds once. Its start runs the application's
// one-time start-up (AppHelpers::RunStartup) and schedules the scene set-up for the end of the next
// frame: the scene's participants are collected by type, the screens prepared, every button and
// toggle given the click cue, the carriers and stepped-value groups registered, the links built,
// the walkers woken (parent-linked ones first), the scene-ready event raised, the start step
// activated, the root screen shown and the scene entry begun. It owns the interaction lock (a
// nesting counter over one flag that pointer-driven behaviours consult, so that interaction returns
// only when every disable has been given back), the link version that carriers move on, and the
// plane and axis queries over the scene's placeables. Main thread.
#pragma once

#include <cmath>

#include "Game/Behaviours/GameBehaviourBase.h"
#include "Game/Singletons/Singleton.h"
#include "Game/Values/ObservableValue.h"
#include "Game/Walkers/WaypointWalker.h"
#include "Game/Geometry/GeometryUtil.h"
#include "Game/World/Placeable.h"
#include "Game/Picking/PointerSelection.h"
#include "Managed/OndrelEngine/CoreModule/Events/EventCalls.h"
#include "Managed/OndrelEngine/CoreModule/Math/Vector3.h"
#include "Platform/ManagedRuntime/Corlib/Delegates.h"
#include "Platform/ManagedRuntime/Event.h"

namespace Brelloq
{
class Carrier;

// A function from point to point: the projection a proximity filter measures against.
class IPointProjector : public virtual mr::Interface
{
public:
    virtual OndrelEngine::Vector3 Project(OndrelEngine::Vector3 p) = 0;
};

// Projects a point onto the plane through planePoint with that normal.
class PlaneProjector final : public mr::Object, public IPointProjector
{
    MR_CLASS(PlaneProjector, mr::Object)
public:
    OndrelEngine::Vector3 normal;
    OndrelEngine::Vector3 planePoint;
    // normalize(normal), taken once: a query projects every placeable with it.
    OndrelEngine::Vector3 unitNormal;
    void ctor(OndrelEngine::Vector3 planeNormal, OndrelEngine::Vector3 point)
    {
        Base::ctor();
        normal = planeNormal;
        planePoint = point;
        unitNormal = OndrelEngine::Vector3::Normalize(planeNormal);
    }
    // GeometryUtil::ProjectOnPlane with its normalised normal taken once.
    OndrelEngine::Vector3 Project(OndrelEngine::Vector3 p) override { return ProjectOnto(p, normal, unitNormal, planePoint); }
    // The same projection from values the caller holds (a walk keeps them in locals).
    static OndrelEngine::Vector3 ProjectOnto(OndrelEngine::Vector3 p, const OndrelEngine::Vector3& normal, const OndrelEngine::Vector3& unitNormal,
        const OndrelEngine::Vector3& planePoint)
    {
        return p + unitNormal * -OndrelEngine::Vector3::Dot(normal, p - planePoint);
    }
};

// Projects a point onto the line through origin along direction.
class AxisProjector final : public mr::Object, public IPointProjector
{
    MR_CLASS(AxisProjector, mr::Object)
public:
    OndrelEngine::Vector3 origin;
    OndrelEngine::Vector3 direction;
    void ctor(OndrelEngine::Vector3 lineOrigin, OndrelEngine::Vector3 lineDirection)
    {
        Base::ctor();
        origin = lineOrigin;
        direction = lineDirection;
    }
    OndrelEngine::Vector3 Project(OndrelEngine::Vector3 p) override { return GeometryUtil::ProjectOnLine(origin, direction, p); }
};

// The acceptance test of the plane and axis queries: P within the placement tolerance of its
// projection, and (for a radius other than 0) |P - centre|^2 within it of radius^2.
class ProximityFilter : public mr::Object
{
    MR_CLASS(ProximityFilter, mr::Object)
public:
    mr::Ref<IPointProjector> projector;
    float radius;
    OndrelEngine::Vector3 centre;
    void ctor(mr::Ref<IPointProjector> projection, float filterRadius, OndrelEngine::Vector3 filterCentre)
    {
        Base::ctor();
        (void)PointerSelection::get_LinkProximityLimit(); // the tolerance's class initialiser has run
        projector = projection;
        radius = filterRadius;
        centre = filterCentre;
    }
    bool Accepts(OndrelEngine::Vector3 p) { return AcceptsProjection(p, projector->Project(p), PointerSelection::StaticsStorage().linkProximityLimit); }
    // The two tests on P and its projection, with the tolerance the caller read (a walk over many
    // placeables reads it once).
    bool AcceptsProjection(OndrelEngine::Vector3 p, OndrelEngine::Vector3 projected, float tolerance) const
    {
        return AcceptsProjection(p, projected, tolerance, radius, centre);
    }
    // The same tests with the radius and centre the caller holds.
    static bool AcceptsProjection(OndrelEngine::Vector3 p, OndrelEngine::Vector3 projected, float tolerance, float radius, const OndrelEngine::Vector3& centre)
    {
        if (OndrelEngine::Vector3::SqrMagnitude(p - projected) >= tolerance)
            return false;
        return radius == 0.0f || std::fabs(OndrelEngine::Vector3::SqrMagnitude(p - centre) - radius * radius) < tolerance;
    }
};

class AppFlowManager : public Singleton<AppFlowManager>
{
    MR_CLASS(AppFlowManager, Singleton<AppFlowManager>)
public:
    using PlaceableSequence = System::Collections::Generic::IEnumerable<mr::Ref<Placeable>>;

    // ---- settings (scene data)
    mr::Ref<GameBehaviourBase> startStep;
    // ---- state
    mr::Event<System::Action<>> sceneReady;
    int32_t linkVersion;
    mr::Ref<PointerSelection> proximityLinker;
    mr::Ref<ObservableValue<bool>> interactionEnabled;
    // The walk speed at which a walker's animation plays at its normal rate.
    float walkAnimationSpeed;
    // Editor only: the connection points' link gizmos are drawn only when set.
    bool drawLinkGizmos;
    mr::Array<mr::Ref<WaypointWalker>> items;
    mr::Array<mr::Ref<Placeable>> placeables;
    // The placeables' transforms, taken once for the placeables array they belong to (the queries
    // read a position per placeable and walk often).
    mr::Array<mr::Ref<OndrelEngine::Transform>> placeableTransforms;
    mr::Array<mr::Ref<Placeable>> transformsTakenFor;

    struct Statics
    {
        // Outstanding interaction disables; class-wide, so it outlives scenes.
        int32_t disabledCount;
        // The shared click-cue listeners of every button and every toggle, made on first use.
        mr::Ref<OndrelEngine::Events::ActionDelegate> buttonCue;
        mr::Ref<System::Action<bool>> toggleCue;
    };
    MR_STATICS(Statics)
public:
    void ctor();
    mr::Array<mr::Ref<WaypointWalker>> get_Items() { return items; }

    void add_SceneReady(mr::Ref<System::Action<>> handler) { sceneReady.Add(handler); }
    void remove_SceneReady(mr::Ref<System::Action<>> handler) { sceneReady.Remove(handler); }

    // The application start-up, then the scene set-up at the end of the next frame.
    void Start();
    void SetUpScene();
    void RegisterCarrier(mr::Ref<Carrier> carrier);

    // The value of the scene manager's interaction flag (true until a first disable).
    static bool IsInteractionEnabled();
    // false: the first outstanding disable clears the flag, every one counts; true: gives one back,
    // and the last one sets the flag again. An enable without a disable takes the count below 0
    // (with a warning), so that the next disable only brings it back to 0.
    static void SetInteractionEnabled(bool enable);
    // Empties the screen stack, resets the stepped-value groups and zeroes the count; the flag is
    // left as it is.
    static void ResetInteractionLock();
    void NotifyGroupAttached() { ++linkVersion; }
    void NotifyGroupDetached() { ++linkVersion; }

    // The placeables within the placement tolerance of the plane (and, for a radius other than 0,
    // at that distance from the plane point), lazily, in placeables order.
    mr::Ref<PlaceableSequence> FindOnPlane(OndrelEngine::Vector3 normal, OndrelEngine::Vector3 planePoint, float radius);
    // The same about the line through origin along direction (a unit vector).
    mr::Ref<PlaceableSequence> FindOnAxis(OndrelEngine::Vector3 origin, OndrelEngine::Vector3 direction, float radius);
    mr::Ref<PlaceableSequence> FilterPlaceables(mr::Ref<ProximityFilter> filter);
    // placeableTransforms for the current placeables array (taken again only when a new array is
    // assigned: the set-up and the tests assign whole arrays).
    void TakePlaceableTransforms();

    // Debug builds (or platform 7) only: the time scale clamped to 0.1 .. 5, logged when it
    // changes; NaN is ignored.
    static void SetTimeScale(float scale);
    static void ChangeTimeScale(float step);
};
} // namespace Brelloq
