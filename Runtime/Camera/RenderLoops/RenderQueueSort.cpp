/*
 * Orders render queue lists and sorts them in place. The comparators chain three-way helpers that
 * answer -1, 1 or 0, so a helper's position in the chain is its priority. Each sort function pairs
 * one comparator with the intro sort from the header; long opaque and motion-vector order lists
 * first copy the keys they need into compact tables. The schedule functions run the same sorts in
 * a job that owns a copy of its arguments. Items and nodes are reached through pointers in the
 * context, so they must stay unchanged until a sort has ended.
 */
#include "Runtime/Camera/RenderLoops/RenderQueueSort.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/SharedRendererData.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// A NaN distance sorts as the farthest one (the smallest value), so that every comparator stays
// a strict weak order whatever the distances hold.
float SortableDistance(float distance)
{
    // A comparison with NaN is false both ways, so a NaN would tie with 1 and with 2 while those
    // two differ, leaving the sort no consistent order.
    return std::isnan(distance) ? -std::numeric_limits<float>::infinity() : distance;
}

// The distance band: the top byte (sign and seven exponent bits) of the float's pattern.
uint32_t DistanceBand(float distance)
{
    const float value = SortableDistance(distance);
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    // For negative distances a band spans a factor of four: -2 down to just above -8 share 0xC0,
    // -8 starts 0xC1, and -infinity, which also stands for NaN, lands in 0xFF. Ascending bands
    // therefore put the nearer negative distance first.
    return bits >> 24;
}

template <class Node>
uint32_t LightmapWord(const Node& node)
{
    // The realtime index takes the high half and decides first: lightmapIndex 3 with
    // realtimeLightmapIndex 1 gives 0x00010003.
    return static_cast<uint32_t>(node.lightmapIndex) | (static_cast<uint32_t>(node.realtimeLightmapIndex) << 16);
}

int32_t ShaderID(const Shader* shader)
{
    return shader != nullptr ? shader->GetInstanceID() : 0;
}

// -1: a before b, 1: b before a, 0: undecided.
template <class T>
int Ascending(T a, T b)
{
    return a < b ? -1 : b < a ? 1 : 0;
}

// Every list keeps sorting layers and orders, then render queues, before anything else.
int LayerAndQueueOrder(const RenderQueueItem& a, const RenderQueueItem& b)
{
    // The condition holds for -1 and 1 alike, so a decided key returns at once and 0 falls through
    // to the next one.
    if (int r = Ascending(a.sortingKey, b.sortingKey))
        return r;
    return Ascending(a.renderQueue, b.renderQueue);
}

// Statically batched nodes first; two of them by material key, geometry id and first sub-mesh.
template <class Node>
int StaticBatching(const RenderQueueItem& a, const RenderQueueItem& b, const Node& na, const Node& nb)
{
    const bool sa = na.staticBatchInfo.subMeshCount != 0, sb = nb.staticBatchInfo.subMeshCount != 0;
    if (sa && sb)
    {
        // Material first keeps draws of one material key adjacent; inside it the sub-meshes of one
        // geometry ascend, so first sub-meshes 4, 0, 2 come out as 0, 2, 4. A tie on all three
        // leaves the decision to the caller's later keys.
        if (int r = Ascending(a.materialKey, b.materialKey))
            return r;
        if (int r = Ascending(na.geometryID, nb.geometryID))
            return r;
        return Ascending(na.staticBatchInfo.firstSubMesh, nb.staticBatchInfo.firstSubMesh);
    }
    if (sa != sb)
        return sa ? -1 : 1;
    return 0;
}

// Steps 1-8 of the deferred order; 0 when the items compare equal so far.
int DeferredOrder(const RenderQueueSortContext& context, const RenderQueueItem& a, const RenderQueueItem& b)
{
    if (int r = LayerAndQueueOrder(a, b))
        return r;
    const RenderNode& na = context.nodes[a.nodeIndex];
    const RenderNode& nb = context.nodes[b.nodeIndex];
    if (int r = StaticBatching(a, b, na, nb))
        return r;
    if (context.distanceBuckets)
        if (int r = Ascending(DistanceBand(a.sortDistance), DistanceBand(b.sortDistance)))
            return r;
    if (int r = Ascending(LightmapWord(na), LightmapWord(nb)))
        return r;
    if (int r = Ascending(a.materialKey, b.materialKey))
        return r;
    // Swapped arguments make this key and the next descending: higher batch key first, then the
    // larger, nearer distance. Exact distance comes last because placed earlier it would split the
    // groups formed by the keys above.
    if (int r = Ascending(b.batchKey, a.batchKey))
        return r;
    return Ascending(SortableDistance(b.sortDistance), SortableDistance(a.sortDistance));
}

uint32_t PassIndex(const ForwardPassItem& entry)
{
    return entry.flags & 0xFFu;
}

bool IsFirstPass(const ForwardPassItem& entry)
{
    return (entry.flags & kForwardPassFirstPass) != 0;
}

// The forward lists' state keys, in this order in both: first passes first, static batching,
// distance band, lightmaps, shader, material key and pass index.
template <class Node>
int ForwardStateOrder(const RenderQueueSortContext& context, const ForwardPassItem& ea, const ForwardPassItem& eb,
    const RenderQueueItem& a, const RenderQueueItem& b, const Node& na, const Node& nb)
{
    // In the opaque list this puts the first passes of a layer and queue ahead of its other
    // passes, whatever their state or distance.
    if (IsFirstPass(ea) != IsFirstPass(eb))
        return IsFirstPass(ea) ? -1 : 1;
    if (int r = StaticBatching(a, b, na, nb))
        return r;
    if (context.distanceBuckets)
        if (int r = Ascending(DistanceBand(a.sortDistance), DistanceBand(b.sortDistance)))
            return r;
    if (int r = Ascending(LightmapWord(na), LightmapWord(nb)))
        return r;
    if (a.shader != b.shader)
        if (int r = Ascending(ShaderID(a.shader), ShaderID(b.shader)))
            return r;
    if (int r = Ascending(a.materialKey, b.materialKey))
        return r;
    return Ascending(PassIndex(ea), PassIndex(eb));
}

// The common front of the sort functions. Null or fewer than two elements leave array and stats
// untouched. A negative budget is replaced by the one for the element count, while an explicit 0
// is kept and sends lists longer than 31 straight to heap sort.
template <class T, class Less>
void RunRenderQueueSort(T* first, T* end, int budget, Less less, RenderQueueSortStats* stats)
{
    if (first == nullptr || end - first < 2)
        return;
    RenderQueueIntroSort(first, end, less, budget < 0 ? RenderQueueSortBudget(static_cast<size_t>(end - first)) : budget, stats);
}

// What a queued sort needs after the scheduling call has returned. The context is held by value,
// but its item and node pointers, like first and end, still refer to the caller's memory.
template <class T>
struct SortJobArgs
{
    T* first;
    T* end;
    RenderQueueSortContext context;
    void (*sort)(T*, T*, const RenderQueueSortContext&, int, RenderQueueSortStats*);
};

template <class T>
void SortJob(void* userData)
{
    SortJobArgs<T>* args = static_cast<SortJobArgs<T>*>(userData);
    args->sort(args->first, args->end, args->context, -1, nullptr);
    ONDREL_DELETE(args, kMemTempJobAlloc);
}

template <class T>
JobFence ScheduleSort(T* first, T* end, const RenderQueueSortContext& context,
    void (*sort)(T*, T*, const RenderQueueSortContext&, int, RenderQueueSortStats*))
{
    SortJobArgs<T>* args = ONDREL_NEW(SortJobArgs<T>, kMemTempJobAlloc)(SortJobArgs<T>{first, end, context, sort});
    JobFence fence;
    // The empty dependency lets the job start at once. SortJob deletes args, so they may already
    // be gone when this call returns.
    ScheduleJobDepends(fence, &SortJob<T>, args, JobFence());
    return fence;
}
} // namespace

// Items equal in all these keys compare false both ways, and since the intro sort is not stable
// their original order may be lost.
bool CompareDeferredQueueItems(const RenderQueueSortContext& context, const RenderQueueItem& a, const RenderQueueItem& b)
{
    return DeferredOrder(context, a, b) < 0;
}

bool CompareLegacyDeferredQueueItems(const RenderQueueSortContext& context, const RenderQueueItem& a, const RenderQueueItem& b)
{
    if (int r = DeferredOrder(context, a, b))
        return r < 0;
    return context.nodes[b.nodeIndex].subSortOrder < context.nodes[a.nodeIndex].subSortOrder;
}

namespace
{
// What the opaque order reads of a node, kept per item while a long list sorts: the nodes are
// large and scattered, so reading two of them in every comparison waits on memory, where these
// records sit together.
struct ForwardNodeKey
{
    // The field names must match those of RenderNode, because StaticBatching and LightmapWord are
    // templates that read either type by name. A node field added to the opaque order is needed
    // here and in ForwardNodeKeyOf too.
    int32_t geometryID;
    StaticBatchInfo staticBatchInfo;
    uint16_t lightmapIndex;
    uint16_t realtimeLightmapIndex;
    uint16_t subSortOrder;
};

ForwardNodeKey ForwardNodeKeyOf(const RenderNode& node)
{
    ForwardNodeKey key;
    key.geometryID = node.geometryID;
    key.staticBatchInfo = node.staticBatchInfo;
    key.lightmapIndex = node.lightmapIndex;
    key.realtimeLightmapIndex = node.realtimeLightmapIndex;
    key.subSortOrder = node.subSortOrder;
    return key;
}

// Below this many entries the nodes are read directly.
constexpr ptrdiff_t kForwardNodeKeyMinimumCount = 256;

// One body for both ways of reaching node fields: nodeOf returns either the RenderNode or its
// cached key, so the two cannot drift apart in order. It is not called for pairs that layer or
// queue already decide.
template <class NodeOf>
bool ForwardOpaqueBefore(const RenderQueueSortContext& context, const ForwardPassItem& ea, const ForwardPassItem& eb, NodeOf nodeOf)
{
    const RenderQueueItem& a = context.items[ea.itemIndex];
    const RenderQueueItem& b = context.items[eb.itemIndex];
    if (int r = LayerAndQueueOrder(a, b))
        return r < 0;
    const auto& na = nodeOf(ea, a);
    const auto& nb = nodeOf(eb, b);
    if (int r = ForwardStateOrder(context, ea, eb, a, b, na, nb))
        return r < 0;
    if (int r = Ascending(b.batchKey, a.batchKey))
        return r < 0;
    if (int r = Ascending(SortableDistance(b.sortDistance), SortableDistance(a.sortDistance)))
        return r < 0;
    if (int r = Ascending(nb.subSortOrder, na.subSortOrder))
        return r < 0;
    // Passes of one item were told apart by first-pass flag and pass index, and different items
    // are told apart here, so the unstable sort cannot shuffle them.
    return ea.itemIndex < eb.itemIndex;
}
} // namespace

bool CompareForwardOpaquePasses(const RenderQueueSortContext& context, const ForwardPassItem& ea, const ForwardPassItem& eb)
{
    // Without the explicit reference return type the lambda would return a copy of the node at
    // each lookup.
    return ForwardOpaqueBefore(context, ea, eb,
        [&context](const ForwardPassItem&, const RenderQueueItem& item) -> const RenderNode& { return context.nodes[item.nodeIndex]; });
}

bool CompareForwardTransparentPasses(const RenderQueueSortContext& context, const ForwardPassItem& ea, const ForwardPassItem& eb)
{
    const RenderQueueItem& a = context.items[ea.itemIndex];
    const RenderQueueItem& b = context.items[eb.itemIndex];
    if (int r = LayerAndQueueOrder(a, b))
        return r < 0;
    // Larger is nearer, so ascending distance is back to front: -10 is drawn before -2. It
    // outranks the state keys because blending depends on draw order.
    if (int r = Ascending(SortableDistance(a.sortDistance), SortableDistance(b.sortDistance)))
        return r < 0;
    constexpr uint32_t kNoGroup = 0xFFFFEFFFu;
    // Two values above the limit tie, so 0xFFFFFFFF and 0xFFFFF000 go on to the next key. If just
    // one is above it, the plain comparison puts the grouped item first.
    if (!(a.sortingGroup > kNoGroup && b.sortingGroup > kNoGroup))
        if (int r = Ascending(a.sortingGroup, b.sortingGroup))
            return r < 0;
    const RenderNode& na = context.nodes[a.nodeIndex];
    const RenderNode& nb = context.nodes[b.nodeIndex];
    if (int r = Ascending(na.subSortOrder, nb.subSortOrder))
        return r < 0;
    if (a.nodeIndex == b.nodeIndex && a.materialKey != b.materialKey)
        if (int r = Ascending(a.materialIndex, b.materialIndex))
            return r < 0;
    if (int r = ForwardStateOrder(context, ea, eb, a, b, na, nb))
        return r < 0;
    return ea.itemIndex < eb.itemIndex;
}

namespace
{
// Takes item indices so that full draws and their order records share one rule. Distance bands
// apply here whatever context.distanceBuckets says. MotionDrawKeyOf encodes the same chain of
// keys, so a change to one must be made in both.
bool RenderSortMotionItemsBefore(const RenderQueueSortContext& context, int32_t ia, int32_t ib)
{
    const RenderQueueItem& a = context.items[ia];
    const RenderQueueItem& b = context.items[ib];
    if (int r = LayerAndQueueOrder(a, b))
        return r < 0;
    if (int r = Ascending(DistanceBand(a.sortDistance), DistanceBand(b.sortDistance)))
        return r < 0;
    if (int r = Ascending(b.batchKey, a.batchKey))
        return r < 0;
    if (int r = Ascending(SortableDistance(b.sortDistance), SortableDistance(a.sortDistance)))
        return r < 0;
    const RenderNode& na = context.nodes[a.nodeIndex];
    const RenderNode& nb = context.nodes[b.nodeIndex];
    if (int r = Ascending(nb.subSortOrder, na.subSortOrder))
        return r < 0;
    return ia < ib;
}
} // namespace

bool CompareMotionVectorDraws(const RenderQueueSortContext& context, const MotionVectorDraw& a, const MotionVectorDraw& b)
{
    return RenderSortMotionItemsBefore(context, a.itemIndex, b.itemIndex);
}

bool CompareMotionVectorDrawOrder(const RenderQueueSortContext& context, const MotionVectorDrawOrder& a, const MotionVectorDrawOrder& b)
{
    return RenderSortMotionItemsBefore(context, a.itemIndex, b.itemIndex);
}

bool CompareReflectionProbesForDeferred(const VisibleReflectionProbe* a, const VisibleReflectionProbe* b)
{
    const int importanceA = a != nullptr ? a->importance : 1;
    const int importanceB = b != nullptr ? b->importance : 1;
    if (importanceA != importanceB)
        return importanceA < importanceB;
    // Size is the squared length of the extent, which orders as the length does without a square
    // root: (10, 0, 0) gives 100 and goes before (5, 5, 5) with 75.
    const float sizeA = a != nullptr ? SqrMagnitude(a->localBounds.m_Extent) : 0.0f;
    const float sizeB = b != nullptr ? SqrMagnitude(b->localBounds.m_Extent) : 0.0f;
    return sizeA > sizeB;
}

// 1000 is halved nine times before it reaches 1, which gives 18; counts of 0 and 1 give 0.
int RenderQueueSortBudget(size_t count)
{
    int log2 = 0;
    while (count > 1)
    {
        count >>= 1;
        ++log2;
    }
    return 2 * log2;
}

// Generates a sort function around one comparator. The lambda can hold the context by reference
// because the sort has finished when the function returns.
#define ONDREL_RENDER_QUEUE_SORT(Name, Type, Compare)                                                                      \
    void Name(Type* first, Type* end, const RenderQueueSortContext& context, int budget, RenderQueueSortStats* stats)   \
    {                                                                                                                    \
        RunRenderQueueSort(first, end, budget, [&context](const Type& a, const Type& b) { return Compare(context, a, b); }, \
            stats);                                                                                                      \
    }
ONDREL_RENDER_QUEUE_SORT(SortRenderQueueItems, RenderQueueItem, CompareDeferredQueueItems)
ONDREL_RENDER_QUEUE_SORT(SortLegacyDeferredQueueItems, RenderQueueItem, CompareLegacyDeferredQueueItems)
ONDREL_RENDER_QUEUE_SORT(SortForwardTransparentPasses, ForwardPassItem, CompareForwardTransparentPasses)
ONDREL_RENDER_QUEUE_SORT(SortMotionVectorDraws, MotionVectorDraw, CompareMotionVectorDraws)
#undef ONDREL_RENDER_QUEUE_SORT

namespace
{
// A float's pattern turned into an unsigned word that orders as the float does (zeros of both
// signs equal, as the comparators see them; NaN has been made -infinity before).
uint32_t OrderedFloatWord(float value)
{
    if (value == 0.0f)
        value = 0.0f;
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    // Among negatives a larger magnitude has a larger pattern, so flipping the bits reverses them;
    // setting the top bit lifts the rest above them. -2 gives 0x3FFFFFFF, -1 gives 0x407FFFFF, 0
    // gives 0x80000000 and 1 gives 0xBF800000.
    return (bits & 0x80000000u) != 0 ? ~bits : (bits | 0x80000000u);
}

// The motion-vector order of one place as three words compared in turn, each ascending: sorting
// layer and order, render queue and distance band; batch key and distance, both descending; the
// node's sub-sort order, descending, and the item index. A long list sorts these, which sit
// together, rather than reading two items and two scattered nodes in every comparison.
struct MotionDrawKey
{
    uint64_t major;
    uint64_t middle;
    uint64_t minor;
    MotionVectorDrawOrder entry;
};

MotionDrawKey MotionDrawKeyOf(const RenderQueueSortContext& context, const MotionVectorDrawOrder& entry)
{
    const RenderQueueItem& item = context.items[entry.itemIndex];
    const RenderNode& node = context.nodes[item.nodeIndex];
    // Maps the int16 range onto 0 to 65535 so that negative queues stay below positive ones as
    // unsigned: -1 becomes 32767 and 2000 becomes 34768.
    const uint32_t queue = static_cast<uint32_t>(static_cast<int32_t>(item.renderQueue) + 32768);
    MotionDrawKey key;
    // Sorting key in bits 32-63, queue in bits 8-23, band in bits 0-7: the fields do not overlap,
    // so one comparison ranks them in that order.
    key.major = (static_cast<uint64_t>(item.sortingKey) << 32) | (queue << 8) | DistanceBand(item.sortDistance);
    // The complement turns descending fields into ascending ones: batch key 5 becomes 0xFFFFFFFA
    // and sorts before 4, which becomes 0xFFFFFFFB.
    key.middle = (static_cast<uint64_t>(~item.batchKey) << 32) | ~OrderedFloatWord(SortableDistance(item.sortDistance));
    key.minor = (static_cast<uint64_t>(static_cast<uint16_t>(~node.subSortOrder)) << 32) | static_cast<uint32_t>(entry.itemIndex);
    key.entry = entry;
    return key;
}

bool MotionDrawKeyBefore(const MotionDrawKey& a, const MotionDrawKey& b)
{
    if (a.major != b.major)
        return a.major < b.major;
    if (a.middle != b.middle)
        return a.middle < b.middle;
    return a.minor < b.minor;
}

// Below this many places the items and nodes are read directly.
constexpr ptrdiff_t kMotionDrawKeyMinimumCount = 64;
} // namespace

void SortMotionVectorDrawOrder(MotionVectorDrawOrder* first, MotionVectorDrawOrder* end, const RenderQueueSortContext& context,
    int budget, RenderQueueSortStats* stats)
{
    if (first == nullptr || end - first < 2)
        return;
    const size_t count = static_cast<size_t>(end - first);
    bool keyed = end - first >= kMotionDrawKeyMinimumCount;
    // The key stores the index as unsigned, where a negative one would sort behind the others
    // instead of ahead, so a list holding one is not keyed.
    for (const MotionVectorDrawOrder* e = first; e != end && keyed; ++e)
        keyed = e->itemIndex >= 0;
    // The same comparisons decided the same way, so the same sort makes the same moves.
    dynamic_array<MotionDrawKey> keys(kMemTempJobAlloc);
    // Keys left empty select the direct path below, because count is at least 2 here.
    if (keyed)
        keys.resize_uninitialized(count);
    // Short lists, and lists whose keys found no memory, compare the items directly.
    if (keys.size() != count)
    {
        RunRenderQueueSort(first, end, budget, [&context](const MotionVectorDrawOrder& a, const MotionVectorDrawOrder& b) {
            return CompareMotionVectorDrawOrder(context, a, b);
        }, stats);
        return;
    }
    for (size_t i = 0; i < keys.size(); ++i)
        keys[i] = MotionDrawKeyOf(context, first[i]);
    // Element count and budget are those of a direct sort, so the depth limit and the stats match
    // it too.
    RunRenderQueueSort(keys.data(), keys.data() + keys.size(), budget, &MotionDrawKeyBefore, stats);
    for (size_t i = 0; i < keys.size(); ++i)
        first[i] = keys[i].entry;
}

void SortForwardOpaquePasses(ForwardPassItem* first, ForwardPassItem* end, const RenderQueueSortContext& context, int budget,
    RenderQueueSortStats* stats)
{
    if (first == nullptr || end - first < 2)
        return;
    int32_t lastItem = -1;
    bool keyed = end - first >= kForwardNodeKeyMinimumCount;
    for (const ForwardPassItem* e = first; e != end && keyed; ++e)
    {
        // Indices address the key table directly, so a negative one rules the table out; the
        // highest one sets its size.
        keyed = e->itemIndex >= 0;
        lastItem = std::max(lastItem, e->itemIndex);
    }
    if (!keyed)
    {
        RunRenderQueueSort(first, end, budget, [&context](const ForwardPassItem& a, const ForwardPassItem& b) {
            return CompareForwardOpaquePasses(context, a, b);
        }, stats);
        return;
    }
    // The same order as CompareForwardOpaquePasses, with each item's node fields read once.
    dynamic_array<ForwardNodeKey> keys(kMemTempJobAlloc);
    // One slot per item index, not per entry: indices 2, 7 and 7 need eight slots, of which 2 and
    // 7 are filled. The others stay uninitialized and are not read, since lookups use the indices
    // of listed entries.
    keys.resize_uninitialized(static_cast<size_t>(lastItem) + 1);
    for (const ForwardPassItem* e = first; e != end; ++e)
        keys[static_cast<size_t>(e->itemIndex)] = ForwardNodeKeyOf(context.nodes[context.items[e->itemIndex].nodeIndex]);
    const ForwardNodeKey* table = keys.data();
    // The sort moves entries while the table stays put; an entry finds its record through the item
    // index it carries.
    RunRenderQueueSort(first, end, budget, [&context, table](const ForwardPassItem& a, const ForwardPassItem& b) {
        return ForwardOpaqueBefore(context, a, b,
            [table](const ForwardPassItem& entry, const RenderQueueItem&) -> const ForwardNodeKey& { return table[entry.itemIndex]; });
    }, stats);
}

JobFence ScheduleSortRenderQueueItems(RenderQueueItem* first, RenderQueueItem* end, const RenderQueueSortContext& context)
{
    return ScheduleSort(first, end, context, &SortRenderQueueItems);
}

JobFence ScheduleSortForwardOpaquePasses(ForwardPassItem* first, ForwardPassItem* end, const RenderQueueSortContext& context)
{
    return ScheduleSort(first, end, context, &SortForwardOpaquePasses);
}

JobFence ScheduleSortForwardTransparentPasses(ForwardPassItem* first, ForwardPassItem* end, const RenderQueueSortContext& context)
{
    return ScheduleSort(first, end, context, &SortForwardTransparentPasses);
}

JobFence ScheduleSortMotionVectorDraws(MotionVectorDraw* first, MotionVectorDraw* end, const RenderQueueSortContext& context)
{
    return ScheduleSort(first, end, context, &SortMotionVectorDraws);
}

JobFence ScheduleSortMotionVectorDrawOrder(MotionVectorDrawOrder* first, MotionVectorDrawOrder* end, const RenderQueueSortContext& context)
{
    return ScheduleSort(first, end, context, &SortMotionVectorDrawOrder);
}

bool UsesDistanceBuckets(int opaqueSortMode)
{
    if (opaqueSortMode == 1)
        return true;
    // Mode 0 is the one case that reads the device caps.
    if (opaqueSortMode == 0)
        return !GetGraphicsCaps().noDefaultDistanceBands;
    return false;
}
