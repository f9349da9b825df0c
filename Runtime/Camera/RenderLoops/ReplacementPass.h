// The replacement pass and what it shares with the depth pass: drawing a camera's objects with a
// replacement shader whose subshader is chosen by a shader tag (the camera depth-normals texture
// uses "RenderType"), every pass of that subshader, object by object. Items are sorted by a job
// and drawn by device jobs, each with its own scratch; the pass object lives for one call of its
// entry. Preparation and release on the main thread.
#pragma once

#include <cstdint>

#include "Runtime/Camera/RenderLoops/DrawBatcher.h"
#include "Runtime/Camera/RenderLoops/RenderLoopJobs.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Math/Matrix4x4.h"

class Shader;
class SharedMaterialData;
class RenderNodeQueue;
struct RenderNode;
struct RenderQueueItem;
struct SharedRendererData;

// A replacement shader and the interned tag whose value picks its subshader (≤ 0: no tag).
struct ReplacementSelector
{
    Shader* shader = nullptr;
    int32_t tag = 0;
};

// The subshader an object of shader `shader` with material record `material` draws with under
// the selector, or a negative value when it is not drawn: without a replacement the shader's
// active subshader; without a tag the replacement's first; else the first replacement subshader
// whose tags hold the material's (or the active subshader's) value of the tag.
int SelectReplacementSubShader(const Shader* shader, const ReplacementSelector& selector, const SharedMaterialData* material);

// The 64-bit sort key of both passes: subshader, geometry batching, a coarse depth bucket,
// material and geometry, most significant first.
uint64_t MakeDepthOrReplacementPassKey(const RenderNode& node, const SharedMaterialData* material, int subShader, float depth);

// How a pass of `itemCount` items is cut into device jobs: min(device jobs, count / 256 + 1)
// slices (at least one) of count / k items, the last taking the remainder. Fills the first item
// and count of each slice and returns the slice count.
int DepthOrReplacementPassSlices(uint32_t itemCount, int deviceJobCount, dynamic_array<uint32_t>& firstItems,
    dynamic_array<uint32_t>& itemCounts);

// One device job of either pass: its own copy of the pass context (with its own property
// sheet) and its range of the sorted items. Holds no loop-context reference.
struct DepthOrReplacementPassScratch : GfxDeviceAsyncCommand::ArgScratch
{
    DepthOrReplacementPassScratch(MemLabelId label, const ShaderPassContext& passContext);
    void AfterJob() override { device = nullptr; }
    uint32_t itemCount = 0;
};

struct ReplacementPassItem
{
    uint64_t key;
    uint32_t nodeIndex;
    int32_t subShader;
    Shader* shader;
    uint32_t materialIndex;
    float lodFade;
    uint32_t sortingKey;
    uint32_t sortingGroup;
    uint16_t subSortOrder;
};

struct ReplacementPass : GfxDeviceAsyncCommand::Arg
{
    explicit ReplacementPass(MemLabelId label, SharedRendererData* shared);
    // Drops the shared renderer data reference.
    ~ReplacementPass() override;
    SharedRendererData* shared = nullptr; // counted
    dynamic_array<ReplacementPassItem> items;
    JobFence sortFence;
    Matrix4x4f worldToCamera;
    bool dynamicBatching = false;

    const RenderNodeQueue& GetNodes() const;
};

// Fills the pass from every renderer node of the queue's job nodes (shadows-only nodes too).
void PrepareReplacementPassItems(ReplacementPass& pass, const RenderNodeQueue& queue, const ReplacementSelector& selector);
// Fills the pass from the dispatch's items (their node, material and sort distance).
void PrepareReplacementPassItemsFromList(ReplacementPass& pass, const dynamic_array<RenderQueueItem>& items, const RenderNodeQueue& queue,
    const ReplacementSelector& selector);
// Sorts (as a job), cuts into slices, runs the device jobs and releases the scratches and the pass.
void ExecuteReplacementPass(ReplacementPass* pass, const ShaderPassContext& passContext);
void ReplacementPassJob(DepthOrReplacementPassScratch& scratch, const ReplacementPass& pass);
// The replacement order: sorting key ascending, pass key ascending, sub-sort order descending.
void SortReplacementPassItems(ReplacementPassItem* first, ReplacementPassItem* end);

// The entries: over every visible node of the shared data, and over a dispatch item list.
void RenderReplacementPass(SharedRendererData* shared, Shader* replacement, const char* tagName, const ShaderPassContext& passContext);
void RenderReplacementPassFromItems(const dynamic_array<RenderQueueItem>& items, SharedRendererData* shared,
    const ReplacementSelector& selector, const ShaderPassContext& passContext);

// How both passes' jobs apply material passes: the shader system's unless a test installs its
// own. Returns the previous function; null restores the default.
DrawPassApplyFunc SetDepthAndReplacementPassApplyFunction(DrawPassApplyFunc apply);
DrawPassApplyFunc GetDepthAndReplacementPassApplyFunction();

// What both passes read at preparation: the render manager's current camera's world-to-camera
// matrix (identity without one), the build's dynamic batching switch, and the camera-space z of a
// world point.
Matrix4x4f CurrentWorldToCamera();
bool BuildEnablesDynamicBatching();
float CameraSpaceDepth(const Matrix4x4f& worldToCamera, const Vector3f& point);
// The renderer nodes both passes walk: the queue's job nodes, without the loops' extra nodes.
int32_t DepthOrReplacementPassNodeCount(const RenderNodeQueue& queue);
// What both passes do once their sort job is scheduled into `sortFence`: one scratch per slice,
// the device jobs (after the sort), then the scratches and the pass (`pass` is the job bodies'
// user data) released.
void RunDepthOrReplacementPassJobs(GfxDeviceAsyncCommand::Arg& pass, uint32_t itemCount, const ShaderPassContext& passContext,
    GfxDeviceJobFunc jobBody, JobFence& sortFence);
