/*
 * Runs coroutines as tasks and offers ready-made ones for delayed calls, waits on a condition,
 * sequences and downloads. Each Task wraps a state made by TaskManager and passes that state's
 * finish on to its own subscribers. The static starters check their callbacks, build a routine
 * from the matching coroutine above and hand it to StartTask, which starts it at once. The routine
 * builders themselves do not check for null, so a caller using them directly must pass valid
 * callbacks.
 */
#include "Game/Tasks/Task.h"

#include <limits>

#include "Game/Config/GameConfig.h"
#include "Game/Util/GameUtil.h"
#include "Managed/OndrelEngine/CoreModule/Application.h"
#include "Managed/OndrelEngine/CoreModule/Coroutines.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/Math/Mathf.h"
#include "Managed/OndrelEngine/CoreModule/Time.h"
#include "Platform/ManagedRuntime/Enumerator.h"

namespace Brelloq
{
namespace
{
mr::String Text(std::u16string_view text)
{
    return mr::String::FromUtf16(text.data(), text.size());
}

// Even a delay of 0 yields once, so the action does not run in the advance that begins the
// routine.
mr::Enumerator DelayedCallSteps(Task::Callback action, float delay)
{
    mr::Ref<OndrelEngine::WaitForSeconds> wait = mr::New<OndrelEngine::WaitForSeconds>(delay);
    co_yield wait;
    action->Invoke();
}

// With frames 2 it yields twice and the action runs on the third advance; with 0 or a negative
// count it runs on the first, without waiting.
mr::Enumerator AfterFramesSteps(int32_t frames, Task::Callback action)
{
    for (int32_t count = 0; count < frames; ++count)
        co_yield nullptr;
    action->Invoke();
}

// The condition is tested before the first yield, so if it is already false the action runs
// without a frame's wait.
mr::Enumerator WaitWhileSteps(Task::Condition condition, Task::Callback action)
{
    while (condition->Invoke())
        co_yield nullptr;
    action->Invoke();
}

mr::Enumerator EndOfFrameSteps(Task::Callback action)
{
    mr::Ref<OndrelEngine::WaitForEndOfFrame> wait = mr::New<OndrelEngine::WaitForEndOfFrame>();
    co_yield wait;
    action->Invoke();
}

mr::Enumerator FixedUpdateSteps(Task::Callback action)
{
    mr::Ref<OndrelEngine::WaitForFixedUpdate> wait = mr::New<OndrelEngine::WaitForFixedUpdate>();
    co_yield wait;
    action->Invoke();
}

// Passes on whatever the current routine yields, so a wait object inside it still reaches the
// runner. Moving to the next routine costs no frame of its own: routines that never yield all
// finish within one advance.
mr::Enumerator SequenceSteps(Task::Routines routines)
{
    const int32_t count = routines.get_Length();
    for (int32_t index = 0; index < count; ++index)
    {
        Task::RoutineRef current = routines[index].Get();
        while (current->MoveNext())
        {
            mr::Ref<mr::Object> value = current->get_Current();
            co_yield value;
        }
    }
}

bool IsOffline()
{
    mr::Ref<GameConfig> config = GameConfig::SingletonInstance();
    // Without a config the game counts as online.
    return config && config->offlineMode;
}

mr::Enumerator DownloadWaitSteps(mr::Ref<IDownload> download, Task::DownloadCallback onSuccess, Task::ErrorCallback onError, float timeout)
{
    if (!onSuccess)
        onSuccess = mr::New<System::Action<mr::Ref<IDownload>>>(mr::FromLambda([](mr::Ref<IDownload>) {}));
    if (!onError)
        onError = mr::New<System::Action<mr::String>>(mr::FromLambda([](mr::String) {}));
    if (IsOffline())
    {
        onError->Invoke(Text(Task::kOfflineText));
        co_return;
    }
    float elapsed = 0.0f;
    for (;;)
    {
        // Completion is tested before the time limit, so a download that finishes in the frame the
        // limit passes still counts as done. With a timeout of 1 and frames of 0.4 the checks see
        // 0, 0.4, 0.8 and 1.2, and the last one reports the timeout.
        if (download->get_isDone())
        {
            mr::String error = download->get_error();
            if (mr::String::IsNullOrEmpty(error))
                onSuccess->Invoke(download);
            else
                onError->Invoke(error);
            co_return;
        }
        if (elapsed > timeout)
        {
            onError->Invoke(Text(Task::kTimeoutText));
            co_return;
        }
        co_yield nullptr;
        elapsed += OndrelEngine::Time::get_deltaTime();
    }
}

mr::Ref<Task> StartTask(Task::RoutineRef routine, bool persistent)
{
    return mr::New<Task>(routine, persistent, true);
}
} // namespace

void Task::ctor(RoutineRef routine, bool persistent, bool autoStart)
{
    Base::ctor();
    state = TaskManager::CreateTask(routine, persistent);
    // Subscribed before the start, so that a routine that ends at once is still reported.
    state->add_Finished(mr::New<TaskManager::TaskState::FinishedHandler>(mr::Bind<&Task::OnStateFinished>(mr::Ref<Task>(this))));
    if (autoStart)
        state->Start();
}

void Task::OnStateFinished(bool manual)
{
    if (finished)
        finished.Invoke(manual);
}

Task::RoutineRef Task::DelayedCallRoutine(Callback action, float delay)
{
    return DelayedCallSteps(action, delay);
}

Task::RoutineRef Task::AfterFramesRoutine(int32_t frames, Callback action)
{
    return AfterFramesSteps(frames, action);
}

Task::RoutineRef Task::WaitWhileRoutine(Condition condition, Callback action)
{
    return WaitWhileSteps(condition, action);
}

Task::RoutineRef Task::EndOfFrameRoutine(Callback action)
{
    return EndOfFrameSteps(action);
}

Task::RoutineRef Task::FixedUpdateRoutine(Callback action)
{
    return FixedUpdateSteps(action);
}

Task::RoutineRef Task::Sequence(bool flag, Routines routines)
{
    (void)flag;
    return SequenceSteps(routines);
}

mr::Ref<System::Collections::IEnumerable> Task::SequenceEnumerable(bool flag, Routines routines)
{
    // Creates no coroutine yet; the object holds the arguments until it is enumerated.
    return mr::New<RoutineSequence>(flag, routines);
}

Task::RoutineRef Task::DownloadRoutine(mr::Ref<IDownload> download, DownloadCallback onSuccess, ErrorCallback onError, float timeout)
{
    return DownloadWaitSteps(download, onSuccess, onError, timeout);
}

mr::Ref<Task> Task::WaitUntilThen(Condition condition, Callback action, bool persistent)
{
    // Checked here as well as in WaitWhileThen: the negating lambda is never null, so a null
    // condition would pass the check there and fail when invoked.
    if (!condition || !action)
        return nullptr;
    Condition negated = mr::New<System::Func<bool>>(mr::FromLambda([condition]() { return !condition->Invoke(); }));
    return WaitWhileThen(negated, action, persistent);
}

mr::Ref<Task> Task::WaitWhileThen(Condition condition, Callback action, bool persistent)
{
    if (!condition || !action)
        return nullptr;
    return StartTask(WaitWhileRoutine(condition, action), persistent);
}

mr::Ref<Task> Task::RunAtEndOfFrame(Callback action, bool persistent)
{
    return action ? StartTask(EndOfFrameRoutine(action), persistent) : nullptr;
}

mr::Ref<Task> Task::RunAfterFixedUpdate(Callback action, bool persistent)
{
    return action ? StartTask(FixedUpdateRoutine(action), persistent) : nullptr;
}

mr::Ref<Task> Task::RunEmpty()
{
    // An empty array makes the sequence end on its first advance, which gives the caller a real
    // task with nothing to do.
    return StartTask(Sequence(false, Routines::New(0)), false);
}

mr::Ref<Task> Task::Download(mr::Ref<IDownload> download, DownloadCallback onSuccess, ErrorCallback onError, bool persistent, float timeout)
{
    mr::Ref<Task> task = StartTask(DownloadRoutine(download, onSuccess, onError, timeout), persistent);
    // A manual stop ends the routine before it can call either callback, so the cancel is reported
    // from here. Other endings have been reported by the routine itself and are ignored. The
    // onError captured here is the caller's own and may be null, hence the check.
    task->add_Finished(mr::New<FinishedHandler>(mr::FromLambda([download, onError](bool manual) {
        if (!manual)
            return;
        download->Dispose();
        if (onError)
            onError->Invoke(Text(kCancelText));
    })));
    return task;
}

void Task::Create(Callback action, bool persistent, float delay)
{
    if (!action)
        return;
    // The task is not returned, so the caller has no handle to stop the pending call.
    StartTask(DelayedCallRoutine(action, delay), persistent);
}

void Task::CallAfterFrames(int32_t frames, Callback callback, bool persistent)
{
    if (!callback)
        return;
    // Outside play mode the callback is dropped; just the persistent case logs an error.
    if (OndrelEngine::Application::get_isPlaying())
        StartTask(AfterFramesRoutine(frames, callback), persistent);
    else if (persistent)
        OndrelEngine::Debug::LogError(u"Task.CallAfterFrames: the persistent runner works only while the game plays"_ms);
}

void Task::CallWhenOnline(Callback callback, float delay)
{
    if (!callback)
    {
        OndrelEngine::Debug::LogError(u"Task.CallWhenOnline: no callback"_ms);
        return;
    }
    const float start = OndrelEngine::Time::get_time();
    // Runs after this method has returned, so it captures by value. An offline answer drops the
    // callback, and nothing here tries again.
    mr::Ref<System::Action<bool>> checked = mr::New<System::Action<bool>>(mr::FromLambda([callback, delay, start](bool online) {
        if (!online)
            return;
        // The time the check took counts towards the delay: with a delay of 5, an answer after 2
        // seconds leaves 3, and one after 7 gives -2, which is clamped to 0.
        const float remaining = OndrelEngine::Mathf::Clamp(delay - (OndrelEngine::Time::get_time() - start), 0.0f,
            std::numeric_limits<float>::infinity());
        Create(callback, false, remaining);
    }));
    // The static fields take precedence when set: one replaces the address, the other the whole
    // check, which then gets the same timeout and result callback.
    Statics& statics = S();
    mr::String address = statics.onlineCheckAddress ? statics.onlineCheckAddress : Text(kOnlineCheckAddress);
    if (statics.onlineCheck)
        statics.onlineCheck->Invoke(address, kOnlineCheckTimeout, checked);
    else
        GameUtil::CheckUrl(address, checked, false, kOnlineCheckTimeout);
}

void RoutineSequence::ctor(bool sequenceFlag, Task::Routines sequenceRoutines)
{
    Base::ctor();
    flag = sequenceFlag;
    routines = sequenceRoutines;
}
} // namespace Brelloq

MR_DESCRIBE_DELEGATE(Brelloq::Task::FinishedHandler, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "FinishedHandler");
}

MR_DESCRIBE_INTERFACE(Brelloq::IDownload, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "IDownload");
    c.Implements<System::IDisposable>();
    MR_METHOD(c, get_isDone, mr::Public).Virtual();
    MR_METHOD(c, get_error, mr::Public).Virtual();
    MR_METHOD(c, get_text, mr::Public).Virtual();
    MR_METHOD(c, SetPriority, mr::Public).Virtual();
}

MR_DESCRIBE(Brelloq::Task, c)
{
    using T = Brelloq::Task;
    // The delegate is described above under its short name; Nested ties it to Task.
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "Task").Nested<T::FinishedHandler>();
    MR_FIELD(c, finished, mr::Private);
    MR_FIELD(c, state, mr::Private);
    MR_STATIC_FIELD(c, onlineCheckAddress, mr::Private);
    MR_STATIC_FIELD(c, onlineCheck, mr::Private);
    MR_CTOR(c, ctor);
    MR_PROPERTY_GET(c, Running);
    MR_PROPERTY_GET(c, Paused);
    MR_METHOD(c, add_Finished, mr::Public);
    MR_METHOD(c, remove_Finished, mr::Public);
    MR_METHOD(c, Start, mr::Public);
    MR_METHOD(c, Stop, mr::Public);
    MR_METHOD(c, Pause, mr::Public);
    MR_METHOD(c, Unpause, mr::Public);
    MR_METHOD(c, OnStateFinished, mr::Private);
    MR_STATIC_METHOD(c, DelayedCallRoutine, mr::Public);
    MR_STATIC_METHOD(c, AfterFramesRoutine, mr::Public);
    MR_STATIC_METHOD(c, WaitWhileRoutine, mr::Public);
    MR_STATIC_METHOD(c, EndOfFrameRoutine, mr::Public);
    MR_STATIC_METHOD(c, FixedUpdateRoutine, mr::Public);
    MR_STATIC_METHOD(c, Sequence, mr::Public);
    MR_STATIC_METHOD(c, SequenceEnumerable, mr::Public);
    MR_STATIC_METHOD(c, DownloadRoutine, mr::Public);
    MR_STATIC_METHOD(c, WaitUntilThen, mr::Public);
    MR_STATIC_METHOD(c, WaitWhileThen, mr::Public);
    MR_STATIC_METHOD(c, RunAtEndOfFrame, mr::Public);
    MR_STATIC_METHOD(c, RunAfterFixedUpdate, mr::Public);
    MR_STATIC_METHOD(c, RunEmpty, mr::Public);
    MR_STATIC_METHOD(c, Download, mr::Public);
    MR_STATIC_METHOD(c, Create, mr::Public);
    MR_STATIC_METHOD(c, CallAfterFrames, mr::Public);
    MR_STATIC_METHOD(c, CallWhenOnline, mr::Public);
}

MR_DESCRIBE(Brelloq::RoutineSequence, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "RoutineSequence").Sealed();
    c.Implements<System::Collections::IEnumerable>();
    MR_FIELD(c, flag, mr::Private);
    MR_FIELD(c, routines, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, GetEnumerator, mr::Public).Virtual();
}
