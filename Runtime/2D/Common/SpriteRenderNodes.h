// Sprite render nodes: visible sprite renderers flattened into render-node queue entries (on the
// main thread, which uploads what is due, or on job threads, which only take what is ready and
// defer the rest), and the draws of those nodes: one node through a dynamic-buffer chunk with its
// colour and flips baked into the copied vertices, or runs of small compatible nodes merged into
// one dynamically batched draw, or the device's instancing. Preparation as its caller says; the
// draws on the thread that uses the device.
#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/Instancing/InstancedDrawing.h"
#include "Runtime/Graphics/Mesh/TransformBatchVertices.h"
#include "Runtime/Math/Color.h"

class LinearBlockBuffer;
class RenderNodeQueue;
class SpriteRenderer;
class SpriteRenderData;
class InstancingLayout;
struct BatchEntry;
struct MeshBuffers;
struct RenderNode;
struct RenderNodeBatch;
struct RenderNodePrepareContext;
struct SharedMeshData;
template <typename T>
class ThreadSharedReferenceBatch;

// A sprite node's draw data, carved from the queue's page memory. It starts with the record the
// instancing fill reads (colour and flips).
struct SpriteRenderNodeData
{
    SpriteRendererInstanceData instance; // the renderer's colour, flipX, flipY
    int32_t maskInteraction = 0;
    MeshBuffers* meshBuffers = nullptr; // one reference held
    SharedMeshData* mesh = nullptr;     // one reference held
    PackedBatchSource batchSource;      // what a batched draw copies (lives as long as the node)
};

/// Registers the flatten callbacks for renderer type 3 (and the instancing's sprite check);
/// returns 3.
int RegisterSpriteRenderNodeCallbacks();
void UnregisterSpriteRenderNodeCallbacks();
void PrepareSpriteRenderNodes(RenderNodePrepareContext& context);
void PrepareSpriteRenderNodesThreaded(RenderNodePrepareContext& context);

/// Fills the node's sprite record (one more reference on the render data's buffers, taken
/// through `bufferReferences` when given; `mesh`'s reference handed over) and callbacks, after the
/// shared flatten steps.
void CompleteSpriteRenderNode(RenderNode& node, LinearBlockBuffer& pageBuffer, const SpriteRenderer& renderer, SpriteRenderData& renderData,
    SharedMeshData* mesh, ThreadSharedReferenceBatch<MeshBuffers>* bufferReferences = nullptr);

// The dynamic-batching limits of sprites.
constexpr uint32_t kSpriteBatchMaxNodeVertices = 300;
constexpr uint32_t kSpriteBatchMaxNodeVertexChannels = 900;
constexpr uint32_t kSpriteBatchMaxVertices = 65535;
constexpr uint32_t kSpriteBatchMaxIndices = 32000;

/// One node with the pass's channels (the int `passResult` points to; the static format's own
/// without one) through a chunk of the device's dynamic buffer.
void DrawSpriteRenderNode(const RenderNodeQueue& queue, uint32_t nodeIndex, const void* passResult, int subMeshIndex);
/// A batch from the render loop: dynamic batching as its flags allow.
void DrawSpriteRenderNodes(const RenderNodeQueue& queue, const RenderNodeBatch& batch, const void* passResult);
/// The same over entries, with the device's instancing when `instancing` can draw them.
void DrawSpriteRenderNodes(const RenderNodeQueue& queue, const BatchEntry* entries, int count, uint32_t requested, bool dynamicBatching,
    const InstancingLayout* instancing, const void* passResult);
/// Nodes [first, end) of the entries as one dynamically batched draw of the given totals.
void DrawSpriteRenderNodesBatched(const RenderNodeQueue& queue, const BatchEntry* entries, int first, int end, uint32_t requested,
    uint32_t batchChannels, uint32_t vertexCount, uint32_t indexCount);
/// The node's own device buffers for an instanced draw; false without a vertex format, vertices
/// or an index buffer.
bool GetSpriteNodeDrawBuffers(const void* record, uint32_t requested, int subMeshIndex, InstancedMeshDrawData& out);
void CleanupSpriteRenderNode(RenderNodeQueue& queue, uint32_t nodeIndex);

/// The channels of the static format a single draw declares its vertices with: position, colour
/// and uv0, plus the normal when requested (variant +1) and the tangent (+2).
uint32_t GetSpriteNodeFormatChannels(uint32_t requested);

/// The 8-bit colour a node's vertices get: gamma to linear first in linear colour space.
ColorRGBA32 SpriteNodeVertexColor(const float color[4]);
