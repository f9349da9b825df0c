// The rendering script API's costs over the engine's own calls: a material colour set from a
// script by property id (the managed binding, its internal call and the native) beside the native
// Material::SetColor called directly; and a script's Mesh.SetVertices of 65,536 vertices (the
// list's backing array handed to the native, which copies it into the mesh) beside a memcpy of the
// same bytes into the mesh's vertex buffer.
#include <benchmark/benchmark.h>

#include <cstring>

#include "Managed/OndrelEngine/CoreModule/Material.h"
#include "Managed/OndrelEngine/CoreModule/Mesh.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Runtime/Logging/ConsoleCapture.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"

namespace
{
namespace OE = OndrelEngine;
constexpr int kVertexCount = 65536;

struct RenderingApiBenchWorld
{
    RenderingApiBenchWorld()
    {
        if (GetPropertyNameRegistry() == nullptr)
        {
            InitializePropertyNames(nullptr);
            madePropertyNames = true;
        }
    }
    ~RenderingApiBenchWorld()
    {
        if (madePropertyNames)
            CleanupPropertyNames(nullptr);
    }

    ConsoleCapture quiet;
    ScriptHarness::Harness harness;
    bool madePropertyNames = false;
};

Material* NewMaterial()
{
    Material* material = Material::CreateMaterial(static_cast<Shader*>(nullptr), 0);
    material->SetColor(FastPropertyName(GetPropertyNameId("_Color")), ColorRGBAf(1, 1, 1, 1));
    return material;
}

static void BM_MaterialSetColorById_Script(benchmark::State& state)
{
    RenderingApiBenchWorld world;
    Material* native = NewMaterial();
    mr::Ref<OE::Material> material = mr::Ref<OE::Material>::FromObject(static_cast<mr::Object*>(Scripting::GetOrCreateWrapperForObject(native)));
    const int32_t id = OE::Shader::PropertyToID(mr::String::FromUtf8("_Color"));
    OE::Color color(0.5f, 0.25f, 0.125f, 1.0f);
    for (auto _ : state)
    {
        material->SetColor(id, color);
        color.r += 1.0f;
    }
    DestroyObjectHighLevel(native, true);
}
BENCHMARK(BM_MaterialSetColorById_Script);

static void BM_MaterialSetColorById_Native(benchmark::State& state)
{
    RenderingApiBenchWorld world;
    Material* native = NewMaterial();
    const FastPropertyName id(GetPropertyNameId("_Color"));
    ColorRGBAf color(0.5f, 0.25f, 0.125f, 1.0f);
    for (auto _ : state)
    {
        native->SetColor(id, color);
        color.r += 1.0f;
        benchmark::ClobberMemory();
    }
    DestroyObjectHighLevel(native, true);
}
BENCHMARK(BM_MaterialSetColorById_Native);

// A mesh of kVertexCount positions only, and a list of as many.
struct MeshBench
{
    MeshBench()
    {
        mesh = mr::New<OE::Mesh>();
        list = mr::New<System::Collections::Generic::List<OE::Vector3>>(kVertexCount);
        for (int i = 0; i < kVertexCount; ++i)
            list->Add(OE::Vector3(float(i), float(i & 255), 0.5f));
        mesh->SetVertices(list);
    }
    ~MeshBench() { DestroyObjectHighLevel(Native(), true); }
    ::Mesh* Native() const { return static_cast<::Mesh*>(Scripting::GetNativePtrFromWrapper(mesh.ObjectStart())); }

    mr::Ref<OE::Mesh> mesh;
    mr::Ref<System::Collections::Generic::List<OE::Vector3>> list;
};

static void BM_MeshSetVertices65536_Script(benchmark::State& state)
{
    RenderingApiBenchWorld world;
    MeshBench bench;
    for (auto _ : state)
    {
        bench.mesh->SetVertices(bench.list);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kVertexCount * 12);
}
BENCHMARK(BM_MeshSetVertices65536_Script);

static void BM_MeshSetVertices65536_Memcpy(benchmark::State& state)
{
    RenderingApiBenchWorld world;
    MeshBench bench;
    const void* source = &bench.list->_items[0];
    uint8_t* destination = bench.Native()->GetVertexData().GetDataPtr();
    for (auto _ : state)
    {
        std::memcpy(destination, source, size_t(kVertexCount) * 12);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kVertexCount * 12);
}
BENCHMARK(BM_MeshSetVertices65536_Memcpy);
} // namespace
