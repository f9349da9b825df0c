// The gesture kit's source of the device's touches: once per frame it reads the engine's touches
// (Input.touchCount, Input.GetTouch) and begins, moves, ends and cancels one pointer per finger.
// A finger that is gone without having ended is ended. Main thread.
#pragma once

#include "Platform/Gestures/TouchInputSource.h"
#include "Platform/ManagedRuntime/Corlib/Collections/Dictionary.h"

namespace Gestures
{
class InputTouchSource : public TouchInputSource
{
    MR_CLASS(InputTouchSource, TouchInputSource)
public:
    // Finger id to pointer id, and the last position passed on for each finger.
    using FingerTable = System::Collections::Generic::Dictionary<int32_t, int32_t>;
    using PositionTable = System::Collections::Generic::Dictionary<int32_t, OndrelEngine::Vector2>;
    mr::Ref<FingerTable> fingers;
    mr::Ref<PositionTable> positions;
    // The fingers reported this frame, and those with a pointer.
    mr::Ref<System::Collections::Generic::List<int32_t>> seen;
    mr::Ref<System::Collections::Generic::List<int32_t>> live;

    void ctor()
    {
        fingers = mr::New<FingerTable>();
        positions = mr::New<PositionTable>();
        seen = mr::New<System::Collections::Generic::List<int32_t>>();
        live = mr::New<System::Collections::Generic::List<int32_t>>();
        Base::ctor();
    }
    void OnDisable() override;
    void Update();

private:
    void Begin(int32_t finger, OndrelEngine::Vector2 position);
    void Forget(int32_t finger, bool cancel);
};
} // namespace Gestures
