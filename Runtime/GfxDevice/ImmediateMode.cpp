// GL-style immediate mode: vertices collected into DynamicVBO chunks of 768 and drawn at the end
// of a primitive (or when a chunk is full, continuing strips in the next chunk).
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ImmediateModeState.h"
#include "Runtime/Graphics/Mesh/VertexFormat.h"
#include "Runtime/Logging/LogAssert.h"

namespace ImmediateModeDetail
{
constexpr uint32_t kStride = sizeof(ImmediateVertex);
constexpr int kVertexStage = 1; // the stage whose program a draw needs

// Counts whole primitives only: 7 vertices make 2 triangles, or 5 in a strip. The strip cases test
// n first because it is unsigned, and n - 2 would wrap for 0 or 1. An unlisted topology gives 0,
// which ImmediateEnd takes as nothing to draw.
uint32_t PrimitiveCount(int topology, uint32_t n)
{
    switch (topology)
    {
    case kPrimitiveTriangles: return n / 3;
    case kPrimitiveTriangleStrip: return n >= 2 ? n - 2 : 0;
    case kPrimitiveQuads: return n / 4;
    case kPrimitiveLines: return n / 2;
    case kPrimitiveLineStrip: return n >= 1 ? n - 1 : 0;
    case kPrimitivePoints: return n;
    default: return 0;
    }
}

void SetChannel(VertexChannelInfo& channel, uint8_t offset, uint8_t dimension)
{
    channel.stream = 0;
    channel.offset = offset;
    channel.format = kVertexFormatFloat;
    channel.dimension = dimension;
}

// Opens a chunk for the state's topology; the write pointer stays null when none can be had.
void AcquireChunk(GfxDevice& device, ImmediateModeState& state)
{
    state.chunk = DynamicVBOChunkHandle();
    state.writePointer = nullptr;
    if (device.GetDynamicVBO().GetChunk(kStride, ImmediateModeState::kChunkVertices, 0, 0, state.topology, state.chunk))
        state.writePointer = static_cast<uint8_t*>(state.chunk.vertexPointer);
}

// Needs an open chunk with room left, which ImmediateVertex ensures by replacing the chunk as soon
// as the count reaches kChunkVertices.
void WriteVertex(ImmediateModeState& state, const ImmediateVertex& vertex)
{
    std::memcpy(state.writePointer, &vertex, kStride);
    state.writePointer += kStride;
    ++state.vertexCount;
}
} // namespace ImmediateModeDetail

ImmediateModeState::ImmediateModeState(GfxDevice* owner) : device(owner)
{
    using namespace ImmediateModeDetail;
    // These offsets must match the fields of ImmediateVertex, as WriteVertex copies the struct
    // whole: position at 0, normal at 12, colour at 24, and texture coordinates from 40 in steps
    // of 12, the last at 76.
    SetChannel(vertexFormat.channels[kShaderChannelVertex], 0, 3);
    SetChannel(vertexFormat.channels[kShaderChannelNormal], 12, 3);
    SetChannel(vertexFormat.channels[kShaderChannelColor], 24, 4);
    for (int unit = 0; unit < 4; ++unit)
        SetChannel(vertexFormat.channels[kShaderChannelTexCoord0 + unit], static_cast<uint8_t>(40 + 12 * unit), 3);
    ResetCurrentAttributes();
}

// Channels outside the mask are reset to a default entry while the others keep their offsets,
// since a vertex in the chunk has the full stride whatever the mask.
VertexChannelsLayout ImmediateModeState::GetLayoutForChannels(uint32_t mask) const
{
    VertexChannelsLayout layout = vertexFormat;
    for (int channel = 0; channel < kVertexChannelCount; ++channel)
        if ((mask & (1u << channel)) == 0)
            layout.channels[channel] = VertexChannelInfo();
    return layout;
}

void GfxDevice::ImmediateVertex(float x, float y, float z)
{
    using namespace ImmediateModeDetail;
    ImmediateModeState* state = m_Immediate;
    if (state == nullptr || !state->IsOpen())
        return;
    state->current.position[0] = x;
    state->current.position[1] = y;
    state->current.position[2] = z;
    WriteVertex(*state, state->current);
    // Keeps the last vertex but one, number 767 of 768, because a triangle strip needs its last
    // two vertices to go on and the next call overwrites current.
    if (state->vertexCount == ImmediateModeState::kChunkVertices - 1 && state->topology == kPrimitiveTriangleStrip)
        state->saved = state->current;
    // 768 divides by 2, 3 and 4, so a list of lines, triangles or quads is not cut in the middle
    // of a primitive.
    if (state->vertexCount != ImmediateModeState::kChunkVertices)
        return;
    // The chunk is full: draw it and go on in a new one.
    ImmediateEnd();
    AcquireChunk(*this, *state);
    if (!state->IsOpen())
        return;
    if (state->topology == kPrimitiveTriangleStrip)
    {
        // The even chunk size keeps the winding: a full chunk draws 766 triangles, so the next one
        // falls on an even position both in the whole strip and in the new chunk.
        WriteVertex(*state, state->saved);
        WriteVertex(*state, state->current);
    }
    else if (state->topology == kPrimitiveLineStrip)
        WriteVertex(*state, state->current); // the strip goes on from its last vertex
}

void GfxDevice::ImmediateNormal(float x, float y, float z)
{
    if (m_Immediate == nullptr)
        return;
    m_Immediate->current.normal[0] = x;
    m_Immediate->current.normal[1] = y;
    m_Immediate->current.normal[2] = z;
}

void GfxDevice::ImmediateColor(float r, float g, float b, float a)
{
    if (m_Immediate == nullptr)
        return;
    float* c = m_Immediate->current.color;
    c[0] = r;
    c[1] = g;
    c[2] = b;
    c[3] = a;
}

void GfxDevice::ImmediateTexCoordAll(float x, float y, float z)
{
    for (int unit = 0; unit < 4; ++unit)
        ImmediateTexCoord(unit, x, y, z);
}

void GfxDevice::ImmediateTexCoord(int unit, float x, float y, float z)
{
    if (m_Immediate == nullptr || unit < 0 || unit > 3)
        return;
    float* t = m_Immediate->current.texCoords[unit];
    t[0] = x;
    t[1] = y;
    t[2] = z;
}

// Ignored while a primitive is open. If no chunk can be had, the state stays closed and vertices
// are dropped until a later begin succeeds.
void GfxDevice::ImmediateBegin(int topology, uint32_t channelMask)
{
    using namespace ImmediateModeDetail;
    ImmediateModeState* state = m_Immediate;
    if (state == nullptr || state->IsOpen())
        return;
    state->channelMask = channelMask == 0xFFFFFFFFu ? ImmediateModeState::kAllChannels : channelMask;
    state->topology = topology;
    state->skipPassCheck = 0;
    AcquireChunk(*this, *state);
    state->ResetCurrentAttributes();
    state->vertexCount = 0;
}

void GfxDevice::ImmediateEnd()
{
    using namespace ImmediateModeDetail;
    ImmediateModeState* state = m_Immediate;
    if (state == nullptr || !state->IsOpen())
        return;
    const uint32_t primitives = PrimitiveCount(state->topology, state->vertexCount);
    bool passSet = true;
    if (state->skipPassCheck == 0 && !IsShaderActive(kVertexStage))
    {
        ErrorString("GL.End requires material.SetPass before!");
        passSet = false;
    }
    void* declaration = GetVertexDeclaration(state->GetLayoutForChannels(state->channelMask));
    DynamicVBO& vbo = GetDynamicVBO();
    // The chunk is released with the count really written, and before the draw. This happens even
    // when nothing is drawn, so an empty or refused primitive does not keep its chunk.
    vbo.ReleaseChunk(state->chunk, state->vertexCount, 0);
    if (primitives != 0 && passSet)
        vbo.DrawChunk(state->chunk, state->channelMask, state->channelMask, declaration, nullptr, 0);
    state->writePointer = nullptr;
    state->chunk = DynamicVBOChunkHandle();
    // ImmediateVertex relies on this 0 when it opens the next chunk without a new begin, as
    // AcquireChunk leaves the count alone.
    state->vertexCount = 0;
}
