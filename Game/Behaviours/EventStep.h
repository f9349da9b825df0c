// EventStep<T>: a step that fires an engine event of type T configured in the scene when it is
// activated; an exception out of the event's handlers is caught and logged as one error (a fixed
// prefix and the exception's text), and the step still reports success. ActionEventStep fires an
// event without arguments, IntEventStep one with its stored integer. Main thread.
#pragma once

#include "Game/Behaviours/GameBehaviourBase.h"
#include "Managed/OndrelEngine/CoreModule/Events/OndrelEvent.h"
#include "Platform/ManagedRuntime/ManagedException.h"

namespace Brelloq
{
namespace EventStepDetail
{
// The one error of a failed event: the prefix and the exception's text, the step as context.
void LogFailure(mr::Ref<GameBehaviourBase> step, const mr::MirrakExceptionWrapper& exception);
} // namespace EventStepDetail

template <class T>
class EventStep : public GameBehaviourBase
{
    MR_CLASS(EventStep, GameBehaviourBase)
public:
    void ctor() { Base::ctor(); }
    // Invokes the event.
    virtual void Fire() {}
    // Fire, with any exception caught and logged; true in every case.
    bool RunStep()
    {
        try
        {
            Fire();
        }
        catch (const mr::MirrakExceptionWrapper& exception)
        {
            EventStepDetail::LogFailure(mr::Ref<GameBehaviourBase>(this), exception);
        }
        return true;
    }
    bool CanActivate() override { return RunStep(); }
};

class ActionEventStep : public EventStep<OndrelEngine::Events::OndrelEvent<>>
{
    MR_CLASS(ActionEventStep, EventStep<OndrelEngine::Events::OndrelEvent<>>)
public:
    mr::Ref<OndrelEngine::Events::OndrelEvent<>> onStep;
    void ctor()
    {
        onStep = mr::New<OndrelEngine::Events::OndrelEvent<>>();
        Base::ctor();
    }
    void Fire() override { onStep->Invoke(); }
};

// The engine event with one integer (the generic event class is abstract).
class IntEvent : public OndrelEngine::Events::OndrelEvent<int32_t>
{
    MR_CLASS(IntEvent, OndrelEngine::Events::OndrelEvent<int32_t>)
public:
    void ctor() { Base::ctor(); }
};

class IntEventStep : public EventStep<IntEvent>
{
    MR_CLASS(IntEventStep, EventStep<IntEvent>)
public:
    mr::Ref<IntEvent> onStep;
    int32_t value;
    void ctor()
    {
        onStep = mr::New<IntEvent>();
        Base::ctor();
    }
    void Fire() override { onStep->Invoke(value); }
};
} // namespace Brelloq

MR_DESCRIBE_TEMPLATE((class T), Brelloq::EventStep<T>, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "EventStep`1").GenericInstance({mr::ClassOf<T>()});
    MR_CTOR(c, ctor);
    MR_METHOD(c, Fire, mr::Protected).Virtual();
    MR_METHOD(c, RunStep, mr::Public);
    MR_METHOD(c, CanActivate, mr::Protected).Virtual();
}
