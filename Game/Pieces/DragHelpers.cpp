/*
 * Turns a transform gesture into world positions and hands them to overridable start, move and end
 * hooks. Start subscribes to the gesture; each start or move event then updates gesturePosition
 * before its hook runs, so a hook can rely on the current position. AxisDragValue measures from
 * where the drag began and writes a TrackValue, which tells its listeners, while DepthDragRelay
 * works step by step from the last position and moves a target resolved in Awake. TransformTools
 * adds no gesture handling and only offers operations on local position and orientation.
 */
#include "Game/Pieces/DragHelpers.h"

#include <cmath>

#include "Game/Util/LiveObjects.h"
#include "Managed/OndrelEngine/CoreModule/Camera.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/Transform.h"

namespace Brelloq
{
using OndrelEngine::Vector3;

void TrackValue::set_Value(float v)
{
    // A write while locked is dropped, not kept for later. Ignoring an equal value also stops a
    // loop in which a listener writes the same value back.
    if (locked || v == value)
        return;
    // Stored before the call, so a listener that reads the value sees the new one.
    value = v;
    if (changed)
        changed->Invoke(v);
}

void GestureBehaviourBase::Start()
{
    gesture = GetComponent<Gestures::TransformGesture>();
    // Without a gesture component nothing is subscribed, and the hooks stay silent with no error.
    if (!IsLive(gesture))
        return;
    mr::Ref<GestureBehaviourBase> self(this);
    gesture->add_TransformStarted(mr::New<Gestures::GestureEventHandler>(mr::Bind<&GestureBehaviourBase::Started>(self)));
    gesture->add_Transformed(mr::New<Gestures::GestureEventHandler>(mr::Bind<&GestureBehaviourBase::Moved>(self)));
    gesture->add_TransformCompleted(mr::New<Gestures::GestureEventHandler>(mr::Bind<&GestureBehaviourBase::Ended>(self)));
}

Vector3 GestureBehaviourBase::ToWorld(Vector3 screen)
{
    mr::Ref<OndrelEngine::Camera> camera = OndrelEngine::Camera::get_main();
    if (!IsLive(camera))
        return Vector3();
    const OndrelEngine::Ray ray = camera->ScreenPointToRay(screen);
    const Vector3 forward = camera->get_transform()->get_forward();
    const float along = Vector3::Dot(ray.m_Direction, forward);
    // Distance along the ray to the plane: with the camera at the origin looking along z, the
    // object at z = 10 and a ray direction of (0.6, 0, 0.8), t is 10 / 0.8 = 12.5 and the point is
    // (7.5, 0, 10). A ray parallel to the plane never meets it, so t is 0 and the ray's origin is
    // returned.
    const float t = along != 0.0f ? Vector3::Dot(get_transform()->get_position() - ray.m_Origin, forward) / along : 0.0f;
    return ray.m_Origin + ray.m_Direction * t;
}

void GestureBehaviourBase::Started(mr::Ref<mr::Object> sender, mr::Ref<System::EventArgs> arguments)
{
    gesturePosition = ToWorld(gesture->get_ScreenCenter());
    OnGestureStarted(gesturePosition);
}

void GestureBehaviourBase::Moved(mr::Ref<mr::Object> sender, mr::Ref<System::EventArgs> arguments)
{
    // Kept before the overwrite, because the world delta is the new position less this one. The
    // screen delta comes from the gesture's own previous centre instead.
    const Vector3 previous = gesturePosition;
    gesturePosition = ToWorld(gesture->get_ScreenCenter());
    OnGestureMoved(gesture->get_ScreenCenter() - gesture->get_PreviousScreenCenter(), gesturePosition - previous);
}

void GestureBehaviourBase::Ended(mr::Ref<mr::Object> sender, mr::Ref<System::EventArgs> arguments)
{
    OnGestureEnded();
}

void AxisDragValue::OnGestureStarted(Vector3 position)
{
    startValue = track ? track->get_Value() : 0.0f;
    startPosition = position;
}

void AxisDragValue::OnGestureMoved(Vector3 screenDelta, Vector3 worldDelta)
{
    if (!track)
        return;
    const Vector3 offset = gesturePosition - startPosition;
    // Computed from the start of the drag, not added up per event, so rounding does not build up:
    // a start value of 2 and an offset of (0, 1, 3) along forward (0, 0, 1) give 5. Moves made
    // while the track is locked are not lost either; the first move after unlocking sets the full
    // value.
    track->set_Value(startValue + Vector3::Dot(offset, get_transform()->get_forward()));
}

void DepthDragRelay::Awake()
{
    // A designated component that does not implement IMoveTarget gives null here, and Step then
    // does nothing.
    target = mr::As<IMoveTarget>(mr::Ref<mr::Object>(designated));
}

Vector3 DepthDragRelay::AxisOf(Vector3 worldDelta)
{
    // Goes back from the interface reference to the object itself before the cast. A target that
    // is no live component has no transform to turn the delta by, so the delta is used unchanged.
    mr::Ref<OndrelEngine::Component> component = mr::As<OndrelEngine::Component>(mr::Ref<mr::Object>::FromObject(target.ObjectStart()));
    return IsLive(component) ? component->get_transform()->TransformDirection(worldDelta) : worldDelta;
}

void DepthDragRelay::OnGestureStarted(Vector3 position)
{
    Begin(position, Vector3());
}

void DepthDragRelay::OnGestureMoved(Vector3 screenDelta, Vector3 worldDelta)
{
    Step(gesturePosition, worldDelta);
}

void DepthDragRelay::Begin(Vector3 position, Vector3 worldDelta)
{
    startPosition = lastPosition = position;
    const Vector3 forward = OndrelEngine::Camera::get_main()->get_transform()->get_forward();
    depthFactor = Vector3::Dot(AxisOf(worldDelta), forward);
}

void DepthDragRelay::Step(Vector3 position, Vector3 worldDelta)
{
    // Leaves before lastPosition is touched, so without a target the relay's state stays as Begin
    // set it.
    if (!target)
        return;
    const Vector3 forward = OndrelEngine::Camera::get_main()->get_transform()->get_forward();
    const Vector3 axis = AxisOf(worldDelta);
    const float d = Vector3::Dot(position - lastPosition, axis);
    if (std::fabs(d) > kMinChange)
    {
        // An axis across the view has no depth to move along: the step moves nothing in depth.
        if (std::fabs(depthFactor) < kMinDepthFactor)
        {
            // Begin does not clear the flag, so the error is logged once per relay and not on
            // every move of every drag.
            if (!reportedFlat)
                OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(u"DepthDragRelay: the drag axis lies across the view; no depth step"_ms),
                    mr::Ref<OndrelEngine::Object>(this));
            reportedFlat = true;
        }
        else
            lastPosition = lastPosition + forward * d / depthFactor;
    }
    const Vector3 movement = position - lastPosition;
    lastPosition = position;
    target->Move(movement);
}

void TransformTools::SetDepth(float z)
{
    // Sets local x and y to 0 as well as the depth; save the local position first if the sideways
    // offset is needed again.
    get_transform()->set_localPosition(Vector3(0.0f, 0.0f, z));
}

float TransformTools::GetDepth()
{
    return get_transform()->get_localPosition().z;
}

void TransformTools::SaveLocalPosition()
{
    savedLocalPosition = get_transform()->get_localPosition();
}

void TransformTools::RestoreLocalPosition()
{
    // The saved position is kept, so it can be restored repeatedly. It is relative to the parent:
    // after a change of parent it gives a different place in the world.
    get_transform()->set_localPosition(savedLocalPosition);
}

void TransformTools::ResetFactor(mr::Ref<FactorHolder> other)
{
    if (IsLive(other))
        other->factor = 1.0f;
}

void TransformTools::FlipIfFacing(mr::Ref<OndrelEngine::Transform> other)
{
    if (!IsLive(other))
        return;
    // The turn reverses other's up, so the dot product changes sign, as from 1 to -1, and a second
    // call leaves it alone. Turning about its own position keeps other in place, and a product of
    // exactly 0 causes no turn.
    if (Vector3::Dot(get_transform()->get_forward(), other->get_up()) > 0.0f)
        other->RotateAround(other->get_position(), other->get_right(), 180.0f);
}
} // namespace Brelloq

MR_DESCRIBE_INTERFACE(Brelloq::IMoveTarget, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "IMoveTarget");
    MR_METHOD(c, Move, mr::Public).Virtual();
    MR_METHOD(c, get_Transform, mr::Public).Virtual();
}

// Value and lock are stored with the owner, but listeners are not, so they must be added again at
// run time.
MR_DESCRIBE(Brelloq::TrackValue, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "TrackValue").Serializable();
    MR_FIELD(c, value, mr::Public);
    MR_FIELD(c, locked, mr::Public);
    MR_FIELD(c, changed, mr::Public).NonSerialized();
    MR_CTOR(c, ctor);
    MR_PROPERTY(c, Value);
}

MR_DESCRIBE(Brelloq::FactorHolder, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "FactorHolder");
    MR_FIELD(c, factor, mr::Public);
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(Brelloq::GestureBehaviourBase, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "GestureBehaviourBase");
    MR_FIELD(c, gesture, mr::Private).NonSerialized();
    MR_FIELD(c, gesturePosition, mr::Private).NonSerialized();
    MR_CTOR(c, ctor);
    MR_METHOD(c, Start, mr::Private);
    MR_METHOD(c, OnGestureStarted, mr::Public).Virtual();
    MR_METHOD(c, OnGestureMoved, mr::Public).Virtual();
    MR_METHOD(c, OnGestureEnded, mr::Public).Virtual();
    MR_METHOD(c, ToWorld, mr::Public);
    MR_METHOD(c, Started, mr::Private);
    MR_METHOD(c, Moved, mr::Private);
    MR_METHOD(c, Ended, mr::Private);
}

MR_DESCRIBE(Brelloq::AxisDragValue, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "AxisDragValue");
    MR_FIELD(c, startPosition, mr::Private).NonSerialized();
    MR_FIELD(c, track, mr::Public);
    MR_FIELD(c, startValue, mr::Private).NonSerialized();
    MR_CTOR(c, ctor);
    MR_METHOD(c, OnGestureStarted, mr::Public).Virtual();
    MR_METHOD(c, OnGestureMoved, mr::Public).Virtual();
}

// Only the designated component is stored; the target is derived from it in Awake, and the rest is
// drag state.
MR_DESCRIBE(Brelloq::DepthDragRelay, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "DepthDragRelay");
    MR_FIELD(c, designated, mr::Public);
    MR_FIELD(c, target, mr::Private).NonSerialized();
    MR_FIELD(c, startPosition, mr::Private).NonSerialized();
    MR_FIELD(c, lastPosition, mr::Private).NonSerialized();
    MR_FIELD(c, depthFactor, mr::Private).NonSerialized();
    MR_FIELD(c, reportedFlat, mr::Private).NonSerialized();
    MR_CTOR(c, ctor);
    MR_METHOD(c, Awake, mr::Private);
    MR_METHOD(c, OnGestureStarted, mr::Public).Virtual();
    MR_METHOD(c, OnGestureMoved, mr::Public).Virtual();
    MR_METHOD(c, Step, mr::Public);
    MR_METHOD(c, Begin, mr::Public);
}

MR_DESCRIBE(Brelloq::TransformTools, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "TransformTools");
    MR_FIELD(c, savedLocalPosition, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, SetDepth, mr::Public);
    MR_METHOD(c, GetDepth, mr::Public);
    MR_METHOD(c, SaveLocalPosition, mr::Public);
    MR_METHOD(c, RestoreLocalPosition, mr::Public);
    MR_METHOD(c, ClearSaved, mr::Public);
    MR_STATIC_METHOD(c, ResetFactor, mr::Public);
    MR_METHOD(c, FlipIfFacing, mr::Public);
}
