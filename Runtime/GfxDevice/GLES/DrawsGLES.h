// What the OpenGL ES device keeps for binding programs, uploading built-in matrices and drawing:
// the bound program with its parameter block, the program-apply counter, the constant-buffer
// set, the vertex-declaration cache and the scratch values block; plus the vertex-attribute
// binding of a layout and the primitive counting of the draw statistics. Used by the thread that
// drives the device.
#pragma once

#include <cstdint>
#include <memory>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/GfxDevice/GLES/BuffersGLES.h"
#include "Runtime/GfxDevice/GLES/VertexDeclarationGLES.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"

class GLWrapperGLES;
class GfxDevice;
class GlslGpuProgramGLES;

struct GfxDrawStateGLES
{
    GfxDrawStateGLES() : scratchValues(kMemGfxDevice) {}

    GlslGpuProgramGLES* program = nullptr;
    const GpuProgramParameters* parameters = nullptr;
    int applyCounter = 1;
    bool builtinMatricesDirty = true;
    bool uploadAllBuiltins = true; // a newly bound program gets every built-in matrix
    int constantBufferBindingState = 0;
    ConstantBufferSetGLES constantBuffers;
    int stereoConstantBuffers[2] = {-1, -1};
    VertexDeclarationCacheGLES declarations;
    dynamic_array<uint8_t> scratchValues;
    // The per-stage resource tables of the bound vertex-stage block: whether each has entries.
    bool resourceTablesUsed[6] = {};
    // The vertex input bound for the draws of one DrawBuffers call.
    int boundBaseVertex = -1;
    bool geometryTopologyReported = false;
};

/// Binds the layout's channels in the mask to consecutive attribute indices and disables the
/// others above 0. A stream index equal to `streamCount` reads the device's scratch stream of
/// `extraStreamBytes` bytes.
void SetVertexAttributesGLES(GLWrapperGLES& wrapper, GfxDevice& device, uint32_t channelMask, const VertexChannelsLayout& layout,
    const VertexStreamSource* streams, int baseVertex, int streamCount, uint32_t extraStreamBytes);

/// Primitives a range of `count` vertices or indices of the topology draws (0 for short strips).
uint64_t CountPrimitivesGLES(int topology, uint32_t count);
