// The depth pass: draws a camera's opaque objects (render queue 2500 and below) with the
// shadow-caster pass of their shader, batched, into the camera depth texture or a deferred
// path's depth. Like the replacement pass it sorts its items by a job and draws them through
// device jobs; the pass object lives for one call of its entry. Main thread.
#pragma once

#include <cstdint>

#include "Runtime/Camera/RenderLoops/ReplacementPass.h"

struct DepthPassItem
{
    uint64_t key;
    uint32_t nodeIndex;
    uint32_t subShader;
    Shader* shader; // the replacement when the selector has one, else the material's shader
    int32_t materialIndex;
};

struct DepthPass : GfxDeviceAsyncCommand::Arg
{
    DepthPass(MemLabelId label, SharedRendererData* shared);
    // Drops the shared renderer data reference.
    ~DepthPass() override;
    SharedRendererData* shared = nullptr; // counted
    dynamic_array<DepthPassItem> items;
    JobFence sortFence;
    Matrix4x4f worldToCamera;
    int32_t shadowProjection = 0; // the quality level's "shadowProjection"
    bool dynamicBatching = false;
    bool instancing = true;
    // The build's dynamic batching moves batched vertices on the processor: their depth is pulled
    // towards the camera a little (-0.001) so that the main pass's own depth test still passes.
    float depthBias = 0.0f;

    const RenderNodeQueue& GetNodes() const;
};

// Fills the pass from the queue's renderer nodes: shadows-only nodes and nodes without materials
// are left out.
void PrepareDepthPassItems(DepthPass& pass, const RenderNodeQueue& queue, const ReplacementSelector& selector, bool noDynamicBatching);
// Fills the pass from the dispatch's items (they exclude shadows-only nodes already).
void PrepareDepthPassItemsFromList(DepthPass& pass, const dynamic_array<RenderQueueItem>& items, const RenderNodeQueue& queue,
    const ReplacementSelector& selector, bool noDynamicBatching);
// The depth order: pass key ascending, then material index ascending.
void SortDepthPassItems(DepthPassItem* first, DepthPassItem* end);
void ExecuteDepthPass(DepthPass* pass, const ShaderPassContext& passContext);
void DepthPassJob(DepthOrReplacementPassScratch& scratch, const DepthPass& pass);

// The entries: nothing for an empty queue or list.
void RenderDepthPass(SharedRendererData* shared, const ReplacementSelector& selector, bool noDynamicBatching,
    const ShaderPassContext& passContext);
void RenderDepthPassFromItems(const dynamic_array<RenderQueueItem>& items, SharedRendererData* shared, const ReplacementSelector& selector,
    bool noDynamicBatching, const ShaderPassContext& passContext);
