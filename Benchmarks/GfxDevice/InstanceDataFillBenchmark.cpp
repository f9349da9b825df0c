// Filling one chunk of 511 instances from render nodes (object-to-world, world-to-object and one
// float4 from the material) against a plain loop computing the same inverses into the same layout.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/Instancing/InstancedDrawing.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace
{
// Sets up 511 render nodes, a material with one vector and a hand-written property layout, then
// times two ways of filling the same buffer from them. The engine path is driven by the property
// list, while the baseline has the offsets 0, 64 and 128 written into its loop, so a change to the
// layout must be made in both. The environment is built once, on first use, and both benchmarks
// write into its one buffer.
constexpr int kInstances = 511;
// Two 64-byte matrices and one 16-byte vector: 144 bytes per instance, so instance 2 starts at
// byte 288.
constexpr int kStride = 64 + 64 + 16;

InstancedProperty BenchEntry(FastPropertyName name, int builtin, int shape, int components, int offset)
{
    InstancedProperty entry;
    entry.name = name;
    // Every entry refers to buffer 0, which is why the fill can be handed the address of a single
    // data pointer.
    entry.constantBufferIndex = 0;
    entry.builtin = static_cast<uint32_t>(builtin);
    entry.merged = 0;
    entry.valueType = kInstancedFloat;
    entry.shape = static_cast<uint32_t>(shape);
    entry.components = static_cast<uint32_t>(components);
    entry.offset = static_cast<uint16_t>(offset);
    entry.stride = kStride;
    return entry;
}

struct FillEnvironment
{
    FillEnvironment() : material(kMemShader)
    {
        InitializeMemory();
        RegisterRuntimeInitializeAndCleanup::RunInitializations();
        tint.Init("_BenchFillTint");
        material.SetVector(tint, Vector4f(1, 2, 3, 4), 0);
        nodes.resize(kInstances);
        entries.resize(kInstances);
        for (int i = 0; i < kInstances; ++i)
        {
            // Zeroes the fields that are not set below, and so has to come before the matrix is
            // written. The cast to void* keeps compilers from warning about memset on a class
            // type.
            std::memset(static_cast<void*>(&nodes[i]), 0, sizeof(RenderNode));
            nodes[i].worldMatrix.SetIdentity();
            // Gives each node its own offset, and the 2 on the diagonal keeps the matrix from
            // being a pure translation. Node 5 has offset 5, so its inverse has offset -5 and 0.5
            // on the diagonal.
            nodes[i].worldMatrix.Get(0, 3) = static_cast<float>(i);
            nodes[i].worldMatrix.Get(1, 1) = 2.0f;
            entries[i].nodeIndex = static_cast<uint32_t>(i);
        }
        // As the layout has it: the two matrices, declared one after the other, combined.
        properties = {
            BenchEntry(FastPropertyName(), kInstancingBuiltinBothMatrices, kInstancedScalar, 32, 0),
            BenchEntry(GetInstancingBuiltinName(kInstancingBuiltinObjectToWorld), kInstancingBuiltinObjectToWorld, kInstancedMatrix, 16, 0),
            BenchEntry(GetInstancingBuiltinName(kInstancingBuiltinWorldToObject), kInstancingBuiltinWorldToObject, kInstancedMatrix, 16, 64),
            BenchEntry(tint, kInstancingBuiltinNone, kInstancedVector, 4, 128),
        };
        // The two single-matrix entries cover the same bytes as the combined entry: 32 components
        // of 4 bytes are 128, and the matrices lie at 0 and 64. BenchEntry sets merged to 0, so
        // the mark is added afterwards.
        properties[1].merged = 1;
        properties[2].merged = 1;
        buffer.resize(size_t(kInstances) * kStride);
        // Taken after the resize, since resizing the vector again could move its storage and leave
        // this pointer dangling.
        data = buffer.data();
    }
    FastPropertyName tint;
    ShaderPropertySheet material;
    std::vector<RenderNode> nodes;
    std::vector<InstanceNodeEntry> entries;
    std::vector<InstancedProperty> properties;
    std::vector<uint8_t> buffer;
    void* data = nullptr;
};

FillEnvironment& GetFillEnvironment()
{
    static FillEnvironment environment;
    return environment;
}

void BM_FillInstanceData511_Engine(benchmark::State& state)
{
    FillEnvironment& env = GetFillEnvironment();
    for (auto _ : state)
    {
        FillInstanceDataFromRenderNodes(env.properties.data(), static_cast<int>(env.properties.size()), &env.data, 0, kInstances, &env.material, env.entries.data(), env.nodes.data());
        benchmark::ClobberMemory();
    }
}

void BM_FillInstanceData511_Baseline(benchmark::State& state)
{
    FillEnvironment& env = GetFillEnvironment();
    const Vector4f tint(1, 2, 3, 4);
    for (auto _ : state)
    {
        uint8_t* out = env.buffer.data();
        for (int i = 0; i < kInstances; ++i, out += kStride)
        {
            const Matrix4x4f& world = env.nodes[i].worldMatrix;
            Matrix4x4f inverse;
            // A matrix that cannot be inverted yields zeros instead of an uninitialized result.
            // The nodes here have determinant 2, so the branch is a cost of the check and not a
            // path taken.
            if (!InvertMatrix4x4Affine(world, inverse))
                std::memset(inverse.m_Data, 0, 64);
            std::memcpy(out, world.m_Data, 64);
            std::memcpy(out + 64, inverse.m_Data, 64);
            std::memcpy(out + 128, &tint, 16);
        }
        benchmark::ClobberMemory();
    }
}
} // namespace

BENCHMARK(BM_FillInstanceData511_Engine);
BENCHMARK(BM_FillInstanceData511_Baseline);
