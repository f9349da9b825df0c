#include "Game/Tasks/TaskManager.h"

#include "Game/App/AppState.h"
#include "Game/Util/PersistentObjects.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Platform/ManagedRuntime/Enumerator.h"
#include "Platform/ManagedRuntime/ManagedException.h"

namespace Brelloq
{
namespace
{
using TaskState = TaskManager::TaskState;

// The wrapper: an empty first frame, then per step: a stopped (or ended) state raises Finished
// with its stopped flag and ends; a paused one waits a frame; else the routine's next value is
// yielded to the engine, and an exhausted routine clears running (Finished in the same step).
mr::Enumerator WrapperSteps(mr::Ref<TaskState> self)
{
    // An exception from the routine ends the coroutine (the engine logs it) without Finished;
    // the state is then free for a new Start.
    mr::Finally release([self] { self->wrapperRunner = nullptr; });
    co_yield nullptr;
    TaskManager::RoutineRef routine = self->routine;
    for (;;)
    {
        if (!self->running)
        {
            // Released before the handlers run, so that one of them can start the task again.
            self->wrapperRunner = nullptr;
            self->finished.Invoke(self->stopped);
            co_return;
        }
        if (self->paused)
        {
            co_yield nullptr;
            continue;
        }
        if (routine && routine->MoveNext())
        {
            mr::Ref<mr::Object> current = routine->get_Current();
            co_yield current;
            continue;
        }
        self->running = false;
    }
}
} // namespace

void TaskManager::TaskState::ctor(RoutineRef taskRoutine, bool persistentRunner)
{
    Base::ctor();
    routine = taskRoutine;
    persistent = persistentRunner;
}

void TaskManager::TaskState::Start()
{
    if (AppState::IsQuitting())
        return;
    running = true;
    if (wrapperRunner)
        return;
    mr::Ref<TaskManager> runner = TaskManager::GetRunner(persistent);
    wrapperRunner = runner;
    runner->StartCoroutine(CallWrapper());
}

TaskManager::RoutineRef TaskManager::TaskState::CallWrapper()
{
    return WrapperSteps(mr::Ref<TaskState>(this));
}

mr::Ref<TaskManager> TaskManager::GetRunner(bool persistent)
{
    if (AppState::IsQuitting())
        OndrelEngine::Debug::LogError(u"TaskManager: a task runner was asked for while the application quits"_ms);
    const int32_t index = persistent ? 1 : 0;
    mr::Array<mr::Ref<TaskManager>> runners = S().runners;
    mr::Ref<TaskManager> runner = runners[index].Get();
    if (runner)
        return runner;
    runner = CreateInstance();
    if (index == 1)
    {
        mr::Ref<OndrelEngine::GameObject> holder = runner->get_gameObject();
        PersistentObjects::Keep(holder);
        holder->set_name(mr::String::Concat(holder->get_name(), u" (persistent)"_ms));
    }
    runners[index] = runner;
    return runner;
}

mr::Ref<TaskManager::TaskState> TaskManager::CreateTask(RoutineRef routine, bool persistent)
{
    return mr::New<TaskState>(routine, persistent);
}
} // namespace Brelloq

MR_DESCRIBE_DELEGATE(Brelloq::TaskManager::TaskState::FinishedHandler, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "FinishedHandler");
}

MR_DESCRIBE(Brelloq::TaskManager::TaskState, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "TaskState").Nested<Brelloq::TaskManager::TaskState::FinishedHandler>();
    MR_FIELD(c, finished, mr::Private);
    MR_FIELD(c, routine, mr::Private);
    MR_FIELD(c, persistent, mr::Private);
    MR_FIELD(c, running, mr::Private);
    MR_FIELD(c, paused, mr::Private);
    MR_FIELD(c, stopped, mr::Private);
    MR_FIELD(c, wrapperRunner, mr::Private);
    MR_CTOR(c, ctor);
    MR_PROPERTY_GET(c, Running);
    MR_PROPERTY_GET(c, Paused);
    MR_METHOD(c, add_Finished, mr::Public);
    MR_METHOD(c, remove_Finished, mr::Public);
    MR_METHOD(c, Start, mr::Public);
    MR_METHOD(c, Stop, mr::Public);
    MR_METHOD(c, Pause, mr::Public);
    MR_METHOD(c, Unpause, mr::Public);
    MR_METHOD(c, CallWrapper, mr::Public);
}

MR_DESCRIBE(Brelloq::TaskManager, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "TaskManager").Nested<Brelloq::TaskManager::TaskState>();
    MR_STATIC_FIELD(c, runners, mr::Private);
    MR_CTOR(c, ctor);
    MR_STATIC_METHOD(c, GetRunner, mr::Public);
    MR_STATIC_METHOD(c, CreateTask, mr::Public);
}
