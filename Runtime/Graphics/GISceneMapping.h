// The lighting code's one table, for all loaded scenes together, that ties renderers to the
// systems of the realtime global-illumination runtime: each system's renderers, the system atlas
// (dynamic lightmap) it lies in, the probe sets and the chunk systems of terrains. A scene loaded
// additively appends its records and a scene range; unloading it removes them and renumbers every
// cross-index. Main thread; lookups must not run while the mapping changes.
#pragma once

#include <cstdint>
#include <utility>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Utilities/Hash128.h"

class BaseRenderer;
class Renderer;

/// Which slice of a per-scene-appended lighting array belongs to one loaded scene. In the scene
/// mapping the first pair covers the systems and the second the probe sets; in the lightmap
/// ranges the first pair covers the lightmaps and the second is 0, 0. Not stored.
struct SceneRange
{
    int32_t sceneHandle = 0;
    int32_t firstIndex = 0;
    int32_t count = 0;
    int32_t secondFirstIndex = 0;
    int32_t secondCount = 0;
};

/// One renderer's part of a system.
struct GIRendererInformation
{
    PPtr<Object> renderer;
    Vector4f dynamicLightmapSTInSystem = Vector4f(1.0f, 1.0f, 0.0f, 0.0f); // into the system's atlas rectangle
    int32_t systemId = 0;                                                   // index into the systems
    Hash128 instanceHash;

    static const char* GetTypeString() { return "EnlightenRendererInformation"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(renderer, "renderer");
        transfer.Transfer(dynamicLightmapSTInSystem, "dynamicLightmapSTInSystem");
        transfer.Transfer(systemId, "systemId");
        transfer.Transfer(instanceHash, "instanceHash");
    }
};

/// One GI system: a run of renderer records and its place in a system atlas.
struct GISystemInformation
{
    uint32_t rendererIndex = 0; // first renderer record
    uint32_t rendererSize = 0;  // consecutive renderer records of the system
    int32_t atlasIndex = -1;    // system atlas and dynamic lightmap index; -1 none
    int32_t atlasOffsetX = 0;
    int32_t atlasOffsetY = 0;
    Hash128 inputSystemHash; // the key by which the GI runtime names the system
    Hash128 radiositySystemHash;

    static const char* GetTypeString() { return "EnlightenSystemInformation"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(rendererIndex, "rendererIndex");
        transfer.Transfer(rendererSize, "rendererSize");
        transfer.Transfer(atlasIndex, "atlasIndex");
        transfer.Transfer(atlasOffsetX, "atlasOffsetX");
        transfer.Transfer(atlasOffsetY, "atlasOffsetY");
        transfer.Transfer(inputSystemHash, "inputSystemHash");
        transfer.Transfer(radiositySystemHash, "radiositySystemHash");
    }
};

struct GISystemAtlasInformation
{
    int32_t atlasSize = 0;
    Hash128 atlasHash;
    int32_t firstSystemId = 0; // the atlas's first system

    static const char* GetTypeString() { return "EnlightenSystemAtlasInformation"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(atlasSize, "atlasSize");
        transfer.Transfer(atlasHash, "atlasHash");
        transfer.Transfer(firstSystemId, "firstSystemId");
    }
};

/// A terrain cut into numChunksInX × numChunksInY chunk systems that follow each other from
/// firstSystemId, row by row.
struct GITerrainChunksInformation
{
    int32_t firstSystemId = 0;
    int32_t numChunksInX = 1;
    int32_t numChunksInY = 1;

    static const char* GetTypeString() { return "EnlightenTerrainChunksInformation"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(firstSystemId, "firstSystemId");
        transfer.Transfer(numChunksInX, "numChunksInX");
        transfer.Transfer(numChunksInY, "numChunksInY");
    }
};

/// Index of the first range of that scene, else -1.
int FindSceneRange(const dynamic_array<SceneRange>& ranges, int32_t sceneHandle);
/// When both counts are 0 the ranges stay as they are; otherwise they become exactly
/// (scene, 0, count, 0, secondCount).
void SetSingleSceneRange(int32_t sceneHandle, int32_t count, int32_t secondCount, dynamic_array<SceneRange>& ranges);
void AppendSceneRange(int32_t sceneHandle, int32_t first, int32_t count, int32_t secondFirst, int32_t secondCount,
    dynamic_array<SceneRange>& ranges);

/// The renderer's dynamic-lightmap scale-offset in its system atlas: the record's, with a
/// statically batched renderer's own scale-offset divided out. (1, 1, 0, 0) without a record.
Vector4f GetRendererDynamicLightmapST(const BaseRenderer* renderer, const GIRendererInformation* information);

/// Every live renderer not stored in an asset file, in the order the registry finds them.
void CollectNonPersistentRenderers(dynamic_array<Renderer*>& renderers);

/// What RemoveSceneRange answers when no dynamic lightmap index moves.
constexpr uint64_t kSceneRemovalNoShift = 0xFFFFFFFFull;

class GISceneMapping
{
public:
    GISceneMapping();

    // Lookups. Returned pointers stay valid until the mapping next changes.
    /// Index of the first system with that input-system hash, else -1.
    int FindSystemIndex(const Hash128& inputSystemHash) const;
    const GISystemInformation* FindSystem(const Hash128& inputSystemHash) const;
    /// The system's atlas; null for null or a system without one.
    const GISystemAtlasInformation* GetSystemAtlas(const GISystemInformation* system) const;
    const GISystemAtlasInformation* FindSystemAtlas(const Hash128& inputSystemHash) const;
    /// The system's first renderer record; null for an index out of range or a system without records.
    const GIRendererInformation* GetSystemRenderers(int systemIndex) const;
    /// The system's renderer record count; 0 for an index out of range.
    int GetSystemRendererCount(int systemIndex) const;
    /// The renderer's first record, else null.
    const GIRendererInformation* FindRendererInformation(int32_t rendererInstanceID) const;
    /// The input-system hash of the renderer's system; all zero when the renderer has no record.
    Hash128 GetRendererInputSystemHash(int32_t rendererInstanceID) const;
    void GetRadiositySystemHashes(dynamic_array<Hash128>& hashes) const;
    void GetProbesetHashes(dynamic_array<Hash128>& hashes) const;
    /// The first terrain whose first chunk system's first record names the renderer; outputs
    /// untouched when there is none.
    bool FindTerrainChunks(int32_t terrainInstanceID, int& firstSystemId, int* numChunksInX = nullptr, int* numChunksInY = nullptr) const;
    /// The chunk counts of the first terrain whose first chunk system has that hash.
    bool GetTerrainChunkCounts(int& numChunksInX, int& numChunksInY, const Hash128& inputSystemHash) const;
    /// The scale-offset of the renderer's chunk system with that hash inside the whole terrain.
    bool GetTerrainChunkScaleOffset(float scaleOffset[4], int32_t terrainInstanceID, const Hash128& inputSystemHash) const;
    /// Index of the first scene range of that scene, else -1.
    int FindSceneRange(int32_t sceneHandle) const { return ::FindSceneRange(m_SceneRanges, sceneHandle); }

    // Changes.
    /// The renderer index from the renderer records, sorted by instance id (a repeated id's
    /// lowest record first, the one lookups answer).
    void RebuildRendererIndex();
    /// The whole mapping becomes the scene's: one range over every system and probe set (none
    /// when the mapping is empty).
    void SetSingleSceneRange(int32_t sceneHandle);
    /// Appends the source's records as the scene's, renumbered behind the existing ones.
    void AppendScene(int32_t sceneHandle, const GISceneMapping& source);
    /// Removes scene range k and its records. Answers (-shift << 32 | first moved atlas index):
    /// dynamic lightmap indices at or above the low word move by the negative high word;
    /// kSceneRemovalNoShift when nothing moves (also for k out of range).
    uint64_t RemoveSceneRange(int k);
    /// Empties every array and range.
    void Clear();

    /// Whether every cross-index lies inside its array (a -1 atlas index names no atlas).
    bool IsConsistent() const;

    dynamic_array<GIRendererInformation>& GetRenderers() { return m_Renderers; }
    const dynamic_array<GIRendererInformation>& GetRenderers() const { return m_Renderers; }
    dynamic_array<GISystemInformation>& GetSystems() { return m_Systems; }
    const dynamic_array<GISystemInformation>& GetSystems() const { return m_Systems; }
    dynamic_array<Hash128>& GetProbesets() { return m_Probesets; }
    const dynamic_array<Hash128>& GetProbesets() const { return m_Probesets; }
    dynamic_array<SceneRange>& GetSceneRanges() { return m_SceneRanges; }
    const dynamic_array<SceneRange>& GetSceneRanges() const { return m_SceneRanges; }
    dynamic_array<GISystemAtlasInformation>& GetSystemAtlases() { return m_SystemAtlases; }
    const dynamic_array<GISystemAtlasInformation>& GetSystemAtlases() const { return m_SystemAtlases; }
    dynamic_array<GITerrainChunksInformation>& GetTerrainChunks() { return m_TerrainChunks; }
    const dynamic_array<GITerrainChunksInformation>& GetTerrainChunks() const { return m_TerrainChunks; }

    static const char* GetTypeString() { return "EnlightenSceneMapping"; }
    /// A read replaces the stored arrays, drops the scene ranges (they described the old
    /// arrays), drops every record that points outside the arrays (one message per read) and
    /// rebuilds the renderer index.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    bool TerrainNamesRenderer(const GITerrainChunksInformation& terrain, int32_t rendererInstanceID) const;
    /// Drops the index pairs of renderer records first .. first + count - 1 and moves later ones down.
    void RemoveFromRendererIndex(uint64_t first, uint64_t count);
    void AfterRead();
    /// Drops the records whose cross-indices lie outside their arrays, and the records that
    /// named a dropped one, renumbering the others; a system whose atlas went keeps none.
    void DropOutOfRangeRecords();

    dynamic_array<GIRendererInformation> m_Renderers;
    dynamic_array<GISystemInformation> m_Systems;
    dynamic_array<Hash128> m_Probesets;
    dynamic_array<SceneRange> m_SceneRanges;
    dynamic_array<GISystemAtlasInformation> m_SystemAtlases;
    dynamic_array<GITerrainChunksInformation> m_TerrainChunks;
    dynamic_array<std::pair<int32_t, int32_t>> m_RendererIndex; // (instance id, record index), ascending ids, stable
};

template<class TransferFunction>
void GISceneMapping::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Renderers, "m_Renderers");
    transfer.Transfer(m_Systems, "m_Systems");
    transfer.Transfer(m_Probesets, "m_Probesets");
    transfer.Transfer(m_SystemAtlases, "m_SystemAtlases");
    transfer.Transfer(m_TerrainChunks, "m_TerrainChunks");
    if constexpr (TransferFunction::IsReading())
        AfterRead();
}
