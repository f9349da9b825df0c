// The gesture kit's transform gesture: two pointers make a pinch. It starts when a second pointer
// comes down, reports each move of either with the change of their distance since the previous
// event (DeltaScale) and their midpoint (ScreenCenter, in screen pixels with z 0), and completes
// when one of the two lifts; a cancelled pointer or a disable raises the base's cancelled event
// instead. Pointers beyond the first two are ignored. Main thread.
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

    void ctor()
    {
        deltaScale = 1.0f;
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
};
} // namespace Gestures
