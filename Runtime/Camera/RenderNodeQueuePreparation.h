// Render-node queue preparation: turns the visible renderers of a camera's five renderer lists
// into the nodes of a RenderNodeQueue. Jobs walk blocks of the visible lists and hand each run of
// renderers of one type to that type's flatten callback (one call per run); renderers a job cannot
// flatten (a material not ready) are deferred to the main thread, never dropped; the blocks are
// compacted into one gap-free array, and projector nodes are appended after the renderer nodes.
// Begin and End run on the main thread; the flatten callbacks run on workers (job flatten) or
// on the main thread (main-thread flatten), each writing only its own context and nodes.
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/LoadedObjectCache.h"
#include "Runtime/Camera/LightProbeContext.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RendererCullLists.h"
#include "Runtime/Camera/RendererSceneEntry.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Jobs/BlockRange.h"
#include "Runtime/Threads/ThreadSharedObject.h"

class JobBatchDispatcher;
class SharedMaterialData;
class ShaderPropertySheet;
// The references a worker's walk takes on its renderers' property sheets, added in groups.
using PropertySheetReferences = ThreadSharedReferenceGroup<ShaderPropertySheet>;
struct RenderNodePrepareData;

// Flags of a preparation: camera renders use both, shadow-caster lists neither.
enum RenderNodePrepareFlags : uint32_t
{
    kPrepareAppendProjectorNodes = 1,
    kPrepareFlattenLightingData = 2,
};

// Preparation splits its lists into at most this many jobs of at least kMinRenderersPerJob.
constexpr int kMaxRenderNodePrepareJobs = 16;
constexpr int kMinRenderersPerJob = 128;

// A (list, position) pair of a renderer deferred to the main thread.
struct RenderNodeDeferredItem
{
    int32_t listIndex;
    int32_t position;
};

// One job's cursor. A flatten callback starts at `position` and consumes renderers while
// position < end and the renderer at Renderer() has its type; it writes nodes at writeIndex and
// advances it, and takes material lists and custom data from pageBuffer. A cache line of its own:
// each job writes its cursor once per renderer, and jobs' contexts sit side by side.
// A context's own material-reference batch. A copy starts empty: the promised references stay
// with the original, which adds them; an assigned-to batch adds its own first. Destroying it adds
// what it still holds. (Out of line: the record type is complete there.)
class RenderNodeMaterialReferences
{
public:
    RenderNodeMaterialReferences();
    RenderNodeMaterialReferences(const RenderNodeMaterialReferences& other);
    RenderNodeMaterialReferences& operator=(const RenderNodeMaterialReferences& other);
    ~RenderNodeMaterialReferences();
    ThreadSharedReferenceBatch<SharedMaterialData>& Get() { return m_Batch; }
    void Flush();

private:
    ThreadSharedReferenceBatch<SharedMaterialData> m_Batch;
};

struct alignas(64) RenderNodePrepareContext
{
    RenderNode* nodes = nullptr;
    uint32_t writeIndex = 0;
    int32_t listIndex = 0;
    int32_t position = 0;
    LinearBlockBuffer* pageBuffer = nullptr;
    const int32_t* visibleIndices = nullptr;
    uint32_t end = 0;
    int32_t listReserved = 0; // the visible list's third word
    RendererCullData sceneList;
    dynamic_array<RenderNodeDeferredItem>* deferred = nullptr;
    RenderNodePrepareData* prepareData = nullptr;
    // The material the last renderer's list resolved: the renderers of a run mostly share it.
    LoadedObjectCache materialLookup;
    // In a preparation's contexts: the material references its walk takes, added in one step
    // after each run (a context made by hand takes each reference at once).
    RenderNodeMaterialReferences materialReferences;

    // The scene entry and the renderer at the current position.
    const RendererSceneEntry& Entry() const { return sceneList.entries[visibleIndices[position]]; }
    BaseRenderer* Renderer() const { return Entry().renderer; }
    // Set on entries removed while the scene was busy: such renderers produce no node.
    bool IsRemoved() const { return (Entry().cullingFlags & RendererSceneEntry::kRemovedWhileBusyBit) != 0; }
    // Per preparation: bit 1 asks for the lighting flatten.
    uint32_t GetFlags() const;
    const LightProbeContext& GetLightProbeContext() const;
    // The LOD cross-fade of the current renderer (0 without an LOD group).
    float GetLODFade() const;
    // The user data the type's setup callback returned for this preparation.
    void* GetUserData(int rendererType) const;

    // Records the current renderer for the main-thread pass of EndPrepareRenderNodeQueue.
    void DeferToMainThread();
    // The shared steps of a type's flatten for the current renderer into `node`: basic data with
    // the LOD fade, lighting when the preparation asks, materials (the threaded variant on a
    // worker). False when a material is not ready on a worker: the renderer is then deferred and
    // the slot stays free for the next one. Also starts loading a renderer further down the list,
    // so that the walk does not wait on each renderer's memory in turn.
    bool FlattenRendererData(const BaseRenderer& renderer, RenderNode& node, bool onWorker);
    // The same, taking the material references through `materialReferences` (flushed by the
    // caller before its walk returns).
    // Adds the references of the context's own batch (the preparation does, after each run).
    void FlushReferences();
    bool FlattenRendererData(const BaseRenderer& renderer, RenderNode& node, bool onWorker,
        ThreadSharedReferenceBatch<SharedMaterialData>* materialReferences);
    // The same, holding the property sheet's reference back in `sheetReferences` too (flushed by
    // the caller before its walk returns).
    bool FlattenRendererData(const BaseRenderer& renderer, RenderNode& node, bool onWorker,
        ThreadSharedReferenceBatch<SharedMaterialData>* materialReferences, PropertySheetReferences* sheetReferences);
};

using RenderNodeFlattenFunction = void (*)(RenderNodePrepareContext& context);
using RenderNodeSetupFunction = void* (*)();
using RenderNodeCleanupFunction = void (*)(void* userData);

// One entry per renderer type; an entry without a main-thread flatten defers every renderer of
// its type to the main thread, where each is flattened through its own AddAsRenderNode.
struct RenderNodeCallbacks
{
    RenderNodeSetupFunction setup = nullptr;
    RenderNodeCleanupFunction cleanup = nullptr;
    RenderNodeFlattenFunction mainThread = nullptr;
    RenderNodeFlattenFunction job = nullptr;
};
constexpr int kRenderNodeCallbackCount = 16;

// Stores the type's entry (a later call replaces it; an out-of-range type is refused with an
// error). Start-up, main thread.
void RegisterRenderNodeCallbacks(int rendererType, RenderNodeFlattenFunction mainThread, RenderNodeFlattenFunction job,
    RenderNodeSetupFunction setup = nullptr, RenderNodeCleanupFunction cleanup = nullptr);
void UnregisterRenderNodeCallbacks(int rendererType);
// The entry of a type (empty for an unknown type).
RenderNodeCallbacks GetRenderNodeCallbacks(int rendererType);

// Per LOD group manager: the level masks and fade values of its groups, by group index.
struct LODFadeTable
{
    const uint8_t* levelMasks = nullptr;
    const float* fadeValues = nullptr;
    uint32_t groupCount = 0;
};
// The LOD cross-fade of a renderer listed by levels `rendererMask` of a group whose current
// levels are `groupMask` at fade `fade`: 0 when they share no level.
float CalculateLODFade(uint8_t rendererMask, uint8_t groupMask, float fade);

// Schedules the preparation jobs over the visible renderers of the lists and returns their data,
// or null (nothing allocated, nothing scheduled) when no renderer is visible. The queue's array
// may not move until EndPrepareRenderNodeQueue. With a dispatcher the jobs join its batch.
RenderNodePrepareData* BeginPrepareRenderNodeQueue(RenderNodeQueue& queue, const RendererCullData* sceneLists,
    const IndexList* visibleLists, const LODFadeTable* lodTables, int lodTableCount, uint32_t flags,
    JobBatchDispatcher* dispatcher = nullptr);
// Waits for the jobs, flattens the deferred renderers, appends projector nodes (flag 1), sets
// the final size and frees the data. True when the queue's node count changed; false for null.
bool EndPrepareRenderNodeQueue(RenderNodePrepareData* data);

// The default flatten functions (for types without callbacks).
void DefaultJobFlatten(RenderNodePrepareContext& context);
void DefaultMainThreadFlatten(RenderNodePrepareContext& context);
