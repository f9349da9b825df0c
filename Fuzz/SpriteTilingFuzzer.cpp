// Counts and fills sliced and tiled sprite geometry for fuzzed borders, sizes, pivots, modes and
// thresholds: a mesh sized from the counts (within the limits) must take the whole fill, and a
// mesh of one quad must stop the fill at its allocation. Nothing may be written past either.
#include <cstdint>
#include <cstring>

#include "Runtime/2D/Common/SpriteTiling.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Memory/MemoryManager.h"

namespace
{
struct TilingFuzzInput
{
    float border[4];
    float spriteSize[2];
    float size[2];
    float pivot[2];
    float threshold;
    uint8_t mode;
    uint8_t adaptive;
    uint8_t pad[2];
};

void FillInto(SlicedMeshJobData& data, int32_t vertices, int32_t indices)
{
    SharedMeshData* mesh = ONDREL_NEW(SharedMeshData, kMemSprites)(kMemSprites);
    const ShaderChannelMask keep = kShaderChannelMaskVertex | kShaderChannelMaskTexCoord0;
    mesh->m_VertexData.Resize(uint32_t(vertices), keep, 0, kDefaultVertexStreamsLayout, kDefaultChannelFormats);
    mesh->m_IndexBuffer.resize_initialized(size_t(indices) * 2, 0);
    data.mesh = mesh;
    FillSlicedOrTiledMesh(data);
    data.mesh = nullptr;
    mesh->Release();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TilingFuzzInput input;
    if (size < sizeof(input))
        return 0;
    std::memcpy(&input, data, sizeof(input));
    SlicedMeshJobData job;
    job.sliceCount = ComputeNineSlices(Vector4f(input.border[0], input.border[1], input.border[2], input.border[3]),
        Vector2f(input.spriteSize[0], input.spriteSize[1]), Vector2f(input.size[0], input.size[1]), Vector2f(input.pivot[0], input.pivot[1]),
        job.slices);
    if (job.sliceCount < 0 || job.sliceCount > kMaxSpriteSlices)
        __builtin_trap();
    job.drawMode = (input.mode & 1) != 0 ? kSpriteDrawModeTiled : kSpriteDrawModeSliced;
    job.adaptive = input.adaptive & 1;
    for (float& t : job.threshold)
        t = input.threshold;
    job.spriteSize = Vector2f(input.spriteSize[0], input.spriteSize[1]);
    const SlicedGeometryCount counts = CountSlicedOrTiledGeometry(job);
    if (counts.vertices < 0 || counts.indices < 0)
        __builtin_trap();
    if (counts.vertices >= 1 && counts.vertices <= kMaxSlicedSpriteVertices && counts.indices >= 1 && counts.indices <= kMaxSlicedSpriteIndices)
        FillInto(job, counts.vertices, counts.indices);
    FillInto(job, 4, 6);
    return 0;
}
