#include "Runtime/SceneManager/LoadOperation.h"

#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ScriptingObjectHandle.h"
#include "Tests/Runtime/Core/LabelAllocationCounter.h"

namespace
{
class PlainOperation : public AsyncOperation
{
public:
    explicit PlainOperation(MemLabelId label) : AsyncOperation(label) {}
    bool IsDone() override { return true; }
    float GetProgress() override { return 1.0f; }
};

class TestLoad : public LoadOperation
{
public:
    TestLoad(MemLabelId label, int32_t value) : LoadOperation(label, value) {}
    bool IsDone() override { return false; }
    float GetProgress() override { return 0.5f; }
    bool IntegrateStep(int) override { return true; }
};

class HandleRecorder : public IScriptingObjectServices
{
public:
    int64_t AcquireStrongHandle(ScriptingObjectPtr) override { return 55; }
    void ReleaseHandle(int64_t handle) override { released.push_back(handle); }
    ScriptingObjectPtr GetHandleTarget(int64_t) override { return nullptr; }
    void SetCachedNativePointer(ScriptingObjectPtr, Object*) override {}
    bool IsScriptingManagerPresent() override { return true; }
    std::vector<int64_t> released;
};
} // namespace

TEST(LoadOperation, DefaultOperationsAndStoredValue)
{
    PlainOperation plain(kMemSceneLoad);
    plain.SetStoredValue(7);
    EXPECT_EQ(plain.GetStoredValue(), 0);

    TestLoad load(kMemSceneLoad, 3);
    AsyncOperation& base = load;
    EXPECT_EQ(base.GetStoredValue(), 3);
    base.SetStoredValue(7);
    EXPECT_EQ(base.GetStoredValue(), 7);
    EXPECT_FALSE(load.RequiresImmediateCompletion());
    EXPECT_TRUE(load.LetsLoadingContinue());
    EXPECT_TRUE(load.GetDebugName().empty());
    load.ReportTimings(1, 2, 3, 4);
}

TEST(LoadOperation, LastReferenceReleasesEverythingItOwns)
{
    HandleRecorder recorder;
    recorder.released.reserve(4); // before counting: the global allocator may serve this label too
    IScriptingObjectServices* previous = SetScriptingObjectServices(&recorder);
    LabelAllocationCounter counter(kMemSceneLoad);
    TestLoad* load = ONDREL_NEW(TestLoad, kMemSceneLoad)(kMemSceneLoad, 0);
    load->GetName() = core::string("A rather long scene name that does not fit inline", kMemSceneLoad);
    load->AddEarlyIntegrationBuffer(ONDREL_MALLOC_ALIGNED(kMemSceneLoad, 64, 16), kMemSceneLoad, true);
    load->AddEarlyIntegrationBuffer(ONDREL_MALLOC_ALIGNED(kMemSceneLoad, 32, 16), kMemSceneLoad, true);
    static char borrowed[8];
    load->AddLateIntegrationBuffer(borrowed, kMemSceneLoad, false);
    for (int32_t id = 0; id < 100; ++id)
        load->GetInstanceIDs().push_back(id);
    static int wrapper;
    load->SetScriptingObject(&wrapper);
    EXPECT_GT(counter.Live(), 0);

    load->Retain();
    load->Release();
    EXPECT_EQ(load->GetReferenceCount(), 1);
    load->Release();
    EXPECT_EQ(counter.Live(), 0);
    EXPECT_EQ(recorder.released, (std::vector<int64_t>{55}));
    SetScriptingObjectServices(previous);
}
