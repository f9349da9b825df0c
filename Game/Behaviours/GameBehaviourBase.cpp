/*
 * Drives a behaviour's step from activation to its end. ActivateCore decides whether a step may
 * start, flips the state, ends a step still running and gives a StepRoutine to a new Task. The
 * routine waits out the delay, applies the start effects and advances the sequence from StepBody;
 * EndStep then raises the events, returns what was held and applies the end effects. Complete and
 * Skip cut a step short. Interaction locks and loop-sound users are recorded on the routine and in
 * heldSteps, so that OnDestroy can return them. Initialize belongs before the first activation.
 */
#include "Game/Behaviours/GameBehaviourBase.h"

#include <cmath>
#include <cstring>

#include "Game/App/AppFlowManager.h"
#include "Game/Audio/AudioCueManager.h"
#include "Game/Behaviours/ActivationIndicator.h"
#include "Game/Scenes/SceneEntry.h"
#include "Game/Tasks/TaskUtil.h"
#include "Game/Util/ObjectUtil.h"
#include "Game/Util/PersistentObjects.h"
#include "Managed/OndrelEngine/CoreModule/Coroutines.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/Gizmos.h"
#include "Platform/ManagedRuntime/Enumerator.h"
#include "Platform/ManagedRuntime/ManagedException.h"

namespace Brelloq
{
namespace
{
using OndrelEngine::Debug;

mr::Ref<OndrelEngine::Object> BehaviourContext(GameBehaviourBase* behaviour)
{
    return mr::Ref<OndrelEngine::Object>(behaviour);
}

// The step routine's end on an exception: logged with the behaviour as context.
void ReportStepException(const mr::MirrakExceptionWrapper& exception, mr::Ref<GameBehaviourBase> owner)
{
    Debug::LogException(exception.Get(), mr::Ref<OndrelEngine::Object>(owner));
}
} // namespace

// ---- BehaviourFlags is all data; GameBehaviourBase ---------------------------------------------

void GameBehaviourBase::ctor()
{
    activationEnabled = true;
    completeOnRestart = true;
    speed = 1.0f;
    effects = mr::New<BehaviourFlags>();
    selector = -1;
    Base::ctor();
}

// Covers the delay as well as the body, because the routine waits out the delay inside the same
// task.
bool GameBehaviourBase::get_IsRunning()
{
    return TaskUtil::IsRunning(stepTask);
}

void GameBehaviourBase::set_State(bool value)
{
    // Setting the state it already has starts no step and raises no event.
    if (value == state)
        return;
    // Stored before the activation, which is told not to flip it again. The new value stays even
    // when ActivateCore then refuses to start a step.
    state = value;
    ActivateCore(true, nullptr, 0.0f);
}

// Reads the ending routine from endingStep, which EndStep sets around this call. An override that
// leaves out the base must return the lock and the loop-sound user itself.
void GameBehaviourBase::OnStepTaskFinished(bool stoppedByHand)
{
    (void)stoppedByHand;
    if (finished)
    {
        finished.Invoke();
        // Finished handlers serve one step: they are dropped after the call and must be added
        // again for the next one. Changed handlers stay.
        finished.Set(nullptr);
    }
    if (endingStep && endingStep->heldLock)
    {
        // Cleared before the lock is returned, so that neither ReleaseHolds nor a nested end
        // returns it a second time.
        endingStep->heldLock = false;
        AppFlowManager::SetInteractionEnabled(true);
    }
    changed.Invoke();
    ApplyStepEffects(false, endingStep);
}

// Reached from Complete when a step was cut short with work left. A subclass whose steps can be
// completed that way must override it, or each such completion logs this error.
void GameBehaviourBase::ApplyCompletion(mr::Ref<mr::Object> argument)
{
    (void)argument;
    Debug::LogError(mr::String::Concat(u"GameBehaviourBase: no completion is defined for "_ms, get_name()), BehaviourContext(this));
}

// The default lets the body run. An override that returns true makes EnterBody leave the body out
// and Skip report that nothing is left.
bool GameBehaviourBase::IsStepDone(mr::Ref<mr::Object> argument)
{
    (void)argument;
    return false;
}

GameBehaviourBase::StepSequence GameBehaviourBase::StepBody(mr::Ref<mr::Object> argument)
{
    (void)argument;
    Statics& statics = S();
    // One empty sequence, made on first use, is shared by the behaviours that do not override
    // StepBody.
    if (!statics.emptyBody)
        statics.emptyBody = mr::New<EmptyStepBody>();
    return StepSequence(statics.emptyBody);
}

void GameBehaviourBase::Initialize()
{
    if (initialized)
        return;
    // Set before OnInitialized, so that a call back into Initialize from there returns at once and
    // the subscription below is made only once.
    initialized = true;
    usePersistentRunner = PersistentObjects::IsKept(get_gameObject());
    OnInitialized();
    if (listenToAppFlow)
    {
        constexpr void (GameBehaviourBase::*activate)() = &GameBehaviourBase::Activate;
        AppFlowManager::LockedSingletonInstance()->add_SceneReady(mr::New<Handler>(mr::Bind<activate>(mr::Ref<GameBehaviourBase>(this))));
    }
}

void GameBehaviourBase::Trigger(mr::Ref<mr::Object> ignored)
{
    (void)ignored;
    Activate();
}

// Starts a step if the checks allow it. The setter passes fromStateSetter because it has already
// stored the new state; a plain activation flips it here, so false becomes true and the next
// activation makes it false again.
void GameBehaviourBase::ActivateCore(bool fromStateSetter, mr::Ref<mr::Object> argument, float extraDelay)
{
    // Only a warning: the activation goes on, but what OnInitialized prepares and the choice of
    // runner are not in place yet.
    if (!initialized)
        Debug::LogWarning(mr::String::Concat(u"GameBehaviourBase: activated before its initialisation: "_ms, ObjectUtil::GetObjectPath(get_transform())),
            BehaviourContext(this));
    LogDebug(u"activated"_ms);
    stepArgument = argument;
    if (activateOnce && hasActivated)
        return;
    // This is more than a test: steps such as EventStep and ActiveToggleStep do their work in
    // CanActivate. It runs after the activate-once check and before the enabled check, so moving
    // it changes when that work happens.
    if (!CanActivate())
        return;
    if (!activationEnabled)
        return;
    // Set only after the checks have passed, so a refused activation does not use up the single
    // one of an activate-once behaviour.
    hasActivated = true;
    if (!fromStateSetter)
        state = !state;
    // The old step has to be settled before stepTask is overwritten below; otherwise its task
    // would run on beside the new one. Complete also applies the step's result where work was
    // left, while Stop just ends it.
    if (TaskUtil::IsRunning(stepTask))
    {
        if (completeOnRestart)
            Complete();
        else
            stepTask->Stop();
    }

    float delay = activationDelay + extraDelay;
    // The finite test is needed besides the comparison, because NaN is not less than zero. An
    // activationDelay of 0.5 with an extra 1.0 waits 1.5 seconds; with an extra -2.0 the sum is
    // -1.5 and becomes 0.
    if (!std::isfinite(delay) || delay < 0.0f)
    {
        if (FirstReport(kReportedDelay))
            Debug::LogWarning(mr::String::Concat(u"GameBehaviourBase: a delay that is negative or not finite starts the step at once: "_ms,
                                  ObjectUtil::GetObjectPath(get_transform())),
                BehaviourContext(this));
        delay = 0.0f;
    }
    // Takes the routine left by an earlier step, if there is one. The field is cleared at once so
    // that two steps can never share a routine; while an older step has not ended, it is null and
    // a new routine is made.
    mr::Ref<StepRoutine> step = spareStep;
    spareStep = nullptr;
    if (step)
        step->Prepare(delay, argument);
    else
        step = mr::New<StepRoutine>(delay, argument, mr::Ref<GameBehaviourBase>(this));
    if (lockInteraction)
    {
        AppFlowManager::SetInteractionEnabled(false);
        // The lock is recorded on the routine that took it, and the routine is listed in
        // heldSteps, so that either the step's end or OnDestroy can find it.
        step->heldLock = true;
        if (!heldSteps)
            heldSteps = mr::New<System::Collections::Generic::List<mr::Ref<StepRoutine>>>();
        heldSteps->Add(step);
    }
    // Skip reads this flag to tell a step still in its delay from one whose body has begun;
    // EnterBody sets it.
    stepBodyStarted = false;
    stepTask = mr::New<Task>(Task::RoutineRef(step), usePersistentRunner, true);
    // The handler is bound to the routine and survives Prepare, so a reused routine keeps the one
    // it has.
    if (!step->endHandler)
        step->endHandler = mr::New<Task::FinishedHandler>(mr::Bind<&StepRoutine::OnTaskFinished>(step));
    stepTask->add_Finished(step->endHandler);
    // Changed is raised here for the start of the step and again from OnStepTaskFinished for its
    // end.
    changed.Invoke();
}

// Activates even while activation is disabled, and completes the step at once if
// CompleteWhenForced says so. CanActivate and the activate-once check still apply.
void GameBehaviourBase::ForceActivate()
{
    const bool wasEnabled = activationEnabled;
    activationEnabled = true;
    ActivateCore(false, nullptr, 0.0f);
    // A forced activation does not count as the single one of an activate-once behaviour.
    hasActivated = false;
    if (CompleteWhenForced())
        Complete();
    activationEnabled = wasEnabled;
}

// When the state already has this value, set_State does nothing, but a step that is still running
// is completed all the same.
void GameBehaviourBase::SetStateAndComplete(bool value)
{
    set_State(value);
    Complete();
}

void GameBehaviourBase::Complete()
{
    if (!Skip())
    {
        LogDebug(u"nothing to complete"_ms);
        return;
    }
    // Uses the behaviour's own copy of the argument, since the routine's copy is cleared once
    // EndStep has prepared it for reuse.
    ApplyCompletion(stepArgument);
}

// Stops a running step and returns true only if it still had work to do, which is what makes
// Complete apply the result. False means that no step was running, that IsStepDone reports it
// done, or that the body ran to its end here.
bool GameBehaviourBase::Skip()
{
    if (!TaskUtil::IsRunning(stepTask))
        return false;
    TaskUtil::StopIfRunning(stepTask);
    if (IsStepDone(stepArgument))
        return false;
    // A step stopped during its delay has not run its body yet, so the opening part is run now. A
    // body that had already begun is not advanced any further.
    if (!stepBodyStarted && !RunStepBodyAhead(stepArgument))
        return false;
    OnSkipped();
    return true;
}

// Runs the start of a fresh body without waiting and tells whether more would follow. The first
// advance runs up to the first yield and the second up to the next: a body with one yield is
// finished by then and gives false, one with two gives true.
bool GameBehaviourBase::RunStepBodyAhead(mr::Ref<mr::Object> argument)
{
    StepSequence body = StepBody(argument);
    if (!body)
        return false;
    body->MoveNext();
    return body->MoveNext();
}

void GameBehaviourBase::LogDebug(mr::Ref<mr::Object> message)
{
    // Tested first, so that the text is not put together while logging is off. Otherwise
    // "activated" on an ActiveToggleStep named Door becomes "activated [ActiveToggleStep Door]".
    if (!debugLogging)
        return;
    mr::Array<mr::Ref<mr::Object>> parts = mr::Array<mr::Ref<mr::Object>>::New(6);
    parts[0] = message;
    parts[1] = mr::Ref<mr::Object>(u" ["_ms);
    parts[2] = mr::Ref<mr::Object>(GetType()->get_Name());
    parts[3] = mr::Ref<mr::Object>(u" "_ms);
    parts[4] = mr::Ref<mr::Object>(get_name());
    parts[5] = mr::Ref<mr::Object>(u"]"_ms);
    Debug::Log(mr::Ref<mr::Object>(mr::String::Concat(parts)), BehaviourContext(this));
}

// Returns the target object of each Changed handler in invocation order, so an object that
// subscribed twice appears twice. Without handlers the list is empty, not null.
mr::Ref<System::Collections::Generic::List<mr::Ref<mr::Object>>> GameBehaviourBase::DescribeChangedHandlers()
{
    mr::Ref<System::Collections::Generic::List<mr::Ref<mr::Object>>> targets = mr::New<System::Collections::Generic::List<mr::Ref<mr::Object>>>();
    mr::Ref<Handler> handlers = changed.Get();
    if (!handlers)
    {
        Debug::Log(mr::Ref<mr::Object>(u"GameBehaviourBase: nothing listens to Changed"_ms), BehaviourContext(this));
        return targets;
    }
    Statics& statics = S();
    if (!statics.handlerTarget)
        statics.handlerTarget = mr::New<System::Func<mr::Ref<System::Delegate>, mr::Ref<mr::Object>>>(
            mr::FromLambda([](mr::Ref<System::Delegate> handler) { return handler->get_Target(); }));
    mr::Array<mr::Ref<System::Delegate>> list = handlers->GetInvocationList();
    for (int32_t i = 0; i < list.get_Length(); ++i)
        targets->Add(statics.handlerTarget->Invoke(list[i].Get()));
    return targets;
}

void GameBehaviourBase::PlayStateSound()
{
    AudioCueManager::PlayCue(11, 0, 0);
}

void GameBehaviourBase::OnDrawGizmos()
{
    OndrelEngine::Gizmos::set_color(gizmoColor);
    OndrelEngine::Gizmos::DrawSphere(get_transform()->get_position(), 0.75f);
}

void GameBehaviourBase::OnDestroy()
{
    // Steps cut off by the destruction may still hold a lock or a loop-sound user; without this,
    // interaction would stay locked after the object is gone.
    if (!heldSteps)
        return;
    for (int32_t i = 0; i < heldSteps->get_Count(); ++i)
        ReleaseHolds(heldSteps->get_Item(i));
    heldSteps->Clear();
}

// Limits a kind of warning to one per behaviour, with one bit for each kind. With reportedInput at
// 1, kind 2 returns true and leaves 3; asking for kind 2 again returns false.
bool GameBehaviourBase::FirstReport(int32_t kind)
{
    if ((reportedInput & kind) != 0)
        return false;
    reportedInput |= kind;
    return true;
}

// Gives the effect settings and never null: missing ones are replaced by defaults and kept, so
// later calls return the same object.
mr::Ref<BehaviourFlags> GameBehaviourBase::Effects()
{
    if (!effects)
    {
        if (FirstReport(kReportedEffects))
            Debug::LogWarning(mr::String::Concat(u"GameBehaviourBase: no effect settings stored, the defaults are used: "_ms,
                                  ObjectUtil::GetObjectPath(get_transform())),
                BehaviourContext(this));
        effects = mr::New<BehaviourFlags>();
    }
    return effects;
}

void GameBehaviourBase::EndStep(mr::Ref<StepRoutine> step, bool stoppedByHand)
{
    // Handlers called below may activate this behaviour again and end another step inside this
    // one, so the outer value is saved and put back, even on an exception.
    mr::Ref<StepRoutine> previous = endingStep;
    endingStep = step;
    mr::Finally restore([this, previous] { endingStep = previous; });
    OnStepTaskFinished(stoppedByHand);
    // The routine then stays in heldSteps for OnDestroy and is not reused, because Prepare would
    // erase the record of what it holds.
    if (step->heldLock || step->heldLoopUser)
        return; // an override kept the base's end from giving them back
    if (heldSteps)
        heldSteps->Remove(step);
    // Its task has ended and is not started again: the routine serves the next activation.
    step->Prepare(0.0f, nullptr);
    spareStep = step;
}

void GameBehaviourBase::ReleaseHolds(mr::Ref<StepRoutine> step)
{
    if (step->heldLock)
    {
        step->heldLock = false;
        // Without a manager (it went with the scene too) there is no flag to write: the count only.
        if (AppFlowManager::SingletonExists())
            AppFlowManager::SetInteractionEnabled(true);
        else
            --AppFlowManager::S().disabledCount;
    }
    if (step->heldLoopUser)
    {
        // As with the lock, the flag goes first; without an audio manager there is no loop-sound
        // user left to return.
        step->heldLoopUser = false;
        if (AudioCueManager::SingletonExists())
            AudioCueManager::LockedSingletonInstance()->SetLoopUser(false);
    }
}

namespace
{
// The content field of an indicator behaviour: the first instance field of the class directly
// below GameBehaviourBase, when it holds references; null otherwise.
const mr::FieldInfo* ContentField(mr::ManagedClass* klass)
{
    mr::ManagedClass* base = mr::ClassOf<GameBehaviourBase>();
    // Climbs to the class whose parent is GameBehaviourBase: for an indicator of class B, derived
    // from A, derived from the base, it is A that is examined. An object outside that hierarchy
    // ends at null.
    while (klass && klass->m_Parent != base)
        klass = klass->m_Parent;
    if (!klass)
        return nullptr;
    // The first instance field decides alone: if it is a value type the result is null, and later
    // fields are not tried.
    for (const mr::FieldInfo& field : klass->m_Fields)
        if ((field.m_Flags & mr::kFieldStatic) == 0)
            return field.m_Type->m_Class->m_IsValueType ? nullptr : &field;
    return nullptr;
}
} // namespace

// Applies the sound and indicator settings at a step's start or end. The step records the
// loop-sound user it took; it is null when the call comes from ApplyEffects, and then nothing is
// recorded.
void GameBehaviourBase::ApplyStepEffects(bool starting, mr::Ref<StepRoutine> step)
{
    mr::Ref<BehaviourFlags> flags = Effects();
    // The loop-sound user a step took goes back at its end, even while a scene loads.
    if (!starting && step && step->heldLoopUser)
    {
        step->heldLoopUser = false;
        AudioCueManager::LockedSingletonInstance()->SetLoopUser(false);
    }
    if (SceneEntry::get_IsLoading())
        return;
    if (starting && flags->useLoopSound)
    {
        AudioCueManager::LockedSingletonInstance()->SetLoopUser(true);
        if (step)
        {
            step->heldLoopUser = true;
            if (!heldSteps)
                heldSteps = mr::New<System::Collections::Generic::List<mr::Ref<StepRoutine>>>();
            // A step that also locks interaction is already in the list. It must be there only
            // once, because EndStep removes a single entry.
            if (!heldSteps->Contains(step))
                heldSteps->Add(step);
        }
    }
    const int32_t mode = flags->indicatorMode;
    if (mode == 0)
        return;
    mr::Ref<IndicatorOffClosure> closure;
    mr::Ref<GameBehaviourBase> indicator = ActivationIndicator::LockedSingletonInstance()->indicator;
    if (!indicator)
    {
        if (FirstReport(kReportedIndicator))
            Debug::LogWarning(mr::String::Concat(u"GameBehaviourBase: the activity indicator has no indicator behaviour, nothing is shown for "_ms,
                                  ObjectUtil::GetObjectPath(get_transform())),
                BehaviourContext(this));
        return;
    }
    // Puts the content in place before the indicator's state is changed below. The raw copy does
    // no type check of its own, so the field's class must first accept the value's class; content
    // that does not fit leaves the field as it was.
    if (mr::Ref<OndrelEngine::Object> content = flags->indicatorContent; content.ObjectStart() != nullptr)
    {
        const mr::FieldInfo* field = ContentField(indicator.ObjectStart()->GetClass());
        mr::Object* value = content.ObjectStart();
        if (field && field->m_Type->m_Class->IsAssignableFrom(value->GetClass()))
            std::memcpy(reinterpret_cast<char*>(indicator.ObjectStart()) + field->m_Offset, &value, sizeof value);
        else if (FirstReport(kReportedContent))
            Debug::LogWarning(mr::String::Concat(u"GameBehaviourBase: the indicator behaviour cannot show this content: "_ms,
                                  ObjectUtil::GetObjectPath(get_transform())),
                BehaviourContext(this));
    }
    Statics& statics = S();
    if (!statics.playStateSound)
        statics.playStateSound = mr::New<Handler>(mr::Bind<&GameBehaviourBase::PlayStateSound>());
    bool pulse = false;
    // Mode 1 pulses at both the start and the end of a step, 2 keeps the indicator on while the
    // step lasts, 3 pulses at the start only and 4 at the end only. So in mode 3 the call at the
    // end leaves with pulse false.
    switch (mode)
    {
    case 1:
        pulse = true;
        break;
    case 2:
        indicator->set_State(starting);
        statics.playStateSound->Invoke();
        return;
    case 3:
        pulse = starting;
        break;
    case 4:
        pulse = !starting;
        break;
    default:
        if (FirstReport(kReportedIndicatorMode))
            Debug::LogWarning(mr::String::Concat(u"GameBehaviourBase: an indicator mode outside 0 to 4 shows nothing: "_ms,
                                  ObjectUtil::GetObjectPath(get_transform())),
                BehaviourContext(this));
        return;
    }
    if (!pulse)
        return;
    statics.playStateSound->Invoke();
    indicator->set_State(true);
    closure = mr::New<IndicatorOffClosure>();
    // The closure keeps the indicator that was switched on, so the delayed call reaches that one
    // even if ActivationIndicator has been given another since.
    closure->indicator = indicator;
    Task::Create(mr::New<Handler>(mr::Bind<&IndicatorOffClosure::SwitchOff>(closure)), false,
        starting ? flags->startPulseDuration : flags->endPulseDuration);
}

void GameBehaviourBase::ApplyEffects(bool starting)
{
    // Outside a step there is no record of what was taken: the settings say what to undo.
    if (!starting && Effects()->useLoopSound && !SceneEntry::get_IsLoading())
        AudioCueManager::LockedSingletonInstance()->SetLoopUser(false);
    ApplyStepEffects(starting, nullptr);
}

// ---- the step routine ---------------------------------------------------------------------------

void GameBehaviourBase::StepRoutine::ctor(float stepDelay, mr::Ref<mr::Object> stepArgument, mr::Ref<GameBehaviourBase> stepOwner)
{
    Base::ctor();
    delay = stepDelay;
    argument = stepArgument;
    owner = stepOwner;
}

// Makes the routine ready for another step, keeping its owner and its end handler. It clears the
// hold flags without returning anything, so it must not be called while a lock or loop-sound user
// is still held.
void GameBehaviourBase::StepRoutine::Prepare(float stepDelay, mr::Ref<mr::Object> stepArgument)
{
    delay = stepDelay;
    argument = stepArgument;
    body = nullptr;
    current = nullptr;
    phase = 0;
    heldLock = false;
    heldLoopUser = false;
}

bool GameBehaviourBase::StepRoutine::MoveNext()
{
    // A destroyed behaviour's step ends at its next advance (its holds went back at destruction).
    if (!owner && phase < 3)
    {
        Dispose();
        return false;
    }
    // Phase 0 is not started, 1 waits out the delay, 2 advances the body and 3 has ended. With a
    // delay of 1.5 the first call hands out the wait and the second enters the body; with 0 the
    // first call enters it directly.
    switch (phase)
    {
    case 0:
        if (delay > 0.0f)
        {
            phase = 1;
            current = mr::Ref<mr::Object>(mr::New<OndrelEngine::WaitForSeconds>(delay));
            return true;
        }
        [[fallthrough]];
    case 1:
        phase = 2;
        current = nullptr;
        if (!EnterBody())
        {
            // There is no body to dispose of here: EnterBody returns false either before asking
            // for one or because asking for it threw.
            phase = 3;
            return false;
        }
        return AdvanceBody();
    case 2:
        return AdvanceBody();
    default:
        return false;
    }
}

void GameBehaviourBase::StepRoutine::Reset()
{
    // A routine cannot be rewound through the enumerator interface, as with .NET iterator methods;
    // reuse goes through Prepare.
    mr::ThrowResetNotSupported();
}

void GameBehaviourBase::StepRoutine::Dispose()
{
    // Only phase 2 can have a body to dispose of. Phase 3 afterwards makes later advances return
    // false and a second Dispose harmless.
    if (phase == 2)
        DisposeBody();
    phase = 3;
    current = nullptr;
}

bool GameBehaviourBase::StepRoutine::EnterBody()
{
    // The start effects come before the IsStepDone test, so a step that turns out to be done still
    // shows its start as well as its end.
    owner->ApplyStepEffects(true, mr::Ref<StepRoutine>(this));
    owner->stepBodyStarted = true;
    try
    {
        if (owner->IsStepDone(argument))
            return false;
        body = owner->StepBody(argument);
    }
    catch (const mr::MirrakExceptionWrapper& exception)
    {
        ReportStepException(exception, owner);
        return false;
    }
    return true;
}

bool GameBehaviourBase::StepRoutine::AdvanceBody()
{
    try
    {
        // A null body counts as one that has ended. What the body yields is passed on unchanged as
        // this routine's current element.
        if (body && body->MoveNext())
        {
            current = body->get_Current();
            return true;
        }
    }
    catch (const mr::MirrakExceptionWrapper& exception)
    {
        // An exception ends the step like a normal end: it is logged, the body is disposed of, and
        // the exception does not reach the task.
        ReportStepException(exception, owner);
    }
    DisposeBody();
    phase = 3;
    current = nullptr;
    return false;
}

void GameBehaviourBase::StepRoutine::DisposeBody()
{
    mr::Ref<System::Collections::IEnumerator> ended = body;
    // Cleared before Dispose is called, so that a call that comes back here finds no body and does
    // not dispose of it twice.
    body = nullptr;
    if (mr::Ref<System::IDisposable> disposable = mr::As<System::IDisposable>(mr::Ref<mr::Object>::FromObject(ended.ObjectStart())))
    {
        try
        {
            disposable->Dispose();
        }
        catch (const mr::MirrakExceptionWrapper& exception)
        {
            ReportStepException(exception, owner);
        }
    }
}

void GameBehaviourBase::IndicatorOffClosure::SwitchOff()
{
    // The indicator may have been destroyed while the pulse lasted.
    if (indicator)
        indicator->set_State(false);
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::BehaviourFlags, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "BehaviourFlags").Serializable();
    MR_FIELD(c, useLoopSound, mr::Public);
    MR_FIELD(c, indicatorMode, mr::Public);
    MR_FIELD(c, startPulseDuration, mr::Public);
    MR_FIELD(c, endPulseDuration, mr::Public);
    MR_FIELD(c, indicatorContent, mr::Public);
    MR_CTOR(c, ctor);
}

// Both interfaces are declared because the routine is advanced as an enumerator and can be
// disposed of before it has ended.
MR_DESCRIBE(Brelloq::GameBehaviourBase::StepRoutine, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "StepRoutine").Sealed();
    c.Implements<System::Collections::IEnumerator>();
    c.Implements<System::IDisposable>();
    MR_FIELD(c, delay, mr::Private);
    MR_FIELD(c, argument, mr::Private);
    MR_FIELD(c, body, mr::Private);
    MR_FIELD(c, current, mr::Private);
    MR_FIELD(c, owner, mr::Private);
    MR_FIELD(c, phase, mr::Private);
    MR_FIELD(c, heldLock, mr::Private);
    MR_FIELD(c, heldLoopUser, mr::Private);
    MR_FIELD(c, endHandler, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Prepare, mr::Public);
    MR_METHOD(c, MoveNext, mr::Public).Virtual();
    c.Property("Current", MR_METHOD(c, get_Current, mr::Public).Virtual().Info(), nullptr);
    MR_METHOD(c, Reset, mr::Public).Virtual();
    MR_METHOD(c, Dispose, mr::Public).Virtual();
    MR_METHOD(c, OnTaskFinished, mr::Private);
}

MR_DESCRIBE(Brelloq::GameBehaviourBase::EmptyStepBody, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "EmptyStepBody").Sealed();
    c.Implements<System::Collections::IEnumerator>();
    MR_CTOR(c, ctor);
    MR_METHOD(c, MoveNext, mr::Public).Virtual();
    c.Property("Current", MR_METHOD(c, get_Current, mr::Public).Virtual().Info(), nullptr);
    MR_METHOD(c, Reset, mr::Public).Virtual();
}

MR_DESCRIBE(Brelloq::GameBehaviourBase::IndicatorOffClosure, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "IndicatorOffClosure").Sealed();
    MR_FIELD(c, indicator, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, SwitchOff, mr::Public);
}

MR_DESCRIBE(Brelloq::GameBehaviourBase, c)
{
    using G = Brelloq::GameBehaviourBase;
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "GameBehaviourBase")
        .Nested<G::StepRoutine>()
        .Nested<G::EmptyStepBody>()
        .Nested<G::IndicatorOffClosure>();
    MR_FIELD(c, debugLogging, mr::Public);
    MR_FIELD(c, activationEnabled, mr::Public);
    MR_FIELD(c, completeOnRestart, mr::Public);
    MR_FIELD(c, speed, mr::Public);
    MR_FIELD(c, activationDelay, mr::Public);
    MR_FIELD(c, lockInteraction, mr::Public);
    MR_FIELD(c, listenToAppFlow, mr::Public);
    MR_FIELD(c, activateOnce, mr::Public);
    MR_FIELD(c, effects, mr::Public);
    MR_FIELD(c, changed, mr::Private);
    MR_FIELD(c, finished, mr::Private);
    MR_FIELD(c, initialized, mr::Private);
    MR_FIELD(c, stepArgument, mr::Private);
    MR_FIELD(c, hasActivated, mr::Private);
    MR_FIELD(c, stepBodyStarted, mr::Private);
    MR_FIELD(c, stepTask, mr::Private);
    MR_FIELD(c, usePersistentRunner, mr::Private);
    MR_FIELD(c, state, mr::Private);
    MR_FIELD(c, gizmoColor, mr::Public);
    MR_FIELD(c, selector, mr::Public);
    MR_FIELD(c, heldSteps, mr::Private);
    MR_FIELD(c, endingStep, mr::Private);
    MR_FIELD(c, spareStep, mr::Private);
    MR_FIELD(c, reportedInput, mr::Private);
    MR_STATIC_FIELD(c, playStateSound, mr::Private);
    MR_STATIC_FIELD(c, handlerTarget, mr::Private);
    MR_STATIC_FIELD(c, emptyBody, mr::Private);
    MR_CTOR(c, ctor);
    // The virtual operations, in slot order.
    c.Property("IsRunning", MR_METHOD(c, get_IsRunning, mr::Public).Virtual().Info(), nullptr);
    MR_METHOD(c, add_Changed, mr::Public).Virtual();
    MR_METHOD(c, remove_Changed, mr::Public).Virtual();
    MR_METHOD(c, add_Finished, mr::Public).Virtual();
    MR_METHOD(c, remove_Finished, mr::Public).Virtual();
    c.Property("State", MR_METHOD(c, get_State, mr::Public).Virtual().Info(), MR_METHOD(c, set_State, mr::Public).Virtual().Info());
    MR_METHOD(c, CompleteWhenForced, mr::Public).Virtual();
    MR_METHOD(c, OnInitialized, mr::Protected).Virtual();
    MR_METHOD(c, CanActivate, mr::Protected).Virtual();
    MR_METHOD(c, OnStepTaskFinished, mr::Protected).Virtual();
    MR_METHOD(c, OnSkipped, mr::Protected).Virtual();
    MR_METHOD(c, ApplyCompletion, mr::Protected).Virtual();
    MR_METHOD(c, IsStepDone, mr::Protected).Virtual();
    MR_METHOD(c, StepBody, mr::Protected).Virtual();
    // The rest.
    MR_METHOD(c, Initialize, mr::Public);
    MR_METHOD(c, Awake, mr::Private);
    // Activate has two overloads, so each is registered with its signature to select the right
    // one.
    MR_METHOD_SIG(c, Activate, mr::Public, void());
    MR_METHOD_SIG(c, Activate, mr::Public, void(mr::Ref<mr::Object>, float));
    MR_METHOD(c, Trigger, mr::Public);
    MR_METHOD(c, ForceActivate, mr::Public);
    MR_METHOD(c, SetStateAndComplete, mr::Public);
    MR_METHOD(c, Complete, mr::Public);
    MR_METHOD(c, Skip, mr::Public);
    MR_METHOD(c, RaiseChanged, mr::Public);
    MR_METHOD(c, SetActivationEnabled, mr::Public);
    MR_METHOD(c, ToggleActivationEnabled, mr::Public);
    MR_METHOD(c, LogDebug, mr::Public);
    MR_METHOD(c, DescribeChangedHandlers, mr::Public);
    MR_METHOD(c, ApplyEffects, mr::Public);
    MR_STATIC_METHOD(c, PlayStateSound, mr::Public);
    MR_METHOD(c, OnDrawGizmos, mr::Private);
    MR_METHOD(c, OnDestroy, mr::Private);
    MR_METHOD(c, ActivateCore, mr::Public);
    MR_METHOD(c, RunStepBodyAhead, mr::Public);
    MR_METHOD(c, EndStep, mr::Private);
}
