// The mesh renderer's draw of a run of render nodes: instanced when the pass has an instancing
// layout, static-batch runs merged into one draw, small meshes batched dynamically, the rest one
// by one. Main thread (the thread that uses the device).
#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/Instancing/InstancedDrawing.h"

class GfxDevice;
class RenderNodeQueue;
struct MeshRenderingData;
struct SubMeshDrawInfo;

inline constexpr uint32_t kStaticBatchMaxIndices = 0x60000;
inline constexpr uint32_t kDynamicBatchMaxVertices = 65535;
inline constexpr uint32_t kDynamicBatchMaxIndices = 32000;
inline constexpr uint32_t kDynamicBatchMaxMeshVertices = 300;
inline constexpr uint32_t kDynamicBatchMaxVertexChannels = 900;

struct MeshRendererDrawSettings
{
    bool dynamicBatching = true;
    const InstancingLayout* instancing = nullptr; // used when it can draw instanced
    const void* passResult = nullptr;             // handed to the nodes' own draw routines
};

// A mesh whose sub-mesh can be batched dynamically for the channels in `channels`.
bool IsMeshBatchable(const MeshRenderingData& mesh, const SubMeshDrawInfo& subMesh, uint32_t channels);

void DrawMeshRendererNodes(RenderNodeQueue& queue, const InstanceNodeEntry* entries, int count, const MeshRendererDrawSettings& settings,
    uint32_t channelMask);
// Draws the sub-meshes of consecutive static-batch nodes of one mesh, merging adjacent ranges.
void DrawStaticBatchRun(GfxDevice& device, const Matrix4x4f& worldMatrix, const MeshRenderingData& mesh, const VertexStreamSource* streams,
    int streamCount, const RenderNodeQueue& queue, const InstanceNodeEntry* entries, int count, uint32_t channelMask);
// The draw inputs of a mesh renderer node's sub-mesh (the instanced renderer's callback).
bool GetMeshRendererDrawData(const void* rendererData, uint32_t channels, int subMeshIndex, InstancedMeshDrawData& out);
