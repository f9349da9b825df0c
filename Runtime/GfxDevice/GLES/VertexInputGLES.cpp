/*
 * Points the GL vertex attributes at a draw's vertex streams and counts the primitives a draw
 * makes. Requested channels are walked from the lowest bit up, each taking the next attribute
 * number. A channel's buffer comes from the caller's streams or from the device's scratch buffer,
 * and attributes from 1 up that got none are then disabled.
 */
#include "Platform/Console/Console.h"
#include "Runtime/GfxDevice/GLES/BuffersGLES.h"
#include "Runtime/GfxDevice/GLES/DrawsGLES.h"
#include "Runtime/GfxDevice/GLES/GLWrapperGLES.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

void SetVertexAttributesGLES(GLWrapperGLES& wrapper, GfxDevice& device, uint32_t channelMask, const VertexChannelsLayout& layout,
    const VertexStreamSource* streams, int baseVertex, int streamCount, uint32_t extraStreamBytes)
{
    const int maxAttributes = GetGraphicsCaps().gles.maxVertexAttribs;
    uint32_t bound = 0;
    int attribute = 0;
    for (int channel = 0; channel < kVertexChannelCount && (channelMask >> channel) != 0; ++channel)
    {
        if ((channelMask & (1u << channel)) == 0)
            continue;
        const VertexChannelInfo& info = layout.channels[channel];
        const int stream = info.stream;
        // Stream number streamCount, one past the caller's streams, means the scratch buffer and
        // counts only when extraStreamBytes is not 0.
        if (info.dimension != 0 && stream <= streamCount && (extraStreamBytes != 0 || stream != streamCount))
        {
            GfxBuffer* buffer = nullptr;
            uint32_t stride = 0;
            if (stream < streamCount)
            {
                buffer = streams[stream].buffer;
                stride = streams[stream].stride;
            }
            else
            {
                uint32_t scratchStride = 0;
                // The first call asks for one element just to learn the stride; the second asks
                // for enough whole elements, so 100 extra bytes at stride 16 need 7. A stride of 0
                // skips the second call and its division.
                buffer = device.GetGrowableScratchBuffer(0, 1, scratchStride);
                if (buffer != nullptr && scratchStride > 0)
                    buffer = device.GetGrowableScratchBuffer(0, (extraStreamBytes + scratchStride - 1) / scratchStride, scratchStride);
                stride = scratchStride;
            }
            if (buffer != nullptr)
            {
                if (attribute < maxAttributes)
                {
                    const GLuint name = static_cast<BufferGLES*>(buffer)->GetGLName();
                    wrapper.SetVertexAttribute(attribute, name, info.format, info.dimension, static_cast<int>(stride),
                        static_cast<uint64_t>(info.offset) + static_cast<uint64_t>(static_cast<int64_t>(baseVertex) * stride));
                    bound |= 1u << attribute;
                }
                else
                    ConsoleWrite(0, "OpenGL warning: Trying to bind too many vertex attributes (got %i max is %i).\n", attribute, maxAttributes);
            }
        }
        // The number advances even when the channel got no buffer, so later channels keep their
        // places: mask 0b1011 puts channel 3 at attribute 2.
        ++attribute;
    }
    // The wrapper shadows 15 attributes.
    for (int i = 1; i < maxAttributes && i < 15; ++i)
        if ((bound & (1u << i)) == 0)
            wrapper.DisableVertexAttribute(i);
}

// Counts whole primitives: 10 quad vertices give 2 quads, so 4 triangles. The strips test count
// first, since the unsigned subtraction would wrap below 0.
uint64_t CountPrimitivesGLES(int topology, uint32_t count)
{
    switch (topology)
    {
    case kPrimitiveTriangles: return count / 3;
    case kPrimitiveTriangleStrip: return count >= 2 ? count - 2 : 0;
    case kPrimitiveQuads: return 2 * (count / 4);
    case kPrimitiveLines: return count / 2;
    case kPrimitiveLineStrip: return count >= 1 ? count - 1 : 0;
    case kPrimitivePoints: return count;
    default: return 0;
    }
}
