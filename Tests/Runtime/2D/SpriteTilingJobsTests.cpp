// Sliced and tiled fills on job workers: each job writes its own mesh, which it keeps alive with
// its reference and releases, while the main thread schedules more and fills the same slices
// inline; every job's mesh holds the inline fill's bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <vector>

#include "Platform/Threads/ProcessorCount.h"
#include "Runtime/2D/Common/SpriteTiling.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Memory/MemoryManager.h"

namespace SpriteTilingJobsDetail
{
// Vertex and index space must match the counts exactly, since the fill checks what it needs
// against the allocation. Indices are 16-bit, hence two bytes each. The caller gets the mesh with
// one reference and has to release it.
SharedMeshData* SizedMesh(const SlicedGeometryCount& counts)
{
    SharedMeshData* mesh = ONDREL_NEW(SharedMeshData, kMemSprites)(kMemSprites);
    const ShaderChannelMask keep = kShaderChannelMaskVertex | kShaderChannelMaskTexCoord0;
    mesh->m_VertexData.Resize(uint32_t(counts.vertices), keep, 0, kDefaultVertexStreamsLayout, kDefaultChannelFormats);
    mesh->m_IndexBuffer.resize_initialized(size_t(counts.indices) * 2, 0);
    return mesh;
}

TEST(SpriteTilingJobs, FillJobsOnWorkersWriteWhatTheInlineFillWrites)
{
    // A job system that already exists is used as it is and left running. Otherwise the processor
    // count is overridden before the system is created, so that it is in place at creation, and
    // both are undone at the end.
    const bool madeJobs = GetJobQueue() == nullptr;
    if (madeJobs)
    {
        SetProcessorCountOverride(5);
        CreateJobSystem();
    }
    constexpr int kMeshes = 32;
    std::vector<SharedMeshData*> jobMeshes;
    std::vector<SharedMeshData*> inlineMeshes;
    std::vector<JobFence> fences(kMeshes);
    for (int i = 0; i < kMeshes; ++i)
    {
        SlicedMeshJobData shape;
        // Widths run from 2 to 17.5 units and adaptive tiling alternates, so the jobs differ in
        // size and running time.
        shape.sliceCount = ComputeNineSlices(Vector4f(0.25f, 0.25f, 0.25f, 0.25f), Vector2f(1, 1), Vector2f(2.0f + 0.5f * float(i), 1.5f),
            Vector2f(0.5f, 0.5f), shape.slices);
        shape.drawMode = kSpriteDrawModeTiled;
        shape.adaptive = uint8_t(i & 1);
        for (float& t : shape.threshold)
            t = 0.5f;
        shape.spriteSize = Vector2f(1, 1);
        shape.outerUV = Vector4f(0.0f, 0.0f, 1.0f, 1.0f);
        const SlicedGeometryCount counts = CountSlicedOrTiledGeometry(shape);
        ASSERT_GT(counts.vertices, 0);

        // The job owns its data and one reference to its mesh.
        SharedMeshData* mesh = SizedMesh(counts);
        // Taken before scheduling, because a worker may finish and release its reference before
        // ScheduleJob returns. Without the second reference the mesh could be gone by the time it
        // is compared.
        mesh->AddRef();
        // The job gets its own heap copy, since shape is a local that ends with this pass of the
        // loop and is given another mesh just below.
        SlicedMeshJobData* data = new (ONDREL_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(SlicedMeshJobData), 16)) SlicedMeshJobData(shape);
        data->mesh = mesh;
        ScheduleJob(fences[size_t(i)], &FillSlicedOrTiledMeshJob, data);
        jobMeshes.push_back(mesh);

        shape.mesh = SizedMesh(counts);
        FillSlicedOrTiledMesh(shape);
        inlineMeshes.push_back(shape.mesh);
    }
    for (int i = 0; i < kMeshes; ++i)
    {
        // Waiting on the fence has to come before any look at the mesh: until then a worker may
        // still be writing it or holding its reference.
        SyncFence(fences[size_t(i)]);
        const SharedMeshData& a = *jobMeshes[size_t(i)];
        const SharedMeshData& b = *inlineMeshes[size_t(i)];
        EXPECT_EQ(a.GetRefCount(), 1) << "the job released its reference";
        ASSERT_EQ(a.m_VertexData.GetDataSize(), b.m_VertexData.GetDataSize());
        EXPECT_EQ(std::memcmp(a.m_VertexData.GetDataPtr(), b.m_VertexData.GetDataPtr(), a.m_VertexData.GetDataSize()), 0) << i;
        EXPECT_EQ(std::memcmp(a.m_IndexBuffer.data(), b.m_IndexBuffer.data(), a.m_IndexBuffer.size()), 0) << i;
        jobMeshes[size_t(i)]->Release();
        inlineMeshes[size_t(i)]->Release();
    }
    if (madeJobs)
    {
        // Each fence has been waited on by now, so no fill is still running when the workers go.
        DestroyJobSystem();
        SetProcessorCountOverride(0);
    }
}
} // namespace SpriteTilingJobsDetail
