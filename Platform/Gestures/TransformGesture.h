// The gesture kit's transform gesture. With projection 0 (the default) two pointers make a pinch:
// it starts when a second pointer comes down, reports each move of either with the change of their
// distance since the previous event (DeltaScale) and their midpoint (ScreenCenter, in screen pixels
// with z 0), and completes when one of the two lifts; pointers beyond the first two are ignored.
// With projection 1 one pointer drags on a plane: the plane through the gesture object's position
// when the drag begins, with projectionPlaneNormal as its normal; the drag begins once the pointer
// has moved more than moveThreshold pixels from where it came down, each move reports the
// pointer's position and its point on the plane seen through the main camera (WorldTransformCenter,
// with the previous one), and it completes when the pointer lifts; other pointers are ignored. A
// cancelled pointer or a disable raises the base's cancelled and state-change events instead.
// Main thread.
#pragma once

#include "Platform/Gestures/Gesture.h"
#include "Managed/OndrelEngine/CoreModule/Math/Vector3.h"

namespace Gestures
{
class TransformGesture : public Gesture
{
    MR_CLASS(TransformGesture, Gesture)
public:
    // Below this distance in pixels the two pointers have no usable scale: DeltaScale stays 1
    // until they are apart again.
    static constexpr float kMinDistance = 0.5f;

    mr::Event<GestureEventHandler> transformStarted;
    mr::Event<GestureEventHandler> transformed;
    mr::Event<GestureEventHandler> transformCompleted;
    mr::Ref<Pointer> first;
    mr::Ref<Pointer> second;
    bool active;
    float distance;
    float deltaScale;
    OndrelEngine::Vector3 screenCenter;
    OndrelEngine::Vector3 previousScreenCenter;
    // 0: the two-pointer pinch on the screen; 1: the one-pointer drag on a plane.
    int32_t projection;
    // The drag plane's normal, stored normalised.
    OndrelEngine::Vector3 projectionPlaneNormal;
    // Pixels a drag's pointer must move before the drag begins.
    float moveThreshold;
    OndrelEngine::Vector3 planePoint;
    OndrelEngine::Vector3 worldCenter;
    OndrelEngine::Vector3 previousWorldCenter;
    OndrelEngine::Vector2 downPosition;

    static constexpr int32_t kProjectionScreen = 0;
    static constexpr int32_t kProjectionPlane = 1;

    void ctor()
    {
        deltaScale = 1.0f;
        projectionPlaneNormal = OndrelEngine::Vector3(0.0f, 0.0f, 1.0f);
        moveThreshold = 0.5f;
        Base::ctor();
    }
    void add_TransformStarted(mr::Ref<GestureEventHandler> handler) { transformStarted.Add(handler); }
    void remove_TransformStarted(mr::Ref<GestureEventHandler> handler) { transformStarted.Remove(handler); }
    void add_Transformed(mr::Ref<GestureEventHandler> handler) { transformed.Add(handler); }
    void remove_Transformed(mr::Ref<GestureEventHandler> handler) { transformed.Remove(handler); }
    void add_TransformCompleted(mr::Ref<GestureEventHandler> handler) { transformCompleted.Add(handler); }
    void remove_TransformCompleted(mr::Ref<GestureEventHandler> handler) { transformCompleted.Remove(handler); }

    // The factor by which the pointers' distance changed since the previous event (1 at the start).
    float get_DeltaScale() { return deltaScale; }
    OndrelEngine::Vector3 get_ScreenCenter() { return screenCenter; }
    OndrelEngine::Vector3 get_PreviousScreenCenter() { return previousScreenCenter; }
    bool get_IsTransforming() { return active; }
    int32_t get_Projection() { return projection; }
    void set_Projection(int32_t value) { projection = value; }
    OndrelEngine::Vector3 get_ProjectionPlaneNormal() { return projectionPlaneNormal; }
    // Normalised; stored only when it differs (a zero or non-finite normal is refused).
    void set_ProjectionPlaneNormal(OndrelEngine::Vector3 value);
    float get_MoveThreshold() { return moveThreshold; }
    void set_MoveThreshold(float value) { moveThreshold = value; }
    // The pointer's (or the pinch's) current screen position.
    OndrelEngine::Vector2 get_ScreenPosition() { return OndrelEngine::Vector2(screenCenter.x, screenCenter.y); }
    // The drag's current and previous points on its plane (projection 1 only).
    OndrelEngine::Vector3 get_WorldTransformCenter() { return worldCenter; }
    OndrelEngine::Vector3 get_PreviousWorldTransformCenter() { return previousWorldCenter; }

    void OnDisable() override;
    void PointerBegan(mr::Ref<Pointer> pointer) override;
    void PointerMoved(mr::Ref<Pointer> pointer) override;
    void PointerEnded(mr::Ref<Pointer> pointer) override;
    void PointerCancelled(mr::Ref<Pointer> pointer) override;

private:
    bool Owns(mr::Ref<Pointer> pointer) { return pointer && (pointer.get() == first.get() || pointer.get() == second.get()); }
    void Forget(mr::Ref<Pointer> pointer);
    float Distance();
    OndrelEngine::Vector3 Center();
    // The screen point's point on the drag plane through the main camera; without a camera, or
    // for a ray along the plane, the previous point.
    OndrelEngine::Vector3 Project(OndrelEngine::Vector3 screen);
    void DragMoved(mr::Ref<Pointer> pointer);
};
} // namespace Gestures
