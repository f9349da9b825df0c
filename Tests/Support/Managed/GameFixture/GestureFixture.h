// A gesture of the test assembly that records each pointer change the touch manager reports, as
// "began ID X Y", "moved ID X Y", "ended ID" and "cancelled ID".
#pragma once

#include "Platform/Gestures/Gesture.h"
#include "Tests/Support/Managed/GameFixture/GameFixture.h"

namespace GameFixture
{
class RecordingGesture : public Gestures::Gesture
{
    MR_CLASS(RecordingGesture, Gestures::Gesture)
public:
    void ctor() { Base::ctor(); }
    void PointerBegan(mr::Ref<Gestures::Pointer> pointer) override;
    void PointerMoved(mr::Ref<Gestures::Pointer> pointer) override;
    void PointerEnded(mr::Ref<Gestures::Pointer> pointer) override;
    void PointerCancelled(mr::Ref<Gestures::Pointer> pointer) override;
};
} // namespace GameFixture
