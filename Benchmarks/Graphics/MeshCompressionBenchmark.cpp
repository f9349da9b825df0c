// Compressed meshes beside the plain work they stand for:
//  - UnpackFloats: 10^6 items of 10 bits decoded with the word-at-a-time reader against a reader
//    that assembles each item bit by bit.
//  - Decompress100k: DecompressMeshData of a 100,000-vertex mesh (positions, normals, tangents,
//    one texture coordinate set, colours, two bones, 16-bit indices) at level 2 against reading the
//    same mesh's raw stored form with the binary reader.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Graphics/Mesh/CompressedMesh.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"

namespace
{
constexpr size_t kItems = 1000000;
constexpr uint32_t kVertices = 100000;

struct Environment
{
    PackedBitVectorFloat packed;
    std::vector<float> output = std::vector<float>(kItems);
    Mesh* source = nullptr;
    Mesh* target = nullptr;
    CompressedMesh record;
    std::vector<uint8_t> rawBytes;
    std::vector<uint8_t*> rawBlocks;

    Environment()
    {
        InitializeObjectClass();
        RegisterAllClasses(*GetTypeManager());
        GetTypeManager()->InitializeAllTypes();
        std::vector<float> values(kItems);
        for (size_t i = 0; i < kItems; ++i)
            values[i] = std::sin(float(i) * 0.001f);
        packed.PackFloats(values.data(), 1, sizeof(float), kItems, 10, false);

        source = MakeMesh();
        const ShaderChannelMask channels =
            kShaderChannelMaskVertex | kShaderChannelMaskNormal | kShaderChannelMaskTangent | kShaderChannelMaskTexCoord0 | kShaderChannelMaskColor;
        std::vector<BoneWeights4> skin(kVertices, BoneWeights4{{0.75f, 0.25f, 0, 0}, {0, 1, 0, 0}});
        source->SetBoneWeights(nullptr, 0);
        source->ResizeVertices(kVertices, channels);
        VertexData& v = source->GetWritableSharedData().m_VertexData;
        for (uint32_t i = 0; i < kVertices; ++i)
        {
            const float a = float(i) * 0.01f;
            v.MakeStrideIterator<Vector3f>(kShaderChannelVertex)[i] = Vector3f(std::cos(a), std::sin(a), float(i % 100) * 0.01f);
            v.MakeStrideIterator<Vector3f>(kShaderChannelNormal)[i] = Vector3f(std::cos(a), std::sin(a), 0.0f);
            float* t = &v.MakeStrideIterator<float>(kShaderChannelTangent)[i];
            t[0] = -std::sin(a), t[1] = std::cos(a), t[2] = 0, t[3] = 1;
            float* uv = &v.MakeStrideIterator<float>(kShaderChannelTexCoord0)[i];
            uv[0] = float(i % 317) / 317.0f, uv[1] = float(i % 211) / 211.0f;
            uint8_t* c = &v.MakeStrideIterator<uint8_t>(kShaderChannelColor)[i];
            c[0] = uint8_t(i), c[1] = uint8_t(i >> 8), c[2] = 128, c[3] = 255;
        }
        source->SetBoneWeights(skin.data(), skin.size());
        std::vector<uint16_t> indices(kVertices * 3 / 2);
        for (size_t i = 0; i < indices.size(); ++i)
            indices[i] = uint16_t(i % 65535);
        source->GetWritableSharedData().m_IndexBuffer.assign(reinterpret_cast<uint8_t*>(indices.data()),
            reinterpret_cast<uint8_t*>(indices.data() + indices.size()));
        CompressMeshData(record, *source, GetMeshCompressionBits(2));
        target = MakeMesh();

        BlockMemoryCacheWriter memory(kMemTempAlloc);
        BinaryWriteTransfer write;
        write.SetupWrite(memory, 0);
        source->TransferWrite(write);
        write.CompleteWriting();
        rawBytes.resize(memory.GetFileLength());
        MemoryCacherReadBlocks reader(memory.GetCacheBlocks(), memory.GetFileLength(), 256);
        reader.DirectRead(rawBytes.data(), 0, rawBytes.size());
    }
    static Mesh* MakeMesh()
    {
        return static_cast<Mesh*>(Object::Produce(&ClassType::Mesh, &ClassType::Mesh, 0, kMemBaseObject, kCreateObjectDefault));
    }
};

Environment& Env()
{
    static Environment s_Environment;
    return s_Environment;
}

void BM_UnpackFloats10Bit_Engine(benchmark::State& state)
{
    Environment& env = Env();
    for (auto _ : state)
    {
        env.packed.UnpackFloats(env.output.data(), 1, sizeof(float), 0, -1);
        benchmark::DoNotOptimize(env.output.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kItems));
}
BENCHMARK(BM_UnpackFloats10Bit_Engine)->Unit(benchmark::kMicrosecond);

void BM_UnpackFloats10Bit_Baseline(benchmark::State& state)
{
    Environment& env = Env();
    const PackedBitVectorFloat& p = env.packed;
    const int bits = p.m_BitSize;
    const double step = double(p.m_Range) / double((1u << bits) - 1u);
    for (auto _ : state)
    {
        uint64_t bit = 0;
        for (size_t i = 0; i < p.m_NumItems; ++i)
        {
            uint32_t q = 0;
            for (int b = 0; b < bits; ++b, ++bit)
                q |= uint32_t((p.m_Data[bit >> 3] >> (bit & 7)) & 1u) << b;
            env.output[i] = float(step * double(q) + double(p.m_Start));
        }
        benchmark::DoNotOptimize(env.output.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kItems));
}
BENCHMARK(BM_UnpackFloats10Bit_Baseline)->Unit(benchmark::kMicrosecond);

void BM_Decompress100k_Engine(benchmark::State& state)
{
    Environment& env = Env();
    for (auto _ : state)
    {
        if (!DecompressMeshData(env.record, *env.target))
            state.SkipWithError("the record was refused");
        benchmark::DoNotOptimize(env.target->GetVertexData().GetDataPtr());
    }
}
BENCHMARK(BM_Decompress100k_Engine)->Unit(benchmark::kMillisecond);

void BM_Decompress100k_Baseline(benchmark::State& state)
{
    Environment& env = Env();
    const size_t blockSize = 4096;
    std::vector<std::vector<uint8_t>> storage;
    std::vector<uint8_t*> blocks;
    for (size_t at = 0; at < env.rawBytes.size(); at += blockSize)
    {
        storage.emplace_back(blockSize, 0);
        std::memcpy(storage.back().data(), env.rawBytes.data() + at, std::min(blockSize, env.rawBytes.size() - at));
        blocks.push_back(storage.back().data());
    }
    for (auto _ : state)
    {
        MemoryCacherReadBlocks cacher(blocks.data(), env.rawBytes.size(), blockSize);
        BinaryReadTransfer read;
        read.SetupRead(0).InitRead(cacher, 0, env.rawBytes.size());
        env.target->TransferRead(read);
        benchmark::DoNotOptimize(env.target->GetVertexData().GetDataPtr());
    }
}
BENCHMARK(BM_Decompress100k_Baseline)->Unit(benchmark::kMillisecond);
} // namespace
