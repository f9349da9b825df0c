// The device's immediate-mode state: the current vertex attributes and the primitive being
// collected between GfxDevice::ImmediateBegin and GfxDevice::ImmediateEnd. Owned by the device
// (created by its constructor); follows the device's thread.
#pragma once

#include <cstdint>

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
    explicit ImmediateModeState(GfxDevice* owner) : device(owner) { ResetCurrentAttributes(); }

    // The attributes a new primitive starts from: zero normal and coordinates, opaque white.
    void ResetCurrentAttributes()
    {
        current = ImmediateVertex();
        for (float& c : current.color)
            c = 1.0f;
    }

    GfxDevice* device;
    uint32_t channelMask = 0;
    ImmediateVertex current = {};
    ImmediateVertex saved = {};
    int32_t topology = 0;
    uint32_t vertexCount = 0;
    bool open = false;
};
