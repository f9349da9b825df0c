// The command set of a rendering command buffer: the 43 command kinds, their payloads as the
// stream stores them (a 32-bit id, then the payload; kinds holding 64-bit values start their
// payload at the next multiple of 8), which kinds may run on an asynchronous compute queue and
// which change the render target. The recorder writes these records and the walker reads them
// back; both run on the main thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Graphics/RenderTextureDescriptor.h"
#include "Runtime/Math/Matrix4x4.h"

enum CommandBufferCommandKind : int32_t
{
    kCmdDrawRenderer = 0,
    kCmdDrawMesh,
    kCmdDrawProcedural,
    kCmdDrawProceduralIndirect,
    kCmdDrawMeshInstanced,
    kCmdDrawMeshInstancedIndirect,
    kCmdSetComputeValueParam,
    kCmdSetComputeTextureParam,
    kCmdSetComputeBufferParam,
    kCmdDispatchCompute,
    kCmdCopyCounterValue,
    kCmdSetRenderTarget,
    kCmdSetRenderTargetMultiple,
    kCmdSetRandomWriteTarget,
    kCmdSetRandomWriteTargetBuffer,
    kCmdClearRandomWriteTargets,
    kCmdSetViewport,
    kCmdCopyTexture,
    kCmdBlitTexture,
    kCmdClearRenderTarget,
    kCmdGetTemporaryRT,
    kCmdReleaseTemporaryRT,
    kCmdSetGlobalFloat,
    kCmdSetGlobalVector,
    kCmdSetGlobalMatrix,
    kCmdSetGlobalTexture,
    kCmdSetGlobalBuffer,
    kCmdSetGlobalFloatArray,
    kCmdSetGlobalVectorArray,
    kCmdSetGlobalMatrixArray,
    kCmdSetShaderKeyword,
    kCmdSetViewProjectionMatrices,
    kCmdSetGlobalDepthBias,
    kCmdSetShadowSamplingMode,
    kCmdIssuePluginEvent,
    kCmdReserved35,
    kCmdReserved36,
    kCmdCreateGPUFence,
    kCmdWaitOnGPUFence,
    kCmdGenerateMips,
    kCmdIssuePluginEventAndData,
    kCmdIssuePluginCustomBlit,
    kCmdIssuePluginCustomTextureUpdate,
    kCommandBufferCommandKindCount, // 43: the first id that is no command
};

// The kind's name as messages give it.
const char* GetCommandBufferCommandName(int kind);
// Whether the kind may run on an asynchronous compute queue.
bool IsCommandBufferCommandComputeSuitable(int kind);
// Whether the kind changes the render target (execution restores the saved targets after it).
bool IsCommandBufferCommandTargetKind(int kind);
// Whether the payload starts at the next multiple of 8 after the id.
bool IsCommandBufferCommandEightAligned(int kind);
// The payload's fixed size in bytes (variable kinds: the part before their values).
size_t GetCommandBufferPayloadSize(int kind);

// Identifiers whose top two bits are 01 name the device's built-in vectors, 10 its built-in
// matrices; the low 30 bits are the index.
inline constexpr uint32_t kBuiltinPropertyKindMask = 0xC0000000u;
inline constexpr uint32_t kBuiltinVectorPropertyBits = 0x40000000u;
inline constexpr uint32_t kBuiltinMatrixPropertyBits = 0x80000000u;
inline constexpr uint32_t kBuiltinPropertyIndexMask = 0x3FFFFFFFu;

// A render-target field: built-in type, property name (-1: none) and an object reference (an
// index into the buffer's render-texture or texture references, or an instance identifier).
struct CommandTarget
{
    int32_t reference;
    int32_t type;
    int32_t name;
};

namespace CommandPayload
{
// A matrix as the stream holds it: 16 floats, column-major, 4-byte aligned.
struct PackedMatrix
{
    float m[16];
};
inline PackedMatrix Pack(const Matrix4x4f& matrix)
{
    PackedMatrix packed;
    for (int i = 0; i < 16; ++i)
        packed.m[i] = matrix.GetPtr()[i];
    return packed;
}
inline Matrix4x4f Unpack(const PackedMatrix& packed)
{
    Matrix4x4f matrix;
    for (int i = 0; i < 16; ++i)
        matrix.GetPtr()[i] = packed.m[i];
    return matrix;
}

#pragma pack(push, 4)
struct DrawRenderer { uint32_t material; int16_t subMesh; int16_t pass; uint32_t drawRecord; };
struct DrawMesh { PackedMatrix matrix; uint32_t material; int16_t subMesh; int16_t pass; int32_t sheet; uint32_t drawRecord; };
struct DrawProcedural { PackedMatrix matrix; uint32_t material; int32_t pass; int32_t topology; int32_t vertexCount; int32_t instanceCount; int32_t sheet; };
struct DrawProceduralIndirect { PackedMatrix matrix; uint32_t material; int32_t pass; int32_t topology; uint32_t arguments; uint32_t argumentsOffset; int32_t sheet; };
struct DrawMeshInstanced { uint32_t material; int16_t subMesh; int16_t pass; int32_t sheet; uint32_t drawRecord; };
struct DrawMeshInstancedIndirect { uint32_t material; int16_t subMesh; int16_t pass; uint32_t arguments; uint32_t argumentsOffset; int32_t sheet; uint32_t drawRecord; };
struct SetComputeValueParam { int32_t computeShader; int32_t name; int32_t byteCount; };
struct SetComputeTextureParam { int32_t computeShader; int32_t kernel; int32_t name; int32_t texture; int32_t targetType; int32_t targetName; };
struct SetComputeBufferParam { int32_t computeShader; int32_t kernel; int32_t name; uint32_t buffer; };
struct DispatchCompute { int32_t computeShader; int32_t kernel; int32_t x, y, z; uint32_t arguments; uint32_t argumentsOffset; };
struct CopyCounterValue { uint64_t source; uint64_t destination; uint32_t destinationOffset; uint32_t padding; };
struct SetRenderTarget { CommandTarget target; int32_t mip; int32_t face; int32_t slice; };
struct SetRenderTargetMultiple
{
    int32_t count;
    int32_t colorReferences[8];
    int32_t colorTypes[8];
    int32_t colorNames[8];
    CommandTarget depth;
    int32_t mip, face, slice;
};
struct SetRandomWriteTarget { int32_t slot; CommandTarget target; };
struct SetRandomWriteTargetBuffer { int32_t slot; uint8_t keepCounter; uint8_t padding[3]; uint64_t buffer; };
struct SetViewport { float x, y, width, height; };
struct CopyTexture
{
    CommandTarget source;
    int32_t sourceElement, sourceMip, sourceX, sourceY, sourceWidth, sourceHeight;
    CommandTarget destination;
    int32_t destinationElement, destinationMip, destinationX, destinationY;
    int32_t mode;
};
struct BlitTexture { CommandTarget source; CommandTarget destination; uint32_t material; int32_t pass; float scale[2]; float offset[2]; };
struct ClearRenderTarget { float color[4]; int32_t flags; float depth; int32_t stencil; };
struct GetTemporaryRT { int32_t name; RenderTextureDescriptor desc; int32_t filter; int32_t stereoUsage; };
struct ReleaseTemporaryRT { int32_t name; };
struct SetGlobalFloat { int32_t name; float value; };
struct SetGlobalVector { int32_t name; float value[4]; };
struct SetGlobalMatrix { int32_t name; PackedMatrix value; };
struct SetGlobalTexture { int32_t name; int32_t texture; int32_t type; int32_t targetName; };
struct SetGlobalBuffer { int32_t name; uint32_t buffer; };
struct SetGlobalArray { int32_t name; int32_t count; };
struct SetShaderKeyword { int32_t keyword; uint8_t enable; uint8_t padding[3]; };
struct SetViewProjectionMatrices { PackedMatrix projection; PackedMatrix view; uint8_t setProjection; uint8_t setView; uint8_t padding[2]; };
struct SetGlobalDepthBias { float bias; float slopeBias; };
struct SetShadowSamplingMode { CommandTarget target; int32_t mode; };
struct IssuePluginEvent { uint64_t callback; uint32_t eventId; uint32_t padding; };
struct Reserved { uint64_t unused; };
struct GPUFence { uint64_t fence; uint32_t stage; uint32_t padding; };
struct GenerateMips { int32_t renderTexture; };
struct IssuePluginEventAndData { uint64_t callback; uint32_t eventId; uint32_t padding; uint64_t data; };
struct PluginTarget { int32_t type; int32_t name; int32_t renderTexture; };
struct IssuePluginCustomBlit { uint64_t callback; uint32_t command; PluginTarget source; PluginTarget destination; uint32_t argument; uint32_t flags; uint32_t padding; };
struct IssuePluginCustomTextureUpdate { uint64_t callback; uint32_t words[2]; };
#pragma pack(pop)
} // namespace CommandPayload
