// Task: the handle game code holds for one routine (an enumerator that yields engine wait objects,
// nested routines or nothing) run as a coroutine of a task runner. Start, pause, resume and stop
// it, test it, and hear from Finished(manual) whether it ended by itself (false) or by Stop (true).
// The routine's first step comes one frame after Start; Stop only flags the state, and Finished
// follows at the wrapper's next step. Ready-made routines and task factories sit beside it.
// Main thread.
#pragma once

#include <string_view>

#include "Game/Tasks/IDownload.h"
#include "Game/Tasks/TaskManager.h"
#include "Platform/ManagedRuntime/Corlib/Delegates.h"
#include "Platform/ManagedRuntime/Corlib/Enumerables.h"

namespace Brelloq
{
class Task : public mr::Object
{
    MR_CLASS(Task, mr::Object)
public:
    class FinishedHandler : public mr::Delegate<void(bool)>
    {
        MR_CLASS(FinishedHandler, System::MulticastDelegate)
    };
    using RoutineRef = mr::Ref<System::Collections::IEnumerator>;
    using Routines = mr::Array<RoutineRef>;
    using Callback = mr::Ref<System::Action<>>;
    using Condition = mr::Ref<System::Func<bool>>;
    using DownloadCallback = mr::Ref<System::Action<mr::Ref<IDownload>>>;
    using ErrorCallback = mr::Ref<System::Action<mr::String>>;

    // The fixed texts a download wait hands to onError.
    static constexpr std::u16string_view kOfflineText = u"The game is offline.";
    static constexpr std::u16string_view kTimeoutText = u"The download timed out.";
    static constexpr std::u16string_view kCancelText = u"The download was cancelled.";
    // The address CallWhenOnline's connectivity check asks, and its time-out in seconds.
    static constexpr std::u16string_view kOnlineCheckAddress = u"https://www.example.com/";
    static constexpr float kOnlineCheckTimeout = 4.0f;
    // (address, time-out, callback): the connectivity check.
    using OnlineCheck = System::Action<mr::String, float, mr::Ref<System::Action<bool>>>;

    struct Statics
    {
        // A test's own address and check in place of kOnlineCheckAddress and GameUtil::CheckUrl
        // (empty: those), so that no test leaves the machine.
        mr::String onlineCheckAddress;
        mr::Ref<OnlineCheck> onlineCheck;
    };
    MR_STATICS(Statics)
public:

    mr::Event<FinishedHandler> finished;
    mr::Ref<TaskManager::TaskState> state;

    // A state for the routine on the chosen runner, with this task's forwarding handler; started
    // at once when autoStart is set.
    void ctor(RoutineRef routine, bool persistent, bool autoStart);

    bool get_Running() { return state->running; }
    bool get_Paused() { return state->paused; }
    void add_Finished(mr::Ref<FinishedHandler> handler) { finished.Add(handler); }
    void remove_Finished(mr::Ref<FinishedHandler> handler) { finished.Remove(handler); }
    // A second Start while the task's wrapper runs only marks it running (one wrapper per task).
    void Start() { state->Start(); }
    void Stop() { state->Stop(); }
    void Pause() { state->Pause(); }
    void Unpause() { state->Unpause(); }
    // Raises Finished(manual) when the task has handlers.
    void OnStateFinished(bool manual);

    // ---- routines (returned without starting them)
    // One wait of delay seconds of scaled game time, then the action.
    static RoutineRef DelayedCallRoutine(Callback action, float delay);
    // frames empty frames (none for 0 or less), then the action.
    static RoutineRef AfterFramesRoutine(int32_t frames, Callback action);
    // Empty frames while the condition holds (first tested at the first step), then the action.
    static RoutineRef WaitWhileRoutine(Condition condition, Callback action);
    static RoutineRef EndOfFrameRoutine(Callback action);
    static RoutineRef FixedUpdateRoutine(Callback action);
    // Each routine's values in array order; the next starts in the step the last one ended.
    // flag is passed through without effect.
    static RoutineRef Sequence(bool flag, Routines routines);
    // An enumerable whose every enumeration is a fresh Sequence.
    static mr::Ref<System::Collections::IEnumerable> SequenceEnumerable(bool flag, Routines routines);
    // Waits for the download: offline → onError(offline text) at the first step; done → onSuccess
    // or onError(its error); more than timeout seconds of scaled time → onError(time-out text).
    static RoutineRef DownloadRoutine(mr::Ref<IDownload> download, DownloadCallback onSuccess, ErrorCallback onError, float timeout);

    // ---- tasks (started at once; null and nothing created for a missing callback)
    static mr::Ref<Task> WaitUntilThen(Condition condition, Callback action, bool persistent);
    static mr::Ref<Task> WaitWhileThen(Condition condition, Callback action, bool persistent);
    static mr::Ref<Task> RunAtEndOfFrame(Callback action, bool persistent);
    static mr::Ref<Task> RunAfterFixedUpdate(Callback action, bool persistent);
    static mr::Ref<Task> RunEmpty();
    // The download wait as a task; stopping it disposes of the download and calls onError with
    // the cancel text.
    static mr::Ref<Task> Download(mr::Ref<IDownload> download, DownloadCallback onSuccess, ErrorCallback onError, bool persistent, float timeout);

    // The action after delay seconds, as a task nobody holds.
    static void Create(Callback action, bool persistent, float delay);
    // The callback after frames frames while the application plays (else nothing, and an error for
    // the persistent runner).
    static void CallAfterFrames(int32_t frames, Callback callback, bool persistent);
    // The callback once the connectivity check succeeds, delay seconds after this call at the
    // earliest (a scene-runner delayed call); a failed check runs nothing. A missing callback logs
    // an error.
    static void CallWhenOnline(Callback callback, float delay);
};

// The enumerable of Task::SequenceEnumerable.
class RoutineSequence : public mr::Object, public System::Collections::IEnumerable
{
    MR_CLASS(RoutineSequence, mr::Object)
public:
    bool flag;
    Task::Routines routines;
    void ctor(bool sequenceFlag, Task::Routines sequenceRoutines);
    mr::Ref<System::Collections::IEnumerator> GetEnumerator() override { return Task::Sequence(flag, routines); }
};
} // namespace Brelloq
