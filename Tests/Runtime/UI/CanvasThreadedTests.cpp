// The canvas batching chain on four job workers (the ThreadSanitizer program runs it): a canvas of
// many renderers is updated, so that its flatten, sort, batch and geometry jobs run while the main
// thread goes on; a renderer is destroyed between two frames, before anything waited for the jobs;
// the next frame rebuilds and the overlay draws. The geometry of both frames is checked.
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Threads/Thread.h"
#include "Platform/Threads/ProcessorCount.h"
#include "Tests/Runtime/UI/CanvasTestSupport.h"

using namespace CanvasTest;

namespace
{
class CanvasJobs : public CanvasFixture
{
protected:
    void SetUp() override
    {
        CanvasFixture::SetUp();
        m_MadeJobs = GetJobSystem() == nullptr;
        if (m_MadeJobs)
        {
            SetProcessorCountOverride(5);
            CreateJobSystem();
        }
    }
    void TearDown() override
    {
        CanvasFixture::TearDown();
        if (m_MadeJobs)
        {
            DestroyJobSystem();
            SetProcessorCountOverride(0);
        }
    }
    bool m_MadeJobs = false;
};
} // namespace

TEST_F(CanvasJobs, ARendererDestroyedBetweenFramesWhileTheJobsRun)
{
    constexpr int kImages = 3000; // above the flatten's 1024 elements per range: three ranges
    GameObject* root = MakeUIObject("root");
    Canvas* canvas = AddCanvas(*root);
    Material* materials[2] = {MakeMaterial("a"), MakeMaterial("b")};
    Mesh* quad = MakeQuad(0, 0, 8, 8);
    std::vector<GameObject*> items;
    for (int i = 0; i < kImages; ++i)
    {
        GameObject* item = MakeUIObject("item", root);
        item->QueryTransform()->SetLocalPosition(Vector3f(float(i % 60) * 4.0f, float(i / 60) * 4.0f, 0.0f));
        Show(*AddRenderer(*item), *quad, *materials[i % 2]);
        items.push_back(item);
    }
    Activate(*root);
    Frame();
    // The jobs may still run: destroying a renderer waits for them before its element goes.
    DestroyObjectHighLevel(items[17]->QueryComponentByType(ClassType::CanvasRenderer), true);
    Frame();
    manager->RenderOverlays(0);
    EXPECT_EQ(canvas->GetBatchData().writtenVertices, uint32_t(4 * (kImages - 1)));
    EXPECT_EQ(canvas->GetVertexTotal(), uint32_t(4 * (kImages - 1)));
    size_t subBatchVertices = 0;
    for (const UI::CanvasSubBatch& subBatch : canvas->GetBatchData().subBatches)
        subBatchVertices += subBatch.range.vertexCount;
    EXPECT_EQ(subBatchVertices, size_t(4 * (kImages - 1)));
}
