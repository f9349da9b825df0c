// The canvas batching chain: scheduling on the main thread, then flatten (in up to 16 ranges),
// sort, batch and the geometry job on job workers.
#include "Runtime/UI/CanvasBatching.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Jobs/BlockRange.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/UI/CanvasDepthGrid.h"
#include "Runtime/Utilities/Format.h"

namespace UI
{
namespace
{
// Bounds the fixed arrays `ranges` and `rangeResults` in the job data, so no split may produce
// more ranges than this.
constexpr int kMaxFlattenRanges = 16;
constexpr int kMinElementsPerFlattenRange = 1024;
// The largest float below 2^31 (stored as 2147483520), so a cell size clamped to it still converts
// to int32_t without overflow.
constexpr float kMaxBucket = 2.1474835e9f;

// One entry per element and submesh, as the flatten job fills it. The rest of what the sort and
// the batching read stays in the element (the main thread leaves the element list alone until
// the batch fence).
struct CanvasRenderEntry
{
    // Points into the canvas's live element list, so it may be followed only until the batch fence
    // completes. The geometry job runs after that and works from the draw records instead.
    const CanvasElement* element;
    SharedMeshData* meshData; // counted when ownsMeshRef
    int32_t material;
    int32_t mainTexture;
    // The entry's place among all ranges' entries, numbered by the combine step once the size of
    // each range's output is known.
    int32_t entryIndex;
    int32_t sortDepth;
    uint8_t subMeshIndex;
    uint8_t placeholder;
    uint8_t flat;
    uint8_t ownsMeshRef; // holds a reference to meshData (a run of entries of one mesh shares one)

    // Meaningful for drawn entries only; a placeholder has no mesh and its index is just zero.
    const SubMesh& GetSubMesh() const { return element->subMeshes[subMeshIndex]; }
};

// One sorted entry's geometry, as the geometry job writes it.
struct CanvasDrawRecord
{
    // Everything the geometry job needs from the element is copied here or held by reference,
    // because the element list may change again as soon as the batch fence is done.
    SharedMeshData* meshData; // counted
    uint32_t firstVertex;     // with the submesh's base vertex
    uint32_t vertexCount;
    uint32_t firstIndex; // index number in the mesh's index data
    uint32_t indexCount;
    uint32_t rangeFirstVertex; // the submesh's own first vertex, subtracted from its indices
    Matrix4x4f matrix;
    ColorRGBAf drawColor;
    // The base vertex of the sub-batch the record landed in. The written indices are relative to
    // it, which keeps them small enough for 16 bits.
    uint32_t baseVertex;
    uint8_t valid;
    uint8_t ownsMeshRef;
};

// What one flatten range reports. Each range writes its own slot, so the workers share no
// counters; the combine step merges the slots in range order.
struct FlattenRangeResult
{
    int32_t entryCount = 0;
    uint64_t vertexCount = 0;
    uint64_t indexCount = 0;
    CanvasBounds bounds;
    // Index of the first element in the range with a submesh too large for a sub-batch, or -1. The
    // next field does the same for a submesh that fails the bounds check.
    int32_t oversizeElement = -1;
    int32_t badSubMeshElement = -1;
};

// Everything the chain shares, in one temporary-job block. The geometry job's output comes first:
// the device hands the job only that pointer.
struct CanvasJobData
{
    GeometryJobOutput output;
    CanvasBatchData* batchData = nullptr;
    const CanvasElement* elements = nullptr;
    int32_t elementCount = 0;
    BlockRange ranges[kMaxFlattenRanges] = {};
    int32_t rangeCount = 0;
    FlattenRangeResult rangeResults[kMaxFlattenRanges];
    CanvasRenderEntry* entries = nullptr; // 8 slots per element
    // Flattening leaves gaps between the ranges' entries. Going through this table gives a dense
    // entry order without moving the entries.
    int32_t* entrySlots = nullptr;        // entry i's slot in `entries`
    uint8_t* liveMaterials = nullptr;     // per element: bit k when material k resolves
    const CanvasRenderEntry** sorted = nullptr; // the entries in drawing order
    int32_t entryCount = 0;
    CanvasBounds entryBounds;
    // The totals the caller sized the buffers for, kept so that batching can refuse entries that
    // would exceed them.
    uint32_t vertexTotal = 0; // what the buffers hold
    uint32_t indexTotal = 0;
    CanvasDrawRecord* records = nullptr;
    int32_t recordCount = 0;
    CanvasUpdateParams params;
    ColorRGBAf canvasColor;
    bool linear = false;
    CanvasPropertyNames names = {};
    uint32_t stride = 0;
    ChannelInfoArray channels = {};
    ShaderChannelMask channelMask = 0;
    // A copy of the batch fence for the geometry job; the main thread clears its own one when it
    // syncs.
    JobFence batchFence; // the geometry job waits for it
    // Decides who frees this block: the geometry job when true, otherwise the end of the batching
    // job. It must be set before the first job is scheduled.
    bool geometryJobScheduled = false;
};

// Which of an element's material slots name a live object, looked up on the main thread before
// the jobs start: the jobs take no lock (the main thread may hold the object-map lock while it
// waits for them). A small cache of the last ids seen: elements tend to share materials.
struct MaterialCache
{
    int32_t ids[8] = {};
    bool alive[8] = {};
    int count = 0;
    int next = 0;
    int last = 0; // the slot of the last id asked for

    // Tries the last slot, then the filled slots, and goes to the object map only on a miss. Dead
    // ids are cached like live ones, so the answers hold only for the short life of one scheduling
    // call.
    bool Resolves(int32_t id)
    {
        // Id 0 means no material and never takes up a slot.
        if (id == 0)
            return false;
        if (count > 0 && ids[last] == id)
            return alive[last];
        for (int i = 0; i < count; ++i)
            if (ids[i] == id)
            {
                last = i;
                return alive[i];
            }
        InstanceIDMap* map = GetInstanceIDMap();
        const bool found = map != nullptr && map->Find(id) != nullptr;
        ids[next] = id;
        alive[next] = found;
        last = next;
        // Replacement goes round in a circle whatever was used last: the ninth distinct id
        // overwrites slot 0.
        next = (next + 1) % 8;
        count = std::min(count + 1, 8);
        return found;
    }
};

// A submesh record that stays inside its mesh data; every index within its vertex range.
bool SubMeshIsInside(const SharedMeshData& mesh, const SubMesh& subMesh)
{
    // The sums below are done in 64 bits, so large submesh fields cannot wrap around and pass the
    // comparisons.
    const uint64_t vertexCount = mesh.GetVertexCount();
    const uint32_t indexSize = mesh.GetIndexSize();
    // The geometry job addresses indices by number, so a byte offset in the middle of an index
    // cannot be expressed.
    if (subMesh.firstByte % indexSize != 0)
        return false;
    const uint64_t firstIndex = subMesh.firstByte / indexSize;
    if (firstIndex + subMesh.indexCount > mesh.GetIndexCount())
        return false;
    // The base vertex shifts where the vertices are read, not the range the raw indices must lie
    // in. With firstVertex 10, baseVertex 100 and 4 vertices, vertices 110 to 113 must exist while
    // the stored indices must be 10 to 13.
    const uint64_t first = uint64_t(subMesh.firstVertex) + subMesh.baseVertex;
    if (first + subMesh.vertexCount > vertexCount)
        return false;
    const uint64_t end = uint64_t(subMesh.firstVertex) + subMesh.vertexCount;
    // The index span was checked above, so reading it here stays inside the buffer. An index
    // outside the submesh's range would, once rebased, point at another element's vertices or wrap
    // in 16 bits.
    if (mesh.m_IndexFormat == kMeshIndexFormat16)
    {
        const uint16_t* indices = reinterpret_cast<const uint16_t*>(mesh.m_IndexBuffer.data()) + firstIndex;
        for (uint32_t k = 0; k < subMesh.indexCount; ++k)
            if (indices[k] < subMesh.firstVertex || indices[k] >= end)
                return false;
    }
    else
    {
        for (uint32_t k = 0; k < subMesh.indexCount; ++k)
        {
            const uint32_t index = mesh.GetIndex(static_cast<size_t>(firstIndex + k));
            if (index < subMesh.firstVertex || uint64_t(index) >= end)
                return false;
        }
    }
    // The vertex writer copies three floats per position, so other position formats are turned
    // down here.
    const ChannelInfo& position = mesh.m_VertexData.GetChannel(kShaderChannelVertex);
    return position.format == kVertexFormatFloat && position.dimension >= 3;
}

// Turns a range of elements into entries, packed from the start of the slot block that belongs to
// the range's first element. The blocks do not overlap, so ranges run in parallel without locks.
void FlattenRange(void* userData, unsigned rangeIndex)
{
    CanvasJobData& data = *static_cast<CanvasJobData*>(userData);
    const BlockRange& range = data.ranges[rangeIndex];
    FlattenRangeResult& result = data.rangeResults[rangeIndex];
    result = FlattenRangeResult();
    CanvasRenderEntry* slots = data.entries + size_t(range.startIndex) * kMaxCanvasElementSubMeshes;
    const bool notWorldSpace = data.params.notWorldSpace != 0;
    const SharedMeshData* lastReferenced = nullptr;
    for (int e = range.startIndex; e < range.startIndex + range.rangeSize; ++e)
    {
        const CanvasElement& element = data.elements[e];
        // At least one pass, so a placeholder without draws still yields its entry. An ordinary
        // element with no draws is dropped further down by the `k >= element.drawCount` test.
        const int drawCount = std::max(element.drawCount, 1);
        for (int k = 0; k < drawCount; ++k)
        {
            // The slot is claimed only when the count goes up; a skipped submesh leaves it for the
            // next one. The memory comes uninitialized, so an accepted entry must have its fields
            // assigned one by one.
            CanvasRenderEntry& entry = slots[result.entryCount];
            if (element.placeholder)
            {
                // Zeroing the whole entry leaves a null mesh and no owned reference, so later
                // clean-up has nothing to release for it.
                entry = CanvasRenderEntry{};
                entry.element = &element;
                entry.placeholder = 1;
                entry.flat = element.flat;
                ++result.entryCount;
                continue;
            }
            if (element.cull || element.meshData == nullptr || k >= element.drawCount)
                continue;
            // Off world space, an element with no area on the canvas is dropped, for instance one
            // with min.x and max.x both 5. The comparisons are negated so that NaN bounds are
            // dropped as well.
            if (notWorldSpace && (!(element.canvasBounds.min.x < element.canvasBounds.max.x) || !(element.canvasBounds.min.y < element.canvasBounds.max.y)))
                continue;
            // Fully transparent elements cost no vertices. A NaN alpha fails the test too.
            if (!(element.inheritedAlpha > 0.0f) || !(element.color.a > 0.0f))
                continue;
            const SubMesh& subMesh = element.subMeshes[k];
            if (subMesh.vertexCount == 0 || subMesh.indexCount == 0)
                continue;
            // The bit was worked out on the main thread, which spares the worker a look at the
            // object map.
            if ((data.liveMaterials[e] & (1u << k)) == 0)
                continue;
            // Placed after the cheap tests because it reads every index of the submesh. A failure
            // skips this submesh only and remembers the first element concerned.
            if (!SubMeshIsInside(*element.meshData, subMesh))
            {
                if (result.badSubMeshElement < 0)
                    result.badSubMeshElement = e;
                continue;
            }
            // A sub-batch can be split between entries but not inside one, so a submesh over the
            // limit cannot be placed at all.
            if (subMesh.vertexCount > kMaxCanvasSubBatchVertices)
            {
                if (result.oversizeElement < 0)
                    result.oversizeElement = e;
                continue;
            }
            entry.element = &element;
            entry.material = element.materials[k];
            entry.mainTexture = element.mainTexture;
            entry.meshData = element.meshData;
            // One reference is taken per run of equal meshes: A, A, B, A takes three, with the
            // second A sharing the first one's. It keeps the mesh data alive for the geometry job,
            // which reads it after the element list is free to change.
            entry.ownsMeshRef = entry.meshData != lastReferenced ? 1 : 0;
            if (entry.ownsMeshRef)
            {
                entry.meshData->AddRef();
                lastReferenced = entry.meshData;
            }
            entry.subMeshIndex = static_cast<uint8_t>(k);
            entry.placeholder = 0;
            entry.flat = element.flat;
            entry.sortDepth = 0;
            result.vertexCount += subMesh.vertexCount;
            result.indexCount += subMesh.indexCount;
            result.bounds.Encapsulate(element.canvasBounds);
            ++result.entryCount;
        }
    }
}

// Runs once, after the last flatten range. Walking the ranges in order restores element order,
// which the depth assignment depends on.
void CombineFlatten(void* userData)
{
    CanvasJobData& data = *static_cast<CanvasJobData*>(userData);
    int32_t count = 0;
    for (int r = 0; r < data.rangeCount; ++r)
        count += data.rangeResults[r].entryCount;
    data.entrySlots = static_cast<int32_t*>(ONDREL_MALLOC(kMemTempJobAlloc, sizeof(int32_t) * size_t(std::max(count, 1))));
    int32_t n = 0;
    for (int r = 0; r < data.rangeCount; ++r)
    {
        const FlattenRangeResult& result = data.rangeResults[r];
        // With 8 slots per element, ranges starting at elements 0 and 1024 that produced 3 and 2
        // entries give the slots 0, 1, 2, 8192 and 8193.
        const int32_t first = data.ranges[r].startIndex * kMaxCanvasElementSubMeshes;
        for (int32_t j = 0; j < result.entryCount; ++j, ++n)
        {
            data.entrySlots[n] = first + j;
            data.entries[first + j].entryIndex = n;
        }
        // A range that yielded nothing but placeholders, or nothing at all, has no bounds to add.
        if (result.vertexCount > 0)
            data.entryBounds.Encapsulate(result.bounds);
        // The first range that reports an element wins, and later ranges do not replace it.
        if (data.batchData->oversizeElement < 0)
            data.batchData->oversizeElement = result.oversizeElement;
        if (data.batchData->badSubMeshElement < 0)
            data.batchData->badSubMeshElement = result.badSubMeshElement;
    }
    data.entryCount = count;
}

// Depth placement and sub-batch building both describe an entry through this one function, so they
// judge sharing by the same fields.
CanvasDepthGrid::Item GridItem(const CanvasRenderEntry& entry)
{
    const CanvasElement& e = *entry.element;
    return CanvasDepthGrid::Item{e.overlapLow, e.overlapHigh, entry.material, entry.mainTexture, e.clippingEnabled, e.alphaOnlyTexture, e.clipRect};
}

// Picks the depth grid's cell size from the extent of the drawn entries. Bounds of 800 by 600 with
// a bucket factor of 0.25 give 200; a minimum bucket of 120 leaves that, while one of 300 raises
// it.
float SortCellSize(const CanvasJobData& data)
{
    int32_t bucket = 120;
    if (data.entryCount > 0 && !data.entryBounds.IsEmpty())
    {
        const float width = data.entryBounds.max.x - data.entryBounds.min.x;
        const float height = data.entryBounds.max.y - data.entryBounds.min.y;
        const float size = std::min(std::fabs(std::max(width, height)) * data.params.bucketFactor, kMaxBucket);
        // Infinite extents were already clamped by the line above; NaN gets through the clamp and
        // is caught here, as converting it to an integer is undefined.
        bucket = std::isfinite(size) ? static_cast<int32_t>(size) : 120;
    }
    // The floor of 1 keeps the cell size positive even when both the bucket and the minimum come
    // out as zero.
    const int32_t cell = std::max(bucket, data.params.minimumBucket);
    return static_cast<float>(std::max(cell, 1));
}

// A sort key: main texture, material and sort depth as unsigned words, least significant first.
struct SortKey
{
    uint32_t fields[3];
    int32_t index; // the entry's place in entry order
};
// Three 32-bit fields of four bytes each, hence at most twelve radix passes.
constexpr int kSortKeyBytes = 12;

// Byte 0 is the least significant byte of the main texture and byte 11 the top byte of the sort
// depth. Byte 9, for example, is field 2 shifted down by 8.
inline uint32_t SortKeyByte(const SortKey& key, int b)
{
    return (key.fields[b >> 2] >> ((b & 3) * 8)) & 0xffu;
}

// Gives each entry a sort depth in hierarchy order, then sorts. Entries with equal depth may be
// regrouped by material and texture, so the depths must separate whatever has to stay in order.
void SortEntries(void* userData)
{
    CanvasJobData& data = *static_cast<CanvasJobData*>(userData);
    CanvasDepthGrid grid(SortCellSize(data));
    int32_t maxDepth = 0;
    int32_t baseDepth = 0;
    bool inRun = false;
    for (int32_t n = 0; n < data.entryCount; ++n)
    {
        CanvasRenderEntry& entry = data.entries[data.entrySlots[n]];
        int64_t i0 = 0, i1 = 0, j0 = 0, j1 = 0;
        // Placeholders, elements that are not flat and rectangles that CellRange declines cannot
        // be tested for overlap in the grid.
        const bool gridEntry =
            entry.flat && !entry.placeholder && grid.CellRange(entry.element->overlapLow, i0, i1, j0, j1, kMaxCanvasDepthGridCells);
        if (!gridEntry)
        {
            // Such an entry gets a depth of its own above everything before it, so nothing is
            // reordered across it.
            inRun = true;
            entry.sortDepth = ++maxDepth;
            continue;
        }
        if (inRun)
        {
            // The first grid entry after a run starts a new layer. If the deepest entry was 4, a
            // placeholder takes 5 and the grid entries after it are offset by 6. The old cells can
            // be cleared because everything in them already lies below.
            ++maxDepth;
            grid.Clear();
            baseDepth = maxDepth;
            inRun = false;
        }
        entry.sortDepth = grid.Place(GridItem(entry), i0, i1, j0, j1) + baseDepth;
        maxDepth = std::max(maxDepth, entry.sortDepth);
    }

    // The order (sort depth, material, main texture as unsigned, entry index) by a stable
    // least-significant-byte radix sort of the first three, taken in entry order: ties keep
    // entry order. The sign bits of the signed fields are flipped to order them; a byte that is
    // the same in every key costs no pass.
    const size_t count = size_t(data.entryCount);
    dynamic_array<SortKey> keys(kMemTempJobAlloc);
    dynamic_array<SortKey> scratch(kMemTempJobAlloc);
    keys.resize_uninitialized(count);
    scratch.resize_uninitialized(count);
    if (keys.size() != count || scratch.size() != count)
    {
        // Out of memory: nothing is drawn; the entries' mesh references go.
        for (size_t i = 0; i < count; ++i)
        {
            const CanvasRenderEntry& e = data.entries[data.entrySlots[i]];
            if (e.ownsMeshRef)
                e.meshData->Release();
        }
        // Batching still runs after this and must see no entries. The references had to be
        // released above because FreeJobData goes by the records, and none have been filled.
        data.entryCount = 0;
        return;
    }
    uint32_t varying[3] = {0, 0, 0}; // the bits that differ between keys
    for (size_t i = 0; i < count; ++i)
    {
        const CanvasRenderEntry& e = data.entries[data.entrySlots[i]];
        SortKey& key = keys[i];
        key.fields[0] = uint32_t(e.mainTexture);
        key.fields[1] = uint32_t(e.material) ^ 0x80000000u;
        // Flipping the top bit makes signed values compare correctly as unsigned: -1 becomes
        // 0x7fffffff and 0 becomes 0x80000000.
        key.fields[2] = uint32_t(e.sortDepth) ^ 0x80000000u;
        key.index = static_cast<int32_t>(i);
        // Comparing with the first key is enough: if two keys differ in a bit, at least one of
        // them differs from the first key there.
        for (int f = 0; f < 3; ++f)
            varying[f] |= key.fields[f] ^ keys[0].fields[f];
    }
    SortKey* from = keys.data();
    SortKey* to = scratch.data();
    for (int b = 0; b < kSortKeyBytes; ++b)
    {
        // While all depths are below 256, for example, the three upper depth bytes are equal in
        // every key and their passes drop out.
        if (((varying[b >> 2] >> ((b & 3) * 8)) & 0xffu) == 0)
            continue;
        uint32_t histogram[256] = {};
        for (size_t i = 0; i < count; ++i)
            ++histogram[SortKeyByte(from[i], b)];
        // Turns the counts into the start position of each byte value: counts 3, 0, 2 become
        // starts 0, 3, 3.
        uint32_t offset = 0;
        for (int v = 0; v < 256; ++v)
        {
            const uint32_t n = histogram[v];
            histogram[v] = offset;
            offset += n;
        }
        // Scattering front to back keeps equal bytes in their previous order. The order set up by
        // the less significant bytes survives only because of that.
        for (size_t i = 0; i < count; ++i)
            to[histogram[SortKeyByte(from[i], b)]++] = from[i];
        // `from` names the latest result however many passes ran or were skipped, so the code
        // below reads from it and not from `keys`.
        std::swap(from, to);
    }
    data.sorted = static_cast<const CanvasRenderEntry**>(ONDREL_MALLOC(kMemTempJobAlloc, sizeof(CanvasRenderEntry*) * size_t(std::max(data.entryCount, 1))));
    // Left uninitialized; batching fills the owner, mesh and valid fields of every record before
    // it publishes the record count.
    data.records = static_cast<CanvasDrawRecord*>(ONDREL_MALLOC(kMemTempJobAlloc, sizeof(CanvasDrawRecord) * size_t(std::max(data.entryCount, 1))));
    for (int32_t i = 0; i < data.entryCount; ++i)
        data.sorted[i] = &data.entries[data.entrySlots[from[i].index]];
}

ColorRGBAf ToLinear(const ColorRGBAf& c)
{
    return ColorRGBAf(CanvasGammaToLinear(c.r), CanvasGammaToLinear(c.g), CanvasGammaToLinear(c.b), c.a);
}

// Describes a whole sub-batch by its first entry, which works because later entries join only if
// they can share with that one.
void FillSheet(ShaderPropertySheet& sheet, const CanvasRenderEntry& entry, const CanvasPropertyNames& names)
{
    const CanvasElement& e = *entry.element;
    // The sheet may be a reused one that still carries last time's values.
    sheet.Clear(true);
    sheet.Reserve(6);
    sheet.SetFloat(FastPropertyName(names.useClipRect), e.clippingEnabled ? 1.0f : 0.0f, 0);
    sheet.SetVector(FastPropertyName(names.mainTexTexelSize), e.texelSize, 0);
    // An alpha-only texture has no colour of its own, so the shader is given 1 to add to red,
    // green and blue.
    sheet.SetVector(FastPropertyName(names.textureSampleAdd),
        e.alphaOnlyTexture ? Vector4f(1.0f, 1.0f, 1.0f, 0.0f) : Vector4f(0.0f, 0.0f, 0.0f, 0.0f), 0);
    const float inf = std::numeric_limits<float>::infinity();
    const Vector4f& r = e.clipRect;
    // The element stores the rectangle as position and size, the shader gets two corners: (10, 20,
    // 100, 50) becomes (10, 20, 110, 70). Without clipping the rectangle is infinite, so it
    // contains every point.
    sheet.SetVector(FastPropertyName(names.clipRect),
        e.clippingEnabled ? Vector4f(r.x, r.y, r.x + r.z, r.y + r.w) : Vector4f(-inf, -inf, inf, inf), 0);
    sheet.SetTextureID(FastPropertyName(names.mainTex), TextureID(static_cast<uint32_t>(entry.mainTexture)), kTexDim2D, 0);
    sheet.SetTextureID(FastPropertyName(names.alphaTex), TextureID(static_cast<uint32_t>(e.alphaTexture)), kTexDim2D, 0);
}

// Cuts the sorted entries into batches of one material and those into sub-batches that share one
// property sheet, and assigns each entry its place in the buffers. The geometry job must later
// walk the records in the same order, since the offsets are running totals.
void BuildBatches(void* userData)
{
    CanvasJobData& data = *static_cast<CanvasJobData*>(userData);
    CanvasBatchData& batchData = *data.batchData;
    dynamic_array<CanvasSubBatch> previous(kMemDefault);
    // The last update's sub-batches are set aside so that their property sheets can be reused slot
    // by slot.
    previous.swap(batchData.subBatches);
    batchData.batches.clear();
    batchData.subBatches.clear();

    const ColorRGBAf canvas = data.linear ? ToLinear(data.canvasColor) : data.canvasColor;
    uint32_t vertices = 0;
    uint32_t indices = 0;
    CanvasBounds bounds;
    int32_t n = 0;
    const int32_t count = data.entryCount;
    while (n < count)
    {
        const CanvasRenderEntry& first = *data.sorted[n];
        if (first.placeholder)
        {
            CanvasBatch marker;
            // The marker holds the nested canvas's place between the batches before and after it
            // and draws no geometry itself.
            marker.nestedCanvasMarker = 1;
            marker.firstSubBatch = static_cast<int32_t>(batchData.subBatches.size());
            batchData.batches.push_back(marker);
            // The record still has to be filled in, because clean-up and the geometry job go
            // through all records and this memory is uninitialized.
            data.records[n].valid = 0;
            data.records[n].meshData = nullptr;
            data.records[n].ownsMeshRef = 0;
            ++n;
            continue;
        }
        CanvasBatch batch;
        batch.material = first.material;
        batch.firstSubBatch = static_cast<int32_t>(batchData.subBatches.size());
        // A change of texture or clipping starts a new sub-batch within the batch; a change of
        // material or a placeholder ends the batch.
        while (n < count && data.sorted[n]->material == batch.material && !data.sorted[n]->placeholder)
        {
            const CanvasRenderEntry& q = *data.sorted[n];
            const CanvasDepthGrid::Item head = GridItem(q);
            CanvasSubBatch subBatch;
            subBatch.range.topology = kPrimitiveTriangles;
            // Two bytes per index. Since the base vertex moves to the current vertex total, the
            // indices of each sub-batch count from zero again.
            subBatch.range.firstIndexByte = 2 * indices;
            subBatch.range.baseVertex = vertices;
            subBatch.range.firstVertex = 0;
            uint32_t subVertices = 0;
            uint32_t subIndices = 0;
            for (bool firstOfSubBatch = true; n < count; firstOfSubBatch = false)
            {
                const CanvasRenderEntry& entry = *data.sorted[n];
                if (entry.placeholder || (!firstOfSubBatch && !CanvasDepthGrid::CanShare(head, GridItem(entry))))
                    break;
                const SubMesh& subMesh = entry.GetSubMesh();
                const uint32_t vc = subMesh.vertexCount;
                const uint32_t ic = subMesh.indexCount;
                // The first entry is exempt, so every sub-batch makes progress; flattening has
                // already dropped entries that exceed the limit alone.
                if (!firstOfSubBatch && subVertices + vc > kMaxCanvasSubBatchVertices)
                    break;
                CanvasDrawRecord& record = data.records[n];
                record.meshData = entry.meshData;
                // The duty to release the mesh passes from the entry to the record here, including
                // for a record marked invalid below.
                record.ownsMeshRef = entry.ownsMeshRef;
                // The totals the buffers were sized for are never passed.
                if (uint64_t(vertices) + vc > data.vertexTotal || uint64_t(indices) + ic > data.indexTotal)
                {
                    record.valid = 0;
                    ++n;
                    continue;
                }
                record.valid = 1;
                const CanvasElement& element = *entry.element;
                record.firstVertex = subMesh.firstVertex + subMesh.baseVertex;
                record.rangeFirstVertex = subMesh.firstVertex;
                record.vertexCount = vc;
                // From bytes to an index number: byte 600 in a 16-bit index buffer is index 300.
                record.firstIndex = subMesh.firstByte / entry.meshData->GetIndexSize();
                record.indexCount = ic;
                record.matrix = element.matrix;
                record.baseVertex = subBatch.range.baseVertex;
                const ColorRGBAf e = data.linear ? ToLinear(element.color) : element.color;
                // Both colours are already in the working colour space. Alpha is not converted and
                // takes the canvas's, the element's and the inherited alpha together.
                record.drawColor = ColorRGBAf(canvas.r * e.r, canvas.g * e.g, canvas.b * e.b, canvas.a * e.a * element.inheritedAlpha);
                vertices += vc;
                indices += ic;
                subVertices += vc;
                subIndices += ic;
                bounds.Encapsulate(element.canvasBounds);
                ++n;
            }
            subBatch.range.vertexCount = subVertices;
            subBatch.range.indexCount = subIndices;
            const size_t slot = batchData.subBatches.size();
            ShaderPropertySheet* sheet = nullptr;
            // A sheet with a second holder may still be in use for drawing, so it is left
            // untouched and a new one is made.
            if (slot < previous.size() && previous[slot].properties != nullptr && previous[slot].properties->GetRefCount() == 1)
            {
                sheet = previous[slot].properties;
                // Clearing the pointer keeps the release loop at the end from dropping the sheet
                // just taken over.
                previous[slot].properties = nullptr;
            }
            else
                sheet = ONDREL_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
            FillSheet(*sheet, q, data.names);
            subBatch.properties = sheet;
            batchData.subBatches.push_back(subBatch);
        }
        batch.subBatchCount = static_cast<int32_t>(batchData.subBatches.size()) - batch.firstSubBatch;
        batchData.batches.push_back(batch);
    }
    for (CanvasSubBatch& old : previous)
        if (old.properties != nullptr)
            old.properties->Release();
    // Set once all records are filled, since FreeJobData trusts every record below this count.
    data.recordCount = count;
    batchData.bounds = bounds;
    batchData.writtenVertices = vertices;
    batchData.writtenIndices = indices;
}

// Called exactly once per job block, by the last job that uses it. Records that share a mesh
// reference can be far apart after sorting, so the references are dropped together here and not as
// each record is written.
void FreeJobData(CanvasJobData* data)
{
    for (int32_t i = 0; i < data->recordCount; ++i)
        if (data->records[i].meshData != nullptr && data->records[i].ownsMeshRef)
            data->records[i].meshData->Release();
    ONDREL_FREE(kMemTempJobAlloc, data->entrySlots);
    ONDREL_FREE(kMemTempJobAlloc, data->entries);
    ONDREL_FREE(kMemTempJobAlloc, data->sorted);
    ONDREL_FREE(kMemTempJobAlloc, data->records);
    ONDREL_FREE(kMemTempJobAlloc, data->liveMaterials);
    // The block was built with placement new in raw memory, so the destructor is called by hand
    // before the memory goes back.
    data->~CanvasJobData();
    ONDREL_FREE(kMemTempJobAlloc, data);
}

void CombineSortAndBatch(void* userData)
{
    CanvasJobData* data = static_cast<CanvasJobData*>(userData);
    CombineFlatten(data);
    SortEntries(data);
    BuildBatches(data);
    // With a geometry job to follow, the records must outlive this job, and that job frees the
    // block after using them.
    if (!data->geometryJobScheduled)
        FreeJobData(data);
}

// The channel offsets of the canvas vertex for its channel mask.
struct VertexLayout
{
    uint32_t offsets[kShaderChannelCount] = {};
    bool present[kShaderChannelCount] = {};
};

// Unpacks the channel table once so that the vertex loops need only plain offsets and flags.
VertexLayout MakeLayout(const ChannelInfoArray& channels)
{
    VertexLayout layout;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        layout.present[c] = channels[c].dimension != 0;
        layout.offsets[c] = channels[c].offset;
    }
    return layout;
}

// One source channel of a record's vertices: its first byte and stride, null when the mesh lacks
// it (or holds it in a form the canvas does not read).
struct SourceChannel
{
    const uint8_t* data = nullptr;
    uint32_t stride = 0;
    bool floats = false; // colours: four floats instead of four bytes
};

SourceChannel FloatChannel(const VertexData& vertices, int channel, uint32_t first, int dimension)
{
    const ChannelInfo& info = vertices.GetChannel(channel);
    // `dimension` is a minimum: a channel with more components is accepted and the extra ones are
    // ignored. Anything else returns a null source, and the caller writes its default.
    if (info.format != kVertexFormatFloat || info.dimension < dimension)
        return SourceChannel();
    const StrideIterator<uint8_t> it = vertices.MakeStrideIterator<uint8_t>(static_cast<ShaderChannel>(channel), first);
    return SourceChannel{it.pointer, it.stride, true};
}

SourceChannel ColorChannel(const VertexData& vertices, uint32_t first)
{
    const ChannelInfo& info = vertices.GetChannel(kShaderChannelColor);
    if (info.dimension != 4 || (info.format != kVertexFormatColor && info.format != kVertexFormatFloat))
        return SourceChannel();
    const StrideIterator<uint8_t> it = vertices.MakeStrideIterator<uint8_t>(kShaderChannelColor, first);
    return SourceChannel{it.pointer, it.stride, info.format == kVertexFormatFloat};
}

// Applies the upper 3x3 part of a column-major matrix and leaves out the translation in elements
// 12 to 14. The result is not normalized, so it keeps the matrix's scale.
Vector3f MultiplyDirection(const Matrix4x4f& m, const Vector3f& d)
{
    return Vector3f(m[0] * d.x + m[4] * d.y + m[8] * d.z, m[1] * d.x + m[5] * d.y + m[9] * d.z, m[2] * d.x + m[6] * d.y + m[10] * d.z);
}

// Channel by channel, each pass a plain loop over the record's vertices with its strides in
// locals (the byte stores could otherwise alias the layout and the matrix for the compiler).
void WriteRecordVertices(const CanvasDrawRecord& record, const VertexLayout& layout, uint32_t stride, bool linear, uint8_t* out)
{
    const VertexData& vertices = record.meshData->m_VertexData;
    const uint32_t first = record.firstVertex;
    const uint32_t count = record.vertexCount;
    const Matrix4x4f m = record.matrix;

    {
        const SourceChannel position = FloatChannel(vertices, kShaderChannelVertex, first, 3);
        const uint8_t* source = position.data;
        const size_t sourceStride = position.stride;
        uint8_t* target = out + layout.offsets[kShaderChannelVertex];
        for (uint32_t i = 0; i < count; ++i, target += stride)
        {
            Vector3f p(0.0f, 0.0f, 0.0f);
            if (source != nullptr)
                std::memcpy(&p, source + i * sourceStride, sizeof(p));
            const Vector3f world = TransformPointAffine(m, p);
            std::memcpy(target, &world, sizeof(world));
        }
    }
    if (layout.present[kShaderChannelNormal])
    {
        const SourceChannel normal = FloatChannel(vertices, kShaderChannelNormal, first, 3);
        const uint8_t* source = normal.data;
        const size_t sourceStride = normal.stride;
        uint8_t* target = out + layout.offsets[kShaderChannelNormal];
        for (uint32_t i = 0; i < count; ++i, target += stride)
        {
            // The default is written as it stands; only normals read from the mesh go through the
            // matrix.
            Vector3f n(0.0f, 0.0f, -1.0f);
            if (source != nullptr)
            {
                std::memcpy(&n, source + i * sourceStride, sizeof(n));
                n = MultiplyDirection(m, n);
            }
            std::memcpy(target, &n, sizeof(n));
        }
    }
    {
        const SourceChannel color = ColorChannel(vertices, first);
        const ColorRGBAf draw = record.drawColor;
        // Byte colours pass through unchanged under a white draw colour in gamma space.
        const bool copyBytes = !linear && !color.floats && draw.r == 1.0f && draw.g == 1.0f && draw.b == 1.0f && draw.a == 1.0f;
        const uint8_t* source = color.data;
        const size_t sourceStride = color.stride;
        const bool floats = color.floats;
        uint8_t* target = out + layout.offsets[kShaderChannelColor];
        for (uint32_t i = 0; i < count; ++i, target += stride)
        {
            // A mesh without colours counts as white, so it takes on the draw colour alone.
            ColorRGBA32 c(255, 255, 255, 255);
            if (source != nullptr && !floats)
                std::memcpy(&c, source + i * sourceStride, sizeof(c));
            else if (source != nullptr)
            {
                float f[4];
                std::memcpy(f, source + i * sourceStride, sizeof(f));
                // Float colours are reduced to bytes first, so both kinds of source share the path
                // below.
                c = ColorRGBA32(ColorRGBAf(f[0], f[1], f[2], f[3]));
            }
            if (!copyBytes)
            {
                // The vertex colour must be converted before the multiplication because the draw
                // colour is already linear in that mode.
                ColorRGBAf v = c.ToColorRGBAf();
                if (linear)
                    v = ToLinear(v);
                c = ColorRGBA32(ColorRGBAf(v.r * draw.r, v.g * draw.g, v.b * draw.b, v.a * draw.a));
            }
            std::memcpy(target, &c, sizeof(c));
        }
    }
    for (int t = 0; t < 4; ++t)
    {
        if (!layout.present[kShaderChannelTexCoord0 + t])
            continue;
        const SourceChannel uv = FloatChannel(vertices, kShaderChannelTexCoord0 + t, first, 2);
        const uint8_t* source = uv.data;
        const size_t sourceStride = uv.stride;
        uint8_t* target = out + layout.offsets[kShaderChannelTexCoord0 + t];
        for (uint32_t i = 0; i < count; ++i, target += stride)
        {
            float value[2] = {0.0f, 0.0f};
            if (source != nullptr)
                std::memcpy(value, source + i * sourceStride, sizeof(value));
            std::memcpy(target, value, sizeof(value));
        }
    }
    if (layout.present[kShaderChannelTangent])
    {
        const SourceChannel tangent = FloatChannel(vertices, kShaderChannelTangent, first, 4);
        const uint8_t* source = tangent.data;
        const size_t sourceStride = tangent.stride;
        uint8_t* target = out + layout.offsets[kShaderChannelTangent];
        for (uint32_t i = 0; i < count; ++i, target += stride)
        {
            // The first three components are a direction and follow the matrix; the fourth is
            // copied from the mesh unchanged.
            float value[4] = {1.0f, 0.0f, 0.0f, -1.0f};
            if (source != nullptr)
            {
                std::memcpy(value, source + i * sourceStride, sizeof(value));
                const Vector3f d = MultiplyDirection(m, Vector3f(value[0], value[1], value[2]));
                value[0] = d.x;
                value[1] = d.y;
                value[2] = d.z;
            }
            std::memcpy(target, value, sizeof(value));
        }
    }
}

// Fills the mapped buffers in record order. Its running totals repeat those of the batching step,
// which is why the sub-batch ranges computed there match what is written here.
void WriteGeometry(CanvasJobData& data)
{
    uint8_t* vertexOut = static_cast<uint8_t*>(data.output.mappedVertexData);
    uint16_t* indexOut = static_cast<uint16_t*>(data.output.mappedIndexData);
    // Without mapped memory nothing is written; the caller still frees the job data.
    if (vertexOut == nullptr || indexOut == nullptr)
        return;
    const uint64_t vertexCapacity = data.stride != 0 ? data.output.vertexBytes / data.stride : 0;
    const uint64_t indexCapacity = data.output.indexBytes / 2;
    const VertexLayout layout = MakeLayout(data.channels);
    uint32_t written = 0;
    uint64_t indicesWritten = 0;
    for (int32_t r = 0; r < data.recordCount; ++r)
    {
        const CanvasDrawRecord& record = data.records[r];
        if (!record.valid || record.meshData == nullptr)
            continue;
        // Stops before a record that would run past the mapped memory. Going on with later records
        // would shift them away from their sub-batch ranges.
        if (written + uint64_t(record.vertexCount) > vertexCapacity || indicesWritten + record.indexCount > indexCapacity)
            break;
        const SharedMeshData& mesh = *record.meshData;
        // Moves an index from the submesh's numbering to the sub-batch's. With 120 vertices
        // written, base vertex 100 and first vertex 8 the offset is 12: source index 8 becomes 20,
        // and 100 + 20 is vertex 120. The offset can be negative, hence the signed arithmetic.
        const int32_t rebase = static_cast<int32_t>(written) - static_cast<int32_t>(record.baseVertex) - static_cast<int32_t>(record.rangeFirstVertex);
        uint16_t* indices = indexOut + indicesWritten;
        if (mesh.m_IndexFormat == kMeshIndexFormat16)
        {
            const uint16_t* source = reinterpret_cast<const uint16_t*>(mesh.m_IndexBuffer.data()) + record.firstIndex;
            for (uint32_t k = 0; k < record.indexCount; ++k)
                indices[k] = static_cast<uint16_t>(int32_t(source[k]) + rebase);
        }
        else
        {
            for (uint32_t k = 0; k < record.indexCount; ++k)
                indices[k] = static_cast<uint16_t>(int32_t(mesh.GetIndex(size_t(record.firstIndex) + k)) + rebase);
        }
        indicesWritten += record.indexCount;
        WriteRecordVertices(record, layout, data.stride, data.linear, vertexOut + size_t(written) * data.stride);
        written += record.vertexCount;
    }
}

void GeometryJob(GeometryJobOutput* output)
{
    // Valid only while `output` stays the first member of CanvasJobData.
    CanvasJobData* data = reinterpret_cast<CanvasJobData*>(output);
    // The records do not exist until batching is done. The job waits on its own copy of the fence
    // and leaves it uncleared.
    SyncFenceNoClear(data->batchFence);
    WriteGeometry(*data);
    FreeJobData(data);
}

// Also drops the property sheets, so the next update has none to reuse.
void ReleaseSubBatches(CanvasBatchData& data)
{
    for (CanvasSubBatch& subBatch : data.subBatches)
        if (subBatch.properties != nullptr)
            subBatch.properties->Release();
    data.subBatches.clear();
}
} // namespace

CanvasGeometryBuffers::~CanvasGeometryBuffers()
{
    // Buffers of a device that is no longer the main one went with it.
    if (device != nullptr && device == GetGfxDevice())
    {
        if (vertexBuffer != nullptr)
            device->DeleteBuffer(vertexBuffer);
        if (indexBuffer != nullptr)
            device->DeleteBuffer(indexBuffer);
    }
}

CanvasBatchData::CanvasBatchData() : batches(kMemDefault), subBatches(kMemDefault)
{
}

CanvasBatchData::~CanvasBatchData()
{
    Release();
}

// Waits for batching first, then for the device side. The handles are zeroed afterwards, so a
// second call has nothing left to wait for on the device.
void CanvasBatchData::SyncFences()
{
    SyncFence(batchFence);
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    if (cpuFence != 0)
        device->WaitOnCPUFence(cpuFence);
    cpuFence = 0;
    if (geometryJob != 0)
        device->EndGeometryJob(geometryJob);
    geometryJob = 0;
}

void CanvasBatchData::Release()
{
    // Must come first: a running job may still write the batch lists and the mapped buffers
    // released below.
    SyncFences();
    ReleaseSubBatches(*this);
    if (buffers != nullptr)
        buffers->Release();
    buffers = nullptr;
    batches.clear_and_free();
    subBatches.clear_and_free();
    bounds = CanvasBounds();
    // A null declaration makes the next scheduling call rebuild the vertex layout even if the
    // channel mask is unchanged.
    vertexDeclaration = nullptr;
}

// The fixed 24 bytes are position (12), colour (4) and the first texture coordinate (8). Flags 1,
// 8 and 16 together give 24 + 8 + 12 + 16 = 60. The buffers are sized with this value but written
// with the layout's own stride, so the two must agree.
uint32_t GetCanvasVertexStride(int32_t flags)
{
    uint32_t stride = 24;
    if (flags & 1)
        stride += 8;
    if (flags & 8)
        stride += 12;
    if (flags & 2)
        stride += 8;
    if (flags & 4)
        stride += 8;
    if (flags & 16)
        stride += 16;
    return stride;
}

// Must test the same flag bits as the stride function, with one channel for each size added there.
ShaderChannelMask GetCanvasChannelMask(int32_t flags)
{
    ShaderChannelMask mask = kShaderChannelMaskVertex | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
    if (flags & 8)
        mask |= 1u << kShaderChannelNormal;
    if (flags & 1)
        mask |= 1u << kShaderChannelTexCoord1;
    if (flags & 2)
        mask |= 1u << kShaderChannelTexCoord2;
    if (flags & 4)
        mask |= 1u << kShaderChannelTexCoord3;
    if (flags & 16)
        mask |= 1u << kShaderChannelTangent;
    return mask;
}

// The sRGB curve below 1, for example 0.5 to about 0.214. Exactly 1 stays exactly 1, so white is
// not changed by rounding, and brighter values follow a plain 2.2 power.
float CanvasGammaToLinear(float c)
{
    if (c <= 0.04045f)
        return c / 12.92f;
    if (c < 1.0f)
        return std::pow((c + 0.055f) / 1.055f, 2.4f);
    if (c == 1.0f)
        return 1.0f;
    return std::pow(c, 2.2f);
}

// Rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128. Negative and NaN input gives 0, and
// anything too large gives 255.
uint8_t CanvasAlphaByte(float inheritedAlpha)
{
    const float value = std::floor(inheritedAlpha * 255.0f + 0.5f);
    if (!(value > 0.0f))
        return 0;
    return value >= 255.0f ? 255 : static_cast<uint8_t>(value);
}

const CanvasPropertyNames& GetCanvasPropertyNames()
{
    // Looked up on each call from the main thread: the name registry may be rebuilt (tests).
    static thread_local CanvasPropertyNames names;
    names.mainTex = GetPropertyNameId("_MainTex");
    names.mainTexTexelSize = GetPropertyNameId("_MainTex_TexelSize");
    names.alphaTex = GetPropertyNameId("_AlphaTex");
    names.textureSampleAdd = GetPropertyNameId("_TextureSampleAdd");
    names.useClipRect = GetPropertyNameId("_UseClipRect");
    names.clipRect = GetPropertyNameId("_ClipRect");
    return names;
}

void CanvasScheduleGeometryJobs(CanvasBatchData& data, int elementCount, const CanvasElement* elements, uint32_t vertexTotal,
    uint32_t indexTotal, const CanvasUpdateParams& params, float inheritedAlpha)
{
    // The previous update's jobs write to this same batch data and its buffers, so they must
    // finish before anything is reset.
    data.SyncFences();
    // The sub-batches are deliberately not cleared along with the batches: the batching job takes
    // their property sheets over.
    data.batches.clear();
    data.bounds = CanvasBounds();
    data.oversizeElement = -1;
    data.badSubMeshElement = -1;
    data.writtenVertices = 0;
    data.writtenIndices = 0;

    GfxDevice* device = GetGfxDevice();
    const uint32_t stride = GetCanvasVertexStride(params.channelFlags);
    // Computed in 64 bits, as stride times vertex count can exceed 32 bits: 60 bytes for 100
    // million vertices is already 6 billion.
    const uint64_t vertexBytes = uint64_t(stride) * vertexTotal;
    const uint64_t indexBytes = 2ull * indexTotal;
    if (vertexBytes > kMaxCanvasGeometryBytes || indexBytes > kMaxCanvasGeometryBytes)
    {
        ErrorString(Format("A canvas needs %llu vertex bytes and %llu index bytes, more than the %llu bytes a canvas buffer may hold; "
                           "the canvas draws nothing this frame.",
            static_cast<unsigned long long>(vertexBytes), static_cast<unsigned long long>(indexBytes),
            static_cast<unsigned long long>(kMaxCanvasGeometryBytes)));
        ReleaseSubBatches(data);
        return;
    }

    // Buffers are kept if they are large enough, belong to the current device and have no other
    // holder; another holder could still be drawing the old contents. A canvas that needs less
    // keeps its larger buffers.
    const bool keep = data.buffers != nullptr && data.buffers->GetRefCount() == 1 && data.buffers->device == device &&
        data.buffers->vertexBytes >= vertexBytes && data.buffers->indexBytes >= indexBytes;
    if (!keep)
    {
        if (data.buffers != nullptr)
            data.buffers->Release();
        data.buffers = nullptr;
        if (device != nullptr && (vertexBytes != 0 || indexBytes != 0))
        {
            CanvasGeometryBuffers* buffers = ONDREL_NEW(CanvasGeometryBuffers, kMemDefault)(kMemDefault);
            buffers->device = device;
            GfxBufferDesc vertexDesc;
            vertexDesc.size = std::max<uint64_t>(vertexBytes, 1);
            vertexDesc.target = kGfxBufferTargetVertex;
            vertexDesc.usage = kGfxBufferUsageDynamic;
            vertexDesc.stride = stride;
            GfxBufferDesc indexDesc;
            indexDesc.size = std::max<uint64_t>(indexBytes, 1);
            indexDesc.target = kGfxBufferTargetIndex;
            indexDesc.usage = kGfxBufferUsageDynamic;
            indexDesc.stride = 2;
            buffers->vertexBuffer = device->CreateBuffer(vertexDesc, nullptr, 0);
            buffers->indexBuffer = device->CreateBuffer(indexDesc, nullptr, 0);
            // A failed creation is recorded as zero capacity, so the next update finds the buffer
            // too small and tries again.
            buffers->vertexBytes = buffers->vertexBuffer != nullptr ? vertexDesc.size : 0;
            buffers->indexBytes = buffers->indexBuffer != nullptr ? indexDesc.size : 0;
            data.buffers = buffers;
        }
    }
    const ShaderChannelMask mask = GetCanvasChannelMask(params.channelFlags);
    // The layout depends on the channel mask alone, so it is rebuilt only when the mask changes or
    // the declaration was dropped.
    if (mask != data.channelMask || data.vertexDeclaration == nullptr)
    {
        data.channels = ChannelInfoArray();
        data.stride = MakeDefaultVertexChannelsInfo(mask, kDefaultChannelFormats, data.channels);
        data.channelMask = mask;
        data.vertexDeclaration = device != nullptr ? device->GetVertexDeclaration(data.channels) : nullptr;
    }

    // Nothing to draw: no job is started, and the sheets of the last update are released here
    // since no batching job will take them over.
    if (elementCount <= 0 || elements == nullptr || vertexTotal == 0 || indexTotal == 0)
    {
        ReleaseSubBatches(data);
        return;
    }

    CanvasJobData* job = new (ONDREL_MALLOC(kMemTempJobAlloc, sizeof(CanvasJobData))) CanvasJobData();
    job->batchData = &data;
    job->elements = elements;
    job->elementCount = elementCount;
    job->vertexTotal = vertexTotal;
    job->indexTotal = indexTotal;
    job->params = params;
    const uint8_t alpha = CanvasAlphaByte(inheritedAlpha);
    // The canvas alpha goes through a byte, so 0.5 reaches the vertices as 128 / 255, about 0.502.
    job->canvasColor = ColorRGBAf(1.0f, 1.0f, 1.0f, alpha / 255.0f);
    job->linear = GetActiveColorSpace() == 1;
    // Copied into the job, because the function returns a reference to storage of the calling
    // thread.
    job->names = GetCanvasPropertyNames();
    job->stride = data.stride;
    job->channels = data.channels;
    job->channelMask = mask;
    const size_t slots = size_t(elementCount) * kMaxCanvasElementSubMeshes;
    job->entries = static_cast<CanvasRenderEntry*>(ONDREL_MALLOC(kMemTempJobAlloc, sizeof(CanvasRenderEntry) * slots));
    job->liveMaterials = static_cast<uint8_t*>(ONDREL_MALLOC(kMemTempJobAlloc, size_t(elementCount)));
    MaterialCache materials;
    for (int e = 0; e < elementCount; ++e)
    {
        // One bit per material slot: three materials of which the second is gone give bits 0 and
        // 2, value 5.
        uint8_t live = 0;
        const int drawCount = std::min(elements[e].drawCount, kMaxCanvasElementSubMeshes);
        for (int k = 0; k < drawCount; ++k)
            if (materials.Resolves(elements[e].materials[k]))
                live = static_cast<uint8_t>(live | (1u << k));
        job->liveMaterials[e] = live;
    }
    job->rangeCount = SplitIntoBlockRangesWithMinIndices(job->ranges, elementCount, kMinElementsPerFlattenRange);

    // The handle is asked for before any job starts, because the batching job reads
    // `geometryJobScheduled` to decide whether to free the block. Without both buffers there is no
    // geometry job, but the batches are still built.
    GeometryJobHandle handle = 0;
    CanvasGeometryBuffers* buffers = data.buffers;
    if (device != nullptr && buffers != nullptr && buffers->vertexBuffer != nullptr && buffers->indexBuffer != nullptr)
        handle = device->AllocateGeometryJobHandle();
    job->geometryJobScheduled = handle != 0;

    // The flatten ranges in parallel; after the last one, on the same worker, the combine step,
    // the sort and the batching, one after another (no hand-off between them to wait for).
    ScheduleJobForEach(data.batchFence, &FlattenRange, job, job->rangeCount, &CombineSortAndBatch);
    // Without a geometry job the batching job frees the block, perhaps already by now, so `job`
    // must not be touched on this path.
    if (handle == 0)
        return;

    // Writing to the block is still allowed here: the geometry job that will free it has not been
    // scheduled, and the batching jobs do not read this field.
    job->batchFence = data.batchFence;
    data.cpuFence = device->InsertCPUFence();
    data.geometryJob = handle;
    GeometryJobRecord record;
    record.handle = handle;
    record.output = &job->output;
    record.vertexBuffer = buffers->vertexBuffer;
    record.vertexOffset = 0;
    // The size needed by this update, which can be smaller than a buffer kept from an earlier one.
    record.vertexBytes = static_cast<uint32_t>(vertexBytes);
    record.indexBuffer = buffers->indexBuffer;
    record.indexOffset = 0;
    record.indexBytes = static_cast<uint32_t>(indexBytes);
    device->ScheduleGeometryJobs(&GeometryJob, &record, 1);
}
} // namespace UI
