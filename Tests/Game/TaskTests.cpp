// The task library in the harness: a life-cycle table with the frames each step and each
// Finished came in, the task tests, the factories, the runners across a scene load, the download
// waits over a scripted download, and the connectivity-gated call.
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "Game/Tasks/Task.h"
#include "Game/Tasks/TaskUtil.h"
#include "Platform/ManagedRuntime/Enumerator.h"
#include "Runtime/Input/TimeManager.h"
#include "Tests/Game/GameTestSupport.h"

namespace
{
using Brelloq::Task;
using Brelloq::TaskManager;
using Brelloq::TaskUtil;
using GameTestSupport::Recording;

// Records "Routine.Step" and waits a frame, `steps` times.
mr::Enumerator CountingSteps(int32_t steps)
{
    for (int32_t i = 0; i < steps; ++i)
    {
        ScriptFixture::Record("Routine.Step");
        co_yield nullptr;
    }
}

mr::Ref<Task::FinishedHandler> RecordFinished()
{
    return mr::New<Task::FinishedHandler>(mr::FromLambda([](bool manual) { ScriptFixture::Record(manual ? "Finished(true)" : "Finished(false)"); }));
}

class TaskTest : public GameTestSupport::GameTest
{
protected:
    static constexpr float kFrame = 0.125f;

    mr::Ref<Task> NewTask(int32_t steps, bool persistent = false, bool autoStart = true)
    {
        mr::Ref<Task> task = mr::New<Task>(steps < 0 ? Task::RoutineRef() : Task::RoutineRef(CountingSteps(steps)), persistent, autoStart);
        task->add_Finished(RecordFinished());
        return task;
    }
    int RunnerCount() { return OndrelEngine::Object::FindObjectsOfType<TaskManager>().get_Length(); }
};

struct LifeCase
{
    const char* name;
    int32_t steps; // -1: no routine
    bool autoStart;
    // Called before each frame with the frames stepped so far.
    std::function<void(int, mr::Ref<Task>)> act;
    std::vector<std::string> expected;
};

TEST_F(TaskTest, LifeCycleTable)
{
    const LifeCase cases[] = {
        {"auto-start steps one frame later", 2, true, nullptr, {"1 Routine.Step", "2 Routine.Step", "3 Finished(false)"}},
        {"pause keeps the routine, unpause goes on", 3, true,
            [](int frame, mr::Ref<Task> task) {
                if (frame == 1)
                    task->Pause();
                if (frame == 3)
                    task->Unpause();
            },
            {"1 Routine.Step", "4 Routine.Step", "5 Routine.Step", "6 Finished(false)"}},
        {"stop on a paused task finishes the next frame", 10, true,
            [](int frame, mr::Ref<Task> task) {
                if (frame == 1)
                    task->Pause();
                if (frame == 2)
                    task->Stop();
            },
            {"1 Routine.Step", "3 Finished(true)"}},
        {"stop finishes at the next step, not inside Stop", 10, true,
            [](int frame, mr::Ref<Task> task) {
                if (frame == 2)
                    task->Stop();
            },
            {"1 Routine.Step", "2 Routine.Step", "3 Finished(true)"}},
        {"no routine finishes at the wrapper's second step", -1, true, nullptr, {"1 Finished(false)"}},
        {"without auto-start nothing runs until Start", 1, false,
            [](int frame, mr::Ref<Task> task) {
                if (frame == 2)
                    task->Start();
            },
            {"3 Routine.Step", "4 Finished(false)"}},
        {"a second Start while running adds no wrapper", 2, true,
            [](int frame, mr::Ref<Task> task) {
                if (frame <= 1)
                    task->Start();
            },
            {"1 Routine.Step", "2 Routine.Step", "3 Finished(false)"}},
        {"started again after a stop, it goes on and still reports manual", 3, true,
            [](int frame, mr::Ref<Task> task) {
                if (frame == 1)
                    task->Stop();
                if (frame == 2)
                    task->Start();
            },
            {"1 Routine.Step", "2 Finished(true)", "3 Routine.Step", "4 Routine.Step", "5 Finished(true)"}},
    };
    for (const LifeCase& row : cases)
    {
        SCOPED_TRACE(row.name);
        harness.Clock().frameCount = 0;
        mr::Ref<Task> task = NewTask(row.steps, false, row.autoStart);
        EXPECT_EQ(task->get_Running(), row.autoStart);
        for (int frame = 0; frame < 8; ++frame)
        {
            if (row.act)
                row.act(frame, task);
            harness.Step(kFrame);
        }
        EXPECT_EQ(TakeFrames(), row.expected);
        EXPECT_FALSE(task->get_Running());
    }
    EXPECT_EQ(CountLogOfType(LogType_Error), 0);
}

TEST_F(TaskTest, TaskTests)
{
    mr::Ref<Task> task = NewTask(2);
    EXPECT_TRUE(TaskUtil::IsRunning(task));
    EXPECT_TRUE(TaskUtil::IsRunningState(task));
    task->Pause();
    EXPECT_TRUE(TaskUtil::IsRunning(task));
    EXPECT_FALSE(TaskUtil::IsRunningState(task));
    task->Unpause();
    EXPECT_FALSE(TaskUtil::IsRunning(nullptr));
    EXPECT_FALSE(TaskUtil::IsRunningState(nullptr));
    EXPECT_FALSE(TaskUtil::StopIfRunning(nullptr));

    Steps(4, kFrame);
    ASSERT_EQ(TakeFrames().back(), "3 Finished(false)");
    EXPECT_FALSE(TaskUtil::IsRunningState(task));
    // A finished task: false, and nothing raised afterwards.
    EXPECT_FALSE(TaskUtil::StopIfRunning(task));
    Steps(3, kFrame);
    EXPECT_TRUE(TakeFrames().empty());

    mr::Ref<Task> running = NewTask(10);
    EXPECT_TRUE(TaskUtil::StopIfRunning(running));
    EXPECT_FALSE(running->get_Running());
    Steps(1, kFrame);
    EXPECT_EQ(TakeFrames(), (std::vector<std::string>{"8 Finished(true)"}));
}

TEST_F(TaskTest, Factories)
{
    static_assert(std::is_void_v<decltype(Task::Create(nullptr, false, 0.0f))>, "Create hands no task back");
    // A missing action creates nothing (no runner either).
    Task::Create(nullptr, false, 0.0f);
    Task::CallAfterFrames(1, nullptr, false);
    EXPECT_FALSE(Task::WaitUntilThen(nullptr, Recording("x"), false));
    EXPECT_FALSE(Task::WaitWhileThen(mr::New<System::Func<bool>>(mr::FromLambda([] { return true; })), nullptr, false));
    EXPECT_FALSE(Task::RunAtEndOfFrame(nullptr, false));
    EXPECT_FALSE(Task::RunAfterFixedUpdate(nullptr, false));
    EXPECT_EQ(RunnerCount(), 0);

    // Create with a delay of 0 passes the wrapper's empty frame and a zero wait, which the engine
    // resumes the next frame: frame 2, never inside Create. CallAfterFrames(2) waits two frames
    // after the routine's first step; the fixed-step wait ends at the first fixed step (0.25 s).
    Task::Create(Recording("Create(0)"), false, 0.0f);
    Task::Create(Recording("Create(0.3)"), false, 0.3f);
    Task::CallAfterFrames(2, Recording("CallAfterFrames(2)"), false);
    Task::CallAfterFrames(0, Recording("CallAfterFrames(0)"), true);
    bool open = false;
    Task::WaitUntilThen(mr::New<System::Func<bool>>(mr::FromLambda([&open] { return open; })), Recording("WaitUntilThen"), false);
    Task::RunAtEndOfFrame(Recording("RunAtEndOfFrame"), false);
    Task::RunAfterFixedUpdate(Recording("RunAfterFixedUpdate"), false);
    mr::Ref<Task> empty = Task::RunEmpty();
    empty->add_Finished(RecordFinished());
    EXPECT_TRUE(TakeFrames().empty());
    harness.fixedDelta = 0.25; // one fixed step every second frame
    for (int frame = 0; frame < 5; ++frame)
    {
        if (frame == 3)
            open = true;
        harness.Step(kFrame);
    }
    EXPECT_EQ(TakeFrames(), (std::vector<std::string>{"1 CallAfterFrames(0)", "1 Finished(false)", "1 RunAtEndOfFrame", "2 RunAfterFixedUpdate",
                                "2 Create(0)", "3 CallAfterFrames(2)", "4 WaitUntilThen", "4 Create(0.3)"}));
    EXPECT_EQ(RunnerCount(), 2);
}

TEST_F(TaskTest, NothingStartsWhileQuitting)
{
    Brelloq::AppState::SetQuitting(true);
    mr::Ref<Task> task = NewTask(2);
    EXPECT_FALSE(task->get_Running());
    EXPECT_EQ(RunnerCount(), 0);
    Steps(3, kFrame);
    EXPECT_TRUE(TakeFrames().empty());
    EXPECT_EQ(CountLogOfType(LogType_Error), 0);

    // Asked directly while quitting, the runner logs an error and still answers.
    EXPECT_TRUE(TaskManager::GetRunner(false));
    EXPECT_EQ(CountLog("a task runner was asked for while the application quits"), 1);
}

TEST_F(TaskTest, RunnersAcrossASceneLoad)
{
    mr::Ref<Task> first = NewTask(100, true);
    mr::Ref<Task> second = NewTask(100, true);
    mr::Ref<Task> scene = NewTask(100, false);
    mr::Ref<TaskManager> persistentRunner = TaskManager::GetRunner(true);
    mr::Ref<TaskManager> sceneRunner = TaskManager::GetRunner(false);
    EXPECT_EQ(RunnerCount(), 2);
    EXPECT_EQ(first->state->wrapperRunner, persistentRunner);
    EXPECT_EQ(second->state->wrapperRunner, persistentRunner);
    EXPECT_EQ(persistentRunner->get_name().ToUtf8(), "TaskManager (persistent)");
    EXPECT_EQ(sceneRunner->get_name().ToUtf8(), "TaskManager");
    Steps(1, kFrame);
    EXPECT_EQ(TakeFrames().size(), 3u);

    harness.UnloadScene();
    EXPECT_TRUE(persistentRunner);
    EXPECT_FALSE(sceneRunner);
    EXPECT_EQ(TaskManager::GetRunner(true), persistentRunner);
    mr::Ref<TaskManager> newSceneRunner = TaskManager::GetRunner(false);
    EXPECT_TRUE(newSceneRunner);
    EXPECT_NE(newSceneRunner, sceneRunner);

    // The persistent tasks go on; the scene task is stranded: still running, no Finished.
    Steps(2, kFrame);
    EXPECT_EQ(TakeFrames(), (std::vector<std::string>{"2 Routine.Step", "2 Routine.Step", "3 Routine.Step", "3 Routine.Step"}));
    EXPECT_TRUE(scene->get_Running());
    // Started again, the stranded task goes on over the new runner.
    scene->Start();
    Steps(1, kFrame);
    EXPECT_EQ(TakeFrames(), (std::vector<std::string>{"4 Routine.Step", "4 Routine.Step", "4 Routine.Step"}));
    EXPECT_EQ(scene->state->wrapperRunner, newSceneRunner);
}

TEST_F(TaskTest, AnExceptionInTheRoutineEndsItWithoutFinished)
{
    mr::Ref<Task> task = mr::New<Task>(Task::Sequence(false, Task::Routines::New(1)), false, true); // a null element
    task->add_Finished(RecordFinished());
    Steps(3, kFrame);
    EXPECT_TRUE(TakeFrames().empty());
    EXPECT_TRUE(task->get_Running());
    EXPECT_EQ(CountLog("NullReferenceException"), 1);
}

class DownloadTest : public TaskTest
{
protected:
    mr::Ref<GameFixture::ScriptedDownload> download = mr::New<GameFixture::ScriptedDownload>();
    mr::Ref<Brelloq::GameConfig> config;

    void SetUp() override
    {
        TaskTest::SetUp();
        config = LoadConfig();
        harness.UseTimeManager();
        Steps(3, kFrame); // past the time manager's first frames
        harness.Clock().frameCount = 0;
    }

    mr::Ref<Task> StartDownload(float timeout)
    {
        auto onSuccess = mr::New<System::Action<mr::Ref<Brelloq::IDownload>>>(
            mr::FromLambda([](mr::Ref<Brelloq::IDownload>) { ScriptFixture::Record("onSuccess"); }));
        auto onError = mr::New<System::Action<mr::String>>(
            mr::FromLambda([](mr::String error) { ScriptFixture::Record(("onError: " + error.ToUtf8()).c_str()); }));
        return Task::Download(download, onSuccess, onError, false, timeout);
    }
};

TEST_F(DownloadTest, TimeOutZeroReportsAtTheSecondStep)
{
    StartDownload(0.0f);
    Steps(4, kFrame);
    EXPECT_EQ(TakeFrames(), (std::vector<std::string>{"2 onError: The download timed out."}));
    EXPECT_EQ(download->disposals, 0);
    EXPECT_EQ(CountLogOfType(LogType_Error), 0);
}

TEST_F(DownloadTest, OfflineReportsAtTheFirstStepEvenWhenDone)
{
    config->offlineMode = true;
    download->done = true;
    StartDownload(5.0f);
    Steps(3, kFrame);
    EXPECT_EQ(TakeFrames(), (std::vector<std::string>{"1 onError: The game is offline."}));
}

TEST_F(DownloadTest, DoneReportsSuccessOrItsError)
{
    StartDownload(5.0f);
    Steps(2, kFrame);
    download->done = true;
    Steps(2, kFrame);
    EXPECT_EQ(TakeFrames(), (std::vector<std::string>{"3 onSuccess"}));

    download = mr::New<GameFixture::ScriptedDownload>();
    download->done = true;
    download->error = u"404"_ms;
    StartDownload(5.0f);
    Steps(2, kFrame);
    EXPECT_EQ(TakeFrames(), (std::vector<std::string>{"5 onError: 404"}));
    EXPECT_EQ(download->disposals, 0);
}

TEST_F(DownloadTest, StoppingDisposesAndReportsTheCancelOnce)
{
    mr::Ref<Task> task = StartDownload(5.0f);
    Steps(2, kFrame);
    task->Stop();
    EXPECT_EQ(download->disposals, 0);
    Steps(3, kFrame);
    EXPECT_EQ(TakeFrames(), (std::vector<std::string>{"3 onError: The download was cancelled."}));
    EXPECT_EQ(download->disposals, 1);
}

class OnlineCallTest : public TaskTest
{
protected:
    float draw = 0.5f;
    ScriptingTestHarness::FakeInternalCall random{"OndrelEngine.Random::Range(System.Single,System.Single)", &OnlineCallTest::Draw};
    static inline OnlineCallTest* s_Current = nullptr;
    static float Draw(float, float) { return s_Current->draw; }

    void SetUp() override
    {
        TaskTest::SetUp();
        s_Current = this;
        harness.UseTimeManager();
        Steps(3, kFrame);
    }
    // The game time at which each record came.
    std::vector<double> RunRecordingTimes(int frames)
    {
        std::vector<double> times;
        harness.onRecord = [&](const std::string&) { times.push_back(harness.GetTime()->GetCurTime()); };
        Steps(frames, kFrame);
        return times;
    }
};

TEST_F(OnlineCallTest, CallsOnceWhenOnlineNoEarlierThanTheDelay)
{
    // The check takes a second; a delay of 3 s leaves about 2 s after it.
    const double start = harness.GetTime()->GetCurTime();
    Task::CallWhenOnline(Recording("online"), 3.0f);
    std::vector<double> times = RunRecordingTimes(40);
    ASSERT_EQ(times.size(), 1u);
    EXPECT_GE(times[0] + 1e-4, start + 3.0);
    EXPECT_LT(times[0], start + 3.0 + kFrame + 1e-4);

    // A delay shorter than the check: the call follows the check at once.
    Task::CallWhenOnline(Recording("online"), 0.25f);
    times = RunRecordingTimes(20);
    ASSERT_EQ(times.size(), 1u);

    // A failed check (a draw of 0.1 or less) runs nothing; a missing callback logs an error.
    draw = 0.05f;
    Task::CallWhenOnline(Recording("online"), 0.0f);
    EXPECT_TRUE(RunRecordingTimes(20).empty());
    Task::CallWhenOnline(nullptr, 0.0f);
    EXPECT_EQ(CountLog("Task.CallWhenOnline: no callback"), 1);
}
} // namespace

namespace
{
// The handle's edge cases on the real time manager (its first two frames passed): a stop during a
// wait, the frame counts of CallAfterFrames, the calls outside play mode, and the connectivity-
// gated call over a scripted check at the check's seam.
class TaskEdgeTest : public TaskTest
{
protected:
    static inline bool s_Playing = true;
    static bool IsPlaying() { return s_Playing; }
    ScriptingTestHarness::FakeInternalCall playing{"OndrelEngine.Application::get_isPlaying()", &TaskEdgeTest::IsPlaying};

    void SetUp() override
    {
        TaskTest::SetUp();
        s_Playing = true;
        harness.UseTimeManager();
        Steps(3, kFrame);
        harness.Clock().frameCount = 0;
    }
    double Now() { return harness.GetTime()->GetCurTime(); }
};

TEST_F(TaskEdgeTest, AStopDuringAWaitReportsWhenTheWaitWouldHaveEnded)
{
    mr::Ref<Task> task = mr::New<Task>(Task::DelayedCallRoutine(Recording("called"), 2.0f), false, true);
    double finishedAt = -1.0;
    task->add_Finished(mr::New<Task::FinishedHandler>(mr::FromLambda([this, &finishedAt](bool manual) {
        EXPECT_TRUE(manual);
        finishedAt = Now();
    })));
    Steps(2, kFrame);
    const double waitStart = Now() - kFrame; // the wait began at the task's first step
    task->Stop();
    Steps(12, kFrame); // 1.5 s later: the wait still runs
    EXPECT_LT(finishedAt, 0.0);
    Steps(6, kFrame);
    EXPECT_GE(finishedAt + 1e-4, waitStart + 2.0);
    EXPECT_LT(finishedAt, waitStart + 2.0 + kFrame + 1e-4);
    EXPECT_TRUE(TakeFrames().empty()); // the routine did not go on
}

TEST_F(TaskEdgeTest, CallAfterFramesAndOutsidePlayMode)
{
    Task::CallAfterFrames(3, Recording("after 3"), false);
    Task::CallAfterFrames(0, Recording("after 0"), false);
    EXPECT_TRUE(TakeFrames().empty());
    Steps(6, kFrame);
    // The routine's first step is frame 1; three empty frames after it, frame 4.
    EXPECT_EQ(TakeFrames(), (std::vector<std::string>{"1 after 0", "4 after 3"}));

    s_Playing = false;
    Task::CallAfterFrames(1, Recording("scene runner"), false);
    EXPECT_EQ(CountLogOfType(LogType_Error), 0);
    Task::CallAfterFrames(1, Recording("persistent runner"), true);
    EXPECT_EQ(CountLog("the persistent runner works only while the game plays"), 1);
    Steps(4, kFrame);
    EXPECT_TRUE(TakeFrames().empty());
}

TEST_F(TaskEdgeTest, CallWhenOnlineOverAScriptedCheck)
{
    // The check answers after 3 s of game time, at the address it was given.
    std::string askedAddress;
    float askedTimeout = 0.0f;
    bool answer = true;
    Task::StaticsStorage().onlineCheckAddress = u"http://127.0.0.1:9/"_ms;
    Task::StaticsStorage().onlineCheck = mr::New<Task::OnlineCheck>(
        mr::FromLambda([&askedAddress, &askedTimeout, &answer](mr::String address, float timeout, mr::Ref<System::Action<bool>> report) {
            askedAddress = address.ToUtf8();
            askedTimeout = timeout;
            const bool online = answer;
            Task::Create(mr::New<System::Action<>>(mr::FromLambda([report, online] { report->Invoke(online); })), false, 3.0f);
        }));
    const double start = Now();
    std::vector<double> calls;
    harness.onRecord = [&](const std::string&) { calls.push_back(Now()); };
    Task::CallWhenOnline(Recording("online"), 2.0f);
    EXPECT_EQ(askedAddress, "http://127.0.0.1:9/");
    EXPECT_EQ(askedTimeout, Task::kOnlineCheckTimeout);
    for (int frame = 0; frame < 240 && calls.empty(); ++frame)
        harness.Step(kFrame);
    // The delay had passed when the check answered: the call follows at the delayed call's step
    // (a zero wait, two frames after the answer at most).
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_GE(calls[0], start + 3.0);
    EXPECT_LE(calls[0], start + 3.0 + 4 * kFrame + 1e-4);

    // A failed check runs nothing; a missing callback logs and asks nothing.
    answer = false;
    calls.clear();
    Task::CallWhenOnline(Recording("online"), 0.0f);
    Steps(240, kFrame);
    EXPECT_TRUE(calls.empty());
    askedAddress.clear();
    Task::CallWhenOnline(nullptr, 0.0f);
    EXPECT_EQ(CountLog("Task.CallWhenOnline: no callback"), 1);
    EXPECT_TRUE(askedAddress.empty());
}
} // namespace
