// Canvas costs against plain baselines. The batching chain of a 2,000-element canvas (four-vertex
// quads, 8 materials, half of them overlapping) from CanvasScheduleGeometryJobs until its buffers
// are written, on 4 job workers, against one thread that stable-sorts the same quads by
// (material, texture) and writes their transformed vertices and rebased 16-bit indices into two
// vectors. And the canvas manager's flush of 2,000 renderers whose colour changed (the colour
// set, then the flush into their elements) against a loop copying the same colours into an array
// of element records. A floor case beside the chain does on one thread only the depth walk, the
// sort, the batching and the writes the chain must do after its flatten, a lower bound of it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Platform/Threads/ProcessorCount.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasBatching.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
constexpr int kElements = 2000;
constexpr int kMaterials = 8;

void FillQuad(Mesh& mesh)
{
    const Vector3f positions[4] = {{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}};
    const ColorRGBA32 colors[4] = {{255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}};
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    mesh.ResizeVertices(4, kShaderChannelMaskVertex | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0));
    mesh.SetVertices(positions, 4);
    mesh.SetColors32(colors, 4);
    StrideIterator<Vector2f> uv = mesh.GetWritableSharedData().m_VertexData.MakeStrideIterator<Vector2f>(kShaderChannelTexCoord0);
    for (int i = 0; i < 4; ++i)
        uv[size_t(i)] = Vector2f(i >= 2 ? 1.0f : 0.0f, (i == 1 || i == 2) ? 1.0f : 0.0f);
    mesh.SetSubMeshCount(1, false);
    mesh.SetIndices(indices, 6, true, 0, kPrimitiveTriangles, 0);
    mesh.RecalculateBounds();
}

// The baseline's quad: what the engine's element gives the geometry.
struct PlainQuad
{
    int32_t material;
    int32_t texture;
    Matrix4x4f matrix;
};
struct PlainVertex
{
    Vector3f position;
    ColorRGBA32 color;
    Vector2f uv;
};

struct World
{
    RecordingGfxDevice* device = nullptr;
    Mesh* quad = nullptr;
    std::vector<Material*> materials;
    std::vector<UI::CanvasElement> elements;
    std::vector<PlainQuad> quads;
    UI::CanvasBatchData batchData;
    // The flush case: a canvas of 2,000 renderers.
    UI::Canvas* canvas = nullptr;
    std::vector<UI::CanvasRenderer*> renderers;

    World()
    {
        SetMainThreadID();
        SetProcessorCountOverride(5); // 4 workers
        RegisterRuntimeInitializeAndCleanup::RunInitializations();
        CreateJobSystem();
        InitializeObjectClass();
        RegisterAllClasses(*GetTypeManager());
        GetTypeManager()->InitializeAllTypes();
        GameObject::InitializeClass();
        if (GetTransformChangeDispatch() == nullptr)
            SetTransformChangeDispatch(new TransformChangeDispatch);
        if (GetTransformHierarchyChangeDispatch() == nullptr)
            SetTransformHierarchyChangeDispatch(new TransformHierarchyChangeDispatch);
        GetMessageHandler().Initialize(&ClassType::Object, GetMessageIdentifierRegistry());
        Transform::InitializeClass();
        UI::RectTransform::InitializeClass();
        UI::Canvas::InitializeClass();
        UI::CanvasRenderer::InitializeClass();
        UI::CanvasGroup::InitializeClass();
        GetMessageHandler().ResolveCallbacks();
        device = new RecordingGfxDevice();
        SetGfxDevice(device);
        UI::GetCanvasManager()->SetWillRenderCanvases(nullptr);

        quad = static_cast<Mesh*>(Object::Produce(&ClassType::Mesh, &ClassType::Mesh, 0, kMemBaseObject, kCreateObjectDefault));
        FillQuad(*quad);
        for (int m = 0; m < kMaterials; ++m)
            materials.push_back(Material::ProduceInitialized());
        // Rows of 50 quads 10 units apart; every other quad moved by 5 onto its neighbour.
        for (int i = 0; i < kElements; ++i)
        {
            UI::CanvasElement e;
            e.meshData = quad->AcquireSharedMeshData();
            e.subMeshes[0] = e.meshData->m_SubMeshes[0];
            e.drawCount = 1;
            e.materials[0] = materials[size_t(i % kMaterials)]->GetInstanceID();
            e.mainTexture = 1 + (i / kMaterials) % 2;
            const float x = float(i % 50) * 10.0f + (i % 2 ? 5.0f : 0.0f);
            const float y = float(i / 50) * 10.0f;
            e.matrix.SetTranslate(Vector3f(x, y, 0));
            e.localBounds.min = Vector3f(0, 0, 0);
            e.localBounds.max = Vector3f(10, 10, 0);
            e.UpdateCanvasBounds();
            e.elementIndex = i;
            elements.push_back(e);
            quads.push_back(PlainQuad{e.materials[0], e.mainTexture, e.matrix});
        }

        GameObject* root = MakeObject("canvas", nullptr);
        canvas = static_cast<UI::Canvas*>(Object::Produce(&ClassType::Canvas, &ClassType::Canvas, 0, kMemBaseObject, kCreateObjectDefault));
        root->AddComponentInternal(canvas);
        canvas->SetRenderMode(UI::kRenderModeScreenSpaceOverlay);
        for (int i = 0; i < kElements; ++i)
        {
            GameObject* item = MakeObject("item", root);
            UI::CanvasRenderer* renderer =
                static_cast<UI::CanvasRenderer*>(Object::Produce(&ClassType::CanvasRenderer, &ClassType::CanvasRenderer, 0, kMemBaseObject, kCreateObjectDefault));
            item->AddComponentInternal(renderer);
            renderers.push_back(renderer);
        }
        BuildTransformHierarchy(*root->QueryTransform());
        root->Activate();
        UI::GetCanvasManager()->UpdateCanvases();
        UI::GetCanvasManager()->UpdateCanvases();
    }
    GameObject* MakeObject(const char* name, GameObject* parent)
    {
        GameObject* go = static_cast<GameObject*>(Object::Produce(&ClassType::GameObject, &ClassType::GameObject, 0, kMemBaseObject, kCreateObjectDefault));
        go->SetName(name);
        Transform* t = static_cast<Transform*>(Object::Produce(&ClassType::RectTransform, &ClassType::RectTransform, 0, kMemBaseObject, kCreateObjectDefault));
        go->AddComponentInternal(t);
        if (parent != nullptr)
        {
            go->SetSelfActiveInternal(true);
            parent->QueryTransform()->AttachChildInternal(*t);
        }
        return go;
    }
};

World& GetWorld()
{
    static World world;
    return world;
}

void BM_CanvasScheduleGeometryJobs_Engine(benchmark::State& state)
{
    World& w = GetWorld();
    UI::CanvasUpdateParams params;
    params.notWorldSpace = 1;
    params.minimumBucket = 1;
    for (auto _ : state)
    {
        UI::CanvasScheduleGeometryJobs(w.batchData, kElements, w.elements.data(), kElements * 4, kElements * 6, params, 1.0f);
        w.batchData.SyncFences();
        w.device->ClearCalls();
        benchmark::ClobberMemory();
    }
    state.counters["sub-batches"] = double(w.batchData.subBatches.size());
}

void BM_CanvasScheduleGeometryJobs_Baseline(benchmark::State& state)
{
    World& w = GetWorld();
    const SharedMeshData& mesh = w.quad->GetSharedData();
    std::vector<PlainQuad> sorted;
    std::vector<PlainVertex> vertices;
    std::vector<uint16_t> indices;
    vertices.reserve(kElements * 4);
    indices.reserve(kElements * 6);
    for (auto _ : state)
    {
        sorted = w.quads;
        std::stable_sort(sorted.begin(), sorted.end(), [](const PlainQuad& a, const PlainQuad& b) {
            return a.material != b.material ? a.material < b.material : a.texture < b.texture;
        });
        vertices.clear();
        indices.clear();
        StrideIterator<Vector3f> positions = mesh.m_VertexData.MakeStrideIterator<Vector3f>(kShaderChannelVertex);
        StrideIterator<ColorRGBA32> colors = mesh.m_VertexData.MakeStrideIterator<ColorRGBA32>(kShaderChannelColor);
        StrideIterator<Vector2f> uvs = mesh.m_VertexData.MakeStrideIterator<Vector2f>(kShaderChannelTexCoord0);
        for (const PlainQuad& q : sorted)
        {
            const uint16_t base = static_cast<uint16_t>(vertices.size() % 65536);
            for (uint32_t v = 0; v < 4; ++v)
                vertices.push_back(PlainVertex{TransformPointAffine(q.matrix, positions[v]), colors[v], uvs[v]});
            for (uint32_t k = 0; k < 6; ++k)
                indices.push_back(static_cast<uint16_t>(mesh.GetIndex(k) + base));
        }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(indices.data());
        benchmark::ClobberMemory();
    }
}

// The least the scheduling must do besides the baseline's work, on one thread and plain
// structures: the depth walk over the depth grid (the entries' cells at the canvas's cell size,
// the strict-overlap test against the entries already in each cell, the shared-sub-batch test at
// the highest overlapping depth), the sort by (depth, material, texture, entry index) and the
// same vertex and index writes as the baseline in that order. The entries are compact records
// made once (no flatten, no references, no batches, no property sheets, no jobs), and the grid is
// a dense array of cells sized from the bounds: a lower bound of the engine case, whose grid,
// sort and geometry writes run one after another after the flatten.
struct FloorEntry
{
    float xMin, yMin, xMax, yMax;
    int32_t material;
    int32_t texture;
};
struct FloorCellRecord
{
    float xMin, yMin, xMax, yMax;
    int32_t depth;
    int32_t material;
    int32_t texture;
};
struct FloorSubBatch
{
    int32_t material, texture;
    uint32_t firstIndexByte, indexCount, baseVertex, vertexCount;
    int32_t mainTex, alphaTex;
    float texelSize[4], sampleAdd[4], useClipRect, clipRect[4];
};
struct FloorKey
{
    uint32_t depth;
    int32_t material;
    uint32_t texture;
    int32_t entry;
};

void BM_CanvasScheduleGeometryJobs_Floor(benchmark::State& state)
{
    World& w = GetWorld();
    const SharedMeshData& mesh = w.quad->GetSharedData();
    std::vector<FloorEntry> entries;
    float minX = 3.4e38f, minY = 3.4e38f, maxX = -3.4e38f, maxY = -3.4e38f;
    for (const UI::CanvasElement& e : w.elements)
    {
        entries.push_back(FloorEntry{e.canvasBounds.min.x, e.canvasBounds.min.y, e.canvasBounds.max.x, e.canvasBounds.max.y, e.materials[0], e.mainTexture});
        minX = std::min(minX, e.canvasBounds.min.x);
        minY = std::min(minY, e.canvasBounds.min.y);
        maxX = std::max(maxX, e.canvasBounds.max.x);
        maxY = std::max(maxY, e.canvasBounds.max.y);
    }
    // The cell size of the engine case: the bounds' larger side times the default bucket factor.
    const float cell = float(int(std::max(maxX - minX, maxY - minY) * 0.1f));
    const int cellsX = int(std::ceil(maxX / cell)) - int(std::floor(minX / cell));
    const int cellsY = int(std::ceil(maxY / cell)) - int(std::floor(minY / cell));
    const int cellX0 = int(std::floor(minX / cell)), cellY0 = int(std::floor(minY / cell));
    std::vector<std::vector<FloorCellRecord>> grid(size_t(cellsX * cellsY));
    for (std::vector<FloorCellRecord>& c : grid)
        c.reserve(64);
    std::vector<int32_t> cellDeepest(grid.size(), -1);
    std::vector<FloorKey> keys(entries.size());
    std::vector<FloorKey> scratch(entries.size());
    std::vector<PlainVertex> vertices;
    std::vector<uint16_t> indices;
    vertices.reserve(kElements * 4);
    indices.reserve(kElements * 6);
    std::vector<FloorSubBatch> subBatches;
    int32_t deepest = 0;
    for (auto _ : state)
    {
        for (std::vector<FloorCellRecord>& c : grid)
            c.clear();
        std::fill(cellDeepest.begin(), cellDeepest.end(), -1);
        deepest = 0;
        for (size_t n = 0; n < entries.size(); ++n)
        {
            const FloorEntry& e = entries[n];
            const int i0 = int(std::floor(e.xMin / cell)) - cellX0, i1 = int(std::ceil(e.xMax / cell)) - cellX0;
            const int j0 = int(std::floor(e.yMin / cell)) - cellY0, j1 = int(std::ceil(e.yMax / cell)) - cellY0;
            int32_t depth = 0;
            for (int j = j0; j < j1; ++j)
                for (int i = i0; i < i1; ++i)
                {
                    // A cell whose deepest record cannot raise the depth is passed over, and
                    // a cell's walk ends once an overlapping record at its deepest level
                    // cannot share: nothing in it can ask for more.
                    const size_t c = size_t(j * cellsX + i);
                    if (cellDeepest[c] + 1 <= depth)
                        continue;
                    int32_t highest = -1;
                    bool shares = true;
                    for (const FloorCellRecord& r : grid[c])
                    {
                        if (!(e.xMax > r.xMin && e.yMax > r.yMin && e.xMin < r.xMax && e.yMin < r.yMax))
                            continue;
                        const bool same = r.material == e.material && r.texture == e.texture;
                        if (r.depth > highest)
                        {
                            highest = r.depth;
                            shares = same;
                        }
                        else if (r.depth == highest)
                            shares = shares && same;
                        if (highest == cellDeepest[c] && !shares)
                            break;
                    }
                    const int32_t cellDepth = highest < 0 ? 0 : (shares ? highest : highest + 1);
                    depth = std::max(depth, cellDepth);
                }
            for (int j = j0; j < j1; ++j)
                for (int i = i0; i < i1; ++i)
                {
                    const size_t c = size_t(j * cellsX + i);
                    grid[c].push_back(FloorCellRecord{e.xMin, e.yMin, e.xMax, e.yMax, depth, e.material, e.texture});
                    cellDeepest[c] = std::max(cellDeepest[c], depth);
                }
            deepest = std::max(deepest, depth);
            keys[n] = FloorKey{uint32_t(depth), e.material, uint32_t(e.texture), int32_t(n)};
        }
        // The order by a stable least-significant-byte radix sort of (texture, material, depth)
        // over the keys in entry order, a byte that is the same in every key costing no pass:
        // the chain's own sort of these keys.
        uint32_t varying[3] = {0, 0, 0};
        for (const FloorKey& k : keys)
        {
            varying[0] |= k.texture ^ keys[0].texture;
            varying[1] |= uint32_t(k.material) ^ uint32_t(keys[0].material);
            varying[2] |= k.depth ^ keys[0].depth;
        }
        FloorKey* from = keys.data();
        FloorKey* to = scratch.data();
        auto keyByte = [](const FloorKey& k, int b) {
            const uint32_t field = b < 4 ? k.texture : b < 8 ? uint32_t(k.material) ^ 0x80000000u : k.depth;
            return (field >> ((b & 3) * 8)) & 0xffu;
        };
        for (int b = 0; b < 12; ++b)
        {
            if (((varying[b >> 2] >> ((b & 3) * 8)) & 0xffu) == 0)
                continue;
            uint32_t histogram[256] = {};
            for (size_t i = 0; i < keys.size(); ++i)
                ++histogram[keyByte(from[i], b)];
            uint32_t offset = 0;
            for (uint32_t& h : histogram)
            {
                const uint32_t n = h;
                h = offset;
                offset += n;
            }
            for (size_t i = 0; i < keys.size(); ++i)
                to[histogram[keyByte(from[i], b)]++] = from[i];
            std::swap(from, to);
        }
        if (from != keys.data())
            std::copy(from, from + keys.size(), keys.data());
        vertices.clear();
        indices.clear();
        StrideIterator<Vector3f> positions = mesh.m_VertexData.MakeStrideIterator<Vector3f>(kShaderChannelVertex);
        StrideIterator<ColorRGBA32> colors = mesh.m_VertexData.MakeStrideIterator<ColorRGBA32>(kShaderChannelColor);
        StrideIterator<Vector2f> uvs = mesh.m_VertexData.MakeStrideIterator<Vector2f>(kShaderChannelTexCoord0);
        // The batches in the same walk: a sub-batch takes the following entries of its
        // material and texture up to 65,535 vertices, with its draw range and six properties;
        // indices are relative to its base vertex.
        subBatches.clear();
        for (const FloorKey& k : keys)
        {
            if (subBatches.empty() || subBatches.back().material != k.material || subBatches.back().texture != int32_t(k.texture) ||
                subBatches.back().vertexCount + 4 > 65535)
            {
                FloorSubBatch b{};
                b.material = k.material;
                b.texture = int32_t(k.texture);
                b.firstIndexByte = uint32_t(2 * indices.size());
                b.baseVertex = uint32_t(vertices.size());
                b.mainTex = int32_t(k.texture);
                b.clipRect[0] = b.clipRect[1] = -std::numeric_limits<float>::infinity();
                b.clipRect[2] = b.clipRect[3] = std::numeric_limits<float>::infinity();
                subBatches.push_back(b);
            }
            FloorSubBatch& b = subBatches.back();
            const PlainQuad& q = w.quads[size_t(k.entry)];
            const uint32_t base = uint32_t(vertices.size()) - b.baseVertex;
            for (uint32_t v = 0; v < 4; ++v)
                vertices.push_back(PlainVertex{TransformPointAffine(q.matrix, positions[v]), colors[v], uvs[v]});
            for (uint32_t k6 = 0; k6 < 6; ++k6)
                indices.push_back(static_cast<uint16_t>(mesh.GetIndex(k6) + base));
            b.vertexCount += 4;
            b.indexCount += 6;
        }
        benchmark::DoNotOptimize(subBatches.data());
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(indices.data());
        benchmark::ClobberMemory();
    }
    state.counters["sub-batches"] = double(subBatches.size());
    state.counters["deepest"] = double(deepest);
}

void BM_CanvasFlushColors_Engine(benchmark::State& state)
{
    World& w = GetWorld();
    UI::CanvasManager& manager = *UI::GetCanvasManager();
    float shade = 0.0f;
    for (auto _ : state)
    {
        shade = shade > 0.5f ? 0.0f : shade + 0.01f;
        for (UI::CanvasRenderer* renderer : w.renderers)
            renderer->SetColor(ColorRGBAf(shade, 0.5f, 0.25f, 1.0f));
        manager.Flush(w.canvas);
        benchmark::ClobberMemory();
    }
}

void BM_CanvasFlushColors_Baseline(benchmark::State& state)
{
    std::vector<UI::CanvasElement> records(kElements);
    std::vector<ColorRGBAf> colors(kElements);
    float shade = 0.0f;
    for (auto _ : state)
    {
        shade = shade > 0.5f ? 0.0f : shade + 0.01f;
        for (ColorRGBAf& c : colors)
            c = ColorRGBAf(shade, 0.5f, 0.25f, 1.0f);
        for (size_t i = 0; i < records.size(); ++i)
            records[i].color = colors[i];
        benchmark::DoNotOptimize(records.data());
        benchmark::ClobberMemory();
    }
}
} // namespace

BENCHMARK(BM_CanvasScheduleGeometryJobs_Engine)->UseRealTime();
BENCHMARK(BM_CanvasScheduleGeometryJobs_Baseline)->UseRealTime();
BENCHMARK(BM_CanvasScheduleGeometryJobs_Floor)->UseRealTime();
BENCHMARK(BM_CanvasFlushColors_Engine)->UseRealTime();
BENCHMARK(BM_CanvasFlushColors_Baseline)->UseRealTime();
