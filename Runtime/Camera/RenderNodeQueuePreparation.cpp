/*
 * Turns visible renderers into render nodes, on jobs where the renderer type supports it and on
 * the calling thread otherwise. BeginPrepareRenderNodeQueue reserves one slot per renderer, splits
 * the lists into blocks and schedules jobs that flatten runs of one type or defer renderers; a
 * combine job then packs the nodes. EndPrepareRenderNodeQueue waits for that, flattens the
 * deferred renderers, appends projector nodes and frees the shared data. A Begin that returned
 * data needs exactly one End, since the queue refuses to grow in between.
 */
#include "Runtime/Camera/RenderNodeQueuePreparation.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderNodeFlatten.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Jobs/BlockChunkClaims.h"
#include "Runtime/Jobs/JobBatchDispatcher.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/Format.h"

// State shared by Begin, the jobs, the combine job and End. The contexts and the scheduled jobs
// keep raw pointers to it, so it must stay at one address until End has waited for the fence and
// deletes it.
struct RenderNodePrepareData
{
    RenderNodeQueue* queue = nullptr;
    int32_t jobNodeCountAtStart = 0;
    uint32_t baseIndex = 0; // nodes the queue held before: the new ones follow them
    RendererCullData sceneLists[kRendererListCount];
    IndexList visibleLists[kRendererListCount];
    // Borrowed from the caller. Jobs read the tables through GetLODFade, and so does End for
    // deferred renderers, so they must stay valid until End returns.
    const LODFadeTable* lodTables = nullptr;
    int lodTableCount = 0;
    int jobCount = 0;
    RenderNodePrepareContext contexts[kMaxRenderNodePrepareJobs];
    JobFence fence;
    // Ranges count renderers across all visible lists laid end to end, without baseIndex; the node
    // slot of renderer i is baseIndex + i.
    BlockRange ranges[kMaxRenderNodePrepareJobs];
    // The blocks' chunks, taken by the jobs (each its own block's first); a chunk's nodes start
    // at its first renderer's slot.
    BlockChunkClaims chunks;
    uint32_t flags = 0;
    // What each type's setup function returned, or null without one; End hands the same pointer to
    // that type's cleanup.
    void* userData[kRenderNodeCallbackCount] = {};
    LightProbeContext lightProbes;
    // The jobs' page buffers (made for the jobs in use), a cache line each since every node's
    // allocation writes its job's buffer, and deferred lists.
    struct alignas(64) PageBufferSlot
    {
        alignas(LinearBlockBuffer) unsigned char bytes[sizeof(LinearBlockBuffer)];
    };
    PageBufferSlot pageBufferStorage[kMaxRenderNodePrepareJobs];
    // Only the job with the same index appends to a list, so pushing needs no lock; End reads the
    // lists after the fence.
    dynamic_array<RenderNodeDeferredItem> deferred[kMaxRenderNodePrepareJobs];

    RenderNodePrepareData()
    {
        for (dynamic_array<RenderNodeDeferredItem>& list : deferred)
            list = dynamic_array<RenderNodeDeferredItem>(kMemTempJobAlloc);
    }
    // Valid only for jobs below jobCount and only after Begin has constructed the buffer in place;
    // the storage is raw bytes before that.
    LinearBlockBuffer& PageBuffer(int job) { return *reinterpret_cast<LinearBlockBuffer*>(pageBufferStorage[job].bytes); }
};

namespace
{
// Begin, the jobs and End each read this table without a lock. Entries must not change between a
// Begin and its End, or a cleanup could receive user data that another setup made.
RenderNodeCallbacks g_RenderNodeCallbacks[kRenderNodeCallbackCount];

const LightProbeContext& NoLightProbes()
{
    static const LightProbeContext s_None;
    return s_None;
}

int FlattenTypeOf(const BaseRenderer* renderer)
{
    // A null renderer, or a type at or beyond the table's end, is treated as type 0, so the result
    // can index a table of kRenderNodeCallbackCount entries.
    const int type = renderer != nullptr ? static_cast<int>(renderer->GetRendererType()) : 0;
    return type < kRenderNodeCallbackCount ? type : 0;
}

// Points the context at visible list `list` from `position` to `end`.
void SelectList(RenderNodePrepareContext& context, const RenderNodePrepareData& data, int list, int32_t position, uint32_t end)
{
    context.listIndex = list;
    context.visibleIndices = data.visibleLists[list].indices;
    context.listReserved = data.visibleLists[list].reservedSize;
    context.sceneList = data.sceneLists[list];
    context.position = position;
    context.end = end;
}

// Calls the flatten function of each run's type until the context's end. A function that
// consumed nothing has its renderer deferred, so that the walk always ends.
void WalkRuns(RenderNodePrepareContext& context, const RenderNodeFlattenFunction* table)
{
    while (context.position < static_cast<int32_t>(context.end))
    {
        const int32_t before = context.position;
        table[FlattenTypeOf(context.Renderer())](context);
        // References gathered during the run are applied here, before the next run starts, so none
        // stay pending when the job ends.
        context.FlushReferences();
        if (context.position == before)
        {
            // Null and removed renderers are stepped over without being deferred, so they produce
            // no node at all.
            if (context.Renderer() != nullptr && !context.IsRemoved())
                context.DeferToMainThread();
            ++context.position;
        }
    }
}

// Walks the renderers [rangeStart, rangeEnd) of the visible lists taken one after another.
void WalkRange(RenderNodePrepareContext& context, const RenderNodePrepareData& data, const RenderNodeFlattenFunction* table,
    int32_t rangeStart, int32_t rangeEnd)
{
    int32_t listOffset = 0;
    for (int list = 0; list < kRendererListCount; ++list)
    {
        const int32_t count = data.visibleLists[list].size;
        // Only lists that overlap the range are walked, with the range cut to list-local
        // positions. With lists of 5 and 3 renderers and the range [4, 7), the first list gives
        // positions 4 to 5 (end excluded) and the second gives 0 to 2.
        if (listOffset < rangeEnd && listOffset + count > rangeStart)
        {
            const int32_t end = count < rangeEnd - listOffset ? count : rangeEnd - listOffset;
            const int32_t start = rangeStart > listOffset ? rangeStart - listOffset : 0;
            SelectList(context, data, list, start, static_cast<uint32_t>(end));
            WalkRuns(context, table);
        }
        listOffset += count;
    }
}

void PrepareRenderNodesJob(void* userData, unsigned job)
{
    RenderNodePrepareData& data = *static_cast<RenderNodePrepareData*>(userData);
    RenderNodeFlattenFunction table[kRenderNodeCallbackCount];
    for (int type = 0; type < kRenderNodeCallbackCount; ++type)
    {
        const RenderNodeCallbacks& entry = g_RenderNodeCallbacks[type];
        // A job function is used only when the type also has a main-thread function; any other
        // type has its renderers deferred by DefaultJobFlatten.
        table[type] = entry.mainThread != nullptr && entry.job != nullptr ? entry.job : &DefaultJobFlatten;
    }
    // The job's own context (page buffer, deferred list) serves every chunk it takes; the nodes
    // go to the chunk's slots.
    RenderNodePrepareContext& context = data.contexts[job];
    data.chunks.TakeAll(static_cast<int>(job), [&](int block, int chunk, int begin, int end) {
        // Each chunk writes from its own first slot, so jobs never share a slot as long as a chunk
        // produces no more nodes than it has renderers. With a base of 10, chunk [8, 16) starts at
        // slot 18; if six nodes result, 6 is recorded and slots 24 and 25 stay as gaps.
        const uint32_t first = data.baseIndex + static_cast<uint32_t>(begin);
        context.writeIndex = first;
        WalkRange(context, data, table, begin, end);
        data.chunks.SetProduced(block, chunk, context.writeIndex - first);
    });
}

// Closes the gaps chunks left inside each block (renderers deferred or declined), keeping the
// nodes' order, then moves nodes from the ends of later blocks into the gaps after each block,
// so that the produced nodes form one run from the base index.
void CombineRenderNodesJob(void* userData)
{
    RenderNodePrepareData& data = *static_cast<RenderNodePrepareData*>(userData);
    RenderNode* nodes = data.queue->GetNodes();
    BlockRange filled[kMaxRenderNodePrepareJobs];
    for (int b = 0; b < data.jobCount; ++b)
    {
        filled[b] = data.ranges[b];
        filled[b].startIndex = static_cast<int>(data.baseIndex) + data.ranges[b].startIndex;
        uint32_t out = static_cast<uint32_t>(filled[b].startIndex);
        for (int c = 0; c < data.chunks.GetChunkCount(b); ++c)
        {
            const uint32_t from = data.baseIndex + static_cast<uint32_t>(data.chunks.ChunkBegin(b, c));
            const uint32_t count = data.chunks.GetProduced(b, c);
            // Nodes move only once an earlier chunk came up short. If chunks start at slots 0 and
            // 8 and the first produced 6, the second one's nodes move from 8 onward to 6 onward.
            // The target lies before the source, so copying in ascending order never overwrites a
            // node that is still to be read.
            if (from != out)
            {
                for (uint32_t i = 0; i < count; ++i)
                    nodes[out + i] = nodes[from + i];
            }
            out += count;
        }
        filled[b].rangeSize = static_cast<int>(out) - filled[b].startIndex;
    }
    for (int b = 0; b < data.jobCount; ++b)
    {
        bool laterNodesLeft = true;
        // Fills this block's tail from the back of later blocks, which costs one copy per gap
        // instead of shifting everything, but gives up the order across blocks. With two blocks of
        // 4 at base 10 that hold 3 and 4 nodes, the node at 17 moves to 13 and the run ends at 17.
        while (filled[b].rangeSize < data.ranges[b].rangeSize)
        {
            const int source = PopLastIndexOfLaterRange(filled, data.jobCount, b);
            // No later block has a node left to give, so the blocks after this one are empty too
            // and the outer loop can stop as well.
            if (source < 0)
            {
                laterNodesLeft = false;
                break;
            }
            nodes[filled[b].startIndex + filled[b].rangeSize] = nodes[source];
            ++filled[b].rangeSize;
        }
        if (!laterNodesLeft)
            break;
    }
    const int end = GetBlockRangesEnd(filled, data.jobCount);
    // The count is an end index that includes the nodes held before this preparation. The lower
    // bound keeps it at baseIndex when the jobs produced nothing.
    data.queue->SetJobNodeCount(end > static_cast<int>(data.baseIndex) ? end : static_cast<int>(data.baseIndex));
}

bool IsValidCallbackType(int rendererType)
{
    if (rendererType >= 0 && rendererType < kRenderNodeCallbackCount)
        return true;
    ErrorString(Format("Render-node callbacks for renderer type %d: the table has %d entries", rendererType,
        kRenderNodeCallbackCount));
    return false;
}
} // namespace

// ---- context -----------------------------------------------------------------------------------

RenderNodeMaterialReferences::RenderNodeMaterialReferences() = default;

// A copy starts with an empty batch. Pending references stay with the source, which applies them
// itself, so they are not counted twice.
RenderNodeMaterialReferences::RenderNodeMaterialReferences(const RenderNodeMaterialReferences&)
{
}

// Assignment applies this object's own pending references and takes none from the other; assigning
// to itself does nothing.
RenderNodeMaterialReferences& RenderNodeMaterialReferences::operator=(const RenderNodeMaterialReferences& other)
{
    if (this != &other)
        m_Batch.Flush();
    return *this;
}

RenderNodeMaterialReferences::~RenderNodeMaterialReferences()
{
    // Applies whatever is still pending, so that destroying a context does not lose reference
    // counts.
    m_Batch.Flush();
}

void RenderNodeMaterialReferences::Flush()
{
    m_Batch.Flush();
}

void RenderNodePrepareContext::FlushReferences()
{
    materialReferences.Flush();
}

uint32_t RenderNodePrepareContext::GetFlags() const
{
    return prepareData != nullptr ? prepareData->flags : 0;
}

const LightProbeContext& RenderNodePrepareContext::GetLightProbeContext() const
{
    return prepareData != nullptr ? prepareData->lightProbes : NoLightProbes();
}

float RenderNodePrepareContext::GetLODFade() const
{
    const RendererSceneEntry& entry = Entry();
    const uint32_t group = entry.cullingFlags & RendererSceneEntry::kLODGroupMask;
    // The fade is 0 when the renderer has no group or level mask, when the context has no
    // preparation, or when its table index is out of range. The tables are dereferenced only after
    // these checks.
    if (group == 0 || entry.lodMask == 0 || prepareData == nullptr || entry.lodDataIndex >= prepareData->lodTableCount)
        return 0.0f;
    const LODFadeTable& table = prepareData->lodTables[entry.lodDataIndex];
    if (group >= table.groupCount || table.levelMasks == nullptr || table.fadeValues == nullptr)
        return 0.0f;
    return CalculateLODFade(entry.lodMask, table.levelMasks[group], table.fadeValues[group]);
}

void* RenderNodePrepareContext::GetUserData(int rendererType) const
{
    if (prepareData == nullptr || rendererType < 0 || rendererType >= kRenderNodeCallbackCount)
        return nullptr;
    return prepareData->userData[rendererType];
}

void RenderNodePrepareContext::DeferToMainThread()
{
    // Without a list the call does nothing. End relies on this: it clears the pointer while it
    // flattens the deferred renderers.
    if (deferred != nullptr)
        deferred->push_back(RenderNodeDeferredItem{listIndex, position});
}

bool RenderNodePrepareContext::FlattenRendererData(const BaseRenderer& renderer, RenderNode& node, bool onWorker)
{
    // A preparation flushes its contexts' batches after every run; a context made by hand has
    // nobody to do that.
    return FlattenRendererData(renderer, node, onWorker, prepareData != nullptr ? &materialReferences.Get() : nullptr);
}

bool RenderNodePrepareContext::FlattenRendererData(const BaseRenderer& renderer, RenderNode& node, bool onWorker,
    ThreadSharedReferenceBatch<SharedMaterialData>* materialReferences)
{
    // The template argument must be a constant, so the run-time flag selects between two instances
    // here.
    return onWorker ? RenderNodeFlattener::RendererData<true>(*this, renderer, node, GetFlags(), materialReferences)
                    : RenderNodeFlattener::RendererData<false>(*this, renderer, node, GetFlags(), materialReferences);
}

bool RenderNodePrepareContext::FlattenRendererData(const BaseRenderer& renderer, RenderNode& node, bool onWorker,
    ThreadSharedReferenceBatch<SharedMaterialData>* materialReferences, PropertySheetReferences* sheetReferences)
{
    return onWorker ? RenderNodeFlattener::RendererData<true>(*this, renderer, node, GetFlags(), materialReferences, nullptr, sheetReferences)
                    : RenderNodeFlattener::RendererData<false>(*this, renderer, node, GetFlags(), materialReferences, nullptr, sheetReferences);
}

// ---- callbacks ---------------------------------------------------------------------------------

void RegisterRenderNodeCallbacks(int rendererType, RenderNodeFlattenFunction mainThread, RenderNodeFlattenFunction job,
    RenderNodeSetupFunction setup, RenderNodeCleanupFunction cleanup)
{
    if (!IsValidCallbackType(rendererType))
        return;
    // The whole entry is replaced, so registering a type again drops all four earlier functions,
    // including any that are passed as null now.
    g_RenderNodeCallbacks[rendererType] = RenderNodeCallbacks{setup, cleanup, mainThread, job};
}

void UnregisterRenderNodeCallbacks(int rendererType)
{
    if (rendererType >= 0 && rendererType < kRenderNodeCallbackCount)
        g_RenderNodeCallbacks[rendererType] = RenderNodeCallbacks();
}

RenderNodeCallbacks GetRenderNodeCallbacks(int rendererType)
{
    if (rendererType < 0 || rendererType >= kRenderNodeCallbackCount)
        return RenderNodeCallbacks();
    return g_RenderNodeCallbacks[rendererType];
}

// Gives the fade of a renderer from the levels that list it (rendererMask), the levels its group
// shows now (groupMask) and the group's fade value. The sign and the range of the result tell the
// cases apart: negative for a single active level, between 0 and 1 for a cross-fade, 0 for no
// fade.
float CalculateLODFade(uint8_t rendererMask, uint8_t groupMask, float fade)
{
    const int bits = __builtin_popcount(groupMask);
    // With one level active, a fade of 0.25 gives -0.25, while a negative input gives 0.
    if (bits == 1)
        return fade >= 0.0f ? -fade : 0.0f;
    // A cross-fade needs two active levels of which the renderer lacks at least one. A renderer
    // listed in both stays fully visible and falls through to 0.
    if (bits == 2 && (groupMask & ~rendererMask) != 0)
    {
        // The clamp keeps the value off 0, 0.5 and 1, so a cross-fade never returns the 0 that
        // means no fade: 0 becomes 0.001, 0.5 becomes 0.499 and 1 becomes 0.999.
        float f = fade;
        if (fade <= 0.5f)
            f = f < 0.001f ? 0.001f : (f > 0.499f ? 0.499f : f);
        else
            f = f < 0.501f ? 0.501f : (f > 0.999f ? 0.999f : f);
        // Shifting the mask down asks whether the level just before one of the renderer's levels
        // is active. With groupMask 0b11 and fade 0.3, a renderer in level 1 (mask 0b10) gets 0.7
        // and one in level 0 (mask 0b01) gets 0.3, so the two add up to 1.
        const bool coarser = ((rendererMask >> 1) & groupMask) != 0;
        return coarser ? 1.0f - f : f;
    }
    return 0.0f;
}

// ---- default flattens --------------------------------------------------------------------------

void DefaultJobFlatten(RenderNodePrepareContext& context)
{
    // Defers the run of renderers that share the first one's type and stops at the first other
    // type, so that WalkRuns can look up the next function. If the first renderer is null nothing
    // is consumed, and WalkRuns steps over it.
    const BaseRenderer* first = context.Renderer();
    const uint32_t type = first != nullptr ? static_cast<uint32_t>(first->GetRendererType()) : 0;
    for (; context.position < static_cast<int32_t>(context.end); ++context.position)
    {
        const BaseRenderer* renderer = context.Renderer();
        if (renderer == nullptr || static_cast<uint32_t>(renderer->GetRendererType()) != type)
            break;
        if (!context.IsRemoved())
            context.DeferToMainThread();
    }
}

void DefaultMainThreadFlatten(RenderNodePrepareContext& context)
{
    const BaseRenderer* first = context.Renderer();
    const uint32_t type = first != nullptr ? static_cast<uint32_t>(first->GetRendererType()) : 0;
    for (; context.position < static_cast<int32_t>(context.end); ++context.position)
    {
        BaseRenderer* renderer = context.Renderer();
        if (renderer == nullptr || static_cast<uint32_t>(renderer->GetRendererType()) != type)
            break;
        if (context.IsRemoved() || context.prepareData == nullptr)
            continue;
        // The slot may hold a node moved away or a renderer's declined attempt.
        std::memset(static_cast<void*>(&context.nodes[context.writeIndex]), 0, sizeof(RenderNode));
        RenderNodeContext nodeContext;
        nodeContext.renderer = renderer;
        nodeContext.lodFade = context.GetLODFade();
        nodeContext.nodeIndex = context.writeIndex;
        nodeContext.materialPageBuffer = context.pageBuffer;
        // A result of -1 means the renderer declined: writeIndex stays put and the next renderer
        // reuses the slot. Otherwise writing continues after the returned index.
        const int index = renderer->AddAsRenderNode(*context.prepareData->queue, nodeContext);
        if (index != -1)
            context.writeIndex = static_cast<uint32_t>(index) + 1;
    }
}

// ---- preparation -------------------------------------------------------------------------------

RenderNodePrepareData* BeginPrepareRenderNodeQueue(RenderNodeQueue& queue, const RendererCullData* sceneLists,
    const IndexList* visibleLists, const LODFadeTable* lodTables, int lodTableCount, uint32_t flags,
    JobBatchDispatcher* dispatcher)
{
    // Summed in 64 bits so that large lists cannot overflow before the limit check; a negative
    // size counts as empty. Both early returns come before any setup function runs, so a null
    // result leaves nothing to clean up.
    int64_t total = 0;
    for (int list = 0; list < kRendererListCount; ++list)
        total += visibleLists[list].size > 0 ? visibleLists[list].size : 0;
    if (total == 0)
        return nullptr;
    if (total > INT32_MAX / 2)
    {
        ErrorString("BeginPrepareRenderNodeQueue: too many visible renderers");
        return nullptr;
    }
    // Workers only find the default material; they never make it.
    GetDefaultMaterial();

    RenderNodePrepareData* data = ONDREL_NEW(RenderNodePrepareData, kMemTempJobAlloc)();
    for (int type = 0; type < kRenderNodeCallbackCount; ++type)
    {
        const RenderNodeCallbacks& entry = g_RenderNodeCallbacks[type];
        data->userData[type] = entry.setup != nullptr ? entry.setup() : nullptr;
    }
    data->queue = &queue;
    for (int list = 0; list < kRendererListCount; ++list)
    {
        data->sceneLists[list] = sceneLists[list];
        data->visibleLists[list] = visibleLists[list];
        if (data->visibleLists[list].size < 0)
            data->visibleLists[list].size = 0;
    }
    data->lodTables = lodTables;
    data->lodTableCount = lodTables != nullptr ? lodTableCount : 0;
    data->flags = flags;

    // Projector nodes are added in End, while the array still may not grow, so their slots have to
    // be reserved now, one per projector.
    const size_t projectorCount = (flags & kPrepareAppendProjectorNodes) != 0 ? GetRenderManager().GetProjectors().size() : 0;
    data->baseIndex = static_cast<uint32_t>(queue.size());
    data->jobNodeCountAtStart = queue.GetJobNodeCount();
    const size_t slotCount = static_cast<size_t>(total) + projectorCount;
    queue.Reserve(data->baseIndex + slotCount);
    queue.SetSize(data->baseIndex + slotCount);
    // The hold comes after Reserve, which would refuse to grow under it, and before scheduling.
    // From here until End the node pointer given to the contexts must stay valid.
    queue.SetJobsHoldNodes(true);

    data->jobCount = SplitIntoBlockRangesWithMinIndices(data->ranges, static_cast<int>(total), kMinRenderersPerJob);
    data->chunks.Reset(data->ranges, data->jobCount);
    BuildLightProbeContext(data->lightProbes);
    for (int job = 0; job < data->jobCount; ++job)
    {
        RenderNodePrepareContext& context = data->contexts[job];
        // Taken after the reservation, because growing the array may have moved the nodes.
        context.nodes = queue.GetNodes();
        context.writeIndex = data->baseIndex + static_cast<uint32_t>(data->ranges[job].startIndex);
        context.position = 0;
        context.pageBuffer = new (data->pageBufferStorage[job].bytes) LinearBlockBuffer(queue.GetPageAllocator());
        context.deferred = &data->deferred[job];
        context.prepareData = data;
    }

    // Must precede scheduling: the combine job stores the real count, and a later write here could
    // overwrite it.
    queue.SetJobNodeCount(static_cast<int32_t>(data->baseIndex));
    if (dispatcher != nullptr)
        dispatcher->ScheduleJobForEachDepends(data->fence, &PrepareRenderNodesJob, data, data->jobCount, &CombineRenderNodesJob,
            JobFence());
    else
        ScheduleJobForEach(data->fence, &PrepareRenderNodesJob, data, data->jobCount, &CombineRenderNodesJob);
    return data;
}

// Accepts the null that Begin returns when there is nothing to prepare, and then returns false.
// Otherwise the data is deleted and must not be used again.
bool EndPrepareRenderNodeQueue(RenderNodePrepareData* data)
{
    if (data == nullptr)
        return false;
    // Everything below reads what the jobs wrote: the node count from the combine job, the
    // deferred lists and the page buffers.
    SyncFence(data->fence);
    RenderNodeQueue& queue = *data->queue;

    RenderNodeFlattenFunction table[kRenderNodeCallbackCount];
    for (int type = 0; type < kRenderNodeCallbackCount; ++type)
    {
        const RenderNodeCallbacks& entry = g_RenderNodeCallbacks[type];
        table[type] = entry.mainThread != nullptr ? entry.mainThread : &DefaultMainThreadFlatten;
    }
    uint32_t n = static_cast<uint32_t>(queue.GetJobNodeCount());
    // The deferred renderers are flattened in the order of the lists, as one walk would meet
    // them: a job that helped with another's block deferred that block's renderers into its own
    // list, after its own block's.
    auto before = [](const RenderNodeDeferredItem& a, const RenderNodeDeferredItem& b) {
        return a.listIndex != b.listIndex ? a.listIndex < b.listIndex : a.position < b.position;
    };
    const dynamic_array<RenderNodeDeferredItem>* onlyList = nullptr;
    size_t deferredCount = 0;
    int listsInUse = 0;
    for (int job = 0; job < data->jobCount; ++job)
    {
        if (!data->deferred[job].empty())
        {
            onlyList = &data->deferred[job];
            deferredCount += data->deferred[job].size();
            ++listsInUse;
        }
    }
    dynamic_array<RenderNodeDeferredItem> merged(kMemTempJobAlloc);
    const RenderNodeDeferredItem* items = nullptr;
    // If one job alone deferred renderers and its list is already in order, it is read in place
    // without a copy; otherwise the lists are merged and sorted.
    if (listsInUse == 1 && std::is_sorted(onlyList->begin(), onlyList->end(), before))
    {
        items = onlyList->data();
    }
    else if (listsInUse > 0)
    {
        merged.reserve(deferredCount);
        for (int job = 0; job < data->jobCount; ++job)
        {
            for (const RenderNodeDeferredItem& item : data->deferred[job])
                merged.push_back(item);
        }
        std::sort(merged.begin(), merged.end(), before);
        items = merged.data();
    }
    if (deferredCount > 0)
    {
        // The jobs are done, so the first job's context and page buffer can be reused on this
        // thread.
        RenderNodePrepareContext& context = data->contexts[0];
        // Flattening a deferred renderer may defer nothing more: the list is read as it stands.
        dynamic_array<RenderNodeDeferredItem>* deferred = context.deferred;
        context.deferred = nullptr;
        for (size_t i = 0; i < deferredCount; ++i)
        {
            const RenderNodeDeferredItem& item = items[i];
            // The context covers exactly one position, so a main-thread function that handles
            // whole runs cannot go on to neighbours that already have nodes.
            SelectList(context, *data, item.listIndex, item.position, static_cast<uint32_t>(item.position) + 1);
            context.nodes = queue.GetNodes();
            context.writeIndex = n;
            table[FlattenTypeOf(context.Renderer())](context);
            context.FlushReferences();
            // A declined renderer leaves writeIndex unchanged, so the deferred nodes follow the
            // packed ones without gaps.
            n = context.writeIndex;
        }
        context.deferred = deferred;
    }
    queue.SetJobNodeCount(static_cast<int32_t>(n));

    if ((data->flags & kPrepareAppendProjectorNodes) != 0)
    {
        const uint32_t jobNodes = n;
        ProjectorAppendRenderNodeFunction append = GetProjectorAppendRenderNodeFunction();
        LinearBlockBuffer* pageBuffer = data->jobCount > 0 ? data->contexts[0].pageBuffer : &queue.GetLinearBuffer();
        for (const RenderManagerProjector& entry : GetRenderManager().GetProjectors())
        {
            // The queue still has its full reserved size here, so this check keeps projector nodes
            // within the reserved slots.
            if (append == nullptr || n >= queue.size())
                break;
            const int appended = append(entry.renderQueue, n, *entry.projector, queue, *pageBuffer);
            if (appended > 0)
                n += static_cast<uint32_t>(appended);
        }
        queue.SetExtraNodeCount(static_cast<int32_t>(n - jobNodes));
    }

    // Drops the slots that no renderer or projector filled. Until now they counted as valid nodes
    // with unset content, so the queue must not be read or destroyed before this point.
    queue.SetSize(n);
    queue.SetJobsHoldNodes(false);

    for (int type = 0; type < kRenderNodeCallbackCount; ++type)
    {
        const RenderNodeCallbacks& entry = g_RenderNodeCallbacks[type];
        if (entry.cleanup != nullptr)
            entry.cleanup(data->userData[type]);
    }
    // Tells whether any node was added. A queue that held 10 nodes and still ends at 10 gives
    // false, even though renderers were visible.
    const bool changed = n != data->baseIndex;
    for (int job = 0; job < data->jobCount; ++job)
        data->PageBuffer(job).~LinearBlockBuffer();
    ONDREL_DELETE(data, kMemTempJobAlloc);
    return changed;
}
