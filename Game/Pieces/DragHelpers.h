// The gesture-driven helpers: a base that forwards the transform gesture on its object as start,
// move and end (positions in the world, on the plane through the object across the camera's
// view), a value that follows a drag along the object's forward axis, a relay that turns a drag
// into movement along the camera's depth for a target, and transform tools (local position
// save and restore, depth, flip). Main thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Platform/Gestures/TransformGesture.h"
#include "Platform/ManagedRuntime/Corlib/Delegates.h"

namespace Brelloq
{
// What a drag relay moves.
class IMoveTarget : public virtual mr::Interface
{
public:
    virtual void Move(OndrelEngine::Vector3 delta) = 0;
    virtual mr::Ref<OndrelEngine::Transform> get_Transform() = 0;
};

// A float that ignores writes while locked and tells changed about every new value.
class TrackValue : public mr::Object
{
    MR_CLASS(TrackValue, mr::Object)
public:
    float value;
    bool locked;
    mr::Ref<System::Action<float>> changed;

    void ctor() { Base::ctor(); }
    float get_Value() { return value; }
    void set_Value(float v);
};

class FactorHolder : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(FactorHolder, OndrelEngine::MonoBehaviour)
public:
    float factor;
    void ctor()
    {
        factor = 1.0f;
        Base::ctor();
    }
};

class GestureBehaviourBase : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(GestureBehaviourBase, OndrelEngine::MonoBehaviour)
public:
    using Vector3 = OndrelEngine::Vector3;
    mr::Ref<Gestures::TransformGesture> gesture;
    // The gesture's position in the world as of its last event.
    Vector3 gesturePosition;

    void ctor() { Base::ctor(); }
    void Start();
    virtual void OnGestureStarted(Vector3 position) {}
    virtual void OnGestureMoved(Vector3 screenDelta, Vector3 worldDelta) {}
    virtual void OnGestureEnded() {}
    // The screen point on the plane through this object across the main camera's view.
    Vector3 ToWorld(Vector3 screen);

private:
    void Started(mr::Ref<mr::Object> sender, mr::Ref<System::EventArgs> arguments);
    void Moved(mr::Ref<mr::Object> sender, mr::Ref<System::EventArgs> arguments);
    void Ended(mr::Ref<mr::Object> sender, mr::Ref<System::EventArgs> arguments);
};

// A drag along this object's forward axis sets the track's value (from its value at the start).
class AxisDragValue : public GestureBehaviourBase
{
    MR_CLASS(AxisDragValue, GestureBehaviourBase)
public:
    Vector3 startPosition;
    mr::Ref<TrackValue> track;
    float startValue;

    void ctor() { Base::ctor(); }
    void OnGestureStarted(Vector3 position) override;
    void OnGestureMoved(Vector3 screenDelta, Vector3 worldDelta) override;
};

// A drag converted along the camera's depth and passed to the target.
class DepthDragRelay : public GestureBehaviourBase
{
    MR_CLASS(DepthDragRelay, GestureBehaviourBase)
public:
    // Below this the axis is across the view and the depth step would divide by (nearly) zero.
    static constexpr float kMinDepthFactor = 1e-6f;
    static constexpr float kMinChange = 0.001f;

    mr::Ref<OndrelEngine::Component> designated;
    mr::Ref<IMoveTarget> target;
    Vector3 startPosition;
    Vector3 lastPosition;
    float depthFactor;
    bool reportedFlat;

    void ctor() { Base::ctor(); }
    void Awake();
    void OnGestureStarted(Vector3 position) override;
    void OnGestureMoved(Vector3 screenDelta, Vector3 worldDelta) override;
    // The gesture step at the position; the world delta gives the axis.
    void Step(Vector3 position, Vector3 worldDelta);
    void Begin(Vector3 position, Vector3 worldDelta);

private:
    Vector3 AxisOf(Vector3 worldDelta);
};

class TransformTools : public GestureBehaviourBase
{
    MR_CLASS(TransformTools, GestureBehaviourBase)
public:
    Vector3 savedLocalPosition;

    void ctor() { Base::ctor(); }
    void SetDepth(float z);
    float GetDepth();
    void SaveLocalPosition();
    void RestoreLocalPosition();
    void ClearSaved() { savedLocalPosition = Vector3(); }
    static void ResetFactor(mr::Ref<FactorHolder> other);
    // Turns other 180 degrees about its own right axis when this object's forward and other's up
    // point the same way (their dot product above 0).
    void FlipIfFacing(mr::Ref<OndrelEngine::Transform> other);
};
} // namespace Brelloq
