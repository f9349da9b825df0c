// Canvas costs against plain baselines. The batching chain of a 2,000-element canvas (four-vertex
// quads, 8 materials, half of them overlapping) from CanvasScheduleGeometryJobs until its buffers
// are written, on 4 job workers, against one thread that stable-sorts the same quads by
// (material, texture) and writes their transformed vertices and rebased 16-bit indices into two
// vectors. And the canvas manager's flush of 2,000 renderers whose colour changed (the colour
// set, then the flush into their elements) against a loop copying the same colours into an array
// of element records.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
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
BENCHMARK(BM_CanvasFlushColors_Engine)->UseRealTime();
BENCHMARK(BM_CanvasFlushColors_Baseline)->UseRealTime();
