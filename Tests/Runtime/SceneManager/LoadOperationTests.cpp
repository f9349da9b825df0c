/*
 * Checks the defaults of the asynchronous operation base and of the load operation, then what the
 * last Release of a load frees. Two small subclasses make the classes under test constructible
 * with little or no behaviour of their own. The ownership test fills a load's name, queues, ID
 * list and script handle while counters watch two memory labels and a recorder stands in for the
 * scripting services.
 */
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
    explicit TestLoad(MemLabelId label) : LoadOperation(label) {}
};

class HandleRecorder : public IScriptingObjectServices
{
public:
    // A fixed value that the ownership test looks for again in the released list.
    int64_t AcquireStrongHandle(ScriptingObjectPtr) override { return 55; }
    void ReleaseHandle(int64_t handle) override { released.push_back(handle); }
    ScriptingObjectPtr GetHandleTarget(int64_t) override { return nullptr; }
    void SetCachedNativePointer(ScriptingObjectPtr, Object*) override {}
    bool IsScriptingManagerPresent() override { return true; }
    std::vector<int64_t> released;
};
} // namespace

TEST(LoadOperation, DefaultOperationsAndPriority)
{
    PlainOperation plain(kMemSceneLoad);
    plain.SetPriority(7);
    // The base ignores the priority it is given, while LoadOperation below stores it.
    EXPECT_EQ(plain.GetPriority(), 0);

    TestLoad load(kMemSceneLoad);
    AsyncOperation& base = load;
    EXPECT_EQ(base.GetPriority(), 0);
    base.SetPriority(7);
    EXPECT_EQ(base.GetPriority(), 7);
    EXPECT_TRUE(base.GetAllowSceneActivation());
    EXPECT_FALSE(load.IsDone());
    load.SetStatus(PreloadManagerOperation::kIntegrated);
    EXPECT_TRUE(load.IsDone());
    EXPECT_FALSE(load.RequiresImmediateCompletion());
    EXPECT_TRUE(load.LetsLoadingContinue());
    EXPECT_TRUE(load.GetDebugName().empty());
    EXPECT_TRUE(load.IntegrateStep(0)) << "nothing queued";
    // Has no result to check; the call just has to be possible on a plain load.
    load.ReportTimings(1, 2, 3, 4);
}

TEST(LoadOperation, LastReferenceReleasesEverythingItOwns)
{
    HandleRecorder recorder;
    recorder.released.reserve(4); // before counting: the global allocator may serve this label too
    IScriptingObjectServices* previous = SetScriptingObjectServices(&recorder);
    LabelAllocationCounter counter(kMemSceneLoad);
    // The queues' blocks are counted under a label of their own, apart from the operation itself.
    LabelAllocationCounter blocks(kMemSerialization);
    TestLoad* load = ONDREL_NEW(TestLoad, kMemSceneLoad)(kMemSceneLoad);
    load->GetName() = core::string("A rather long scene name that does not fit inline", kMemSceneLoad);
    EarlyIntegrationQueues& queues = load->GetEarlyIntegrationQueues();
    for (int32_t id = 0; id < 5000; ++id)
    {
        queues.objectQueue.Push(id);
        queues.uploadQueue.Push(EarlyIntegrationQueues::Upload{nullptr, 1, id});
    }
    EXPECT_GT(queues.objectQueue.GetBlockCount(), 1u);
    // There are two queues, so more than two live allocations means that they grew past one block
    // each.
    EXPECT_GT(blocks.Live(), 2);
    for (int32_t id = 0; id < 100; ++id)
        load->GetInstanceIDs().push_back(id);
    // Serves as a unique address; the recorder never looks behind the pointer.
    static int wrapper;
    load->SetScriptingObject(&wrapper);
    EXPECT_GT(counter.Live(), 0);

    load->Retain();
    load->Release();
    EXPECT_EQ(load->GetReferenceCount(), 1);
    // Destroys the load, so neither load nor the queues reference may be used from here on.
    load->Release();
    EXPECT_EQ(counter.Live(), 0);
    EXPECT_EQ(blocks.Live(), 0);
    EXPECT_EQ(recorder.released, (std::vector<int64_t>{55}));
    // The recorder is a local, so the earlier services must be back before it goes out of scope.
    SetScriptingObjectServices(previous);
}
