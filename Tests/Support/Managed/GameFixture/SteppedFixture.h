// Fixture classes of "GameFixture.dll" for the stepped-value tests: a sliding group whose value is
// its local position along its right axis, and a blocker whose answer the test sets.
#pragma once

#include "Game/World/SteppedValueAnimator.h"

namespace GameFixture
{
class SlidingGroup : public Brelloq::SteppedValueAnimator
{
    MR_CLASS(SlidingGroup, Brelloq::SteppedValueAnimator)
public:
    int32_t poses;
    void ctor() { Base::ctor(); }
    void ApplyValue(float newValue) override;
    float GetInitialValue() override { return get_transform()->get_localPosition().x; }
};

class ScriptedBlocker : public OndrelEngine::MonoBehaviour, public Brelloq::IGroupBlocker
{
    MR_CLASS(ScriptedBlocker, OndrelEngine::MonoBehaviour)
public:
    bool blocking;
    void ctor() { Base::ctor(); }
    void AddBlockerChanged(mr::Ref<System::Action<>> callback) override {}
    void RemoveBlockerChanged(mr::Ref<System::Action<>> callback) override {}
    bool IsBlocking() override { return blocking; }
};
} // namespace GameFixture
