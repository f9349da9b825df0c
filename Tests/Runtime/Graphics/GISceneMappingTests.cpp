// Lightmap scene mapping: lookups on an empty mapping, appending and removing scenes with the
// renumbering after each step, terrain chunks, a renderer's dynamic-lightmap scale-offset, the
// renderer index, scene ranges, and the stored form with its check after a read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/GISceneMapping.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesScope.h"
#include "Tests/Runtime/Serialize/CheckedReadTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

namespace
{
// Builds small mappings by hand, then appends, removes, queries, stores and reads them, comparing
// the flattened cross-indices after the steps. MakeScene numbers a scene's records from zero;
// appending shifts those numbers past what the mapping already holds, and removal shifts the later
// ones back. Scenes use different hash and instance-id bases, so a lookup that lands in the wrong
// scene shows up as a wrong value. The first scene's range is recorded before a second one is
// appended, so that it covers that scene's records alone. Where a test changes instance ids by
// hand, it rebuilds the renderer index before looking them up.
Hash128 MappingHash(int value)
{
    Hash128 hash;
    // The low byte goes to one end and the next byte to the other, so 0 to 65535 give distinct
    // hashes; 266, for example, puts 10 in byte 0 and 1 in byte 15.
    hash.bytes[0] = static_cast<uint8_t>(value);
    hash.bytes[15] = static_cast<uint8_t>(value >> 8);
    return hash;
}

// One renderer record per system; atlases[i] is system i's atlas (-1 none); system i's input
// hash is hashBase + i and its renderer's instance id rendererBase + i.
GISceneMapping MakeScene(std::vector<int> atlases, int atlasCount, int hashBase, int rendererBase, int probes,
    std::vector<int> terrainFirstSystems = {})
{
    GISceneMapping scene;
    for (size_t i = 0; i < atlases.size(); ++i)
    {
        GIRendererInformation renderer;
        renderer.renderer.SetInstanceID(rendererBase + static_cast<int>(i));
        renderer.systemId = static_cast<int32_t>(i);
        scene.GetRenderers().push_back(renderer);
        GISystemInformation system;
        // System i owns just the renderer at index i, so the renderer's systemId and the system's
        // rendererIndex point at each other. A test can break one direction by changing a single
        // field.
        system.rendererIndex = static_cast<uint32_t>(i);
        system.rendererSize = 1;
        system.atlasIndex = atlases[i];
        system.inputSystemHash = MappingHash(hashBase + static_cast<int>(i));
        // Input, radiosity and probe-set hashes lie 0, 100 and 200 above the base. With base 10,
        // system 1 gets 11 and 111 and the first probe set 210, so the kinds don't collide while a
        // scene has fewer than 100 systems.
        system.radiositySystemHash = MappingHash(hashBase + 100 + static_cast<int>(i));
        scene.GetSystems().push_back(system);
    }
    for (int a = 0; a < atlasCount; ++a)
    {
        GISystemAtlasInformation atlas;
        atlas.atlasSize = 64;
        for (size_t i = 0; i < atlases.size(); ++i)
        {
            // The search stops at the lowest system that uses the atlas: for atlases {0, 1, 1},
            // atlas 1 gets system 1. An atlas that no system names keeps its default
            // firstSystemId.
            if (atlases[i] == a)
            {
                atlas.firstSystemId = static_cast<int32_t>(i);
                break;
            }
        }
        scene.GetSystemAtlases().push_back(atlas);
    }
    for (int p = 0; p < probes; ++p)
        scene.GetProbesets().push_back(MappingHash(hashBase + 200 + p));
    // A chunk grid of 1 by 1 spans exactly the one system it starts at.
    for (int first : terrainFirstSystems)
        scene.GetTerrainChunks().push_back(GITerrainChunksInformation{first, 1, 1});
    // The renderers were pushed straight into the array, so the lookup by instance id has to be
    // built from them before the mapping is handed out.
    scene.RebuildRendererIndex();
    return scene;
}

// The tests fill this with brace lists, so the member order matters: the renderers' systemId, the
// systems' rendererIndex and atlasIndex, the atlases' and then the terrains' firstSystemId, and
// last the number of probe sets.
struct Expected
{
    std::vector<int> systemIds, rendererIndices, atlasIndices, atlasFirstSystems, terrainFirstSystems;
    size_t probes;
};

// Flattens each cross-index into a list of ints, so that a failure prints the whole array and not
// one element. Of the probe sets just the number is compared; their hashes are checked where a
// test needs them.
void ExpectArrays(const GISceneMapping& mapping, const Expected& expected, const char* step)
{
    SCOPED_TRACE(step);
    std::vector<int> systemIds, rendererIndices, atlasIndices, atlasFirst, terrainFirst;
    for (const GIRendererInformation& r : mapping.GetRenderers())
        systemIds.push_back(r.systemId);
    for (const GISystemInformation& s : mapping.GetSystems())
    {
        rendererIndices.push_back(static_cast<int>(s.rendererIndex));
        atlasIndices.push_back(s.atlasIndex);
    }
    for (const GISystemAtlasInformation& a : mapping.GetSystemAtlases())
        atlasFirst.push_back(a.firstSystemId);
    for (const GITerrainChunksInformation& t : mapping.GetTerrainChunks())
        terrainFirst.push_back(t.firstSystemId);
    EXPECT_EQ(systemIds, expected.systemIds);
    EXPECT_EQ(rendererIndices, expected.rendererIndices);
    EXPECT_EQ(atlasIndices, expected.atlasIndices);
    EXPECT_EQ(atlasFirst, expected.atlasFirstSystems);
    EXPECT_EQ(terrainFirst, expected.terrainFirstSystems);
    EXPECT_EQ(mapping.GetProbesets().size(), expected.probes);
    // The expected state must also pass the mapping's own check, so a list written here can't
    // describe a mapping that the class itself would reject.
    EXPECT_TRUE(mapping.IsConsistent());
}

// The list holds the scene handle, the first system and system count, then the first probe set and
// probe set count. {2, 2, 3, 2, 1} is scene 2 with systems 2 to 4 and probe set 2.
void ExpectRange(const SceneRange& range, std::vector<int> expected)
{
    // The extra parentheses keep the commas inside the braces from being taken as separators of
    // macro arguments.
    EXPECT_EQ((std::vector<int>{range.sceneHandle, range.firstIndex, range.count, range.secondFirstIndex, range.secondCount}), expected);
}

// The smallest concrete renderer that GetRendererDynamicLightmapST can be given: the test picks
// its batch mesh id, where 0 stands for not batched, and its own scale-offset, which goes into the
// inherited field.
class StaticBatchRenderer : public BaseRenderer
{
public:
    StaticBatchRenderer(int32_t batchMesh, Vector4f scaleOffset) : BaseRenderer(kRendererMesh), m_BatchMesh(batchMesh)
    {
        m_RealtimeLightmapScaleOffset = scaleOffset;
    }
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 0; }
    int32_t GetMaterial(int) const override { return 0; }
    int32_t GetStaticBatchMeshID() const override { return m_BatchMesh; }

private:
    int32_t m_BatchMesh;
};

// Gives the mapping an owner with a type string and a Transfer method, so that it can be stored
// and read as a field of a root object and found in the type tree by its field name.
struct MappingHolder
{
    GISceneMapping mapping;
    static const char* GetTypeString() { return "MappingHolder"; }
    template<class T>
    void Transfer(T& t) { t.Transfer(mapping, "m_EnlightenSceneMapping"); }
};
}

TEST(GISceneMapping, EmptyMappingAnswersNothing)
{
    GISceneMapping mapping;
    EXPECT_EQ(mapping.FindSystemIndex(MappingHash(1)), -1);
    EXPECT_EQ(mapping.FindSystem(MappingHash(1)), nullptr);
    EXPECT_EQ(mapping.GetSystemAtlas(nullptr), nullptr);
    EXPECT_EQ(mapping.FindSystemAtlas(MappingHash(1)), nullptr);
    EXPECT_EQ(mapping.GetSystemRenderers(0), nullptr);
    EXPECT_EQ(mapping.GetSystemRenderers(-1), nullptr);
    EXPECT_EQ(mapping.GetSystemRendererCount(0), 0);
    EXPECT_EQ(mapping.FindRendererInformation(5), nullptr);
    EXPECT_EQ(mapping.GetRendererInputSystemHash(5), Hash128());
    // The list starts with three stale entries, so an empty result shows that the call replaces
    // the contents and doesn't append to them.
    dynamic_array<Hash128> hashes(3, MappingHash(9), kMemTempAlloc);
    mapping.GetRadiositySystemHashes(hashes);
    EXPECT_TRUE(hashes.empty());
    // The unusual start values reveal any write to the outputs; a failed search must leave both as
    // they were.
    int first = 7, x = 8;
    EXPECT_FALSE(mapping.FindTerrainChunks(5, first, &x));
    EXPECT_EQ(first, 7);
    EXPECT_EQ(x, 8);
    // A scene with no systems and no probe sets gets no range: its unload removes nothing.
    mapping.SetSingleSceneRange(3);
    EXPECT_TRUE(mapping.GetSceneRanges().empty());
    EXPECT_EQ(mapping.FindSceneRange(3), -1);
    EXPECT_EQ(mapping.RemoveSceneRange(0), kSceneRemovalNoShift);
    // FindSceneRange answers -1 for an unknown scene, and this shows that such a result can be
    // passed on to RemoveSceneRange without a check in between.
    EXPECT_EQ(mapping.RemoveSceneRange(-1), kSceneRemovalNoShift);
}

TEST(GISceneMapping, AppendAndRemoveScenesRenumber)
{
    // Scene 1: two systems in atlases 0 and 1, two probe sets, a terrain on its system 1.
    GISceneMapping mapping = MakeScene({0, 1}, 2, 10, 100, 2, {1});
    mapping.SetSingleSceneRange(1);
    ASSERT_EQ(mapping.GetSceneRanges().size(), 1u);
    ExpectRange(mapping.GetSceneRanges()[0], {1, 0, 2, 0, 2});

    // Scene 2: three systems in atlases 0..1, one probe set, a terrain on its system 0.
    mapping.AppendScene(2, MakeScene({0, 1, 1}, 2, 20, 200, 1, {0}));
    // Scene 1 holds two systems, two renderers and two atlases, so scene 2's indices all rise by
    // 2. Its atlas indices {0, 1, 1} become 2, 3, 3, its atlases' first systems {0, 1} become 2,
    // 3, and its terrain moves from system 0 to 2.
    ExpectArrays(mapping, {{0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}, {0, 1, 2, 3, 3}, {0, 1, 2, 3}, {1, 2}, 3}, "append");
    ASSERT_EQ(mapping.GetSceneRanges().size(), 2u);
    ExpectRange(mapping.GetSceneRanges()[1], {2, 2, 3, 2, 1});
    EXPECT_EQ(mapping.FindSceneRange(2), 1);
    // Hash 22 belongs to scene 2's system 2, which follows two earlier systems and so has index 4.
    // Its atlas 1 becomes 3 in the same way.
    EXPECT_EQ(mapping.FindSystemIndex(MappingHash(22)), 4);
    EXPECT_EQ(mapping.FindSystemAtlas(MappingHash(22)), &mapping.GetSystemAtlases()[3]);
    ASSERT_NE(mapping.FindRendererInformation(201), nullptr);
    EXPECT_EQ(mapping.FindRendererInformation(201)->systemId, 3);
    EXPECT_EQ(mapping.GetRendererInputSystemHash(201), MappingHash(21));
    dynamic_array<Hash128> hashes(kMemTempAlloc);
    mapping.GetRadiositySystemHashes(hashes);
    ASSERT_EQ(hashes.size(), 5u);
    EXPECT_EQ(hashes[4], MappingHash(122));
    // The list still holds the five radiosity hashes; a size of 3 afterwards shows that they were
    // replaced.
    mapping.GetProbesetHashes(hashes);
    ASSERT_EQ(hashes.size(), 3u);
    EXPECT_EQ(hashes[2], MappingHash(220));

    // Removing the first scene: its atlases 0..1 go, later dynamic lightmap indices move by -2.
    const uint64_t shift = mapping.RemoveSceneRange(mapping.FindSceneRange(1));
    // The result packs two numbers: the high 32 bits are the signed shift, -2 for the two atlases
    // removed. The low 32 bits are 2 here, which is also the old index of the first atlas behind
    // the removed ones.
    EXPECT_EQ(static_cast<int32_t>(shift >> 32), -2);
    EXPECT_EQ(static_cast<uint32_t>(shift), 2u);
    // What append added is taken off again in full, so scene 2 is back at the indices MakeScene
    // gave it, and its range starts at 0 for both systems and probe sets.
    ExpectArrays(mapping, {{0, 1, 2}, {0, 1, 2}, {0, 1, 1}, {0, 1}, {0}, 1}, "remove first");
    ASSERT_EQ(mapping.GetSceneRanges().size(), 1u);
    ExpectRange(mapping.GetSceneRanges()[0], {2, 0, 3, 0, 1});
    // The lookup by id must follow the removal as well: 100 went with scene 1, and 202 now leads
    // to system 2, where it led to 4 before.
    EXPECT_EQ(mapping.FindRendererInformation(100), nullptr);
    ASSERT_NE(mapping.FindRendererInformation(202), nullptr);
    EXPECT_EQ(mapping.FindRendererInformation(202)->systemId, 2);
    EXPECT_EQ(mapping.GetProbesets()[0], MappingHash(220));

    // Removing the last scene: nothing after it moves.
    EXPECT_EQ(mapping.RemoveSceneRange(0), kSceneRemovalNoShift);
    ExpectArrays(mapping, {{}, {}, {}, {}, {}, 0}, "remove last");
    EXPECT_TRUE(mapping.GetSceneRanges().empty());
    EXPECT_EQ(mapping.FindRendererInformation(202), nullptr);
}

TEST(GISceneMapping, SystemsWithoutAtlasTakeNoPartInTheAtlasSpan)
{
    // Scene 1 mixes an atlas-less system with atlas 0; scene 2 has one atlas-less system and atlas 0 → 1.
    GISceneMapping mapping = MakeScene({-1, 0}, 1, 10, 100, 0);
    mapping.SetSingleSceneRange(1);
    mapping.AppendScene(2, MakeScene({-1, 0}, 1, 20, 200, 0));
    // An atlas index of -1 means none, so append must leave it alone; adding scene 1's one atlas
    // would turn it into a valid 0. Scene 2's atlas starts at its system 1, which is now 1 + 2 =
    // 3.
    ExpectArrays(mapping, {{0, 1, 2, 3}, {0, 1, 2, 3}, {-1, 0, -1, 1}, {1, 3}, {}, 0}, "append");
    const uint64_t shift = mapping.RemoveSceneRange(0);
    // Scene 1's atlas indices are -1 and 0. Counting from -1 would give a span of two, but one
    // atlas is removed, so the shift is -1.
    EXPECT_EQ(static_cast<int32_t>(shift >> 32), -1);
    EXPECT_EQ(static_cast<uint32_t>(shift), 1u);
    ExpectArrays(mapping, {{0, 1}, {0, 1}, {-1, 0}, {1}, {}, 0}, "remove first");

    // A scene whose systems have no atlas erases none and moves no index.
    GISceneMapping plain = MakeScene({-1}, 0, 10, 100, 0);
    plain.SetSingleSceneRange(1);
    plain.AppendScene(2, MakeScene({0}, 1, 20, 200, 0));
    EXPECT_EQ(plain.RemoveSceneRange(0), kSceneRemovalNoShift);
    // The remaining system and renderer still move down from 1 to 0; it is just the atlas index
    // that has nothing to make up for.
    ExpectArrays(plain, {{0}, {0}, {0}, {0}, {}, 0}, "remove atlas-less");
}

TEST(GISceneMapping, TerrainChunksAndRendererIndex)
{
    // A 2 × 2 terrain (renderer 77) after one ordinary system: chunk systems 1..4.
    GISceneMapping mapping = MakeScene({0, 0, 0, 0, 0}, 1, 10, 100, 0);
    for (int i = 1; i <= 4; ++i)
        mapping.GetRenderers()[i].renderer.SetInstanceID(77);
    // The terrain starts at system 1 and has 2 × 2 chunks, so it takes systems 1 to 4 and leaves
    // system 0 outside.
    mapping.GetTerrainChunks().push_back(GITerrainChunksInformation{1, 2, 2});
    // The ids were changed after MakeScene built the index, so without this the lookups would
    // still go by 101 to 104.
    mapping.RebuildRendererIndex();

    float st[4] = {9, 9, 9, 9};
    ASSERT_TRUE(mapping.GetTerrainChunkScaleOffset(st, 77, MappingHash(14)));
    // The scale is one over the chunk count, 1 / 2. Hash 14 is system 4, so chunk 4 - 1 = 3, which
    // is column 1 of row 1 and gives the offset (0.5, 0.5). Hash 12 below is chunk 1, column 1 of
    // row 0, with the offset (0.5, 0): chunks run along x first.
    EXPECT_EQ(std::vector<float>(st, st + 4), (std::vector<float>{0.5f, 0.5f, 0.5f, 0.5f}));
    ASSERT_TRUE(mapping.GetTerrainChunkScaleOffset(st, 77, MappingHash(12)));
    EXPECT_EQ(std::vector<float>(st, st + 4), (std::vector<float>{0.5f, 0.5f, 0.5f, 0.0f}));
    EXPECT_FALSE(mapping.GetTerrainChunkScaleOffset(st, 77, MappingHash(10))); // the ordinary system
    EXPECT_FALSE(mapping.GetTerrainChunkScaleOffset(st, 100, MappingHash(14)));
    int first = -5, x = 0, y = 0;
    ASSERT_TRUE(mapping.FindTerrainChunks(77, first, &x, &y));
    EXPECT_EQ(std::vector<int>({first, x, y}), std::vector<int>({1, 2, 2}));
    x = y = 0;
    // The counts are found by the hash of the terrain's first system, 11. Hash 12 lies inside the
    // same terrain but isn't its first system, so it finds nothing.
    EXPECT_TRUE(mapping.GetTerrainChunkCounts(x, y, MappingHash(11)));
    EXPECT_EQ(x * 10 + y, 22);
    EXPECT_FALSE(mapping.GetTerrainChunkCounts(x, y, MappingHash(12)));

    // Repeated ids resolve to the lowest record.
    EXPECT_EQ(mapping.FindRendererInformation(77), &mapping.GetRenderers()[1]);
    EXPECT_EQ(mapping.GetSystemRendererCount(2), 1);
    EXPECT_EQ(mapping.GetSystemRenderers(2), &mapping.GetRenderers()[2]);
    // Systems run from 0 to 4, so 5 is the first index past the end.
    EXPECT_EQ(mapping.GetSystemRenderers(5), nullptr);

    // Removing a scene drops its terrain and moves later ones down.
    GISceneMapping two = MakeScene({0, 0}, 1, 10, 100, 0, {0, 1});
    two.SetSingleSceneRange(1);
    two.AppendScene(2, MakeScene({0}, 1, 20, 200, 0, {0}));
    // Scene 1's terrains stay on systems 0 and 1, and scene 2's moves from 0 to 2. After the
    // removal below, the first two are gone and the third is back at 0.
    ExpectArrays(two, {{0, 1, 2}, {0, 1, 2}, {0, 0, 1}, {0, 2}, {0, 1, 2}, 0}, "terrains appended");
    two.RemoveSceneRange(0);
    ExpectArrays(two, {{0}, {0}, {0}, {0}, {0}, 0}, "terrains removed");
}

TEST(GISceneMapping, RendererDynamicLightmapScaleOffset)
{
    GIRendererInformation information;
    information.dynamicLightmapSTInSystem = Vector4f(0.25f, 0.25f, 0.1f, 0.2f);
    StaticBatchRenderer batched(42, Vector4f(2.0f, 2.0f, 0.5f, 0.0f));
    StaticBatchRenderer unbatched(0, Vector4f(2.0f, 2.0f, 0.5f, 0.0f));
    struct Case
    {
        const BaseRenderer* renderer;
        const GIRendererInformation* information;
        Vector4f expected;
    };
    // For a batched renderer its own scale-offset is divided out of the system's: the scale is
    // 0.25 / 2 = 0.125 and the x offset 0.1 - 0.5 / 2 * 0.25 = 0.0375. With batch mesh 0 or no
    // renderer the system's value passes through unchanged, and with no renderer information the
    // result is the identity, scale 1 and offset 0.
    const Case cases[] = {
        {&batched, &information, Vector4f(0.125f, 0.125f, 0.1f - (0.5f * 0.5f) * 0.25f, 0.2f)},
        {&unbatched, &information, information.dynamicLightmapSTInSystem},
        {nullptr, &information, information.dynamicLightmapSTInSystem},
        {&batched, nullptr, Vector4f(1.0f, 1.0f, 0.0f, 0.0f)},
    };
    for (const Case& c : cases)
    {
        const Vector4f st = GetRendererDynamicLightmapST(c.renderer, c.information);
        EXPECT_EQ(st.x, c.expected.x);
        EXPECT_EQ(st.y, c.expected.y);
        EXPECT_EQ(st.z, c.expected.z);
        EXPECT_EQ(st.w, c.expected.w);
    }
    // The loop above compares floats exactly, against the same arithmetic. This line checks the
    // decimal result worked out by hand, which needs a tolerance for rounding.
    EXPECT_FLOAT_EQ(GetRendererDynamicLightmapST(&batched, &information).z, 0.0375f);
}

TEST(GISceneMapping, SceneRangeHelpers)
{
    dynamic_array<SceneRange> ranges(kMemTempAlloc);
    SetSingleSceneRange(4, 0, 0, ranges);
    EXPECT_TRUE(ranges.empty());
    AppendSceneRange(5, 0, 2, 0, 0, ranges);
    AppendSceneRange(6, 2, 3, 0, 0, ranges);
    // Scene 6 now has two ranges, at indices 1 and 2; the search must answer with the first.
    AppendSceneRange(6, 5, 1, 0, 0, ranges);
    EXPECT_EQ(FindSceneRange(ranges, 6), 1);
    EXPECT_EQ(FindSceneRange(ranges, 7), -1);
    // Setting a single range replaces the three that are there. One system count above zero is
    // enough for a range, even with no probe sets.
    SetSingleSceneRange(4, 3, 0, ranges);
    ASSERT_EQ(ranges.size(), 1u);
    ExpectRange(ranges[0], {4, 0, 3, 0, 0});
}

TEST(GISceneMapping, StoredFormReadsInOrderAndIsCheckedAfterRead)
{
    MappingHolder holder;
    holder.mapping = MakeScene({0, 1}, 2, 10, 100, 1, {1});
    holder.mapping.GetRenderers()[0].renderer.SetInstanceID(300); // unsorted ids
    holder.mapping.SetSingleSceneRange(1);
    StoredObject stored = Store(holder);
    const auto root = stored.tree.Root().FindChild("m_EnlightenSceneMapping");
    EXPECT_STREQ(root.Type(), "EnlightenSceneMapping");
    const char* const children[] = {"m_Renderers", "m_Systems", "m_Probesets", "m_SystemAtlases", "m_TerrainChunks"};
    std::vector<std::string> names;
    for (TypeTreeCursor child = root.Children(); !child.IsNull(); child = child.Next())
        names.push_back(child.Name());
    // The order is part of the stored form, since the arrays' bytes follow one another in it.
    // Scene ranges are not among the children, so they are not stored.
    EXPECT_EQ(names, std::vector<std::string>(children, children + 5));
    EXPECT_STREQ(stored.tree.Root().FindChild("m_EnlightenSceneMapping.m_Renderers.Array.data").Type(), "EnlightenRendererInformation");
    // Counts and records: 2 × 48 renderer bytes, 2 × 52 system bytes, 16, 2 × 24, 12.
    EXPECT_EQ(stored.bytes.size(), 5u * 4 + 2 * 48 + 2 * 52 + 16 + 2 * 24 + 12);

    MappingHolder read;
    // A range left over in the target would describe records that the read replaces, so the read
    // has to drop it.
    read.mapping.GetSceneRanges().push_back(SceneRange{9, 0, 1, 0, 0});
    CheckedRead(stored.tree, stored.bytes, read);
    ExpectArrays(read.mapping, {{0, 1}, {0, 1}, {0, 1}, {0, 1}, {1}, 1}, "read");
    EXPECT_TRUE(read.mapping.GetSceneRanges().empty());
    // Id 300 comes before 101 in the array. Finding both shows that the lookup was built from the
    // records just read and doesn't depend on their being stored in id order.
    ASSERT_NE(read.mapping.FindRendererInformation(300), nullptr);
    EXPECT_EQ(read.mapping.FindRendererInformation(300)->systemId, 0);
    EXPECT_EQ(read.mapping.FindRendererInformation(101)->systemId, 1);

    // A record whose cross-index lies outside its array is dropped with those that named it, the
    // others renumbered; one message per read names what went.
    struct Case
    {
        const char* name;
        // Breaks one field of a mapping that is otherwise valid, so what is dropped can be traced
        // back to that field.
        void (*spoil)(GISceneMapping&);
        Expected expected;
        // The ids that must still be found after the read; of 100 and 101, one not listed here
        // must be gone from the lookup too.
        std::vector<int32_t> foundRenderers;
    };
    // Losing system 1 takes its renderer, atlas 1, which starts at it, and the terrain on it.
    // Losing system 0 takes renderer 0 and atlas 0, and everything that pointed at index 1 moves
    // to 0, the terrain included.
    const Expected secondSystemGone{{0}, {0}, {0}, {0}, {}, 1};
    const Expected firstSystemGone{{0}, {0}, {0}, {0}, {0}, 1};
    const Expected terrainGone{{0, 1}, {0, 1}, {0, 1}, {0, 1}, {}, 1};
    // A bad renderer goes alone: system 1 stays, its rendererIndex 1 now just past the one record
    // left. A bad atlas also goes alone, and system 1 falls back to atlas -1. Two cases depend on
    // the end of a span: 0xFFFFFFFF plus one renderer wraps to 0 in 32 bits, and a terrain two
    // chunks wide from system 1 would need system 2.
    const Case cases[] = {
        {"systemId", [](GISceneMapping& m) { m.GetRenderers()[1].systemId = 2; }, {{0}, {0, 1}, {0, 1}, {0, 1}, {1}, 1}, {100}},
        {"negative systemId", [](GISceneMapping& m) { m.GetRenderers()[1].systemId = -1; }, {{0}, {0, 1}, {0, 1}, {0, 1}, {1}, 1}, {100}},
        {"rendererSize", [](GISceneMapping& m) { m.GetSystems()[1].rendererSize = 2; }, secondSystemGone, {100}},
        {"rendererIndex", [](GISceneMapping& m) { m.GetSystems()[0].rendererIndex = 0xFFFFFFFFu; }, firstSystemGone, {101}},
        {"atlasIndex", [](GISceneMapping& m) { m.GetSystems()[0].atlasIndex = 2; }, firstSystemGone, {101}},
        {"atlasIndex below -1", [](GISceneMapping& m) { m.GetSystems()[0].atlasIndex = -2; }, firstSystemGone, {101}},
        {"atlas firstSystemId", [](GISceneMapping& m) { m.GetSystemAtlases()[1].firstSystemId = 2; }, {{0, 1}, {0, 1}, {0, -1}, {0}, {1}, 1},
            {100, 101}},
        {"terrain firstSystemId", [](GISceneMapping& m) { m.GetTerrainChunks()[0].firstSystemId = -1; }, terrainGone, {100, 101}},
        {"terrain chunks", [](GISceneMapping& m) { m.GetTerrainChunks()[0].numChunksInX = 2; }, terrainGone, {100, 101}},
        {"terrain without chunks", [](GISceneMapping& m) { m.GetTerrainChunks()[0].numChunksInY = 0; }, terrainGone, {100, 101}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MappingHolder bad;
        bad.mapping = MakeScene({0, 1}, 2, 10, 100, 1, {1});
        c.spoil(bad.mapping);
        // The spoiled mapping is stored as it is; the records are dropped when it is read back.
        StoredObject badStored = Store(bad);
        MappingHolder badRead;
        LogCapture log;
        CheckedRead(badStored.tree, badStored.bytes, badRead);
        EXPECT_EQ(log.CountContaining("Lightmap scene mapping: dropped records pointing outside the mapping"), 1u);
        ExpectArrays(badRead.mapping, c.expected, c.name);
        for (int32_t id : {100, 101})
        {
            const bool kept = std::find(c.foundRenderers.begin(), c.foundRenderers.end(), id) != c.foundRenderers.end();
            const GIRendererInformation* found = badRead.mapping.FindRendererInformation(id);
            EXPECT_EQ(found != nullptr, kept) << id;
            // A renderer that survives must still lead to a system that counts it, so the
            // renumbering has to agree in both directions.
            if (found != nullptr)
                EXPECT_EQ(badRead.mapping.GetSystemRendererCount(found->systemId), 1) << id;
        }
    }
    // An atlas-less system is consistent.
    MappingHolder atlasLess;
    atlasLess.mapping = MakeScene({-1, 0}, 1, 10, 100, 0);
    StoredObject atlasLessStored = Store(atlasLess);
    MappingHolder atlasLessRead;
    CheckedRead(atlasLessStored.tree, atlasLessStored.bytes, atlasLessRead);
    // Both systems survive, so -1 passes the check that drops a system with atlas index -2.
    EXPECT_EQ(atlasLessRead.mapping.GetSystems().size(), 2u);
}

TEST(GISceneMapping, CollectNonPersistentRenderersLeavesAssetRenderersOut)
{
    RegisteredClassesScope classes;
    ASSERT_TRUE(classes.IsIndexed());
    MeshRenderer* scene = RegisteredClassesScope::Produce<MeshRenderer>(ClassType::MeshRenderer);
    MeshRenderer* stored = RegisteredClassesScope::Produce<MeshRenderer>(ClassType::MeshRenderer);
    // The two renderers differ in this flag alone, so it is what decides which of them is
    // collected.
    stored->SetIsPersistent(true);
    dynamic_array<Renderer*> renderers(kMemTempAlloc);
    CollectNonPersistentRenderers(renderers);
    ASSERT_EQ(renderers.size(), 1u);
    EXPECT_EQ(renderers[0], scene);
    stored->SetIsPersistent(false);
    DeleteObjectInternal(scene);
    DeleteObjectInternal(stored);
}
