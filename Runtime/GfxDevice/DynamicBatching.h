// Dynamic batching: small meshes of one material pass, topology and vertex layout transformed to
// world space on the CPU and appended into one DynamicVBO chunk, drawn with one call. The state
// the device keeps for the open batch, and the helpers the batching and the sprite renderer share
// (layout tests, channel-mask gaps, index rebasing, vertex copying). Follows the device's thread.
#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"
#include "Runtime/Math/Matrix4x4.h"

struct BatchVertexLayout;

// A DynamicBatchMesh channel-flags bit: the transform source is a PackedBatchSource (the packed
// batch transformation with its constant colour and mirroring), not a BatchVertexLayout.
constexpr uint32_t kDynamicBatchPackedSource = 0x80000000u;

// The batch being built between GfxDevice::BeginDynamicBatching and GfxDevice::EndDynamicBatching.
struct DynamicBatchingState
{
    uint8_t chunkAcquired = 0;
    uint64_t startTicks = 0;
    uint32_t channelMask = 0;
    uint32_t drawValue = 0;
    uint32_t maxVertices = 0;
    uint32_t maxIndices = 0; // quads already counted as 6 triangle indices per 4
    uint32_t verticesWritten = 0;
    uint32_t indicesWritten = 0;
    uint32_t meshesBatched = 0;
    int32_t topology = 0;
    uint32_t stride = 0;
    DynamicVBOChunkHandle chunk;
    uint8_t* vertexWrite = nullptr;
    uint16_t* indexWrite = nullptr;
    void* vertexDeclaration = nullptr;
};

// Position, normal and tangent in floats, and texture coordinates taking a multiple of 4 bytes.
bool IsVertexLayoutBatchable(const VertexChannelsLayout& layout);
// Colour and texture coordinates among the mask's bits 2 to 6 have the reference's format and dimension.
bool IsSameVertexLayout(const VertexChannelsLayout& layout, uint32_t channelMask, const VertexChannelsLayout& reference);
// Sets every bit between the lowest and the highest set bit among bits 2 to 6.
uint32_t FillChannelMaskGaps(uint32_t channelMask);
// Writes source index - firstVertex + baseVertex for each index; a stitched strip repeats the
// previous batch index and its own first one before itself (only when an index was written
// before it) and its last one after itself when its count is odd. Returns the indices written.
uint32_t WriteRebasedIndices(uint16_t* destination, const uint16_t* source, uint32_t count, uint32_t firstVertex, uint32_t baseVertex,
    bool stitch, bool previousIndexWritten);
// Transforms positions, normals (flag 2) and tangents (flag 0x80) of `count` vertices from
// `firstVertex` and copies the other channels (flags 4 to 0x40); returns the count.
uint32_t CopyBatchVertices(void* destination, const BatchVertexLayout& layout, const void* vertexData, uint32_t firstVertex, uint32_t count,
    uint32_t channelFlags, const Matrix4x4f& transform);
// Primitives of `indexCount` indices of a topology.
uint64_t BatchedPrimitiveCount(int topology, uint32_t indexCount);
