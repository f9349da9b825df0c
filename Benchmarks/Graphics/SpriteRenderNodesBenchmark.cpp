// Sprite render nodes, with the registered classes and a recording device:
// - drawing 1,000 four-vertex sprite nodes through DrawSpriteRenderNodes with dynamic batching,
//   against drawing every node alone; each draw the device recorded is charged 1 µs after the
//   call (a busy wait), as a device whose draws cost that would;
// - flattening 10,000 ready sprite renderers with PrepareSpriteRenderNodesThreaded on four workers
//   and the waiting main thread, in the blocks the engine's preparation splits them into (each
//   job taking its block's chunks and then helping with the others' as the preparation does), against
//   PrepareSpriteRenderNodes over all of them on the main thread (the queue is made and released
//   outside the timing on both sides);
// - FillSlicedOrTiledMesh of a nine-slice sprite, against a plain loop writing the same 36
//   vertices and 54 indices.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "Benchmarks/Support/RendererWorld.h"
#include "Platform/Threads/ProcessorCount.h"
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/Common/SpriteRenderNodes.h"
#include "Runtime/2D/Common/SpriteRenderer.h"
#include "Runtime/2D/Common/SpriteTiling.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RenderNodeQueuePreparation.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Jobs/BlockChunkClaims.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
constexpr int kDrawnSprites = 1000;
constexpr int kPreparedRenderers = 10000;

template <class T>
T* MakeObject(const TypeRecord& type)
{
    return static_cast<T*>(Object::Produce(&type, &type, 0, kMemBaseObject, kCreateObjectDefault));
}

// The deadline is fixed on entry and the loop spins on the steady clock, which never runs
// backwards. 1,000 draws cost 1 ms and zero draws return at once. Spinning avoids the oversleep of
// a thread sleep, which would swamp waits of a few microseconds.
void ChargeDraws(size_t draws)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(draws);
    while (std::chrono::steady_clock::now() < until)
    {
    }
}

// The draw and prepare benchmarks share one sprite, 10,000 renderers that show it, and a
// ready-made queue of 1,000 nodes. World builds them once. The blocks, ranges and claims further
// down are reused from run to run, so only one threaded preparation can be under way at a time.
struct SpriteNodesWorld
{
    RecordingGfxDevice device;
    Sprite* sprite = nullptr;
    std::vector<SpriteRenderer*> renderers;
    std::vector<RendererSceneEntry> entries;
    std::vector<int32_t> visible;
    std::unique_ptr<RenderNodeQueue> drawQueue;
    std::vector<BatchEntry> drawEntries;

    SpriteNodesWorld()
    {
        InitializeMemory();
        SetMainThreadID();
        // Has to precede CreateJobSystem, which takes its worker count from it.
        SetProcessorCountOverride(5); // 4 workers
        CreateJobSystem();
        InitializeRendererWorld();
        if (GetPropertyNameRegistry() == nullptr)
            InitializePropertyNames(nullptr);
        SetGfxDevice(&device);
        SpriteRenderer::InitializeClass();
        GetMessageHandler().ResolveCallbacks();

        Texture2D* texture = MakeObject<Texture2D>(ClassType::Texture2D);
        texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, -1, 0, kTexDim2D);
        sprite = MakeObject<Sprite>(ClassType::Sprite);
        sprite->SetRect(Rectf{0, 0, 4, 4});
        // 4 pixels to a unit makes the 4 by 4 rectangle 1 unit wide; with the pivot in the middle
        // its corners are at plus and minus 0.5, the positions FillQuad writes.
        sprite->SetPixelsToUnits(4.0f);
        sprite->SetPivot(Vector2f(0.5f, 0.5f));
        sprite->SetBorder(Vector4f(1, 1, 1, 1));
        SpriteRenderData& rd = sprite->GetRenderData();
        rd.texture = PPtr<Texture2D>(texture);
        rd.textureRect = Rectf{0, 0, 4, 4};
        rd.uvTransform = Vector4f(4.0f, 2.0f, 4.0f, 2.0f);
        // The reference taken here is released at the end of FillQuad.
        FillQuad(*rd.AcquireUniqueSharedMeshData());
        sprite->AfterLoad(0);
        sprite->PrepareRenderData(true);

        Material* material = Material::ProduceInitialized();
        // The result is dropped: the default material is fetched here on the main thread, before
        // any preparation job runs.
        GetDefaultMaterial();
        for (int i = 0; i < kPreparedRenderers; ++i)
        {
            GameObject* go = MakeObject<GameObject>(ClassType::GameObject);
            go->AddComponentInternal(MakeObject<Transform>(ClassType::Transform));
            SpriteRenderer* renderer = MakeObject<SpriteRenderer>(ClassType::SpriteRenderer);
            go->AddComponentInternal(renderer);
            renderer->Reset();
            go->Activate();
            go->QueryTransform()->SetLocalPosition(Vector3f(float(i % 100), float(i / 100), 0));
            renderer->SetMaterialCount(1);
            renderer->SetMaterial(material->GetInstanceID(), 0);
            renderer->SetSprite(sprite);
            renderer->UpdateTransformInfo();
            renderers.push_back(renderer);
            RendererSceneEntry entry;
            entry.renderer = renderer;
            entries.push_back(entry);
            // visible lists every entry in order, so position i in a preparation range means
            // renderer i.
            visible.push_back(i);
        }
        // One main-thread pass builds the material records the jobs read.
        PrepareAll(false);

        drawQueue = std::make_unique<RenderNodeQueue>(kMemTempAlloc);
        drawQueue->Reserve(kDrawnSprites);
        drawQueue->SetSize(kDrawnSprites);
        for (uint32_t i = 0; i < uint32_t(kDrawnSprites); ++i)
        {
            RenderNode& node = drawQueue->GetNode(i);
            // Clears the fields that are not assigned below; the cast to void* tells the compiler
            // that overwriting the node's raw bytes is intended.
            std::memset(static_cast<void*>(&node), 0, sizeof(RenderNode));
            node.worldMatrix.SetTranslate(Vector3f(float(i % 40), float(i / 40), 0.0f));
            // Placed in the queue's own linear buffer, so the memory belongs to the queue and is
            // not deleted on its own.
            SpriteRenderNodeData* data =
                new (drawQueue->GetLinearBuffer().Allocate(sizeof(SpriteRenderNodeData))) SpriteRenderNodeData();
            for (float& c : data->instance.color)
                c = 1.0f;
            data->instance.flipX = (i & 1) != 0;
            // Each node takes a reference of its own to the one mesh, 1,000 in all.
            data->mesh = rd.AcquireSharedMeshData();
            node.customData = data;
            node.drawCallback = &DrawSpriteRenderNode;
            node.drawMultipleCallback = &DrawSpriteRenderNodes;
            node.cleanupCallback = &CleanupSpriteRenderNode;
            drawEntries.push_back(BatchEntry{i, 0});
        }
    }

    // Takes over the caller's reference and releases it at the end. The unit quad is split along
    // the diagonal 0-2 into triangles 0, 1, 2 and 0, 2, 3.
    static void FillQuad(SharedMeshData& mesh)
    {
        mesh.m_VertexData.Resize(4, kShaderChannelMaskVertex | kShaderChannelMaskTexCoord0, 0, kDefaultVertexStreamsLayout, kDefaultChannelFormats);
        const Vector3f positions[4] = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
        StrideIterator<Vector3f> p = mesh.m_VertexData.MakeStrideIterator<Vector3f>(kShaderChannelVertex);
        for (int i = 0; i < 4; ++i)
            p[i] = positions[i];
        const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
        mesh.m_IndexBuffer.resize_uninitialized(sizeof(indices));
        std::memcpy(mesh.m_IndexBuffer.data(), indices, sizeof(indices));
        SubMesh sub;
        sub.indexCount = 6;
        sub.vertexCount = 4;
        mesh.m_SubMeshes.clear();
        mesh.m_SubMeshes.push_back(sub);
        mesh.Release();
    }

    // One preparation of every renderer into a fresh queue (released by the caller).
    struct Prepared
    {
        std::unique_ptr<RenderNodeQueue> queue;
        uint32_t written = 0;
    };
    // A job's state, on cache lines of its own as the engine's preparation keeps them.
    struct alignas(64) JobBlock
    {
        SpriteNodesWorld* world;
        RenderNodeQueue* queue;
        // Optional because it is bound to one queue's page allocator: SetupBlocks builds it for
        // each new queue, and ReleaseBlocks destroys it before that queue goes.
        std::optional<LinearBlockBuffer> pageBuffer;
        dynamic_array<RenderNodeDeferredItem> deferred{kMemTempAlloc};
        RenderNodePrepareContext context;
    };
    // As the engine's preparation job: the block's chunks first, then those other jobs left,
    // each chunk's nodes at its renderers' own slots.
    static void PrepareBlockJob(void* userData, unsigned index)
    {
        // index names both the job and its home block. The context, page buffer and deferred list
        // stay this job's own even while it works on another block's chunk, so two jobs never
        // write through the same context.
        JobBlock& block = static_cast<JobBlock*>(userData)[index];
        BlockChunkClaims& claims = block.world->claims;
        RenderNodePrepareContext& context = block.context;
        claims.TakeAll(int(index), [&](int b, int chunk, int begin, int end) {
            // The write position equals the read position. A chunk of renderers 128 to 191 starts
            // writing at slot 128, so chunks can run in any order on any job without overlapping;
            // a renderer that yields no node would leave an unused slot at the chunk's end.
            context.position = begin;
            context.end = uint32_t(end);
            context.writeIndex = uint32_t(begin);
            PrepareSpriteRenderNodesThreaded(context);
            // Stored under the owning block b, not under this job's index, since the chunk may
            // come from another block. If writeIndex has moved from 128 to 192, the chunk produced
            // 192 - 128 = 64 nodes.
            claims.SetProduced(b, chunk, context.writeIndex - uint32_t(begin));
        });
    }
    std::unique_ptr<RenderNodeQueue> NewQueue()
    {
        auto queue = std::make_unique<RenderNodeQueue>(kMemDefault); // jobs take pages too: not a thread's temporary label
        // All slots exist before preparation starts, so the jobs can write anywhere in the array
        // without growing it.
        queue->Reserve(kPreparedRenderers);
        queue->SetSize(kPreparedRenderers);
        return queue;
    }
    // Points a context at the shared entry and visible lists and at the output nodes, offset by
    // first. The lists are passed as pointers, so both must stay unchanged during a run.
    // writeIndex is not set here: PrepareMain keeps its initial value and PrepareBlockJob sets it
    // per chunk.
    void Setup(RenderNodePrepareContext& context, RenderNodeQueue& queue, LinearBlockBuffer& pageBuffer, dynamic_array<RenderNodeDeferredItem>& deferred,
        int first, int end)
    {
        context.nodes = queue.GetNodes() + first;
        context.pageBuffer = &pageBuffer;
        context.sceneList = RendererCullData{entries.data(), nullptr, uint32_t(entries.size())};
        context.visibleIndices = visible.data();
        context.position = first;
        context.end = uint32_t(end);
        context.deferred = &deferred;
    }
    uint32_t PrepareAll(bool threaded)
    {
        std::unique_ptr<RenderNodeQueue> queue = NewQueue();
        if (threaded)
        {
            const uint32_t written = PrepareThreaded(*queue);
            ReleaseBlocks(queue);
            return written;
        }
        const uint32_t written = PrepareMain(*queue);
        queue->SetSize(written);
        return written;
    }
    // One pass over the whole range with the queue's own linear buffer. Output starts at the first
    // slot, so the final writeIndex is also the node count. The deferred list is discarded on
    // return.
    uint32_t PrepareMain(RenderNodeQueue& queue)
    {
        dynamic_array<RenderNodeDeferredItem> deferred(kMemTempAlloc);
        RenderNodePrepareContext context;
        Setup(context, queue, queue.GetLinearBuffer(), deferred, 0, kPreparedRenderers);
        PrepareSpriteRenderNodes(context);
        return context.writeIndex;
    }
    // The blocks the engine's preparation would split the renderers into for the main queue's
    // workers (BeginPrepareRenderNodeQueue's rule).
    JobBlock blocks[kMaxRenderNodePrepareJobs];
    BlockRange ranges[kMaxRenderNodePrepareJobs];
    BlockChunkClaims claims;
    int blockCount = 0;
    // Must run before each RunBlocks: it hands out the chunks afresh, ties the page buffers to the
    // new queue and clears what the last run left in the contexts and deferred lists.
    void SetupBlocks(RenderNodeQueue& queue)
    {
        blockCount = SplitIntoBlockRangesWithMinIndices(ranges, kPreparedRenderers, kMinRenderersPerJob);
        claims.Reset(ranges, blockCount);
        for (int j = 0; j < blockCount; ++j)
        {
            blocks[j].world = this;
            blocks[j].queue = &queue;
            blocks[j].pageBuffer.emplace(queue.GetPageAllocator());
            blocks[j].deferred.clear();
            blocks[j].context = RenderNodePrepareContext();
            // An empty range: the real one is filled in per chunk by PrepareBlockJob.
            Setup(blocks[j].context, queue, *blocks[j].pageBuffer, blocks[j].deferred, 0, 0);
        }
    }
    uint32_t RunBlocks()
    {
        JobFence fence;
        ScheduleJobForEach(fence, &PrepareBlockJob, blocks, blockCount);
        // The jobs write the produced counts, so nothing is summed until all of them are done.
        SyncFence(fence);
        uint32_t written = 0;
        for (int j = 0; j < blockCount; ++j)
        {
            for (int c = 0; c < claims.GetChunkCount(j); ++c)
                written += claims.GetProduced(j, c);
        }
        return written;
    }
    uint32_t PrepareThreaded(RenderNodeQueue& queue)
    {
        SetupBlocks(queue);
        return RunBlocks();
    }
    // The job blocks wrote their nodes at their own offsets: the queue keeps them all (each
    // block is full, as every renderer is ready).
    void ReleaseBlocks(std::unique_ptr<RenderNodeQueue>& queue)
    {
        // The blocks' buffers go first: the queue frees every page of its allocator at once.
        for (JobBlock& block : blocks)
            block.pageBuffer.reset();
        queue->SetSize(kPreparedRenderers);
        queue.reset();
    }
};

SpriteNodesWorld& World()
{
    static SpriteNodesWorld* world = new SpriteNodesWorld;
    return *world;
}

void DrawNodes(benchmark::State& state, bool batching)
{
    SpriteNodesWorld& world = World();
    RecordingDynamicVBO& vbo = world.device.GetRecordingDynamicVBO();
    const int32_t pass = 0x0D;
    uint32_t frame = 0;
    size_t draws = 0;
    for (auto _ : state)
    {
        DrawSpriteRenderNodes(*world.drawQueue, world.drawEntries.data(), kDrawnSprites, 0x0D, batching, nullptr, &pass);
        // The recorder adds up draws until they are cleared, so the clearing below keeps this at
        // one frame's count; otherwise the second iteration would be charged for two frames.
        draws = vbo.GetDraws().size();
        ChargeDraws(draws);
        // Clearing the records and starting a new frame are bookkeeping of the recorder and stay
        // out of the timing; the busy wait is inside it.
        state.PauseTiming();
        vbo.ClearDraws();
        world.device.ClearCalls();
        vbo.NewFrame(++frame);
        state.ResumeTiming();
    }
    // The count from the last iteration, shown beside the time so the effect of batching on the
    // number of draws can be read directly.
    state.counters["draws"] = double(draws);
    state.SetItemsProcessed(state.iterations() * kDrawnSprites);
}

void BM_DrawSpriteRenderNodes_Engine(benchmark::State& state)
{
    DrawNodes(state, true);
}
BENCHMARK(BM_DrawSpriteRenderNodes_Engine)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_DrawSpriteRenderNodes_BaselineAlone(benchmark::State& state)
{
    DrawNodes(state, false);
}
BENCHMARK(BM_DrawSpriteRenderNodes_BaselineAlone)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_PrepareSpriteRenderNodes_Engine(benchmark::State& state)
{
    SpriteNodesWorld& world = World();
    uint32_t written = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        std::unique_ptr<RenderNodeQueue> queue = world.NewQueue();
        world.SetupBlocks(*queue);
        state.ResumeTiming();
        written = world.RunBlocks();
        state.PauseTiming();
        world.ReleaseBlocks(queue);
        state.ResumeTiming();
    }
    // Checked after the loop for the last run. ReleaseBlocks keeps all 10,000 slots, which is
    // right only when each of them got a node.
    if (written != uint32_t(kPreparedRenderers))
        state.SkipWithError("not every renderer was ready");
    state.SetItemsProcessed(state.iterations() * kPreparedRenderers);
}
BENCHMARK(BM_PrepareSpriteRenderNodes_Engine)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_PrepareSpriteRenderNodes_BaselineMainThread(benchmark::State& state)
{
    SpriteNodesWorld& world = World();
    uint32_t written = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        std::unique_ptr<RenderNodeQueue> queue = world.NewQueue();
        state.ResumeTiming();
        written = world.PrepareMain(*queue);
        state.PauseTiming();
        queue->SetSize(written);
        queue.reset();
        state.ResumeTiming();
    }
    if (written != uint32_t(kPreparedRenderers))
        state.SkipWithError("not every renderer was flattened");
    state.SetItemsProcessed(state.iterations() * kPreparedRenderers);
}
BENCHMARK(BM_PrepareSpriteRenderNodes_BaselineMainThread)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Input and target of the slice fill, sized for nine slices: 9 x 4 = 36 vertices and 9 x 6 = 54
// two-byte indices. Both fill benchmarks write into this mesh.
struct NineSliceFill
{
    SlicedMeshJobData data;
    SharedMeshData* mesh = nullptr;
    NineSliceFill()
    {
        World();
        data.sliceCount = ComputeNineSlices(Vector4f(0.25f, 0.25f, 0.25f, 0.25f), Vector2f(1, 1), Vector2f(2, 1), Vector2f(0.5f, 0.5f), data.slices);
        data.drawMode = kSpriteDrawModeSliced;
        data.spriteSize = Vector2f(1, 1);
        data.outerUV = Vector4f(0.125f, 0.25f, 0.875f, 0.75f);
        mesh = ONDREL_NEW(SharedMeshData, kMemSprites)(kMemSprites);
        mesh->m_VertexData.Resize(36, kShaderChannelMaskVertex | kShaderChannelMaskTexCoord0, 0, kDefaultVertexStreamsLayout, kDefaultChannelFormats);
        mesh->m_IndexBuffer.resize_initialized(54 * 2, 0);
        data.mesh = mesh;
    }
};

NineSliceFill& Fill()
{
    static NineSliceFill* fill = new NineSliceFill;
    return *fill;
}

void BM_FillSlicedOrTiledMesh_Engine(benchmark::State& state)
{
    NineSliceFill& fill = Fill();
    for (auto _ : state)
    {
        FillSlicedOrTiledMesh(fill.data);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FillSlicedOrTiledMesh_Engine);

// The same 36 vertices and 54 indices from the slices, written by a plain loop.
void BM_FillSlicedOrTiledMesh_Baseline(benchmark::State& state)
{
    NineSliceFill& fill = Fill();
    struct Vertex
    {
        float x, y, z, u, v;
    };
    // Treats the vertex block as 20-byte records, three position floats followed by two texture
    // floats; the byte comparison at the end would fail if the mesh were laid out differently.
    Vertex* vertices = reinterpret_cast<Vertex*>(fill.mesh->m_VertexData.GetDataPtr());
    uint16_t* indices = reinterpret_cast<uint16_t*>(fill.mesh->m_IndexBuffer.data());
    const float uA = fill.data.outerUV.x, vA = fill.data.outerUV.y;
    // Texture units per sprite unit: (0.875 - 0.125) / 1 = 0.75 across and (0.75 - 0.25) / 1 = 0.5
    // up.
    const float su = (fill.data.outerUV.z - uA) / fill.data.spriteSize.x;
    const float sv = (fill.data.outerUV.w - vA) / fill.data.spriteSize.y;
    // The engine's bytes, to check that the loop writes the same ones.
    FillSlicedOrTiledMesh(fill.data);
    // Copied out now, because the loop overwrites the same buffers.
    const std::vector<uint8_t> engineVertices(reinterpret_cast<uint8_t*>(vertices), reinterpret_cast<uint8_t*>(vertices + 36));
    const std::vector<uint8_t> engineIndices(reinterpret_cast<uint8_t*>(indices), reinterpret_cast<uint8_t*>(indices + 54));
    for (auto _ : state)
    {
        for (int s = 0; s < fill.data.sliceCount; ++s)
        {
            const SpriteSlice& slice = fill.data.slices[s];
            const float x0 = slice.destinationPosition.x, y0 = slice.destinationPosition.y;
            const float x1 = x0 + slice.destinationSize.x, y1 = y0 + slice.destinationSize.y;
            // The slice's texture range inside the outer rectangle, as the fill maps it.
            const float u0 = uA + slice.sourcePosition.x * su, v0 = vA + slice.sourcePosition.y * sv;
            const float u1 = uA + (slice.sourcePosition.x + slice.sourceSize.x) * su;
            const float v1 = vA + (slice.sourcePosition.y + slice.sourceSize.y) * sv;
            Vertex* v = vertices + 4 * s;
            // Corners run counter-clockwise from the lower left, with y pointing up.
            v[0] = {x0, y0, 0, u0, v0};
            v[1] = {x1, y0, 0, u1, v0};
            v[2] = {x1, y1, 0, u1, v1};
            v[3] = {x0, y1, 0, u0, v1};
            // First vertex of the slice. Slice 2 starts at vertex 8 and writes indices 12 to 17 as
            // 8, 10, 9, 8, 11, 10, two triangles that share the diagonal 8-10.
            const uint16_t b = uint16_t(4 * s);
            uint16_t* i = indices + 6 * s;
            i[0] = b;
            i[1] = uint16_t(b + 2);
            i[2] = uint16_t(b + 1);
            i[3] = b;
            i[4] = uint16_t(b + 3);
            i[5] = uint16_t(b + 2);
        }
        benchmark::ClobberMemory();
    }
    // A bytewise comparison, so the floats must match bit for bit, not just closely. A mismatch
    // means the two sides did different work and their times can't be compared.
    if (std::memcmp(engineVertices.data(), vertices, engineVertices.size()) != 0 || std::memcmp(engineIndices.data(), indices, engineIndices.size()) != 0)
        state.SkipWithError("the loop does not write the fill's bytes");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FillSlicedOrTiledMesh_Baseline);
} // namespace
