// GameBehaviourBase: the base of the game's activatable scene behaviours (doors, panels, sounds,
// movers). An activation (a tap, another behaviour, a state change, the scene-ready event) flips
// the on/off state and runs one step as a Task: after the behaviour's delay plus the caller's, the
// start effects (loop sound user, activity indicator) apply and the body from StepBody runs as a
// coroutine; when the task ends, Finished fires once, Changed fires and the end effects apply.
// Only one step runs at a time: a new activation completes (completeOnRestart) or stops the old
// one first. Subclasses fill the virtual hooks. Each step returns at its end exactly the
// interaction lock and loop-sound user it took, and a body that throws ends its step normally.
// Main thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Game/Tasks/Task.h"
#include "Managed/OndrelEngine/CoreModule/Math/Color.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/Collections/List.h"
#include "Platform/ManagedRuntime/Corlib/Delegates.h"
#include "Platform/ManagedRuntime/Event.h"

namespace Brelloq
{
// The sound and indicator effects of one behaviour, applied at step start and step end. Made by
// the behaviour's constructor and kept for its life (stored data fills it).
class BehaviourFlags : public mr::Object
{
    MR_CLASS(BehaviourFlags, mr::Object)
public:
    // The step counts as one user of the shared background loop while it runs.
    bool useLoopSound;
    // 0 none; 1 a pulse at start and at end; 2 the indicator follows the step; 3 a pulse at start
    // only; 4 a pulse at end only; any other value: nothing.
    int32_t indicatorMode;
    // Seconds the indicator stays on for a pulse at step start, and at step end.
    float startPulseDuration;
    float endPulseDuration;
    // Handed to the indicator behaviour (its first own field) before it is switched.
    mr::Ref<OndrelEngine::Object> indicatorContent;

    void ctor()
    {
        startPulseDuration = 1.0f;
        endPulseDuration = 0.5f;
        Base::ctor();
    }
};

class GameBehaviourBase : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(GameBehaviourBase, OndrelEngine::MonoBehaviour)
public:
    class StepRoutine;
    class EmptyStepBody;
    class IndicatorOffClosure;
    using Handler = System::Action<>;
    using StepSequence = mr::Ref<System::Collections::IEnumerator>;

    // ---- settings (scene and prefab data)
    // LogDebug writes only while set.
    bool debugLogging;
    // Plain activations are refused while false (ForceActivate holds it true for its duration).
    bool activationEnabled;
    // An activation that finds a step running completes it (true) or only stops it (false).
    bool completeOnRestart;
    // The derived behaviour's rate; the base never reads it.
    float speed;
    // Seconds added to the caller's extra delay before the step body starts.
    float activationDelay;
    // The application's interaction lock is held from activation to the end of the step.
    bool lockInteraction;
    // Initialize subscribes Activate to the scene-ready event of the application flow.
    bool listenToAppFlow;
    // Only the first accepted plain activation runs.
    bool activateOnce;
    mr::Ref<BehaviourFlags> effects;

    // ---- state
    mr::Event<Handler> changed;
    mr::Event<Handler> finished;
    bool initialized;
    mr::Ref<mr::Object> stepArgument;
    bool hasActivated;
    bool stepBodyStarted;
    mr::Ref<Task> stepTask;
    // Step tasks run on the persistent runner (the object or an ancestor is kept across scenes).
    bool usePersistentRunner;
    bool state;
    OndrelEngine::Color gizmoColor;
    // Chooses among variants in subclasses that have several; -1 from the constructor.
    int32_t selector;

    // The steps that hold an interaction lock or a loop-sound user until their task reports its
    // end (made on first need); the step whose end is being handled, while OnStepTaskFinished runs;
    // the kinds of bad data already reported for this object.
    mr::Ref<System::Collections::Generic::List<mr::Ref<StepRoutine>>> heldSteps;
    mr::Ref<StepRoutine> endingStep;
    // A step routine whose task has reported its end, kept for the next activation (with its end
    // handler), so that a steady activation allocates no routine of its own.
    mr::Ref<StepRoutine> spareStep;
    int32_t reportedInput;

    struct Statics
    {
        mr::Ref<Handler> playStateSound;
        mr::Ref<System::Func<mr::Ref<System::Delegate>, mr::Ref<mr::Object>>> handlerTarget;
        mr::Ref<EmptyStepBody> emptyBody;
    };
    MR_STATICS(Statics)
public:
    // Derived constructors store their own defaults first, then call this one.
    void ctor();

    // ---- virtual operations, in slot order
    virtual bool get_IsRunning();
    virtual void add_Changed(mr::Ref<Handler> handler) { changed.Add(handler); }
    virtual void remove_Changed(mr::Ref<Handler> handler) { changed.Remove(handler); }
    virtual void add_Finished(mr::Ref<Handler> handler) { finished.Add(handler); }
    virtual void remove_Finished(mr::Ref<Handler> handler) { finished.Remove(handler); }
    virtual bool get_State() { return state; }
    // A different value is stored and activates the behaviour as a state change (not flipped
    // again); an equal value does nothing.
    virtual void set_State(bool value);
    // The forced activation completes the step at once.
    virtual bool CompleteWhenForced() { return true; }
    virtual void OnInitialized() {}
    // The last gate of an activation, called even while activation is disabled: subclasses start
    // their own work here and may refuse.
    virtual bool CanActivate() { return true; }
    // Bound to the step task's end (stoppedByHand: it ended through Stop): raises Finished once and
    // empties it, gives back the ending step's interaction lock, raises Changed, applies the end
    // effects. Overrides call this one.
    virtual void OnStepTaskFinished(bool stoppedByHand);
    virtual void OnSkipped() {}
    // Puts the final state of the step in place; the base logs an error naming the object.
    virtual void ApplyCompletion(mr::Ref<mr::Object> argument);
    // True ends the step routine before its body and makes a skip refuse.
    virtual bool IsStepDone(mr::Ref<mr::Object> argument);
    // The step's coroutine body, a fresh one per call; the base's has no elements.
    virtual StepSequence StepBody(mr::Ref<mr::Object> argument);

    // ---- operations
    // Once only: the runner choice, OnInitialized, the scene-ready subscription. The engine's awake
    // message runs it; subclasses that handle Awake themselves call it first.
    void Initialize();
    void Awake() { Initialize(); }
    // The plain activation (flips the state).
    void Activate() { ActivateCore(false, nullptr, 0.0f); }
    void Activate(mr::Ref<mr::Object> argument, float extraDelay) { ActivateCore(false, argument, extraDelay); }
    // Activate, for event wiring that passes one argument.
    void Trigger(mr::Ref<mr::Object> ignored);
    // Activation past activationEnabled and activateOnce, then Complete when CompleteWhenForced.
    void ForceActivate();
    void SetStateAndComplete(bool value);
    // Skips the running step, then ApplyCompletion(stepArgument); a refused skip only logs through
    // LogDebug.
    void Complete();
    // Ends the running step at once; true when a step was running and has been finished.
    bool Skip();
    void RaiseChanged() { changed.Invoke(); }
    void SetActivationEnabled(bool value) { activationEnabled = value; }
    void ToggleActivationEnabled() { activationEnabled = !activationEnabled; }
    // An information line "<message> [<type> <name>]" with the behaviour as context, when
    // debugLogging is set.
    void LogDebug(mr::Ref<mr::Object> message);
    // The objects the handlers of Changed are bound to; with none, an information line and an
    // empty sequence.
    mr::Ref<System::Collections::Generic::List<mr::Ref<mr::Object>>> DescribeChangedHandlers();
    // The start (true) or end effects of the settings: the loop-sound user and the indicator.
    void ApplyEffects(bool starting);
    static void PlayStateSound();
    void OnDrawGizmos();
    // A destroyed behaviour gives back what its unfinished steps still hold (a step on the scene
    // runner is cut by a scene load and never reports its end). Subclasses that handle OnDestroy
    // call this one.
    void OnDestroy();

    // The activation in its order of gates (see the class comment).
    void ActivateCore(bool fromStateSetter, mr::Ref<mr::Object> argument, float extraDelay);
    // The body's first two elements, run ahead for a skip during the delay; the second advance's
    // result.
    bool RunStepBodyAhead(mr::Ref<mr::Object> argument);

    // Bad data reported once per object: these kinds.
    static constexpr int32_t kReportedDelay = 1;
    static constexpr int32_t kReportedIndicatorMode = 2;
    static constexpr int32_t kReportedEffects = 4;
    static constexpr int32_t kReportedIndicator = 8;
    static constexpr int32_t kReportedContent = 16;
    // True the first time a kind is reported for this object.
    bool FirstReport(int32_t kind);
    // effects, replaced by a new record (reported once) when stored data left it empty.
    mr::Ref<BehaviourFlags> Effects();
    // The step's end: what it holds is given back through OnStepTaskFinished.
    void EndStep(mr::Ref<StepRoutine> step, bool stoppedByHand);
    // The start effects of a step, recording the loop-sound user it takes; the end effects of a
    // step, giving back exactly that.
    void ApplyStepEffects(bool starting, mr::Ref<StepRoutine> step);
    void ReleaseHolds(mr::Ref<StepRoutine> step);
};

// The step coroutine of one activation: the delay, the start effects, the done test, then the
// body's elements. An exception out of the done test or the body is logged with the behaviour as
// context and ends the routine, so the task still reports its end.
class GameBehaviourBase::StepRoutine : public mr::Object, public System::Collections::IEnumerator, public System::IDisposable
{
    MR_CLASS(StepRoutine, mr::Object)
public:
    float delay;
    mr::Ref<mr::Object> argument;
    mr::Ref<System::Collections::IEnumerator> body;
    mr::Ref<mr::Object> current;
    mr::Ref<GameBehaviourBase> owner;
    // 0 not started, 1 delaying, 2 in the body, 3 ended.
    int32_t phase;
    // What this step took, and still has to give back.
    bool heldLock;
    bool heldLoopUser;
    // Bound to OnTaskFinished, made once per routine.
    mr::Ref<Task::FinishedHandler> endHandler;

    void ctor(float stepDelay, mr::Ref<mr::Object> stepArgument, mr::Ref<GameBehaviourBase> stepOwner);
    // Ready for a new step (a routine whose task has ended is reused by its owner).
    void Prepare(float stepDelay, mr::Ref<mr::Object> stepArgument);
    bool MoveNext() override;
    mr::Ref<mr::Object> get_Current() override { return current; }
    void Reset() override;
    void Dispose() override;
    // The task's end notification; nothing for a destroyed behaviour.
    void OnTaskFinished(bool stoppedByHand)
    {
        if (owner)
            owner->EndStep(mr::Ref<StepRoutine>(this), stoppedByHand);
    }

private:
    bool EnterBody();
    bool AdvanceBody();
    void DisposeBody();
};

// The default step body: a sequence without elements (one, shared: it has no state).
class GameBehaviourBase::EmptyStepBody : public mr::Object, public System::Collections::IEnumerator
{
    MR_CLASS(EmptyStepBody, mr::Object)
public:
    void ctor() { Base::ctor(); }
    bool MoveNext() override { return false; }
    mr::Ref<mr::Object> get_Current() override { return nullptr; }
    void Reset() override {}
};

// Holds the indicator behaviour that a pulse switches off after its duration.
class GameBehaviourBase::IndicatorOffClosure : public mr::Object
{
    MR_CLASS(IndicatorOffClosure, mr::Object)
public:
    mr::Ref<GameBehaviourBase> indicator;
    void ctor() { Base::ctor(); }
    void SwitchOff();
};
} // namespace Brelloq
