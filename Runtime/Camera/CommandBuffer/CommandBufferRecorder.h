// CommandBufferRecorder: records commands into a RenderingCommandBuffer, one method per command
// kind. Each method checks its arguments, registers the objects it names in the buffer's
// reference lists (by instance identifier) and appends one command in the stream's encoding.
// Main thread; the buffer must not execute while it is recorded into.
#pragma once

#include <cstdint>

#include "Runtime/Camera/CommandBuffer/CommandBufferCommands.h"
#include "Runtime/Camera/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"

class Renderer;
class Material;
class Mesh;
class RenderTexture;
class ShaderPropertySheet;
class Texture;
class GfxBuffer;

// Where a command draws or reads: a built-in texture of the camera (type 1 the active target,
// 2 the camera target, 3 its depth texture, 4 its depth-normals texture, 5..19 stack slots), a
// temporary by property name, or a texture object.
struct CommandBufferTargetID
{
    int32_t type = 0;
    int32_t name = -1;
    Texture* texture = nullptr;

    static CommandBufferTargetID Builtin(int32_t type) { return CommandBufferTargetID{type, -1, nullptr}; }
    static CommandBufferTargetID Temporary(int32_t name) { return CommandBufferTargetID{0, name, nullptr}; }
    static CommandBufferTargetID Object(Texture* texture) { return CommandBufferTargetID{0, -1, texture}; }
};

class CommandBufferRecorder
{
public:
    explicit CommandBufferRecorder(RenderingCommandBuffer& buffer) : m_Buffer(buffer) {}

    // Draws. A pass of -1 draws every pass of the material's active subshader. The property
    // sheet (may be null) takes one more reference.
    void DrawRenderer(Renderer* renderer, Material* material, int subMesh, int pass);
    void DrawMesh(Mesh* mesh, const Matrix4x4f& matrix, Material* material, int subMesh, int pass, ShaderPropertySheet* properties);
    void DrawProcedural(const Matrix4x4f& matrix, Material* material, int pass, int topology, int vertexCount, int instanceCount,
        ShaderPropertySheet* properties);
    void DrawProceduralIndirect(const Matrix4x4f& matrix, Material* material, int pass, int topology, uint32_t argumentsBuffer,
        uint32_t argumentsOffset, ShaderPropertySheet* properties);
    void DrawMeshInstanced(Mesh* mesh, int subMesh, Material* material, int pass, ShaderPropertySheet* properties);
    void DrawMeshInstancedIndirect(Mesh* mesh, int subMesh, Material* material, int pass, uint32_t argumentsBuffer, uint32_t argumentsOffset,
        ShaderPropertySheet* properties);
    // Compute work, named by the compute shader's instance identifier.
    void SetComputeValueParam(int32_t computeShader, int32_t name, const void* data, int byteCount);
    void SetComputeTextureParam(int32_t computeShader, int kernel, int32_t name, const CommandBufferTargetID& texture);
    void SetComputeBufferParam(int32_t computeShader, int kernel, int32_t name, uint32_t buffer);
    void DispatchCompute(int32_t computeShader, int kernel, int x, int y, int z, uint32_t argumentsBuffer = 0, uint32_t argumentsOffset = 0);
    void CopyCounterValue(GfxBuffer* source, GfxBuffer* destination, uint32_t destinationOffset);
    // Targets.
    void SetRenderTarget(const CommandBufferTargetID& target, int mip = 0, int face = -1, int slice = 0);
    void SetRenderTargetMultiple(int count, const CommandBufferTargetID* colors, const CommandBufferTargetID& depth, int mip = 0,
        int face = -1, int slice = 0);
    void SetRandomWriteTarget(int slot, const CommandBufferTargetID& target);
    void SetRandomWriteTargetBuffer(int slot, GfxBuffer* buffer, bool keepCounter);
    void ClearRandomWriteTargets();
    void SetViewport(const Rectf& rect);
    // mode 1 whole, 2 one element, 3 one element and mip, 4 a region.
    void CopyTexture(const CommandBufferTargetID& source, int sourceElement, int sourceMip, const RectInt& sourceRect,
        const CommandBufferTargetID& destination, int destinationElement, int destinationMip, int destinationX, int destinationY, int mode);
    void Blit(const CommandBufferTargetID& source, const CommandBufferTargetID& destination, Material* material = nullptr, int pass = -1,
        const Vector2f& scale = Vector2f(1.0f, 1.0f), const Vector2f& offset = Vector2f(0.0f, 0.0f));
    // flags: 1 colour, 2 depth, 4 stencil.
    void ClearRenderTarget(int flags, const ColorRGBAf& color, float depth, int stencil);
    void GetTemporaryRT(int32_t name, const RenderTextureDescriptor& desc, int filterMode, bool stereoUsage = false);
    void ReleaseTemporaryRT(int32_t name);
    // Globals (a name may be a built-in vector or matrix identifier).
    void SetGlobalFloat(int32_t name, float value);
    void SetGlobalVector(int32_t name, const Vector4f& value);
    void SetGlobalMatrix(int32_t name, const Matrix4x4f& value);
    void SetGlobalTexture(int32_t name, const CommandBufferTargetID& texture);
    void SetGlobalBuffer(int32_t name, uint32_t buffer);
    void SetGlobalFloatArray(int32_t name, const float* values, int count);
    void SetGlobalVectorArray(int32_t name, const Vector4f* values, int count);
    void SetGlobalMatrixArray(int32_t name, const Matrix4x4f* values, int count);
    void SetShaderKeyword(int keyword, bool enable);
    void SetViewProjectionMatrices(const Matrix4x4f* projection, const Matrix4x4f* view);
    void SetGlobalDepthBias(float bias, float slopeBias);
    void SetShadowSamplingMode(const CommandBufferTargetID& shadowMap, int mode);
    // Native plug-in events and GPU fences; the values are registered with the buffer.
    void IssuePluginEvent(GfxPluginEventFunc callback, uint32_t eventId);
    void CreateGPUFence(void* fence, uint32_t stage);
    void WaitOnGPUFence(void* fence, uint32_t stage);
    void GenerateMips(RenderTexture* texture);
    void IssuePluginEventAndData(GfxPluginEventFunc callback, uint32_t eventId, void* data);
    void IssuePluginCustomBlit(GfxPluginEventFunc callback, uint32_t command, const CommandBufferTargetID& source,
        const CommandBufferTargetID& destination, uint32_t argument, uint32_t flags);
    void IssuePluginCustomTextureUpdate(GfxPluginEventFunc callback, uint32_t first, uint32_t second);

    // The raw encoding, for tests and fuzzing: appends a command of the kind with the payload
    // bytes as given (no checks, no registrations).
    void AppendRaw(int32_t kind, const void* payload, size_t bytes);

private:
    template <class Payload>
    void Append(int32_t kind, const Payload& payload, const void* extra = nullptr, size_t extraBytes = 0);
    uint32_t RegisterMaterial(Material* material);
    int32_t RegisterSheet(ShaderPropertySheet* sheet);
    uint32_t RegisterDrawRecord(int32_t renderer, int32_t mesh, uint32_t material, uint8_t flags);
    int32_t RegisterTexture(Texture* texture);
    int32_t RegisterRenderTexture(Texture* texture);
    uint64_t RegisterNative(const void* value);
    CommandTarget TextureTarget(const CommandBufferTargetID& id);
    CommandTarget RenderTextureTarget(const CommandBufferTargetID& id);
    RenderingCommandBuffer& m_Buffer;
};
