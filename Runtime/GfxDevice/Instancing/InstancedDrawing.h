// Instanced drawing: runs of render nodes, or a property block's matrices, split into draws and
// constant-buffer chunks of at most the layout's maximum instance count; the instancing buffers
// sized, bound and filled with per-instance values by one worker job per chunk; and the draws
// issued. The fill writers read render nodes, property blocks and the material sheet and write
// only their chunk's buffer memory. Drawing runs on the thread that uses the device; the fills run
// on job workers (warm-up fills on the calling thread).
#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/Instancing/InstancingLayout.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Math/Matrix4x4.h"

class GfxDevice;
class RenderNodeQueue;
struct RenderNode;

// One instance of a render-node run: which node, which submesh.
struct InstanceNodeEntry
{
    uint32_t nodeIndex = 0;
    uint32_t subMeshIndex = 0;
};

// The draw inputs of one submesh of a renderer's mesh; false when it cannot be drawn.
struct InstancedMeshDrawData
{
    static constexpr int kMaxStreams = 4;
    GfxBuffer* indexBuffer = nullptr;
    VertexStreamSource streams[kMaxStreams];
    int streamCount = 0;
    DrawBuffersRange range;
    void* vertexDeclaration = nullptr;
};
using GetInstancedMeshDrawDataFunc = bool (*)(const void* rendererData, uint32_t channels, int subMeshIndex, InstancedMeshDrawData& out);

// The renderer data a sprite renderer's node points at.
struct SpriteRendererInstanceData
{
    float color[4];
    uint8_t flipX;
    uint8_t flipY;
};
// The draw callback of sprite-renderer nodes (the sprite renderer sets it; null: none).
void SetSpriteRendererDrawCallback(void (*callback)(const RenderNodeQueue&, uint32_t, const void*, int));
bool CheckSpriteRendererForInstancing(const InstanceNodeEntry& firstEntry, const RenderNode* nodes);

// Where a material property's value is found: 0 in the primary sheet, 1 in the fallback, 2 nowhere.
int LookupInstancedValue(const InstancedProperty& entry, const ShaderPropertySheet* primary, const ShaderPropertySheet* fallback,
    int& valueOffset);

void FillInstanceDataFromRenderNodes(const InstancedProperty* entries, int entryCount, void* const* bufferData, int first, int count,
    const ShaderPropertySheet* material, const InstanceNodeEntry* nodeEntries, const RenderNode* nodes);
void FillInstanceDataFromPropertyBlock(const InstancedProperty* entries, int entryCount, void* const* bufferData, int first, int count,
    const ShaderPropertySheet* fallback, const Matrix4x4f* matrices, const ShaderPropertySheet* block);

// The conversions of per-instance values.
uint16_t FloatToInstancedHalf(float value);
int32_t FloatToInstancedInt(float value);

// The buffers of the layout's keys sized for `instanceCount` instances, bound when run-time sized,
// and allocated. `bindings` holds the keys bound so far and gets the new ones.
void SetupInstancingConstantBuffers(const InstancingLayout& layout, GfxDevice& device, void** dataPointers, ConstantBufferKey* bindings,
    uint64_t* sizes, int instanceCount);
void ScheduleRenderNodeInstanceFill(const InstancingLayout& layout, JobFence& fence, void* const* dataPointers, int first, int count,
    const InstanceNodeEntry* nodeEntries, const RenderNode* nodes);
void SchedulePropertyBlockInstanceFill(const InstancingLayout& layout, JobFence& fence, void* const* dataPointers, int first, int count,
    const Matrix4x4f* matrices, ShaderPropertySheet* block);

void DrawInstancedRenderNodes(const InstancingLayout& layout, RenderNodeQueue& queue, const InstanceNodeEntry* nodeEntries, int entryCount,
    uint32_t channels, GetInstancedMeshDrawDataFunc getMeshDrawData);

struct InstancedMeshBuffers
{
    GfxBuffer* indexBuffer = nullptr;
    const VertexStreamSource* streams = nullptr;
    int streamCount = 0;
    void* vertexDeclaration = nullptr;
};
void DrawMeshInstancedFromPropertyBlock(const InstancingLayout& layout, ShaderPropertySheet& block, const InstancedMeshBuffers& mesh,
    const DrawBuffersRange& drawRange, uint32_t channels);

// Shader warm-up: buffers sized for the maximum and filled with one identity instance; false
// unless the layout is run-time sized.
bool PrepareInstancingWarmup(const InstancingLayout& layout);
// Warms the instanced variant: after PrepareInstancingWarmup binds counts 32, 64, ... (each at most
// the maximum) and draws once per count, then binds 0. False when the device does not round counts.
bool RunInstancingWarmup(const InstancingLayout& layout, void (*draw)(void* userData), void* userData);
