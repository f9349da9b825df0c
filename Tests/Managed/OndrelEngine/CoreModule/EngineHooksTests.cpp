// The engine's managed hooks: the render-pipeline manager (one pipeline per asset, recreated once
// disposed, released on a switch) and the layout measure callback (live, exactly typed functions
// only), and the empty before-render list.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Managed/OndrelEngine/CoreModule/BeforeRenderHelper.h"
#include "Managed/OndrelEngine/CoreModule/CSSLayout/Native.h"
#include "Managed/OndrelEngine/CoreModule/Rendering/RenderPipelineManager.h"
#include "Platform/ManagedRuntime/GcHeap.h"
#include "Tests/Managed/OndrelEngine/CoreModule/ObjectModelTestSupport.h"

namespace EngineHooksFixture
{
using namespace OndrelEngine::Experimental::Rendering;

// Pipelines and assets append to this one list, so it records the order of creation, rendering and
// release across objects.
inline std::vector<std::string> g_Calls;

// Stands in for a script's render pipeline. It draws nothing and only logs which instance ran,
// with which loop pointer and how many cameras, using -1 for a null camera array.
class TestPipeline : public mr::Object, public IRenderPipeline
{
    MR_CLASS(TestPipeline, mr::Object)
public:
    int32_t id;
    bool disposed;
    void ctor() { Base::ctor(); }
    bool get_disposed() override { return disposed; }
    void Render(RenderLoopContext context, CameraArray cameras) override
    {
        g_Calls.push_back("render " + std::to_string(id) + " loop " + std::to_string(context.m_Ptr.m_Value) + " cameras " +
            std::to_string(cameras ? cameras.get_Length() : -1));
    }
};

class TestPipelineAsset : public mr::Object, public IRenderPipelineAsset
{
    MR_CLASS(TestPipelineAsset, mr::Object)
public:
    // Counts per asset, not globally, so each asset numbers its own pipelines from 1. The
    // constructor does not set it, so it relies on new objects starting zeroed.
    int32_t made;
    // Keeps the newest pipeline reachable so a test can mark it disposed from outside.
    mr::Ref<TestPipeline> last;
    void ctor() { Base::ctor(); }
    mr::Ref<IRenderPipeline> CreatePipeline() override
    {
        last = mr::New<TestPipeline>();
        last->id = ++made;
        g_Calls.push_back("create " + std::to_string(made));
        return mr::Ref<IRenderPipeline>::FromObject(last.ObjectStart());
    }
    void ReleaseCreatedPipelines() override
    {
        g_Calls.push_back("release");
        // Only the newest pipeline is marked, and releasing before any was created is harmless.
        if (last)
            last->disposed = true;
    }
};
} // namespace EngineHooksFixture

MR_DESCRIBE(EngineHooksFixture::TestPipeline, c)
{
    c.Name("ScriptEventsFixture.dll", "EngineHooks", "TestPipeline").Implements<OndrelEngine::Experimental::Rendering::IRenderPipeline>();
    MR_FIELD(c, id, mr::Public);
    MR_FIELD(c, disposed, mr::Public);
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(EngineHooksFixture::TestPipelineAsset, c)
{
    c.Name("ScriptEventsFixture.dll", "EngineHooks", "TestPipelineAsset").Implements<OndrelEngine::Experimental::Rendering::IRenderPipelineAsset>();
    MR_FIELD(c, made, mr::Public);
    MR_FIELD(c, last, mr::Public);
    MR_CTOR(c, ctor);
}

namespace
{
using namespace EngineHooksFixture;
using OndrelEngine::CSSLayout::CSSSize;
using OndrelEngine::CSSLayout::MeasureFunction;
using OndrelEngine::CSSLayout::Native;

class EngineHooks : public ObjectModelTestSupport::ObjectModelTest
{
protected:
    void TearDown() override
    {
        // The manager and the measure table are reached through static calls and would carry state
        // into the next test. The cleanup runs before the log is cleared because releasing a
        // pipeline can itself append to that log.
        RenderPipelineManager::CleanupRenderPipeline();
        Native::MeasureFunctions()->Clear();
        g_Calls.clear();
        ObjectModelTest::TearDown();
    }
    static mr::Ref<IRenderPipelineAsset> AsAsset(mr::Ref<TestPipelineAsset> a) { return mr::Ref<IRenderPipelineAsset>::FromObject(a.ObjectStart()); }
};

TEST_F(EngineHooks, OnePipelinePerAssetRecreatedWhenDisposedAndReleasedOnASwitch)
{
    mr::Ref<TestPipelineAsset> first = mr::New<TestPipelineAsset>();
    mr::Ref<TestPipelineAsset> second = mr::New<TestPipelineAsset>();
    CameraArray cameras = CameraArray::New(2);
    g_Calls.clear();
    RenderPipelineManager::DoRenderLoop_Internal(AsAsset(first), cameras, mr::IntPtr{11});
    RenderPipelineManager::DoRenderLoop_Internal(AsAsset(first), cameras, mr::IntPtr{12});
    // Disposing the pipeline behind the manager's back makes the next call for the same asset
    // create number 2, without a release in between.
    first->last->disposed = true;
    RenderPipelineManager::DoRenderLoop_Internal(AsAsset(first), nullptr, mr::IntPtr{13});
    // Changing assets releases the first one's pipelines before the second creates its own, which
    // is again number 1 because the count belongs to the asset.
    RenderPipelineManager::DoRenderLoop_Internal(AsAsset(second), cameras, mr::IntPtr{14});
    EXPECT_TRUE(RenderPipelineManager::CurrentPipelineAsset().ObjectStart() == second.ObjectStart());
    RenderPipelineManager::DoRenderLoop_Internal(nullptr, cameras, mr::IntPtr{15});
    EXPECT_FALSE(RenderPipelineManager::get_currentPipeline());
    EXPECT_FALSE(RenderPipelineManager::CurrentPipelineAsset());
    // Nothing is current any more, so a second call without an asset must not log another release.
    RenderPipelineManager::DoRenderLoop_Internal(nullptr, cameras, mr::IntPtr{16});
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"create 1", "render 1 loop 11 cameras 2", "render 1 loop 12 cameras 2", "create 2",
                           "render 2 loop 13 cameras -1", "release", "create 1", "render 1 loop 14 cameras 2", "release"}));
}

TEST_F(EngineHooks, MeasureInvokeWritesOnlyForALiveExactMeasureFunction)
{
    // Every argument contributes to the result, so a dropped one would change it. For the live row
    // the width is 1 * 2 + 7 + 1 = 10 and the height is 5 + 3 = 8.
    mr::Ref<MeasureFunction> function = mr::New<MeasureFunction>(mr::FromLambda([](mr::IntPtr node, float w, int32_t wm, float h, int32_t hm) {
        return CSSSize{w * 2.0f + static_cast<float>(node.m_Value) + static_cast<float>(wm), h + static_cast<float>(hm)};
    }));
    const mr::IntPtr live{7}, dead{8}, missing{9};
    // The table holds weak references only, so the local variable is what keeps this function
    // alive for the test.
    Native::MeasureFunctions()->set_Item(live, mr::New<System::WeakReference>(mr::Ref<mr::Object>(function)));
    // A weak reference with a null target gives the same answer as one whose target was collected,
    // without having to force a collection.
    Native::MeasureFunctions()->set_Item(dead, mr::New<System::WeakReference>(mr::Ref<mr::Object>()));
    struct Row
    {
        const char* name;
        mr::IntPtr node;
        float expectedWidth, expectedHeight;
    };
    const Row rows[] = {{"live", live, 7.0f + 2.0f + 1.0f, 5.0f + 3.0f}, {"collected owner", dead, -1.0f, -1.0f}, {"no entry", missing, -1.0f, -1.0f}};
    for (const Row& row : rows)
    {
        // Width and height go out through a raw address as two adjacent floats. The preset -1 is
        // what the rows without a live function expect to find unchanged.
        float result[2] = {-1.0f, -1.0f};
        Native::CSSNodeMeasureInvoke(row.node, 1.0f, 1, 5.0f, 3, mr::IntPtr{reinterpret_cast<intptr_t>(result)});
        EXPECT_EQ(result[0], row.expectedWidth) << row.name;
        EXPECT_EQ(result[1], row.expectedHeight) << row.name;
    }
    // A live target that is not exactly a MeasureFunction counts as none.
    Native::MeasureFunctions()->set_Item(missing, mr::New<System::WeakReference>(mr::Ref<mr::Object>(mr::New<mr::Object>())));
    EXPECT_FALSE(Native::GetMeasureFunction(missing));
    EXPECT_TRUE(Native::GetMeasureFunction(live).ObjectStart() == function.ObjectStart());
}

TEST_F(EngineHooks, TheBeforeRenderListStartsEmpty)
{
    EXPECT_EQ(OndrelEngine::BeforeRenderHelper::OrderBlocks()->get_Count(), 0);
}
} // namespace
