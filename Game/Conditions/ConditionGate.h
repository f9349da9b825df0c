// ConditionGate: combines conditions of the scene into one: all must match their expected state
// (or, in anyMode, one suffices; an empty list is true in all-mode, false in anyMode), and the
// gate's state follows the result after onDelay seconds when it becomes true and offDelay when it
// becomes false (0: at once, inside Evaluate). A contrary result cancels a pending switch and
// schedules its own. Changed is raised at every applied switch, also one that finds the state
// already in place. It binds its conditions on the scene-ready event; it is itself a condition.
// Main thread.
#pragma once

#include "Game/Conditions/IGameCondition.h"
#include "Game/Tasks/Task.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Platform/ManagedRuntime/Corlib/Collections/List.h"
#include "Platform/ManagedRuntime/Event.h"

namespace Brelloq
{
class ConditionGate : public OndrelEngine::MonoBehaviour, public IGameCondition
{
    MR_CLASS(ConditionGate, OndrelEngine::MonoBehaviour)
public:
    // A designer entry: an object (a condition, or it is skipped) and the state it must be in.
    class Entry : public mr::Object
    {
        MR_CLASS(Entry, mr::Object)
    public:
        mr::Ref<OndrelEngine::Object> target;
        bool expected;
        void ctor() { Base::ctor(); }
    };
    // A bound entry.
    class BoundCondition : public mr::Object
    {
        MR_CLASS(BoundCondition, mr::Object)
    public:
        mr::Ref<IGameCondition> condition;
        bool expected;
        void ctor() { Base::ctor(); }
    };
    using EntryList = System::Collections::Generic::List<mr::Ref<Entry>>;
    using BoundList = System::Collections::Generic::List<mr::Ref<BoundCondition>>;

    float onDelay;
    float offDelay;
    bool anyMode;
    mr::Ref<EntryList> conditions;
    bool state;
    mr::Event<System::Action<>> changed;
    mr::Ref<BoundList> bound;
    mr::Ref<Task> pendingTask;
    bool pendingState;
    bool logChanges;

    struct Statics
    {
        mr::Ref<System::Action<>> doNothing;
    };
    MR_STATICS(Statics)
public:
    static void cctor();
    void ctor();

    bool get_State() override { return state; }
    // Stores the state without raising Changed.
    void set_State(bool value) { state = value; }
    void add_Changed(mr::Ref<System::Action<>> handler) override { changed.Add(handler); }
    void remove_Changed(mr::Ref<System::Action<>> handler) override { changed.Remove(handler); }

    // Registers Bind with the scene-ready event.
    void Start();
    // The entries that are conditions, each subscribed to Evaluate, then Evaluate.
    void Bind();
    void Evaluate();
    // state = value (logged when logChanges is set), then Changed.
    void Apply(bool value);

private:
    bool Combined();
};
} // namespace Brelloq
