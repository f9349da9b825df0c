// The loading thread and its queues with fake operations: order and priority, activation, an
// operation that holds the thread back, stopping with work still queued, the immediate path, the
// per-frame budget, and an operation that needs a frame of its own. A fake clock stands in for time, so nothing here sleeps.
#include "Runtime/SceneManager/PreloadManager.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/SceneManager/PreloadManagerOperation.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesScope.h"

namespace
{
// Guards the event list, which the loading thread and the test thread both append to.
std::mutex g_PreloadEventsMutex;
std::vector<std::string> g_PreloadEvents;

void Record(const std::string& event)
{
    std::lock_guard<std::mutex> lock(g_PreloadEventsMutex);
    g_PreloadEvents.push_back(event);
}

// Returns a copy, so a test can walk the events while the loading thread goes on recording.
std::vector<std::string> PreloadEvents()
{
    std::lock_guard<std::mutex> lock(g_PreloadEventsMutex);
    return g_PreloadEvents;
}

// Time stands still unless an operation's step moves it, which makes budgets exact. Sleep notes
// the request and yields without advancing the time.
class FakeClock final : public IPreloadClock
{
public:
    uint64_t NowNanoseconds() override { return now.load(); }
    void Sleep(double seconds) override
    {
        std::lock_guard<std::mutex> lock(sleepsMutex);
        sleeps.push_back(seconds);
        std::this_thread::yield();
    }
    std::atomic<uint64_t> now{1000000000};
    std::mutex sleepsMutex;
    std::vector<double> sleeps;
};
// Lets an operation charge its cost to the running test's clock. Set in SetUp and null again after
// TearDown.
FakeClock* g_PreloadTestClock = nullptr;

// An operation whose answers are fields that the test sets. The atomic ones may change while the
// loading thread runs; the plain flags are set before the operation is queued. Its work consists
// of recording events, so a test can compare the order of runs and integrations.
class FakeOperation : public PreloadManagerOperation
{
public:
    FakeOperation(const char* name, int priority = 0) : PreloadManagerOperation(kMemSceneLoad), m_Name(name) { SetPriority(priority); }
    ~FakeOperation() override { Record(m_Name + " deleted"); }

    void RunOnLoadingThread() override
    {
        // Keeps the read open for as long as the test wants, without any timing.
        while (blockRead.load())
            std::this_thread::yield();
        Record(m_Name + " run");
    }
    bool IntegrateStep(int budgetMs) override
    {
        budgets.push_back(budgetMs);
        // Milliseconds to nanoseconds: a cost of 3 moves the clock by 3000000, which the manager
        // sees as time spent from the frame's budget.
        g_PreloadTestClock->now += stepCostMs * 1000000ull;
        return true;
    }
    void IntegrateOnMainThread() override { Record(m_Name + " integrate"); }
    bool GetAllowSceneActivation() override { return activation.load(); }
    bool RequiresImmediateCompletion() override { return immediate; }
    bool LetsLoadingContinue() override { return letsLoadingContinue; }
    bool NeedsAFrameOfItsOwn() override { return ownFrame; }
    void ReportTimings(float, float, float, float) override { ++timingReports; }

    std::string m_Name;
    std::atomic<bool> activation{true};
    std::atomic<bool> blockRead{false}; // the loading thread's read lasts while set
    bool immediate = false;
    bool letsLoadingContinue = true;
    bool ownFrame = false;
    uint64_t stepCostMs = 0;
    std::vector<int> budgets;
    int timingReports = 0;
};

// The user data is a C string, which has to live until the callback has run or been dropped.
void RecordCompletion(Object*, void* userData)
{
    Record(std::string(static_cast<const char*>(userData)) + " completion");
}

void RecordCompanion(void* userData)
{
    Record(std::string(static_cast<const char*>(userData)) + " companion");
}

// Holds one reference to each queued operation, so tests can inspect operations after the manager
// has let go of them. That is why a finished operation is expected to have a count of 1.
class PreloadManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_PreloadEvents.clear();
        g_PreloadTestClock = &m_Clock;
        // Installed before the manager is built, so the manager never works with the real clock.
        m_PreviousClock = SetPreloadClock(&m_Clock);
        m_Manager = std::make_unique<PreloadManager>();
    }
    void TearDown() override
    {
        // The manager goes first, while its operations and the fake clock still exist. The
        // fixture's references are dropped next, and the earlier clock returns last.
        m_Manager.reset();
        for (FakeOperation* operation : m_Operations)
            operation->Release();
        SetPreloadClock(m_PreviousClock);
        g_PreloadTestClock = nullptr;
    }

    FakeOperation* Queue(const char* name, int priority = 0, std::function<void(FakeOperation&)> setUp = {})
    {
        FakeOperation* operation = ONDREL_NEW(FakeOperation, kMemSceneLoad)(name, priority);
        // Runs before AddToQueue, because the loading thread may take the operation as soon as it
        // is queued.
        if (setUp)
            setUp(*operation);
        // Indexes into m_Operations therefore follow the order of the Queue calls.
        m_Operations.push_back(operation);
        m_Manager->AddToQueue(operation);
        return operation;
    }

    // Frames until the condition holds; the loading thread runs meanwhile (bounded in real time).
    bool FramesUntil(const std::function<bool()>& condition)
    {
        // Measured in real time, as the fake clock would never reach a deadline by itself. The
        // condition is tested before each frame, so one that already holds costs no frame.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            m_Manager->UpdatePreloading();
            std::this_thread::yield();
        }
        return true;
    }

    FakeClock m_Clock;
    IPreloadClock* m_PreviousClock = nullptr;
    std::unique_ptr<PreloadManager> m_Manager;
    std::vector<FakeOperation*> m_Operations;
};
} // namespace

TEST_F(PreloadManagerTest, TheHighestPriorityRunsFirstAndTheEarliestWinsATie)
{
    EXPECT_STREQ(m_Manager->GetThread().GetName(), "OndrelPreload");
    EXPECT_EQ(m_Manager->GetThread().GetPriority(), 1);
    Queue("a");
    Queue("b");
    Queue("c", 2);
    Queue("d", 2);
    EXPECT_FALSE(m_Manager->IsThreadRunning()) << "started by the first integration step";
    // All four are queued before the thread exists, so its first choice is made from the full
    // list: c and d with priority 2, then a and b with 0.
    m_Manager->WaitForAllOperations();
    EXPECT_FALSE(m_Manager->IsBusy());
    EXPECT_EQ(m_Manager->GetThread().GetPriority(), 1) << "restored after waiting at 4";
    std::vector<std::string> runs, integrations;
    // Runs and integrations come from two threads and can interleave differently each time, so
    // each kind is compared on its own.
    for (const std::string& event : PreloadEvents())
    {
        if (event.find(" run") != std::string::npos)
            runs.push_back(event);
        if (event.find(" integrate") != std::string::npos)
            integrations.push_back(event);
    }
    EXPECT_EQ(runs, (std::vector<std::string>{"c run", "d run", "a run", "b run"}));
    EXPECT_EQ(integrations, (std::vector<std::string>{"c integrate", "d integrate", "a integrate", "b integrate"}));
    for (FakeOperation* operation : m_Operations)
    {
        EXPECT_TRUE(operation->IsDone());
        EXPECT_EQ(operation->timingReports, 1);
        EXPECT_EQ(operation->GetReferenceCount(), 1) << "the queue's reference was dropped";
    }
}

TEST_F(PreloadManagerTest, ActivationHeldBackBlocksLaterIntegrationsUntilAllowedOrWaitedFor)
{
    FakeOperation* held = Queue("held", 0, [](FakeOperation& o) { o.activation = false; });
    FakeOperation* later = Queue("later");
    // The held operation still lets loading go on, so the one behind it gets read as well.
    ASSERT_TRUE(FramesUntil([&]() { return later->GetStatus() == PreloadManagerOperation::kLoaded; }));
    for (int frame = 0; frame < 5; ++frame)
        m_Manager->UpdatePreloading();
    EXPECT_EQ(held->GetStatus(), PreloadManagerOperation::kLoaded);
    EXPECT_FALSE(later->IsDone()) << "behind the held operation";
    held->activation = true;
    // Steps cost no time here, so one frame has budget for both operations.
    m_Manager->UpdatePreloading();
    EXPECT_TRUE(held->IsDone());
    EXPECT_TRUE(later->IsDone()) << "the same frame's budget reaches it";

    FakeOperation* waited = Queue("waited", 0, [](FakeOperation& o) { o.activation = false; });
    m_Manager->WaitForAllOperations();
    EXPECT_TRUE(waited->IsDone()) << "waiting for everything ignores activation";
}

TEST_F(PreloadManagerTest, AnOperationThatStopsLoadingHoldsTheThreadUntilItIsIntegrated)
{
    // Two flags work together: without activation the operation stays loaded but not integrated,
    // and letsLoadingContinue keeps the thread from the next read for that long.
    Queue("collect", 0, [](FakeOperation& o) {
        o.letsLoadingContinue = false;
        o.activation = false;
    });
    FakeOperation* next = Queue("next");
    ASSERT_TRUE(FramesUntil([&]() { return m_Operations[0]->GetStatus() == PreloadManagerOperation::kLoaded; }));
    for (int frame = 0; frame < 5; ++frame)
        m_Manager->UpdatePreloading();
    EXPECT_EQ(next->GetStatus(), PreloadManagerOperation::kQueued) << "the loading thread waits";
    EXPECT_FALSE(m_Manager->LoadingThreadHasReadToDo()) << "a wait for the next read would never end";
    m_Operations[0]->activation = true;
    // Needs several frames, because the thread can read the second operation only after the first
    // is integrated.
    ASSERT_TRUE(FramesUntil([&]() { return next->IsDone(); }));
    const std::vector<std::string> events = PreloadEvents();
    // The full order is fixed here, since the second read cannot start before the first
    // integration.
    EXPECT_EQ(events, (std::vector<std::string>{"collect run", "collect integrate", "next run", "next integrate"}));
}

TEST_F(PreloadManagerTest, TheLoadingThreadHasAReadToDoWhileItReadsOrCanTakeTheNext)
{
    FakeOperation* first = Queue("first", 0, [](FakeOperation& o) { o.blockRead = true; });
    EXPECT_FALSE(m_Manager->LoadingThreadHasReadToDo()) << "no thread until the first integration step";
    m_Manager->UpdatePreloading();
    EXPECT_TRUE(m_Manager->LoadingThreadHasReadToDo()) << "queued with the thread running";
    // A waiting count of zero means that the thread has taken the operation, which blockRead now
    // holds in its read.
    ASSERT_TRUE(FramesUntil([&]() { return m_Manager->GetWaitingCount() == 0; })) << "taken";
    EXPECT_TRUE(m_Manager->LoadingThreadHasReadToDo()) << "being read";
    // Without this the read would never end and FramesUntil would run into its deadline.
    first->blockRead = false;
    ASSERT_TRUE(FramesUntil([&]() { return first->IsDone(); }));
    EXPECT_FALSE(m_Manager->LoadingThreadHasReadToDo());
}

TEST_F(PreloadManagerTest, StopIntegratesWhatRanAndGivesWaitingOperationsOnlyTheirCompanion)
{
    RegisteredClassesScope classes;
    // Serves just as the target that the completion callback is registered for.
    Object* object = RegisteredClassesScope::Produce<Object>(ClassType::DelayedCallManager);
    // Mutable arrays, because the user data is passed as a plain void pointer; static, so they
    // outlive the callbacks.
    static char ran[] = "ran", waiting[] = "waiting";
    FakeOperation* first = Queue("first", 0, [&](FakeOperation& o) {
        o.letsLoadingContinue = false;
        o.activation = false;
        o.SetCoroutineCallback(&RecordCompletion, object, ran, &RecordCompanion);
    });
    FakeOperation* second = Queue("second", 0, [&](FakeOperation& o) { o.SetCoroutineCallback(&RecordCompletion, object, waiting, &RecordCompanion); });
    FakeOperation* third = Queue("third");
    // From here the first operation blocks the thread, which leaves the second and third waiting
    // when Stop is called.
    ASSERT_TRUE(FramesUntil([&]() { return first->GetStatus() == PreloadManagerOperation::kLoaded; }));
    m_Manager->Stop();
    EXPECT_FALSE(m_Manager->IsThreadRunning());
    EXPECT_FALSE(m_Manager->IsBusy());
    EXPECT_TRUE(first->IsDone()) << "forced despite its activation";
    EXPECT_FALSE(second->IsDone());
    EXPECT_FALSE(third->IsDone());
    EXPECT_FALSE(second->HasCoroutineCallback());
    const std::vector<std::string> events = PreloadEvents();
    // The first goes through integration, completion and companion. The second never ran and gets
    // its companion alone; the third has no callback and leaves no trace.
    EXPECT_EQ(events, (std::vector<std::string>{"first run", "first integrate", "ran completion", "ran companion", "waiting companion"}));
    for (FakeOperation* operation : m_Operations)
        EXPECT_EQ(operation->GetReferenceCount(), 1);
    // Deleted after Stop, when no callback can use it, and before the class scope ends.
    DeleteObjectInternal(object);
}

TEST_F(PreloadManagerTest, AnImmediateOperationCompletesEverythingInOneFrame)
{
    // Not immediate itself, yet the urgent operation behind it makes the single frame finish both.
    Queue("plain");
    FakeOperation* urgent = Queue("urgent", 0, [](FakeOperation& o) { o.immediate = true; });
    m_Manager->UpdatePreloading();
    EXPECT_FALSE(m_Manager->IsBusy());
    EXPECT_TRUE(urgent->IsDone());
    // The step gets 16 ms here, where an ordinary frame at the default priority of 1 gives 4.
    EXPECT_EQ(m_Operations[0]->budgets.front(), 16);
    // The wait is on the loading thread's progress, never a fixed sleep.
    std::lock_guard<std::mutex> lock(m_Clock.sleepsMutex);
    EXPECT_TRUE(m_Clock.sleeps.empty());
}

TEST_F(PreloadManagerTest, AFrameSpendsThePriorityBudget)
{
    const struct
    {
        int priority;
        int budget;
    } table[] = {{0, 2}, {1, 4}, {2, 10}, {3, 4}, {4, 50}, {5, 4}, {-1, 4}};
    // Values outside 0 to 4, such as 5 and -1, get the same 4 ms as priority 1.
    for (const auto& row : table)
        EXPECT_EQ(PreloadManager::GetBudgetForPriority(row.priority), row.budget) << row.priority;

    // Each step costs 3 ms: at priority 1 a frame finishes two operations (a budget of 4 ms,
    // then the 1 ms left) and leaves the third for the next frame.
    for (const char* name : {"x", "y", "z"})
        Queue(name, 0, [](FakeOperation& o) {
            o.stepCostMs = 3;
            o.activation = false;
        });
    // Activation is held back until the last one is loaded, so the frames spent waiting integrate
    // none of them.
    ASSERT_TRUE(FramesUntil([&]() { return m_Operations[2]->GetStatus() == PreloadManagerOperation::kLoaded; }));
    for (FakeOperation* operation : m_Operations)
    {
        // Drops whatever steps the waiting frames may have recorded, so the lists show the next
        // frame alone.
        operation->budgets.clear();
        operation->activation = true;
    }
    m_Manager->UpdatePreloading();
    // x starts with 4 ms and uses 3, y is offered the remaining 1 and uses 3, and nothing is left
    // for z.
    EXPECT_EQ(m_Operations[0]->budgets, (std::vector<int>{4}));
    EXPECT_EQ(m_Operations[1]->budgets, (std::vector<int>{1}));
    EXPECT_TRUE(m_Operations[1]->IsDone());
    EXPECT_FALSE(m_Operations[2]->IsDone());
    m_Manager->UpdatePreloading();
    EXPECT_TRUE(m_Operations[2]->IsDone());
}

TEST_F(PreloadManagerTest, AnOperationNeedingAFrameOfItsOwnWaitsForTheNextFrameAfterAnotherFinished)
{
    // A load followed by the asset collector that a single-mode load queues.
    FakeOperation* load = Queue("load", 0, [](FakeOperation& o) {
        o.activation = false;
        o.stepCostMs = 3;
    });
    FakeOperation* collect = Queue("collect", 0, [](FakeOperation& o) {
        o.ownFrame = true;
        o.letsLoadingContinue = false;
    });
    // Both have been read by now, so the frames below differ in integration alone.
    ASSERT_TRUE(FramesUntil([&]() { return collect->GetStatus() == PreloadManagerOperation::kLoaded; }));
    load->activation = true;
    m_Manager->UpdatePreloading();
    EXPECT_TRUE(load->IsDone());
    EXPECT_EQ(collect->GetStatus(), PreloadManagerOperation::kLoaded) << "1 ms of the budget was left, but the frame had begun";
    m_Manager->UpdatePreloading();
    EXPECT_TRUE(collect->IsDone()) << "the next frame's first step";
    // Both reads come before both integrations, because the load lets the thread carry on while it
    // waits for activation.
    EXPECT_EQ(PreloadEvents(), (std::vector<std::string>{"load run", "collect run", "load integrate", "collect integrate"}));
}
