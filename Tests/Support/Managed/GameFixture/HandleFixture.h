// Fixture classes of "GameFixture.dll" for the drag handle tests: a lever target that turns about
// its y axis by 90 degrees per unit of a drag's x displacement and keeps every move it heard, a
// target without the drag interfaces, a blocker whose busy answer the test sets, and a handle
// whose owner block the test sets and which counts its move and end hooks.
#pragma once

#include <vector>

#include "Game/Interaction/PointerTargetFinder.h"

namespace GameFixture
{
class Lever : public Brelloq::InteractionTarget, public Brelloq::IDragStart, public Brelloq::IDragMove
{
    MR_CLASS(Lever, Brelloq::InteractionTarget)
public:
    float angle;
    int32_t starts;
    static inline std::vector<OndrelEngine::Vector3> moves;
    void ctor() { Base::ctor(); }
    void DragStarted() override { ++starts; }
    void DragMove(OndrelEngine::Vector3 displacement) override;
};

class PlainTarget : public Brelloq::InteractionTarget
{
    MR_CLASS(PlainTarget, Brelloq::InteractionTarget)
public:
    void ctor() { Base::ctor(); }
};

class BusyBlocker : public OndrelEngine::MonoBehaviour, public Brelloq::IBusyState
{
    MR_CLASS(BusyBlocker, OndrelEngine::MonoBehaviour)
public:
    bool busy;
    void ctor() { Base::ctor(); }
    bool IsBusy() override { return busy; }
};

class CountingHandle : public Brelloq::PointerTargetFinder
{
    MR_CLASS(CountingHandle, Brelloq::PointerTargetFinder)
public:
    bool ownerBlocks;
    int32_t moved;
    int32_t ended;
    int32_t endedWithGesture;
    void ctor() { Base::ctor(); }
    void OnMoved(mr::Ref<Gestures::TransformGesture> gesture) override { ++moved; }
    void OnEnded(mr::Ref<Gestures::TransformGesture> gesture) override
    {
        ++ended;
        endedWithGesture += gesture ? 1 : 0;
    }
    bool IsBlockedByOwner() override { return ownerBlocks; }
};
} // namespace GameFixture
