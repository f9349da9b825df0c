// TaskManager: the task runners and the state behind each Task. A runner is a behaviour on a game
// object of its own, made on demand: the scene runner (index 0) goes with the scene, the
// persistent runner (index 1) survives scene loads. A TaskState holds a routine and its flags; its
// wrapper routine, stepped by a runner as an engine coroutine, steps the routine once a frame,
// honours pause and stop, and raises Finished(manual) when it ends. Main thread.
#pragma once

#include "Game/Singletons/Singleton.h"
#include "Platform/ManagedRuntime/Corlib/CoreInterfaces.h"
#include "Platform/ManagedRuntime/Event.h"

namespace Brelloq
{
class TaskManager : public Singleton<TaskManager>
{
    MR_CLASS(TaskManager, Singleton<TaskManager>)
public:
    using RoutineRef = mr::Ref<System::Collections::IEnumerator>;

    class TaskState : public mr::Object
    {
        MR_CLASS(TaskState, mr::Object)
    public:
        class FinishedHandler : public mr::Delegate<void(bool)>
        {
            MR_CLASS(FinishedHandler, System::MulticastDelegate)
        };

        mr::Event<FinishedHandler> finished;
        RoutineRef routine;
        bool persistent;
        bool running;
        bool paused;
        bool stopped;
        // The runner whose coroutine steps this state's wrapper, while one does: a second Start
        // then only marks the state running. A destroyed runner tests empty, so a task its runner
        // stranded can be started again.
        mr::Ref<TaskManager> wrapperRunner;

        void ctor(RoutineRef taskRoutine, bool persistentRunner);
        bool get_Running() { return running; }
        bool get_Paused() { return paused; }
        void add_Finished(mr::Ref<FinishedHandler> handler) { finished.Add(handler); }
        void remove_Finished(mr::Ref<FinishedHandler> handler) { finished.Remove(handler); }

        // Nothing while the application quits; else marks the state running and, unless a
        // wrapper steps it already, starts one on the runner.
        void Start();
        // Only flags: the wrapper raises Finished(true) at its next step.
        void Stop()
        {
            stopped = true;
            running = false;
        }
        void Pause() { paused = true; }
        void Unpause() { paused = false; }
        // The routine the runner steps: one empty frame, then the state's routine.
        RoutineRef CallWrapper();
    };

    struct Statics
    {
        mr::Array<mr::Ref<TaskManager>> runners;
    };
    MR_STATICS(Statics)
public:
    static void cctor() { StaticsStorage().runners = mr::Array<mr::Ref<TaskManager>>::New(2); }
    void ctor() { Base::ctor(); }

    // The runner for the index (persistent: 1, else 0), created when missing or destroyed; the
    // persistent one is kept across scene loads and its name gets a suffix. Asked while the
    // application quits, it logs an error and still answers.
    static mr::Ref<TaskManager> GetRunner(bool persistent);
    static mr::Ref<TaskState> CreateTask(RoutineRef routine, bool persistent);
};
} // namespace Brelloq
