// Sprite paths against plain baselines doing the same work in process:
// - the batch copy of 10^6 vertices in the sprite layout (position + uv, colour, supplied normal)
//   and in a plain layout with two extra words, through the kernels against the generic rule;
// - a sprite render data's texture coordinates for 10^5 vertices against a loop writing the same
//   two floats per vertex;
// - 10^4 look-ups of an atlas's render-data map against std::unordered_map with a SpookyHash hasher.
#include <benchmark/benchmark.h>

#include <cstring>
#include <unordered_map>
#include <vector>

#include "Runtime/2D/Common/SpriteAtlas.h"
#include "Runtime/2D/Common/SpriteRenderData.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Mesh/TransformBatchVertices.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Utilities/SpookyHash.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
constexpr uint32_t kBatchVertices = 1000000;
constexpr uint32_t kTexCoordVertices = 100000;
constexpr uint32_t kAtlasKeys = 10000;

struct Environment
{
    RecordingGfxDevice device;
    Texture2D* texture = nullptr;
    SpriteRenderData* renderData = nullptr;
    std::vector<float> spriteVertices;  // 5 floats a vertex
    std::vector<float> plainVertices;   // 5 floats: position + 2 words
    std::vector<uint8_t> output;
    std::vector<float> baselineUV;
    std::vector<SpriteRenderDataKey> keys;
    SpriteAtlas::RenderDataMap* map = nullptr;
    Matrix4x4f matrix;

    Environment()
    {
        // Order matters here: classes are registered before types are initialised, and both come
        // before the first Object::Produce below.
        InitializeObjectClass();
        RegisterAllClasses(*GetTypeManager());
        GetTypeManager()->InitializeAllTypes();
        Texture::InitializeClass();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.npotSupport = 2;
        caps.maxTextureSize = 16384;
        // The limits are filled in by hand, with every texture format marked supported, so the
        // texture below does not depend on a real device's capabilities.
        for (bool& supported : caps.supportsTextureFormat)
            supported = true;
        SetGfxDevice(&device);
        texture = static_cast<Texture2D*>(Object::Produce(&ClassType::Texture2D, &ClassType::Texture2D, 0, kMemTexture, kCreateObjectDefault));
        texture->InitTexture(256, 128, kTexFormatRGBA32, 0, 1, 1, 0, kTexDim2D);

        uint32_t x = 12345;
        // A linear congruential generator with a fixed start, so the data repeats from run to run.
        // The upper 24 bits fit a float exactly and map to the range from -10 up to 10: an x >> 8
        // of 8388608 is half of 2^24 and gives 0.
        auto next = [&x] {
            x = x * 1664525u + 1013904223u;
            return float(x >> 8) / float(1u << 24) * 20.0f - 10.0f;
        };
        spriteVertices.resize(size_t(kBatchVertices) * 5);
        for (float& v : spriteVertices)
            v = next();
        // The same values in separate memory, so both layouts transform identical input.
        plainVertices = spriteVertices;
        // Room for 52 bytes a vertex, 52,000,000 in all, allocated once so that the batch
        // benchmarks don't size it while timed.
        output.resize(size_t(kBatchVertices) * 52);
        for (int i = 0; i < 16; ++i)
            matrix.GetPtr()[i] = next();

        renderData = new SpriteRenderData();
        renderData->texture = PPtr<Texture2D>(texture);
        renderData->settingsRaw = 1u << 2;
        // This reference is given back by the Release after the positions are written; the
        // benchmarks later reach the mesh through renderData.
        SharedMeshData* mesh = renderData->AcquireUniqueSharedMeshData();
        mesh->m_VertexData.Resize(kTexCoordVertices, kShaderChannelMaskVertex | kShaderChannelMaskTexCoord0, 0, kDefaultVertexStreamsLayout,
            kDefaultChannelFormats);
        StrideIterator<Vector3f> p = mesh->m_VertexData.MakeStrideIterator<Vector3f>(kShaderChannelVertex);
        // Only positions are written; the texture coordinates are what the benchmark regenerates.
        for (uint32_t i = 0; i < kTexCoordVertices; ++i)
            p[i] = Vector3f(next(), next(), 0.0f);
        mesh->Release();
        baselineUV.resize(size_t(kTexCoordVertices) * 5);

        map = new SpriteAtlas::RenderDataMap(kMemSpriteAtlas);
        for (uint32_t i = 0; i < kAtlasKeys; ++i)
        {
            SpriteRenderDataKey key;
            for (uint32_t& word : key.first.data)
                word = uint32_t(next() * 1e6f);
            // Makes the keys distinct whatever the first half holds, since i * 7919 differs for
            // each i. No key therefore repeats an earlier one.
            key.second = SInt64(i) * 7919;
            keys.push_back(key);
            SpriteAtlasData data;
            // The payload is the key's number, so a complete lookup pass sums 0 to 9999, which is
            // 49,995,000, in either map.
            data.settingsRaw = i;
            map->Insert(key, data);
        }
    }
};

Environment& Env()
{
    static Environment environment;
    return environment;
}

// Describes the interleaved block: 5 floats make the stride of 20 bytes, and the extra data starts
// 3 floats in, past the position, with 2 floats or 8 bytes of it per vertex. The source only
// points into env, which has to outlive it.
BatchTransformSource SpriteSource(Environment& env)
{
    BatchTransformSource source;
    source.vertices = env.spriteVertices.data();
    source.count = kBatchVertices;
    source.stride = 20;
    source.extra = env.spriteVertices.data() + 3;
    source.extraSize = 8;
    source.extraStride = 20;
    return source;
}

// Count, strides and sizes carry over from the sprite source; just the two pointers move to the
// plain array.
BatchTransformSource PlainSource(Environment& env)
{
    BatchTransformSource source = SpriteSource(env);
    source.vertices = env.plainVertices.data();
    source.extra = env.plainVertices.data() + 3;
    return source;
}

// The word 0xFF8040C0 occupies the upper 32 bits. It is widened before the shift because shifting
// a 32-bit value by 32 is undefined.
constexpr uint64_t kSpriteFlags = (uint64_t(0xFF8040C0u) << 32) | kBatchWriteColor | kBatchSuppliedBackFacing | kBatchWriteNormal;

void BM_BatchSpriteLayout_Engine(benchmark::State& state)
{
    Environment& env = Env();
    const BatchTransformSource source = SpriteSource(env);
    for (auto _ : state)
    {
        TransformBatchVertices(env.output.data(), env.matrix, source, kSpriteFlags);
        benchmark::DoNotOptimize(env.output.data());
    }
}

void BM_BatchSpriteLayout_Baseline(benchmark::State& state)
{
    Environment& env = Env();
    const BatchTransformSource source = SpriteSource(env);
    for (auto _ : state)
    {
        TransformBatchVerticesGeneric(env.output.data(), env.matrix, source, kSpriteFlags);
        benchmark::DoNotOptimize(env.output.data());
    }
}

void BM_BatchPlainTwoWords_Engine(benchmark::State& state)
{
    Environment& env = Env();
    const BatchTransformSource source = PlainSource(env);
    for (auto _ : state)
    {
        // Zero flags: no colour or normal is requested, in contrast to the sprite benchmarks
        // above.
        TransformBatchVertices(env.output.data(), env.matrix, source, 0);
        benchmark::DoNotOptimize(env.output.data());
    }
}

void BM_BatchPlainTwoWords_Baseline(benchmark::State& state)
{
    Environment& env = Env();
    const BatchTransformSource source = PlainSource(env);
    for (auto _ : state)
    {
        TransformBatchVerticesGeneric(env.output.data(), env.matrix, source, 0);
        benchmark::DoNotOptimize(env.output.data());
    }
}

void BM_SpriteTexCoords_Engine(benchmark::State& state)
{
    Environment& env = Env();
    for (auto _ : state)
    {
        env.renderData->RegenerateTexCoords(true, Vector2f(0.5f, 0.5f), Rectf{0, 0, 32, 32});
        benchmark::DoNotOptimize(env.renderData->GetSharedMeshData());
    }
}

// The same two floats per vertex (position over the texture size) in the same interleaved block.
void BM_SpriteTexCoords_Baseline(benchmark::State& state)
{
    Environment& env = Env();
    const SharedMeshData& mesh = *env.renderData->GetSharedMeshData();
    // Copied once before timing: 100,000 vertices of 20 bytes, so the loop finds the same
    // positions at the same spacing.
    std::memcpy(env.baselineUV.data(), mesh.m_VertexData.GetDataPtr(), env.baselineUV.size() * sizeof(float));
    const float W = 256.0f, H = 128.0f;
    for (auto _ : state)
    {
        float* v = env.baselineUV.data();
        for (uint32_t i = 0; i < kTexCoordVertices; ++i, v += 5)
        {
            // The loop reads floats 0 and 1 and writes 3 and 4, so each pass repeats the same
            // work. An x of 8 becomes 8 / 256 = 0.03125.
            v[3] = v[0] / W;
            v[4] = v[1] / H;
        }
        benchmark::DoNotOptimize(env.baselineUV.data());
    }
}

struct SpookyKeyHash
{
    size_t operator()(const SpriteRenderDataKey& key) const
    {
        uint8_t bytes[24];
        // The two key halves are packed into 24 contiguous bytes, which keeps any struct padding
        // out of the hash. Only the first 64 bits of the result are used.
        std::memcpy(bytes, key.first.data, 16);
        std::memcpy(bytes + 16, &key.second, 8);
        uint64_t h1 = 0, h2 = 0;
        SpookyHash128(bytes, 24, &h1, &h2);
        return size_t(h1);
    }
};
struct KeyEqual
{
    // Compares the same two fields that the hash covers, so equal keys hash alike, as
    // unordered_map requires.
    bool operator()(const SpriteRenderDataKey& a, const SpriteRenderDataKey& b) const { return a.first == b.first && a.second == b.second; }
};

void BM_AtlasMapLookup_Engine(benchmark::State& state)
{
    Environment& env = Env();
    for (auto _ : state)
    {
        uint32_t sum = 0;
        // Every key here was inserted by the constructor, so Find's result is used without a null
        // check.
        for (const SpriteRenderDataKey& key : env.keys)
            sum += env.map->Find(key)->settingsRaw;
        benchmark::DoNotOptimize(sum);
    }
}

void BM_AtlasMapLookup_Baseline(benchmark::State& state)
{
    Environment& env = Env();
    // Filled once by the lambda and kept, because the library may call this function several times
    // while choosing an iteration count.
    static std::unordered_map<SpriteRenderDataKey, SpriteAtlasData, SpookyKeyHash, KeyEqual> map = [&env] {
        std::unordered_map<SpriteRenderDataKey, SpriteAtlasData, SpookyKeyHash, KeyEqual> m;
        for (uint32_t i = 0; i < kAtlasKeys; ++i)
        {
            SpriteAtlasData data;
            data.settingsRaw = i;
            m.emplace(env.keys[i], data);
        }
        return m;
    }();
    for (auto _ : state)
    {
        uint32_t sum = 0;
        for (const SpriteRenderDataKey& key : env.keys)
            sum += map.find(key)->second.settingsRaw;
        benchmark::DoNotOptimize(sum);
    }
}
} // namespace

BENCHMARK(BM_BatchSpriteLayout_Engine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BatchSpriteLayout_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BatchPlainTwoWords_Engine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BatchPlainTwoWords_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpriteTexCoords_Engine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpriteTexCoords_Baseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AtlasMapLookup_Engine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AtlasMapLookup_Baseline)->Unit(benchmark::kMicrosecond);
