// ConditionWatcher: the polling base of the scene's conditions: once per update (after a start-up
// pause of 100 updates, then every checkInterval + 1 updates) it evaluates its condition and
// raises Changed when the value differs from the last one. Subclasses supply Evaluate. As a
// condition its state is the last value. Main thread.
#pragma once

#include "Game/Conditions/IGameCondition.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Platform/ManagedRuntime/Event.h"

namespace Brelloq
{
class ConditionWatcher : public OndrelEngine::MonoBehaviour, public IGameCondition
{
    MR_CLASS(ConditionWatcher, OndrelEngine::MonoBehaviour)
public:
    mr::Event<System::Action<>> changed;
    // Updates skipped between two evaluations.
    int32_t checkInterval;
    bool lastValue;
    // Counts updates; the negative start delays the first evaluation.
    int32_t frameCounter;

    struct Statics
    {
        mr::Ref<System::Action<>> doNothing;
    };
    MR_STATICS(Statics)
public:
    static void cctor();
    void ctor();

    void add_Changed(mr::Ref<System::Action<>> handler) override { changed.Add(handler); }
    void remove_Changed(mr::Ref<System::Action<>> handler) override { changed.Remove(handler); }
    bool get_State() override { return lastValue; }
    virtual bool Evaluate() { return false; }

    // The per-frame evaluation (the engine's update message).
    void Tick();
    void Update() { Tick(); }
};
} // namespace Brelloq
