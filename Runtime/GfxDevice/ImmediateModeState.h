// The device's immediate-mode state: the current vertex attributes and the primitive being
// collected into a DynamicVBO chunk between GfxDevice::ImmediateBegin and GfxDevice::ImmediateEnd.
// Owned by the device (created by its constructor); follows the device's thread.
#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"

class GfxDevice;

// One immediate-mode vertex: 88 bytes, all floats.
struct ImmediateVertex
{
    float position[3];
    float normal[3];
    float color[4];
    float texCoords[4][3];
};
static_assert(sizeof(ImmediateVertex) == 88, "the immediate-mode vertex layout is 88 bytes");

struct ImmediateModeState
{
    static constexpr uint32_t kAllChannels = 127;
    // A multiple of 2, 3 and 4, so that lists of lines, triangles and quads split on primitive boundaries.
    static constexpr uint32_t kChunkVertices = 768;

    explicit ImmediateModeState(GfxDevice* owner);

    // The attributes a new primitive starts from: zero normal and coordinates, opaque white.
    void ResetCurrentAttributes()
    {
        current = ImmediateVertex();
        for (float& c : current.color)
            c = 1.0f;
    }
    bool IsOpen() const { return writePointer != nullptr; }
    // The layout of the channels in `channelMask` (the others absent).
    VertexChannelsLayout GetLayoutForChannels(uint32_t channelMask) const;

    GfxDevice* device;
    uint32_t channelMask = 0;
    VertexChannelsLayout vertexFormat;
    uint8_t* writePointer = nullptr; // null while no primitive is open
    DynamicVBOChunkHandle chunk;
    ImmediateVertex current = {};
    ImmediateVertex saved = {};
    int32_t topology = 0;
    uint32_t vertexCount = 0;
    uint8_t skipPassCheck = 0;
};
