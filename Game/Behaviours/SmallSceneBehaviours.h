// Small behaviours designers attach to scene objects: a cycler that shows one of its objects at a
// time, a router that passes step events on to the steps of their kind, a step that switches a
// state when it differs, and a relay of a value to the parent's components. Main thread.
#pragma once

#include "Game/Behaviours/GameBehaviourBase.h"
#include "Game/Behaviours/PlainBehaviourBase.h"
#include "Game/Util/FloatRange.h"

namespace Brelloq
{
// Shows one object of its array at a time, switching once more than interval seconds have passed.
class TimedActivator : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(TimedActivator, OndrelEngine::MonoBehaviour)
public:
    mr::Array<mr::Ref<OndrelEngine::GameObject>> objects;
    float interval;
    // In order (wrapping round) rather than at random.
    bool sequential;
    float lastSwitch;
    int32_t current;

    void ctor()
    {
        interval = 1.0f;
        Base::ctor();
    }
    void Update();
};

// Passes a step event on to the steps of its kind (1, 2 or 0) when the kind's condition on the
// scene's watchers holds and the sender passes the kind's filter.
class StepEventRouter : public PlainBehaviourBase
{
    MR_CLASS(StepEventRouter, PlainBehaviourBase)
public:
    using Steps = mr::Array<mr::Ref<GameBehaviourBase>>;
    using Senders = mr::Array<mr::Ref<OndrelEngine::Object>>;
    using WatcherList = System::Collections::Generic::List<mr::Ref<GameBehaviourBase>>;

    Steps kindOneSteps;
    Steps kindTwoSteps;
    Steps kindZeroSteps;
    Senders kindOneFilter;
    Senders kindTwoFilter;
    Senders kindZeroFilter;

    struct Statics
    {
        mr::Ref<WatcherList> allWatchers;
    };
    MR_STATICS(Statics)
public:
    void ctor();
    // allWatchers = the scene's step behaviours.
    static void RefreshWatchers();
    // Whether the watcher counts: its state is on.
    virtual bool IsWatching(mr::Ref<GameBehaviourBase> watcher) { return watcher->get_State(); }
    // Kind 0 always goes on, 1 when a watcher counts, 2 when none does; other kinds stop.
    void Route(mr::Ref<mr::Object> argument, int32_t kind, mr::Ref<OndrelEngine::Object> sender);
};

// A step that writes its wanted state into switchTarget, starting followStep first; it cannot
// run while the target already has that state.
class StateToggleStep : public GameBehaviourBase
{
    MR_CLASS(StateToggleStep, GameBehaviourBase)
public:
    mr::Ref<GameBehaviourBase> switchTarget;
    mr::Ref<GameBehaviourBase> followStep;

    void ctor() { Base::ctor(); }
    virtual bool WantedState() { return true; }
    bool CanActivate() override;
};

// Sends a value to the parent's components as the fixed message "OnChildRelay".
class ParentMessageRelay : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(ParentMessageRelay, OndrelEngine::MonoBehaviour)
public:
    void ctor() { Base::ctor(); }
    void Relay(mr::Ref<mr::Object> value);
};

// Gives the object's animator a random speed from speedRange at start (an error without one).
class AnimatorSpeedRandomizer : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(AnimatorSpeedRandomizer, OndrelEngine::MonoBehaviour)
public:
    FloatRange speedRange;
    void ctor() { Base::ctor(); }
    void Start();
};

// Empties the text of the object's text graphic at start.
class TextClearer : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(TextClearer, OndrelEngine::MonoBehaviour)
public:
    void ctor() { Base::ctor(); }
    void Start();
};

// A weight and a list after three references, as the scene data stores them.
class WeightedList : public mr::Object
{
    MR_CLASS(WeightedList, mr::Object)
public:
    mr::Ref<mr::Object> first;
    mr::Ref<mr::Object> second;
    mr::Ref<mr::Object> third;
    float weight;
    mr::Ref<System::Collections::Generic::List<mr::Ref<mr::Object>>> entries;
    void ctor()
    {
        Base::ctor();
        weight = 1.0f;
        entries = mr::New<System::Collections::Generic::List<mr::Ref<mr::Object>>>();
    }
};

// Two references; the constructor stores them the other way round.
class NamedPair : public mr::Object
{
    MR_CLASS(NamedPair, mr::Object)
public:
    mr::Ref<mr::Object> first;
    mr::Ref<mr::Object> second;
    void ctor(mr::Ref<mr::Object> a, mr::Ref<mr::Object> b)
    {
        Base::ctor();
        first = b;
        second = a;
    }
};

// (object, float) callbacks.
class ObjectFloatCallback : public mr::Delegate<void(mr::Ref<mr::Object>, float)>
{
    MR_CLASS(ObjectFloatCallback, System::MulticastDelegate)
};
} // namespace Brelloq
