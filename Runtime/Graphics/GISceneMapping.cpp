/*
 * Holds flat tables of renderers, systems, atlases, probesets and terrains in which records name
 * one another by table index, with the systems and probesets of a scene forming one contiguous
 * range. Appending a scene puts its tables at the end and raises the copied indices by the old
 * table sizes; removing one cuts its spans out and lowers the indices that pointed past them.
 * Renderer lookups go through a separate index sorted by instance id, which has to follow each
 * change of the renderer table. After a read, records pointing outside the tables are dropped
 * before that index is built.
 */
#include "Runtime/Graphics/GISceneMapping.h"

#include <algorithm>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Format.h"

// Returns the position in the array, which is what RemoveSceneRange takes as k, not the scene
// handle. With a repeated handle the first range wins; -1 means none.
int FindSceneRange(const dynamic_array<SceneRange>& ranges, int32_t sceneHandle)
{
    for (size_t i = 0; i < ranges.size(); ++i)
    {
        if (ranges[i].sceneHandle == sceneHandle)
            return static_cast<int>(i);
    }
    return -1;
}

// Makes the array hold exactly one range starting at 0 in both tables. With both counts zero it
// returns without touching the array, so a caller that wants an empty result has to clear it
// first.
void SetSingleSceneRange(int32_t sceneHandle, int32_t count, int32_t secondCount, dynamic_array<SceneRange>& ranges)
{
    if (count == 0 && secondCount == 0)
        return;
    if (ranges.capacity() == 0)
        ranges.reserve(1);
    // Drops existing entries beyond the first; the one slot left is uninitialized or stale until
    // the next line writes it.
    ranges.resize_uninitialized(1);
    ranges[0] = SceneRange{sceneHandle, 0, count, 0, secondCount};
}

// Unlike SetSingleSceneRange this also records a range with zero counts, so an appended empty
// scene can still be found by its handle.
void AppendSceneRange(int32_t sceneHandle, int32_t first, int32_t count, int32_t secondFirst, int32_t secondCount,
    dynamic_array<SceneRange>& ranges)
{
    ranges.push_back(SceneRange{sceneHandle, first, count, secondFirst, secondCount});
}

Vector4f GetRendererDynamicLightmapST(const BaseRenderer* renderer, const GIRendererInformation* information)
{
    // A renderer without a record has no place in any system atlas: the identity scale-offset.
    if (information == nullptr)
        return Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    // Scale in x and y, offset in z and w.
    const Vector4f& st = information->dynamicLightmapSTInSystem;
    if (renderer == nullptr || renderer->GetStaticBatchMeshID() == 0)
        return st;
    // A statically batched mesh's UVs already carry the renderer's own scale-offset: divide it out.
    const Vector4f& own = renderer->GetRealtimeLightmapScaleOffset();
    // With s and o the renderer's own scale and offset, the mesh UV is already u * s + o, so the
    // result must undo that before applying st. Example for one axis: own scale 0.5, offset 0.25,
    // st scale 0.25, offset 0.5 gives scale 2 * 0.25 = 0.5 and offset 0.5 - 0.25 * 2 * 0.25 =
    // 0.375; then 0.5 * (0.5u + 0.25) + 0.375 = 0.25u + 0.5, as st asks.
    const float invX = 1.0f / own.x;
    const float invY = 1.0f / own.y;
    return Vector4f(invX * st.x, invY * st.y, st.z - (own.z * invX) * st.x, st.w - (own.w * invY) * st.y);
}

// Appends to the list and keeps what the caller already has in it.
void CollectNonPersistentRenderers(dynamic_array<Renderer*>& renderers)
{
    dynamic_array<Object*> found(kMemTempAlloc);
    Object::FindObjectsOfType(&ClassType::Renderer, found);
    renderers.reserve(renderers.size() + found.size());
    for (Object* object : found)
    {
        // The downcast relies on the search above having asked for the Renderer type.
        if (!object->IsPersistent())
            renderers.push_back(static_cast<Renderer*>(object));
    }
}

GISceneMapping::GISceneMapping()
    : m_Renderers(kMemGI)
    , m_Systems(kMemGI)
    , m_Probesets(kMemGI)
    , m_SceneRanges(kMemGI)
    , m_SystemAtlases(kMemGI)
    , m_TerrainChunks(kMemGI)
    , m_RendererIndex(kMemGI)
{
}

// Linear search; when two systems share a hash, the lower index is returned.
int GISceneMapping::FindSystemIndex(const Hash128& inputSystemHash) const
{
    for (size_t i = 0; i < m_Systems.size(); ++i)
    {
        if (m_Systems[i].inputSystemHash == inputSystemHash)
            return static_cast<int>(i);
    }
    return -1;
}

const GISystemInformation* GISceneMapping::FindSystem(const Hash128& inputSystemHash) const
{
    const int index = FindSystemIndex(inputSystemHash);
    return index >= 0 ? &m_Systems[index] : nullptr;
}

// Null covers a null system, one without an atlas (negative index) and an index past the table.
// The pointer goes into m_SystemAtlases, so it must not be kept across an append, a removal or a
// clear.
const GISystemAtlasInformation* GISceneMapping::GetSystemAtlas(const GISystemInformation* system) const
{
    if (system == nullptr || system->atlasIndex < 0 || static_cast<size_t>(system->atlasIndex) >= m_SystemAtlases.size())
        return nullptr;
    return &m_SystemAtlases[system->atlasIndex];
}

const GISystemAtlasInformation* GISceneMapping::FindSystemAtlas(const Hash128& inputSystemHash) const
{
    return GetSystemAtlas(FindSystem(inputSystemHash));
}

// Points at the first record of the system's run; the length comes from GetSystemRendererCount.
// Use both together: a system with zero renderers can still get a non-null pointer, to a record
// that is not its own.
const GIRendererInformation* GISceneMapping::GetSystemRenderers(int systemIndex) const
{
    if (systemIndex < 0 || static_cast<size_t>(systemIndex) >= m_Systems.size())
        return nullptr;
    const uint32_t first = m_Systems[systemIndex].rendererIndex;
    return first < m_Renderers.size() ? &m_Renderers[first] : nullptr;
}

int GISceneMapping::GetSystemRendererCount(int systemIndex) const
{
    if (systemIndex < 0 || static_cast<size_t>(systemIndex) >= m_Systems.size())
        return 0;
    return static_cast<int>(m_Systems[systemIndex].rendererSize);
}

const GIRendererInformation* GISceneMapping::FindRendererInformation(int32_t rendererInstanceID) const
{
    // Binary search, valid only while m_RendererIndex is sorted by id. Each pair is (instance id,
    // position in m_Renderers), and lower_bound lands on the first pair of a repeated id.
    const auto* it = std::lower_bound(m_RendererIndex.begin(), m_RendererIndex.end(), rendererInstanceID,
        [](const std::pair<int32_t, int32_t>& entry, int32_t key) { return entry.first < key; });
    if (it == m_RendererIndex.end() || it->first != rendererInstanceID)
        return nullptr;
    return &m_Renderers[it->second];
}

// An unknown renderer, or a record whose system lies outside the table, gives a
// default-constructed hash.
Hash128 GISceneMapping::GetRendererInputSystemHash(int32_t rendererInstanceID) const
{
    const GIRendererInformation* information = FindRendererInformation(rendererInstanceID);
    if (information == nullptr || information->systemId < 0 || static_cast<size_t>(information->systemId) >= m_Systems.size())
        return Hash128();
    return m_Systems[information->systemId].inputSystemHash;
}

void GISceneMapping::GetRadiositySystemHashes(dynamic_array<Hash128>& hashes) const
{
    // Slot i belongs to system i, so the output can be read in parallel with system indices;
    // earlier contents are overwritten.
    hashes.resize_uninitialized(m_Systems.size());
    for (size_t i = 0; i < m_Systems.size(); ++i)
        hashes[i] = m_Systems[i].radiositySystemHash;
}

void GISceneMapping::GetProbesetHashes(dynamic_array<Hash128>& hashes) const
{
    hashes.assign(m_Probesets.begin(), m_Probesets.end());
}

// A terrain record stores no instance id of its own: it is recognised by the first renderer record
// of its first chunk's system.
bool GISceneMapping::TerrainNamesRenderer(const GITerrainChunksInformation& terrain, int32_t rendererInstanceID) const
{
    const GIRendererInformation* first = GetSystemRenderers(terrain.firstSystemId);
    return first != nullptr && first->renderer.GetInstanceID() == rendererInstanceID;
}

// Outputs are written only on success, and either count pointer may be null.
bool GISceneMapping::FindTerrainChunks(int32_t terrainInstanceID, int& firstSystemId, int* numChunksInX, int* numChunksInY) const
{
    for (const GITerrainChunksInformation& terrain : m_TerrainChunks)
    {
        if (!TerrainNamesRenderer(terrain, terrainInstanceID))
            continue;
        firstSystemId = terrain.firstSystemId;
        if (numChunksInX != nullptr)
            *numChunksInX = terrain.numChunksInX;
        if (numChunksInY != nullptr)
            *numChunksInY = terrain.numChunksInY;
        return true;
    }
    return false;
}

// Matches only the system of the terrain's first chunk; the hash of a later chunk returns false
// here, while GetTerrainChunkScaleOffset looks through all chunks.
bool GISceneMapping::GetTerrainChunkCounts(int& numChunksInX, int& numChunksInY, const Hash128& inputSystemHash) const
{
    for (const GITerrainChunksInformation& terrain : m_TerrainChunks)
    {
        const int first = terrain.firstSystemId;
        if (first < 0 || static_cast<size_t>(first) >= m_Systems.size() || m_Systems[first].inputSystemHash != inputSystemHash)
            continue;
        numChunksInX = terrain.numChunksInX;
        numChunksInY = terrain.numChunksInY;
        return true;
    }
    return false;
}

bool GISceneMapping::GetTerrainChunkScaleOffset(float scaleOffset[4], int32_t terrainInstanceID, const Hash128& inputSystemHash) const
{
    for (const GITerrainChunksInformation& terrain : m_TerrainChunks)
    {
        if (!TerrainNamesRenderer(terrain, terrainInstanceID) || terrain.numChunksInX <= 0 || terrain.numChunksInY <= 0)
            continue;
        // Widened to 64 bits before multiplying, so large chunk counts cannot overflow the
        // product.
        const int64_t x = terrain.numChunksInX;
        const int64_t chunks = x * terrain.numChunksInY;
        for (int64_t j = 0; j < chunks; ++j)
        {
            const int64_t system = terrain.firstSystemId + j;
            // Chunk systems are consecutive, so once one lies past the table the following ones do
            // too.
            if (static_cast<uint64_t>(system) >= m_Systems.size())
                break;
            if (m_Systems[system].inputSystemHash != inputSystemHash)
                continue;
            // Chunks are numbered row by row along x. For 4 by 2 chunks starting at system 10, a
            // match at system 15 gives j = 5: scale (0.25, 0.5), column 5 % 4 = 1 and row 5 / 4 =
            // 1, so offset (0.25, 0.5).
            const float invX = 1.0f / static_cast<float>(terrain.numChunksInX);
            const float invY = 1.0f / static_cast<float>(terrain.numChunksInY);
            scaleOffset[0] = invX;
            scaleOffset[1] = invY;
            scaleOffset[2] = invX * static_cast<float>(j % x);
            scaleOffset[3] = invY * static_cast<float>(j / x);
            return true;
        }
    }
    return false;
}

// Needed after m_Renderers gains or reorders records; for cutting out one run,
// RemoveFromRendererIndex updates the index without a new sort.
void GISceneMapping::RebuildRendererIndex()
{
    m_RendererIndex.resize_uninitialized(m_Renderers.size());
    for (size_t i = 0; i < m_Renderers.size(); ++i)
        m_RendererIndex[i] = std::make_pair(m_Renderers[i].renderer.GetInstanceID(), static_cast<int32_t>(i));
    // Every record keeps its pair; the stable order puts a repeated id's lowest record first,
    // which is the one a lookup answers, and lets a removal update the index in one pass.
    std::stable_sort(m_RendererIndex.begin(), m_RendererIndex.end(),
        [](const std::pair<int32_t, int32_t>& a, const std::pair<int32_t, int32_t>& b) { return a.first < b.first; });
}

// Takes the same run that is erased from m_Renderers. With first = 3 and count = 2, pairs naming
// records 3 and 4 vanish, record 7 becomes 5 and record 1 stays. Lowering positions never changes
// the order of ids or of repeated ids, so the index remains sorted.
void GISceneMapping::RemoveFromRendererIndex(uint64_t first, uint64_t count)
{
    size_t kept = 0;
    for (size_t i = 0; i < m_RendererIndex.size(); ++i)
    {
        std::pair<int32_t, int32_t> entry = m_RendererIndex[i];
        const uint64_t record = static_cast<uint32_t>(entry.second);
        if (record >= first && record < first + count)
            continue;
        if (record >= first + count)
            entry.second -= static_cast<int32_t>(count);
        // Compacts in place: kept never passes i, so no unread pair is overwritten.
        m_RendererIndex[kept++] = entry;
    }
    m_RendererIndex.resize_uninitialized(kept);
}

void GISceneMapping::SetSingleSceneRange(int32_t sceneHandle)
{
    // Required because the free function leaves the array alone when both tables are empty;
    // without it old ranges would survive.
    m_SceneRanges.clear();
    ::SetSingleSceneRange(sceneHandle, static_cast<int32_t>(m_Systems.size()), static_cast<int32_t>(m_Probesets.size()), m_SceneRanges);
}

// The whole source becomes one range under the given handle; ranges the source itself holds are
// not carried over.
void GISceneMapping::AppendScene(int32_t sceneHandle, const GISceneMapping& source)
{
    // Inserting a table into itself would read from storage that the insertion may move, so a
    // self-append works from a copy. The nested call sees a different object and goes on normally.
    if (&source == this)
    {
        const GISceneMapping copy(source);
        AppendScene(sceneHandle, copy);
        return;
    }
    // The sizes before insertion serve as both the start of the new records and the amount added
    // to their indices. With 5 systems present, the source's system 2 becomes system 7.
    const size_t r = m_Renderers.size(), s = m_Systems.size(), p = m_Probesets.size();
    const size_t a = m_SystemAtlases.size(), t = m_TerrainChunks.size();
    AppendSceneRange(sceneHandle, static_cast<int32_t>(s), static_cast<int32_t>(source.m_Systems.size()),
        static_cast<int32_t>(p), static_cast<int32_t>(source.m_Probesets.size()), m_SceneRanges);

    m_Renderers.insert(m_Renderers.end(), source.m_Renderers.begin(), source.m_Renderers.end());
    m_Systems.insert(m_Systems.end(), source.m_Systems.begin(), source.m_Systems.end());
    m_SystemAtlases.insert(m_SystemAtlases.end(), source.m_SystemAtlases.begin(), source.m_SystemAtlases.end());
    m_TerrainChunks.insert(m_TerrainChunks.end(), source.m_TerrainChunks.begin(), source.m_TerrainChunks.end());
    m_Probesets.insert(m_Probesets.end(), source.m_Probesets.begin(), source.m_Probesets.end());

    for (size_t i = r; i < m_Renderers.size(); ++i)
        m_Renderers[i].systemId += static_cast<int32_t>(s);
    for (size_t i = s; i < m_Systems.size(); ++i)
    {
        m_Systems[i].rendererIndex += static_cast<uint32_t>(r);
        if (m_Systems[i].atlasIndex >= 0) // a system without an atlas keeps naming none
            m_Systems[i].atlasIndex += static_cast<int32_t>(a);
    }
    for (size_t i = a; i < m_SystemAtlases.size(); ++i)
        m_SystemAtlases[i].firstSystemId += static_cast<int32_t>(s);
    for (size_t i = t; i < m_TerrainChunks.size(); ++i)
        m_TerrainChunks[i].firstSystemId += static_cast<int32_t>(s);
    // A full rebuild, because the new instance ids can fall anywhere among the sorted ones.
    RebuildRendererIndex();
}

// Takes a position in m_SceneRanges. The result tells the caller how atlas indices of later scenes
// moved, or is kSceneRemovalNoShift when none did or the removal was refused.
uint64_t GISceneMapping::RemoveSceneRange(int k)
{
    if (k < 0 || static_cast<size_t>(k) >= m_SceneRanges.size())
        return kSceneRemovalNoShift;
    const SceneRange range = m_SceneRanges[k];
    const int64_t s0 = range.firstIndex, n = range.count, p0 = range.secondFirstIndex, m = range.secondCount;
    // Both ranges are checked before anything is changed, so a refusal leaves the mapping as it
    // was. The start of an empty range is ignored.
    const bool systemsInside = n <= 0 || (s0 >= 0 && s0 + n <= static_cast<int64_t>(m_Systems.size()));
    const bool probesInside = m <= 0 || (p0 >= 0 && p0 + m <= static_cast<int64_t>(m_Probesets.size()));
    if (!systemsInside || !probesInside)
    {
        ErrorString("Lightmap scene mapping is inconsistent; ignoring it");
        return kSceneRemovalNoShift;
    }
    // Must be read before the erase, which changes the size; the range was copied above for the
    // same reason.
    const bool wasLast = static_cast<size_t>(k) + 1 == m_SceneRanges.size();
    m_SceneRanges.erase(m_SceneRanges.begin() + k);

    uint64_t result = kSceneRemovalNoShift;
    if (n > 0)
    {
        // Renderer span: from the first system's first record to the end of the last system's.
        const GISystemInformation& lastSystem = m_Systems[s0 + n - 1];
        // Uses only the first and last system, so it relies on the runs of a scene being
        // contiguous and in system order. First run at 10 and last at 14 with 3 records give r0 =
        // 10, end = 17 and u = 7.
        const uint64_t r0 = std::min<uint64_t>(m_Systems[s0].rendererIndex, m_Renderers.size());
        const uint64_t end = std::min<uint64_t>(uint64_t(lastSystem.rendererIndex) + lastSystem.rendererSize, m_Renderers.size());
        const uint64_t u = end > r0 ? end - r0 : 0;

        // Atlas span of the scene's systems; a system without an atlas takes no part in it.
        int64_t amin = static_cast<int64_t>(m_SystemAtlases.size()), amax = -1;
        for (int64_t i = s0; i < s0 + n; ++i)
        {
            const int32_t atlas = m_Systems[i].atlasIndex;
            if (atlas < 0)
                continue;
            amin = std::min<int64_t>(amin, atlas);
            amax = std::max<int64_t>(amax, atlas);
        }
        const bool hasAtlases = amax >= 0 && amin <= amax && amax < static_cast<int64_t>(m_SystemAtlases.size());
        const int64_t v = hasAtlases ? amax - amin + 1 : 0;
        // Settled while the atlas table still has its old size; the erase below would make the
        // comparison wrong.
        const bool atlasesFollowed = hasAtlases && amax + 1 < static_cast<int64_t>(m_SystemAtlases.size());

        m_Renderers.erase(m_Renderers.begin() + r0, m_Renderers.begin() + r0 + u);
        // Same run as the erase above, so the index names the shifted positions again. Both spans
        // were computed beforehand, since they are derived from m_Systems, which is cut next.
        RemoveFromRendererIndex(r0, u);
        m_Systems.erase(m_Systems.begin() + s0, m_Systems.begin() + s0 + n);
        if (hasAtlases)
            m_SystemAtlases.erase(m_SystemAtlases.begin() + amin, m_SystemAtlases.begin() + amax + 1);

        // Records from r0 on now belong to later scenes, whose systems move down by n; earlier
        // records keep their values.
        for (size_t i = r0; i < m_Renderers.size(); ++i)
            m_Renderers[i].systemId -= static_cast<int32_t>(n);
        for (size_t i = s0; i < m_Systems.size(); ++i)
        {
            m_Systems[i].rendererIndex -= static_cast<uint32_t>(u);
            if (m_Systems[i].atlasIndex >= 0)
                m_Systems[i].atlasIndex -= static_cast<int32_t>(v);
        }
        // Three cases: atlases after the removed span sit at amin onwards now and are shifted by
        // position; if the span ended the table nothing is left to shift; without a span the
        // position says nothing, so the first system id decides.
        if (atlasesFollowed)
        {
            for (size_t i = amin; i < m_SystemAtlases.size(); ++i)
                m_SystemAtlases[i].firstSystemId -= static_cast<int32_t>(n);
        }
        else if (!hasAtlases)
        {
            // No atlas went with the scene: the atlases of the later scenes still move down.
            for (GISystemAtlasInformation& atlas : m_SystemAtlases)
            {
                // Compares in the old system numbering, where later scenes start at s0 + n.
                if (atlas.firstSystemId >= s0 + n)
                    atlas.firstSystemId -= static_cast<int32_t>(n);
            }
        }

        size_t kept = 0;
        for (size_t i = 0; i < m_TerrainChunks.size(); ++i)
        {
            GITerrainChunksInformation terrain = m_TerrainChunks[i];
            // A terrain goes with the scene that owns its first chunk system; the ones starting
            // later are lowered by n.
            if (terrain.firstSystemId >= s0 && terrain.firstSystemId < s0 + n)
                continue;
            if (terrain.firstSystemId >= s0 + n)
                terrain.firstSystemId -= static_cast<int32_t>(n);
            m_TerrainChunks[kept++] = terrain;
        }
        m_TerrainChunks.resize_uninitialized(kept);

        // High half: the negative shift as 32-bit two's complement; low half: the first old atlas
        // index it applies to. Removing atlases 2 to 4 gives -3 and 5, so old atlas 5 is now 2.
        if (!wasLast && v > 0)
            result = (uint64_t(uint32_t(-static_cast<int32_t>(v))) << 32) | uint32_t(amax + 1);
    }
    if (m > 0)
        m_Probesets.erase(m_Probesets.begin() + p0, m_Probesets.begin() + p0 + m);

    // After the erase, position k holds the range that followed the removed one. Empty ranges keep
    // their old start, which the bounds check above does not look at.
    for (size_t i = k; i < m_SceneRanges.size(); ++i)
    {
        if (m_SceneRanges[i].count > 0)
            m_SceneRanges[i].firstIndex -= static_cast<int32_t>(n);
        if (m_SceneRanges[i].secondCount > 0)
            m_SceneRanges[i].secondFirstIndex -= static_cast<int32_t>(m);
    }
    return result;
}

void GISceneMapping::Clear()
{
    m_Renderers.clear();
    m_Systems.clear();
    m_Probesets.clear();
    m_SceneRanges.clear();
    m_SystemAtlases.clear();
    m_TerrainChunks.clear();
    // Its pairs are positions in m_Renderers, so it has to be emptied along with that table.
    m_RendererIndex.clear();
}

// Checks the indices between records only; scene ranges, probesets and the sorted index are not
// looked at.
bool GISceneMapping::IsConsistent() const
{
    const int64_t rendererCount = static_cast<int64_t>(m_Renderers.size());
    const int64_t systemCount = static_cast<int64_t>(m_Systems.size());
    const int64_t atlasCount = static_cast<int64_t>(m_SystemAtlases.size());
    for (const GIRendererInformation& renderer : m_Renderers)
    {
        if (renderer.systemId < 0 || renderer.systemId >= systemCount)
            return false;
    }
    for (const GISystemInformation& system : m_Systems)
    {
        // Summed in 64 bits because a 32-bit sum could wrap and pass the test.
        if (int64_t(system.rendererIndex) + int64_t(system.rendererSize) > rendererCount)
            return false;
        // -1, meaning no atlas, is the one negative value accepted.
        if (system.atlasIndex < -1 || system.atlasIndex >= atlasCount)
            return false;
    }
    for (const GISystemAtlasInformation& atlas : m_SystemAtlases)
    {
        if (atlas.firstSystemId < 0 || atlas.firstSystemId >= systemCount)
            return false;
    }
    for (const GITerrainChunksInformation& terrain : m_TerrainChunks)
    {
        if (terrain.firstSystemId < 0 || terrain.numChunksInX <= 0 || terrain.numChunksInY <= 0)
            return false;
        // The whole chunk grid must fit: a 4 by 2 terrain starting at system 6 needs at least 14
        // systems.
        if (int64_t(terrain.firstSystemId) + int64_t(terrain.numChunksInX) * int64_t(terrain.numChunksInY) > systemCount)
            return false;
    }
    return true;
}

// Works in dependency order: first decide which systems stay, then compact renderers and atlases
// using that map, and only then rewrite the systems, which need the maps of both. The three counts
// are the old sizes and stay valid for testing old indices after the tables shrink.
void GISceneMapping::DropOutOfRangeRecords()
{
    const int64_t rendererCount = static_cast<int64_t>(m_Renderers.size());
    const int64_t systemCount = static_cast<int64_t>(m_Systems.size());
    const int64_t atlasCount = static_cast<int64_t>(m_SystemAtlases.size());
    size_t droppedRenderers = 0, droppedSystems = 0, droppedAtlases = 0, droppedTerrains = 0;

    // Systems whose renderer run or atlas lies outside: the new index of every kept system.
    dynamic_array<int32_t> systemMap(kMemTempAlloc);
    systemMap.resize_uninitialized(m_Systems.size());
    int32_t keptSystems = 0;
    for (size_t i = 0; i < m_Systems.size(); ++i)
    {
        const GISystemInformation& system = m_Systems[i];
        const bool inside = int64_t(system.rendererIndex) + int64_t(system.rendererSize) <= rendererCount && system.atlasIndex >= -1 &&
                            system.atlasIndex < atlasCount;
        systemMap[i] = inside ? keptSystems++ : -1;
    }
    // Old system id to new one, -1 when it is out of range or dropped.
    const auto mappedSystem = [&](int64_t id) { return id >= 0 && id < systemCount ? systemMap[static_cast<size_t>(id)] : -1; };

    // Renderers of a missing or dropped system: the number of kept records before each position.
    dynamic_array<uint32_t> keptBefore(kMemTempAlloc);
    // One slot more than there are records, so the end of a run reaching the table's end can be
    // looked up too.
    keptBefore.resize_uninitialized(m_Renderers.size() + 1);
    uint32_t keptRenderers = 0;
    for (size_t i = 0; i < m_Renderers.size(); ++i)
    {
        keptBefore[i] = keptRenderers;
        const int32_t system = mappedSystem(m_Renderers[i].systemId);
        if (system < 0)
        {
            ++droppedRenderers;
            continue;
        }
        GIRendererInformation record = m_Renderers[i];
        record.systemId = system;
        m_Renderers[keptRenderers++] = record;
    }
    // Has to come before the resize, while size() still gives the old end position.
    keptBefore[m_Renderers.size()] = keptRenderers;
    m_Renderers.resize_uninitialized(keptRenderers);

    // Atlases whose first system is missing or dropped: the new index of every kept atlas.
    dynamic_array<int32_t> atlasMap(kMemTempAlloc);
    atlasMap.resize_uninitialized(m_SystemAtlases.size());
    int32_t keptAtlases = 0;
    for (size_t i = 0; i < m_SystemAtlases.size(); ++i)
    {
        const int32_t system = mappedSystem(m_SystemAtlases[i].firstSystemId);
        // Unlike systemMap this is filled while compacting, since an atlas depends on the systems
        // alone.
        atlasMap[i] = system >= 0 ? keptAtlases : -1;
        if (system < 0)
        {
            ++droppedAtlases;
            continue;
        }
        GISystemAtlasInformation record = m_SystemAtlases[i];
        record.firstSystemId = system;
        m_SystemAtlases[static_cast<size_t>(keptAtlases++)] = record;
    }
    m_SystemAtlases.resize_uninitialized(static_cast<size_t>(keptAtlases));

    // Kept systems: their renderer runs over the kept records, their atlas renumbered (a dropped
    // atlas leaves the system without one).
    size_t nextSystem = 0;
    for (size_t i = 0; i < systemMap.size(); ++i)
    {
        if (systemMap[i] < 0)
        {
            ++droppedSystems;
            continue;
        }
        GISystemInformation system = m_Systems[i];
        // Old run bounds are turned into new ones. If record 2 of 5 is dropped, keptBefore is 0,
        // 1, 2, 2, 3, 4; a run at 1 with 3 records becomes start 1 and size 3 - 1 = 2. The size
        // must be computed before rendererIndex is overwritten, as it needs the old start.
        const uint32_t first = keptBefore[system.rendererIndex];
        system.rendererSize = keptBefore[system.rendererIndex + system.rendererSize] - first;
        system.rendererIndex = first;
        system.atlasIndex = system.atlasIndex >= 0 ? atlasMap[static_cast<size_t>(system.atlasIndex)] : -1;
        m_Systems[nextSystem++] = system;
    }
    m_Systems.resize_uninitialized(nextSystem);

    // Terrains whose chunk systems are not all there.
    size_t nextTerrain = 0;
    for (const GITerrainChunksInformation& terrain : m_TerrainChunks)
    {
        bool inside = terrain.firstSystemId >= 0 && terrain.numChunksInX > 0 && terrain.numChunksInY > 0 &&
                      int64_t(terrain.firstSystemId) + int64_t(terrain.numChunksInX) * int64_t(terrain.numChunksInY) <= systemCount;
        const int64_t chunks = inside ? int64_t(terrain.numChunksInX) * int64_t(terrain.numChunksInY) : 0;
        inside = inside && systemMap[static_cast<size_t>(terrain.firstSystemId)] >= 0;
        // Kept systems stay in order, so the chunks remain consecutive only if none was dropped:
        // with the first at new index 4, chunk 2 must map to 6. The chunk lookups count on this
        // layout, so one lost chunk drops the terrain.
        for (int64_t c = 0; inside && c < chunks; ++c)
            inside = systemMap[static_cast<size_t>(terrain.firstSystemId + c)] == systemMap[static_cast<size_t>(terrain.firstSystemId)] + c;
        if (!inside)
        {
            ++droppedTerrains;
            continue;
        }
        GITerrainChunksInformation record = terrain;
        record.firstSystemId = systemMap[static_cast<size_t>(terrain.firstSystemId)];
        m_TerrainChunks[nextTerrain++] = record;
    }
    m_TerrainChunks.resize_uninitialized(nextTerrain);

    if (droppedRenderers + droppedSystems + droppedAtlases + droppedTerrains != 0)
        ErrorString(Format("Lightmap scene mapping: dropped records pointing outside the mapping (%zu renderer, %zu system, %zu system atlas, "
                           "%zu terrain chunks records)",
            droppedRenderers, droppedSystems, droppedAtlases, droppedTerrains));
}

// Leaves no scene ranges, so RemoveSceneRange has nothing to act on until SetSingleSceneRange or
// AppendScene adds one.
void GISceneMapping::AfterRead()
{
    m_SceneRanges.clear();
    if (!IsConsistent())
        DropOutOfRangeRecords();
    // Comes last because dropping records changes the positions the index stores.
    RebuildRendererIndex();
}
