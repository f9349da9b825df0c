// Coroutines through the script harness: each kind of wait, nesting, exceptions, stops, the
// start errors, deactivation and the managed handle's release from another thread.
#include "Runtime/Mono/Coroutine.h"

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Tests/Support/Managed/ScriptFixture/ScriptFixture.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"

using ScriptFixture::WaitKind;
using ScriptHarness::Harness;

namespace
{
struct StepRecorder
{
    int step = 0;
    std::vector<std::pair<int, std::string>> records;
    void Attach(Harness& harness)
    {
        harness.onRecord = [this](const std::string& tag) { records.emplace_back(step, tag); };
    }
    // The step a tag was recorded in, -1 when never.
    int StepOf(const std::string& tag) const
    {
        for (const auto& [at, recorded] : records)
            if (recorded == tag)
                return at;
        return -1;
    }
};
} // namespace

TEST(Coroutine, WaitsResumeInTheirPass)
{
    const struct
    {
        WaitKind kind;
        int resumedInStep; // of "Waiter.Start1"; -1 never
        const char* error;
    } cases[] = {
        {WaitKind::Null, 2, nullptr},
        {WaitKind::Seconds, 4, nullptr}, // 0.5 s at 0.2 s a frame: the third frame after the first
        {WaitKind::FixedUpdate, 1, nullptr},
        {WaitKind::EndOfFrame, 1, nullptr},
        {WaitKind::Nested, 2, nullptr},
        {WaitKind::Unknown, 2, nullptr},
        {WaitKind::NaNSeconds, -1, "float.NaN has been passed into WaitForSeconds which will result in an infinite wait time."},
        {WaitKind::ThrowAfterYield, -1, "coroutine failed"},
        {WaitKind::OwnHandleless, -1, "nested failed"},
        {WaitKind::Deep, -1, "nested more than 64 deep"},
        // Handles: the outer resumes in the step finishing the started coroutine, at once when it
        // has ended; a second waiter is refused and never resumed; waiting for itself never ends.
        {WaitKind::Handle, 2, nullptr},
        {WaitKind::FinishedHandle, 3, nullptr},
        {WaitKind::SecondWaiter, -1, "Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine can wait for another coroutine!"},
        {WaitKind::OwnHandle, 2, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.kind));
        Harness harness;
        harness.fixedDelta = 0.2;
        StepRecorder recorder;
        recorder.Attach(harness);
        ScriptFixture::g_WaitKind = c.kind;
        GameObject& go = harness.NewGameObject("go");
        MonoBehaviour* waiter = harness.AddScript<ScriptFixture::Waiter>(go);
        for (recorder.step = 1; recorder.step <= 5; ++recorder.step)
            harness.Step(0.2f);
        EXPECT_EQ(recorder.StepOf("Waiter.Start0"), 1);
        EXPECT_EQ(recorder.StepOf("Waiter.Start1"), c.resumedInStep);
        if (c.kind == WaitKind::Nested)
        {
            EXPECT_EQ(recorder.StepOf("Waiter.Inner0"), 1);
            EXPECT_EQ(recorder.StepOf("Waiter.Inner1"), 2); // the outer resumes in the step finishing the inner
        }
        // What the started coroutine recorded, and when (the first waiter of a handle is served).
        const std::pair<WaitKind, std::pair<const char*, int>> started[] = {{WaitKind::Handle, {"Waiter.Inner1", 2}},
            {WaitKind::FinishedHandle, {"Waiter.Inner1", 2}}, {WaitKind::SecondWaiter, {"Waiter.WaitOnDone", 2}}};
        for (const auto& [kind, tag] : started)
        {
            if (kind == c.kind)
            {
                EXPECT_EQ(recorder.StepOf(tag.first), tag.second) << tag.first;
            }
        }
        if (c.kind == WaitKind::OwnHandle)
        {
            EXPECT_EQ(recorder.StepOf("Waiter.SelfDone"), -1);
            EXPECT_EQ(waiter->GetCoroutineCount(), 1); // still listed, never resumed
        }
        if (c.error != nullptr)
        {
            EXPECT_GE(harness.Log().Count(c.error), 1u);
        }
        if ((c.resumedInStep > 0 && c.kind != WaitKind::OwnHandle) || c.kind == WaitKind::ThrowAfterYield)
        {
            EXPECT_EQ(waiter->GetCoroutineCount(), 0);
        }
        // Whatever still waits is freed by stopping.
        waiter->StopAllCoroutines();
        EXPECT_EQ(waiter->GetCoroutineCount(), 0);
    }
    ScriptFixture::g_WaitKind = WaitKind::Null;
}

TEST(Coroutine, StopsByNameEnumeratorAndDeactivation)
{
    Harness harness;
    GameObject& go = harness.NewGameObject("go");
    ScriptFixture::g_WaitKind = WaitKind::Seconds;
    MonoBehaviour* waiter = harness.AddScript<ScriptFixture::Waiter>(go);
    harness.Step(0.2f);
    harness.TakeEvents();

    // Two coroutines of one name: stopping by name cancels both pending resumes.
    EXPECT_NE(waiter->StartCoroutineByName("Loop", nullptr), nullptr);
    EXPECT_NE(waiter->StartCoroutineByName("Loop", nullptr), nullptr);
    EXPECT_EQ(harness.TakeEvents(), (std::vector<std::string>{"Waiter.Loop", "Waiter.Loop"}));
    EXPECT_EQ(waiter->GetCoroutineCount(), 3);
    waiter->StopCoroutineByName("Loop");
    EXPECT_EQ(waiter->GetCoroutineCount(), 1); // the Start coroutine still waits
    harness.Step(0.2f);
    EXPECT_EQ(harness.TakeEvents(), std::vector<std::string>{});

    // By enumerator: the coroutine running that enumerator.
    waiter->StartCoroutineByName("Loop", nullptr);
    Coroutine* loop = waiter->GetFirstCoroutine();
    ASSERT_NE(loop, nullptr);
    waiter->StopCoroutineViaEnumerator(loop->GetEnumerator());
    EXPECT_EQ(waiter->GetCoroutineCount(), 1);

    // Unknown names and an inactive game object are reported.
    harness.Log().Clear();
    EXPECT_EQ(waiter->StartCoroutineByName("Missing", nullptr), nullptr);
    EXPECT_EQ(harness.Log().Count("Coroutine 'Missing' couldn't be started!"), 1u);

    // Deactivation stops all of them.
    waiter->StartCoroutineByName("Loop", nullptr);
    go.Deactivate(0);
    EXPECT_EQ(waiter->GetCoroutineCount(), 0);
    EXPECT_EQ(waiter->StartCoroutineByName("Loop", nullptr), nullptr);
    EXPECT_EQ(harness.Log().Count("Coroutine 'Loop' couldn't be started because the the game object 'go' is inactive!"), 1u);
    EXPECT_EQ(waiter->StartCoroutineManaged(nullptr), nullptr);
    EXPECT_EQ(harness.Log().Count("Coroutine couldn't be started because the the game object 'go' is inactive!"), 1u);
    ScriptFixture::g_WaitKind = WaitKind::Null;
}

TEST(Coroutine, ManagedHandleReleasedFromAnotherThreadIsFreedOnTheMainThread)
{
    Harness harness;
    GameObject& go = harness.NewGameObject("go");
    MonoBehaviour* waiter = harness.AddScript<ScriptFixture::Waiter>(go);
    harness.Step(0.2f);
    ScriptingObjectPtr handle = waiter->StartCoroutineByName("Loop", nullptr);
    ASSERT_NE(handle, nullptr);
    Coroutine* record = waiter->GetFirstCoroutine();
    // Released while it still runs: the record stays until it is stopped.
    // The test stands in for the handle's finaliser: the handle forgets the record so the real
    // finaliser releases nothing later.
    Scripting::SetCachedNativePtr(handle, nullptr);
    std::thread([record] { Coroutine::ReleaseFromManaged(record); }).join();
    harness.Step(0.2f);
    EXPECT_EQ(waiter->GetCoroutineCount(), 1);
    waiter->StopAllCoroutines();
    EXPECT_EQ(waiter->GetCoroutineCount(), 0);

    // Stopped first: the record's memory waits for the handle, which frees it at the next frame.
    ScriptingObjectPtr second = waiter->StartCoroutineByName("Loop", nullptr);
    Coroutine* stopped = waiter->GetFirstCoroutine();
    waiter->StopCoroutine(stopped);
    EXPECT_EQ(waiter->GetCoroutineCount(), 0);
    Scripting::SetCachedNativePtr(second, nullptr);
    std::thread([stopped] { Coroutine::ReleaseFromManaged(stopped); }).join();
    harness.Step(0.2f);
}
