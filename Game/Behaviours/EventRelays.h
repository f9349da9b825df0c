// Small components scene designers wire without new scripts: two relays that fire a UI event when
// they are activated (an exception out of a listener is logged as one error with the relay as
// context, and the activation goes on), the integer event type they use, and a behaviour that
// sets a named persistent flag through the cloud-sync state. Main thread.
#pragma once

#include "Game/Behaviours/EventStep.h"

namespace Brelloq
{
// The UI event with one 32-bit integer.
class IntValueEvent : public OndrelEngine::Events::OndrelEvent<int32_t>
{
    MR_CLASS(IntValueEvent, OndrelEngine::Events::OndrelEvent<int32_t>)
public:
    void ctor() { Base::ctor(); }
};

// Invokes onAction (every persistent and runtime listener, in the event's order) when activated.
class EventRelay : public EventStep<OndrelEngine::Events::OndrelEvent<>>
{
    MR_CLASS(EventRelay, EventStep<OndrelEngine::Events::OndrelEvent<>>)
public:
    mr::Ref<OndrelEngine::Events::OndrelEvent<>> onAction;
    void ctor()
    {
        onAction = mr::New<OndrelEngine::Events::OndrelEvent<>>();
        Base::ctor();
    }
    void Fire() override;
};

// Invokes onValue with eventValue when activated.
class IntEventRelay : public EventStep<IntValueEvent>
{
    MR_CLASS(IntEventRelay, EventStep<IntValueEvent>)
public:
    int32_t eventValue;
    mr::Ref<IntValueEvent> onValue;
    void ctor()
    {
        onValue = mr::New<IntValueEvent>();
        Base::ctor();
    }
    void Fire() override;
};

// Each activation stores flagName as reached (the cloud-sync state's flag report) and goes on.
class FlagSetterBehaviour : public GameBehaviourBase
{
    MR_CLASS(FlagSetterBehaviour, GameBehaviourBase)
public:
    mr::String flagName;
    void ctor() { Base::ctor(); }
    bool CanActivate() override;
};
} // namespace Brelloq
