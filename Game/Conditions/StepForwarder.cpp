/*
 * Finds a step and a condition on the same game object, runs that step in place of a body of its
 * own, and lets a ConditionStep start again when the condition changes. Awake settles both
 * references first; StepBody then hands the argument to ForwardRoutine, which lasts as long as the
 * forwarded step runs. In a ConditionStep a change passes through Restart and a one-frame wait to
 * Activate, whose gate asks IsSatisfied.
 */
#include "Game/Conditions/StepForwarder.h"

#include "Game/App/AppFlowManager.h"
#include "Game/Tasks/TaskUtil.h"
#include "Game/Util/ObjectUtil.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Platform/ManagedRuntime/Enumerator.h"

namespace Brelloq
{
namespace
{
mr::Enumerator ForwardRoutine(mr::Ref<GameBehaviourBase> step, mr::Ref<mr::Object> argument)
{
    step->Activate(argument, 0.0f);
    // The reference is tested again after each yield, before the step is asked whether it runs. A
    // step that is not running after Activate ends the routine without a frame of waiting.
    while (step && step->get_IsRunning())
        co_yield nullptr;
}

mr::Enumerator ActivateNextFrame(mr::Ref<ConditionStep> step)
{
    // Yielding first moves the activation out of the call that raised the change, so the
    // condition's other handlers are not interrupted by it.
    co_yield nullptr;
    if (step)
        step->Activate(nullptr, 0.0f);
}
} // namespace

void StepForwarder::Awake()
{
    Initialize();
    mr::Ref<GameBehaviourBase> self(this);
    if (!forwardedStep)
    {
        mr::Array<mr::Ref<GameBehaviourBase>> steps = GetComponents<GameBehaviourBase>();
        // The second half of the loop condition stops at the first hit. Without the test against
        // self, a forwarder listed first would choose itself and its body would activate itself.
        for (int32_t i = 0; i < steps.get_Length() && !forwardedStep; ++i)
            if (!mr::ReferenceEquals(steps[i].Get(), self))
                forwardedStep = steps[i].Get();
        if (!forwardedStep)
            ReportNoStep();
    }
    if (!conditionSource)
    {
        mr::Array<mr::Ref<OndrelEngine::Component>> components = GetComponents<OndrelEngine::Component>();
        for (int32_t i = 0; i < components.get_Length() && !conditionSource; ++i)
        {
            mr::Ref<OndrelEngine::Component> candidate = components[i].Get();
            // The forwarded step is passed over even when it is a condition itself. With the
            // components transform, this, step and gate, the gate is taken. A conditionSource set
            // beforehand skips this search and may be any component.
            if (mr::ReferenceEquals(candidate, self) || mr::ReferenceEquals(candidate, forwardedStep))
                continue;
            if (mr::Is<IGameCondition>(mr::Ref<mr::Object>(candidate)))
                conditionSource = candidate;
        }
    }
    // Done for a configured source too; one that is no condition leaves null, and
    // get_ConditionState then answers false.
    condition = mr::As<IGameCondition>(mr::Ref<mr::Object>(conditionSource));
}

void StepForwarder::ReportNoStep()
{
    if (reportedNoStep)
        return;
    reportedNoStep = true;
    OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(mr::String::Concat(u"StepForwarder: no other step to forward to on "_ms,
                                      ObjectUtil::GetObjectPath(get_transform()))),
        mr::Ref<OndrelEngine::Object>(this));
}

GameBehaviourBase::StepSequence StepForwarder::StepBody(mr::Ref<mr::Object> argument)
{
    if (!forwardedStep)
    {
        ReportNoStep();
        return Base::StepBody(argument);
    }
    return ForwardRoutine(forwardedStep, argument);
}

void ConditionStep::Awake()
{
    // Comes before the registration so that condition has been looked up by the time Watch tests
    // it.
    StepForwarder::Awake();
    completeOnRestart = false;
    AppFlowManager::LockedSingletonInstance()->add_SceneReady(mr::New<System::Action<>>(mr::Bind<&ConditionStep::Watch>(mr::Ref<ConditionStep>(this))));
}

bool ConditionStep::IsSatisfied()
{
    if (activateOnce)
        return get_ConditionState();
    const bool stepState = forwardedStep ? forwardedStep->get_State() : false;
    // With the step off and the condition on, the step may run; once both are on it may not; when
    // the condition goes off again the states differ and it may run once more. A missing forwarded
    // step counts as off.
    return stepState != get_ConditionState();
}

void ConditionStep::ApplyCompletion(mr::Ref<mr::Object> argument)
{
    (void)argument;
    RunForwarded();
}

void ConditionStep::RunForwarded()
{
    if (forwardedStep)
        forwardedStep->Complete();
}

void ConditionStep::Watch()
{
    if (condition)
        condition->add_Changed(mr::New<System::Action<>>(mr::Bind<&ConditionStep::Restart>(mr::Ref<ConditionStep>(this))));
    else
        OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(mr::String::Concat(u"ConditionStep: no condition to follow on "_ms,
                                          ObjectUtil::GetObjectPath(get_transform()))),
            mr::Ref<OndrelEngine::Object>(this));
    // Covers a condition that already differs from the step when the scene starts, before any
    // change is raised. It also runs after the error above.
    Restart();
}

void ConditionStep::Restart()
{
    // Tested at each call rather than when subscribing, so the switch can be turned on or off
    // while the subscription stays.
    if (!restartOnChange)
        return;
    startTask = mr::New<Task>(Task::RoutineRef(ActivateNextFrame(mr::Ref<ConditionStep>(this))), false, true);
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::StepForwarder, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "StepForwarder");
    MR_FIELD(c, conditionSource, mr::Public);
    MR_FIELD(c, forwardedStep, mr::Public);
    MR_FIELD(c, condition, mr::Private);
    MR_FIELD(c, reportedNoStep, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Awake, mr::Private).Virtual();
    MR_PROPERTY_GET(c, ConditionState);
    MR_METHOD(c, StepBody, mr::Protected).Virtual();
}

MR_DESCRIBE(Brelloq::ConditionStep, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "ConditionStep");
    MR_FIELD(c, restartOnChange, mr::Public);
    MR_FIELD(c, startTask, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Awake, mr::Private).Virtual();
    MR_METHOD(c, CanActivate, mr::Protected).Virtual();
    MR_METHOD(c, IsSatisfied, mr::Public);
    MR_METHOD(c, ApplyCompletion, mr::Protected).Virtual();
    MR_METHOD(c, RunForwarded, mr::Public);
    MR_METHOD(c, Watch, mr::Public);
    MR_METHOD(c, Restart, mr::Public);
}
