/*
 * Merges small meshes into one draw by appending their transformed vertices and rebased 16-bit
 * indices to a single streaming chunk. The order is fixed: BeginDynamicBatching opens the chunk,
 * DynamicBatchMesh appends one mesh per call, and EndDynamicBatching releases and draws it. The
 * three share m_Batching, whose write pointers and counters move on together after each mesh.
 * While chunkAcquired is 0, adding and ending return at once, so nothing is written or drawn after
 * a failed begin.
 */
#include "Runtime/GfxDevice/DynamicBatching.h"

#include <chrono>
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/TransformBatchVertices.h"
#include "Runtime/Graphics/Mesh/VertexFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/Format.h"

namespace DynamicBatchingDetail
{
// The value is in the clock's own tick unit and only differences mean anything; a steady clock
// keeps them from going negative.
uint64_t NowTicks()
{
    return static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

bool HasNonFloatChannel(const VertexChannelInfo& channel)
{
    return channel.dimension != 0 && channel.format != kVertexFormatFloat;
}
} // namespace DynamicBatchingDetail

bool IsVertexLayoutBatchable(const VertexChannelsLayout& layout)
{
    using namespace DynamicBatchingDetail;
    if (HasNonFloatChannel(layout.channels[kShaderChannelVertex]) || HasNonFloatChannel(layout.channels[kShaderChannelNormal]) ||
        HasNonFloatChannel(layout.channels[kShaderChannelTangent]))
        return false;
    // The sum over the four channels is tested, not each one. A single channel of a 2-byte format
    // passes with dimension 2 (4 bytes) and fails with dimension 3 (6 bytes).
    int bytes = 0;
    for (int channel = kShaderChannelTexCoord0; channel <= kShaderChannelTexCoord3; ++channel)
        bytes += layout.channels[channel].dimension * GetVertexFormatSize(layout.channels[channel].format);
    return bytes % 4 == 0;
}

bool IsSameVertexLayout(const VertexChannelsLayout& layout, uint32_t channelMask, const VertexChannelsLayout& reference)
{
    for (int channel = kShaderChannelColor; channel <= kShaderChannelTexCoord3; ++channel)
    {
        if ((channelMask & (1u << channel)) == 0)
            continue;
        if (layout.channels[channel].format != reference.channels[channel].format ||
            layout.channels[channel].dimension != reference.channels[channel].dimension)
            return false;
    }
    return true;
}

uint32_t FillChannelMaskGaps(uint32_t channelMask)
{
    const uint32_t middle = channelMask & 0x7Cu;
    // The bit scans below are undefined for 0.
    if (middle == 0)
        return channelMask;
    const int low = __builtin_ctz(middle);
    const int high = 31 - __builtin_clz(middle);
    // Ones from bit low up to bit high. For mask 0x49, middle is 0x48, low is 3 and high is 6, so
    // the span is 0x7F without 0x07, which is 0x78, and the result is 0x79.
    const uint32_t span = ((1u << (high + 1)) - 1u) & ~((1u << low) - 1u);
    return channelMask | span;
}

// Stitching keeps the running index count even, so each mesh's own first index lands on an even
// position and its triangles keep their winding. Strips 0 1 2 and 0 1 2 3 with base vertices 0 and
// 3 become 0 1 2 2, then 2 3 3 4 5 6; the triangles with a repeated index have no area.
uint32_t WriteRebasedIndices(uint16_t* destination, const uint16_t* source, uint32_t count, uint32_t firstVertex, uint32_t baseVertex,
    bool stitch, bool previousIndexWritten)
{
    if (count == 0)
        return 0;
    auto rebase = [firstVertex, baseVertex](uint16_t index) {
        // Source indices count from the start of the vertex data, but the copy starts at
        // firstVertex. With firstVertex 8 and baseVertex 100, index 10 becomes 102. The result
        // must stay below 65536 or the cast cuts it.
        return static_cast<uint16_t>(static_cast<uint32_t>(index) - firstVertex + baseVertex);
    };
    uint32_t written = 0;
    if (stitch && previousIndexWritten)
    {
        // Reads the index just before destination, so the pointer must follow earlier output in
        // the same buffer.
        destination[0] = destination[-1];
        destination[1] = rebase(source[0]);
        written = 2;
    }
    for (uint32_t i = 0; i < count; ++i)
        destination[written + i] = rebase(source[i]);
    written += count;
    if (stitch && (count & 1u) != 0)
    {
        destination[written] = destination[written - 1];
        ++written;
    }
    return written;
}

uint32_t CopyBatchVertices(void* destination, const BatchVertexLayout& layout, const void* vertexData, uint32_t firstVertex, uint32_t count,
    uint32_t channelFlags, const Matrix4x4f& transform)
{
    const uint8_t* source = static_cast<const uint8_t*>(vertexData) + static_cast<size_t>(firstVertex) * layout.stride;
    // An absent normal or tangent is passed as offset -1. Colour and texture coordinates go
    // together: one bit of 0x7C brings the whole block of otherSize bytes.
    TransformBatchVertices(destination, source, count, layout.positionOffset, (channelFlags & 2u) != 0 ? layout.normalOffset : -1,
        (channelFlags & 0x80u) != 0 ? layout.tangentOffset : -1, layout.stride, layout.otherOffset,
        (channelFlags & 0x7Cu) != 0 ? layout.otherSize : 0, transform);
    return count;
}

uint64_t BatchedPrimitiveCount(int topology, uint32_t indexCount)
{
    // Incomplete primitives are dropped: 7 indices make 2 triangles. The strip cases test the
    // count first because the unsigned subtraction would wrap on shorter input.
    switch (topology)
    {
    case kPrimitiveTriangles: return indexCount / 3;
    case kPrimitiveTriangleStrip: return indexCount >= 2 ? indexCount - 2 : 0;
    case kPrimitiveQuads: return 2 * (indexCount / 4);
    case kPrimitiveLines: return indexCount / 2;
    case kPrimitiveLineStrip: return indexCount >= 1 ? indexCount - 1 : 0;
    case kPrimitivePoints: return indexCount;
    default: return 0;
    }
}

void GfxDevice::BeginDynamicBatching(uint32_t channelMask, uint32_t drawValue, uint32_t stride, void* vertexDeclaration,
    uint32_t vertexCount, uint32_t indexCount, int topology)
{
    DynamicBatchingState& batch = m_Batching;
    batch.startTicks = DynamicBatchingDetail::NowTicks();
    batch.channelMask = channelMask;
    batch.drawValue = drawValue;
    batch.stride = stride;
    batch.vertexDeclaration = vertexDeclaration;
    batch.maxVertices = vertexCount;
    // DynamicBatchMesh splits quads, so 8 quad indices need room for 12. For strips the caller's
    // count must already include the stitching indices.
    batch.maxIndices = topology == kPrimitiveQuads ? 6 * (indexCount / 4) : indexCount;
    batch.topology = topology;
    batch.verticesWritten = 0;
    batch.indicesWritten = 0;
    batch.meshesBatched = 0;
    // An empty handle makes GetChunk allocate a new id instead of overwriting the record of an
    // earlier chunk of this frame.
    batch.chunk = DynamicVBOChunkHandle();
    batch.chunkAcquired = 0;
    batch.vertexWrite = nullptr;
    batch.indexWrite = nullptr;
    // Batched indices are 16-bit.
    if (vertexCount > 65536)
    {
        ErrorString(Format("BeginDynamicBatching: %u vertices do not fit 16-bit indices", vertexCount));
        return;
    }
    // Quads reach the chunk already split, so asking for triangles keeps the VBO's own quad
    // emulation out of it.
    const int chunkTopology = topology == kPrimitiveQuads ? kPrimitiveTriangles : topology;
    if (!GetDynamicVBO().GetChunk(stride, vertexCount, 2, batch.maxIndices, chunkTopology, batch.chunk))
        return;
    batch.chunkAcquired = 1;
    batch.vertexWrite = static_cast<uint8_t*>(batch.chunk.vertexPointer);
    batch.indexWrite = static_cast<uint16_t*>(batch.chunk.indexPointer);
}

// The kDynamicBatchPackedSource flag alone decides which type transformSource is cast to, so it
// must match the object passed. In the packed case the vertices come from the packed source, and
// vertexData is only checked for null.
void GfxDevice::DynamicBatchMesh(const void* transformSource, const void* vertexData, uint32_t firstVertex, uint32_t vertexCount,
    const void* indexData, uint32_t indexCount, uint32_t channelFlags, const Matrix4x4f& transform)
{
    DynamicBatchingState& batch = m_Batching;
    if (!batch.chunkAcquired || transformSource == nullptr || vertexData == nullptr)
        return;
    const bool quads = batch.topology == kPrimitiveQuads;
    const bool strip = batch.topology == kPrimitiveTriangleStrip;
    const uint32_t convertedIndices = quads ? 6 * (indexCount / 4) : indexCount;
    // Never write past the chunk: a mesh that does not fit is left out.
    const uint32_t worstIndices = convertedIndices + (strip ? 3 : 0);
    // The 3 spare strip indices are two for the join and one for an odd count, demanded even when
    // unused: a strip of 4 needs 7 free. Testing before any write leaves the batch unchanged when
    // a mesh is refused.
    if (batch.verticesWritten + vertexCount > batch.maxVertices || batch.indicesWritten + worstIndices > batch.maxIndices ||
        (indexCount != 0 && indexData == nullptr))
    {
        ErrorString("DynamicBatchMesh: the mesh does not fit the batch it was added to");
        return;
    }

    const uint16_t* indices = static_cast<const uint16_t*>(indexData);
    dynamic_array<uint16_t> triangles(kMemTempAlloc);
    if (quads && indexCount != 0)
    {
        triangles.resize_uninitialized(convertedIndices);
        // Quad 0 1 2 3 becomes triangles 0 1 2 and 0 2 3; leftover indices that do not fill a quad
        // are dropped.
        for (uint32_t q = 0; q < indexCount / 4; ++q)
        {
            const uint16_t* quad = indices + 4 * q;
            uint16_t* out = triangles.data() + 6 * q;
            out[0] = quad[0];
            out[1] = quad[1];
            out[2] = quad[2];
            out[3] = quad[0];
            out[4] = quad[2];
            out[5] = quad[3];
        }
        indices = triangles.data();
    }
    // verticesWritten still excludes this mesh, so it is the position its first vertex will take.
    // The counters must therefore move only after both writes.
    const uint32_t written = WriteRebasedIndices(batch.indexWrite, indices, convertedIndices, firstVertex, batch.verticesWritten, strip,
        batch.indicesWritten != 0);
    if ((channelFlags & kDynamicBatchPackedSource) != 0)
    {
        const PackedBatchSource& packed = *static_cast<const PackedBatchSource*>(transformSource);
        // Works on a copy, because the start pointers and count are changed for this mesh while
        // the caller's source stays as it was.
        BatchTransformSource source = packed.source;
        source.vertices = static_cast<const uint8_t*>(source.vertices) + size_t(firstVertex) * source.stride;
        if (source.extra != nullptr)
            source.extra = static_cast<const uint8_t*>(source.extra) + size_t(firstVertex) * source.extraStride;
        source.count = vertexCount;
        TransformBatchVertices(batch.vertexWrite, transform, source, packed.flagsAndColour);
    }
    else
    {
        const BatchVertexLayout& layout = *static_cast<const BatchVertexLayout*>(transformSource);
        CopyBatchVertices(batch.vertexWrite, layout, vertexData, firstVertex, vertexCount, channelFlags, transform);
    }
    // Advancing by the batch stride requires the transform to have written vertices of exactly
    // that size.
    batch.vertexWrite += static_cast<size_t>(vertexCount) * batch.stride;
    batch.indexWrite += written;
    batch.indicesWritten += written;
    batch.verticesWritten += vertexCount;
    batch.meshesBatched += 1;
}

void GfxDevice::EndDynamicBatching(uint32_t transformType)
{
    DynamicBatchingState& batch = m_Batching;
    if (!batch.chunkAcquired)
        return;
    DynamicVBO& vbo = GetDynamicVBO();
    // Release must precede the draw: it records the counts really written, which DrawChunk uses
    // when it gets no ranges.
    vbo.ReleaseChunk(batch.chunk, batch.verticesWritten, batch.indicesWritten);
    // The vertices are already in world space, so any other matrix would transform them a second
    // time. The earlier matrix is not put back here.
    Matrix4x4f identity;
    identity.SetIdentity();
    SetWorldMatrixAndType(identity, transformType);
    vbo.DrawChunk(batch.chunk, batch.channelMask, batch.drawValue, batch.vertexDeclaration, nullptr, 0);
    batch.chunk = DynamicVBOChunkHandle();
    batch.chunkAcquired = 0;

    GfxDeviceDrawStats& stats = m_Stats.GetDrawStats();
    // A batch that received no mesh draws nothing but still counts as one here.
    stats.dynamicBatches += 1;
    stats.dynamicBatchedMeshes += batch.meshesBatched;
    stats.dynamicBatchingTicks += DynamicBatchingDetail::NowTicks() - batch.startTicks;
    stats.dynamicBatchedPrimitives += BatchedPrimitiveCount(batch.topology, batch.indicesWritten);
    stats.dynamicBatchedVertices += batch.verticesWritten;
}
