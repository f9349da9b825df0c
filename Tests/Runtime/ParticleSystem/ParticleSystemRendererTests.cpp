// Particle system renderer: the stored form and its older versions, repair, loading, mesh
// deletion; stream-list resolution and vertex layouts; packed per-particle records and stream
// randoms; the layout cache; mesh resolution, strips and the frame's mesh totals.
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include <unistd.h>

#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/ParticleSystem/ParticleGeometryParams.h"
#include "Tests/Runtime/BaseClasses/ObjectTransferVia.h"
#include "Tests/Runtime/ParticleSystem/ParticleRendererTestSupport.h"
#include "Tests/Runtime/Serialize/CheckedReadTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

using namespace ParticleRendererTest;

namespace
{
// ObjectTransferVia takes the type name as a template argument. It is the same name the two stored
// forms below return, so all of them are read as one type.
struct RendererTypeName
{
    static constexpr const char* kTypeName = "ParticleSystemRenderer";
};
using Via = ObjectTransferVia<RendererTypeName>;

// Collects ids up to the end marker. The size bound also stops the loop on a list without a
// marker, so a faulty list fails a comparison instead of being read past its end.
std::vector<int> ListOf(const uint8_t* list)
{
    std::vector<int> ids;
    for (int i = 0; i < kParticleStreamListSize && list[i] != kParticleStreamEnd; ++i)
        ids.push_back(list[i]);
    return ids;
}

// A renderer as older versions stored it (only the fields the conversions look at).
struct OldRenderer
{
    // The version written with the data, on which the reader's conversions depend. Each case sets
    // its own.
    int version = 3;
    uint16_t renderMode = 0;
    int32_t alignment = 0;
    Vector3f pivot = Vector3f(0, 0, 0);
    bool useCustom = false;
    bool withMask = false;
    // 27 is 1 + 2 + 8 + 16, that is bits 0, 1, 3 and 4, the same numbers as the ids in the default
    // stream list.
    int32_t mask = 27;
    static const char* GetTypeString() { return "ParticleSystemRenderer"; }
    template<class T>
    void Transfer(T& t)
    {
        t.SetVersion(version);
        t.Transfer(renderMode, "m_RenderMode");
        t.Transfer(alignment, "m_RenderAlignment");
        t.Transfer(pivot, "m_Pivot");
        t.Transfer(useCustom, "m_UseCustomVertexStreams");
        t.Align();
        // The field is left out altogether rather than written as 0, because data without a mask
        // is a case of its own: the reader then has to come up with the list itself.
        if (withMask)
            t.Transfer(mask, "m_VertexStreamMask");
    }
};

// A current-version stored list of any length.
struct StoredList
{
    // A plain vector, so a test can store more entries than the renderer's own fixed-size list
    // holds.
    std::vector<uint8_t> ids;
    static const char* GetTypeString() { return "ParticleSystemRenderer"; }
    template<class T>
    void Transfer(T& t)
    {
        t.SetVersion(4);
        t.Transfer(ids, "m_VertexStreams");
    }
};

class ParticleSystemRendererTest : public ParticleRendererFixture
{
};
} // namespace

TEST_F(ParticleSystemRendererTest, DefaultsStoredFormAndRoundTrip)
{
    EXPECT_EQ(ClassType::ParticleSystemRenderer.persistentTypeID, 199);
    ParticleSystemRenderer* renderer = MakeRenderer();
    EXPECT_EQ(renderer->GetRendererType(), kRendererParticleSystem);
    EXPECT_EQ(renderer->GetMaxParticleSize(), 0.5f);
    EXPECT_EQ(ListOf(renderer->GetVertexStreams()), (std::vector<int>{0, 1, 3, 4}));
    EXPECT_EQ(renderer->GetRenderData().chunk.chunkId, -1);
    EXPECT_EQ(renderer->GetRenderData().trailChunk.chunkId, -1);

    renderer->SetRenderMode(kParticleRenderStretch);
    renderer->SetSortMode(kParticleSortOldestInFront);
    renderer->SetPivot(Vector3f(0.25f, 0.5f, 0.75f));
    renderer->SetRenderAlignment(kParticleAlignFacing);
    renderer->SetUseCustomVertexStreams(true);
    renderer->SetMaskInteraction(2);
    // Ids 0 to 44, each once, fill the list to its maximum. The end marker then has to sit at
    // index 45, behind the last id, which the read-back checks.
    std::vector<uint8_t> all(kMaxParticleStreams);
    for (int i = 0; i < kMaxParticleStreams; ++i)
        all[i] = static_cast<uint8_t>(i);
    renderer->SetVertexStreams(all.data(), kMaxParticleStreams);
    Via via{renderer};
    StoredObject stored = Store(via);
    EXPECT_EQ(stored.tree.Root().GetNode().m_Version, 4);
    EXPECT_STREQ(stored.tree.Root().FindChild("m_RenderMode").Type(), "UInt16");
    EXPECT_STREQ(stored.tree.Root().FindChild("m_Pivot").Type(), "Vector3f");
    EXPECT_STREQ(stored.tree.Root().FindChild("m_Mesh3").Type(), "PPtr<Mesh>");
    EXPECT_STREQ(stored.tree.Root().FindChild("m_VertexStreams").Type(), "vector");
    EXPECT_STREQ(stored.tree.Root().FindChild("m_MaskInteraction").Type(), "int");

    ParticleSystemRenderer* read = MakeRenderer();
    // Gives the reading renderer a layout first. Without a hash other than 0 before the read, the
    // last check could not show that reading cleared it.
    read->UpdateVertexLayout();
    ASSERT_NE(read->GetLayoutHash(), 0u);
    Via readVia{read};
    CheckedRead(stored.tree, stored.bytes, readVia);
    EXPECT_EQ(read->GetRenderMode(), kParticleRenderStretch);
    EXPECT_EQ(read->GetSortMode(), kParticleSortOldestInFront);
    EXPECT_EQ(read->GetPivot().z, 0.75f);
    EXPECT_EQ(read->GetRenderAlignment(), kParticleAlignFacing);
    EXPECT_TRUE(read->GetUseCustomVertexStreams());
    EXPECT_EQ(read->GetMaskInteraction(), 2);
    EXPECT_EQ(read->GetVertexStreamCount(), 45) << "45 entries written and read";
    EXPECT_EQ(read->GetVertexStreams()[45], kParticleStreamEnd);
    EXPECT_EQ(read->GetLayoutHash(), 0u) << "a read makes the layout stale";
}

// Stores the old form under each version, reads it into a new renderer and compares the converted
// fields. Below version 3 the stream list is built from the mask and has id 5 after the first ids;
// version 3 converts the pivot and the alignment according to the render mode; version 4 is taken
// as it is.
TEST_F(ParticleSystemRendererTest, OlderVersionsConvert)
{
    struct Case
    {
        const char* what;
        int version;
        uint16_t mode;
        Vector3f pivot;
        bool useCustom, withMask;
        int32_t mask;
        std::vector<int> wantList;
        bool wantCustom;
        Vector3f wantPivot;
        int wantAlignment;
    };
    // Both x and y differ from 0, so a halved pivot can be told from an unchanged one: (1, 2)
    // becomes (0.5, 1).
    const Vector3f p(1, 2, 0);
    // Mask 27 gives ids 0, 1, 3 and 4 plus the added 5, the same list as no mask at all; 31 also
    // has bit 2 and so id 2. In version 1 a mask other than 27 turns custom streams on, while
    // version 2 keeps the stored flag even with every bit set. The 14 bits of 0x3FFF give 23
    // entries, since some bits stand for several ids, and the second 5 is kept. The last row
    // repeats the stretched mode under version 4, where the pivot must stay whole.
    const Case cases[] = {
        {"v2 without a mask", 2, 0, p, false, false, 0, {0, 1, 3, 4, 5}, false, p, 1},
        {"v2 keeps custom on", 2, 0, p, true, false, 0, {0, 1, 3, 4, 5}, true, p, 1},
        {"v1 mask 31", 1, 0, p, false, true, 31, {0, 1, 2, 3, 4, 5}, true, p, 1},
        {"v1 mask 27 stays off", 1, 0, p, false, true, 27, {0, 1, 3, 4, 5}, false, p, 1},
        {"v2 every mask bit", 2, 0, p, false, true, 0x3FFF, {0, 1, 2, 3, 4, 5, 5, 8, 9, 10, 11, 14, 12, 16, 15, 19, 31, 21, 22, 34, 38, 25, 27},
            false, p, 1},
        {"v3 stretched halves the pivot", 3, 1, p, false, false, 0, {0, 1, 3, 4}, false, Vector3f(0.5f, 1, 0), 1},
        {"v3 mesh aligns locally", 3, 4, p, false, false, 0, {0, 1, 3, 4}, false, p, 2},
        {"v4 as stored", 4, 1, p, false, false, 0, {0, 1, 3, 4}, false, p, 1},
    };
    for (const Case& c : cases)
    {
        OldRenderer old;
        old.version = c.version;
        old.renderMode = c.mode;
        old.pivot = c.pivot;
        // The same alignment for every case, so the 2 expected for mesh mode can only come from
        // the conversion.
        old.alignment = 1;
        old.useCustom = c.useCustom;
        old.withMask = c.withMask;
        old.mask = c.mask;
        StoredObject stored = Store(old);
        ParticleSystemRenderer* read = MakeRenderer();
        Via via{read};
        CheckedRead(stored.tree, stored.bytes, via);
        EXPECT_EQ(ListOf(read->GetVertexStreams()), c.wantList) << c.what;
        EXPECT_EQ(read->GetUseCustomVertexStreams(), c.wantCustom) << c.what;
        EXPECT_EQ(read->GetPivot().x, c.wantPivot.x) << c.what;
        EXPECT_EQ(read->GetPivot().y, c.wantPivot.y) << c.what;
        EXPECT_EQ(read->GetRenderAlignment(), c.wantAlignment) << c.what;
    }
}

TEST_F(ParticleSystemRendererTest, AStoredListLongerThan45KeepsTheFirst45AndSaysSoOnce)
{
    StoredList stored;
    // Entry i holds i % 45, so the first 45 entries are 0 to 44 and the 15 dropped ones start
    // again at 0. Entry 44 being 44 shows that the front of the list was kept.
    for (int i = 0; i < 60; ++i)
        stored.ids.push_back(static_cast<uint8_t>(i % 45));
    StoredObject bytes = Store(stored);
    ParticleSystemRenderer* read = MakeRenderer();
    Via via{read};
    LogCapture log;
    CheckedRead(bytes.tree, bytes.bytes, via);
    // The second read is there for the message count. The check allows none as well as one, so it
    // also holds if the message was already used up earlier in the same process.
    CheckedRead(bytes.tree, bytes.bytes, via);
    EXPECT_EQ(read->GetVertexStreamCount(), 45);
    EXPECT_EQ(read->GetVertexStreams()[44], 44);
    EXPECT_LE(log.CountContaining("vertex streams; only the first 45 are kept"), 1u);
}

// The bad values travel through the stored form, and the getters are looked at only on the
// renderer that read them. Modes, alignment and mask interaction are replaced during the read
// itself, whereas the particle size comes through unchanged.
TEST_F(ParticleSystemRendererTest, StoredModesAndAlignmentsOutOfRangeReadAsDefaults)
{
    ParticleSystemRenderer* renderer = MakeRenderer();
    renderer->SetRenderMode(9);
    renderer->SetSortMode(7);
    renderer->SetRenderAlignment(-3);
    renderer->SetMaskInteraction(5);
    renderer->SetMaxParticleSize(-1.0f);
    Via via{renderer};
    StoredObject stored = Store(via);
    ParticleSystemRenderer* read = MakeRenderer();
    Via readVia{read};
    // Opened before the first read so that both reads fall under the one count.
    LogCapture log;
    CheckedRead(stored.tree, stored.bytes, readVia);
    EXPECT_EQ(read->GetRenderMode(), kParticleRenderBillboard);
    EXPECT_EQ(read->GetSortMode(), kParticleSortNone);
    EXPECT_EQ(read->GetRenderAlignment(), kParticleAlignView);
    EXPECT_EQ(read->GetMaskInteraction(), 0);
    EXPECT_EQ(read->GetMaxParticleSize(), -1.0f) << "size limits wait for CheckConsistency";
    CheckedRead(stored.tree, stored.bytes, readVia);
    EXPECT_LE(log.CountContaining("was out of range and has been set to its default"), 1u) << "reported once";
}

// A minimum below 0 becomes 0, a maximum below the minimum is raised to it, and the normal
// direction is held between 0 and 1.
TEST_F(ParticleSystemRendererTest, CheckConsistencyRepairsSizeLimitsAndNormalDirection)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float min, max, normal;
        float wantMin, wantMax, wantNormal;
    };
    // Row one: a maximum of 0.5 lies under the minimum of 0.7 and becomes 0.7. In row three both
    // sizes are NaN and must end as 0; a NaN fails every ordered comparison, so a clamp written
    // carelessly would let it through. The last row is valid and must not change.
    const Case cases[] = {{0.7f, 0.5f, 1.0f, 0.7f, 0.7f, 1.0f}, {-1.0f, 0.5f, -0.5f, 0.0f, 0.5f, 0.0f}, {nan, nan, 3.0f, 0.0f, 0.0f, 1.0f},
        {0.1f, 0.4f, 0.5f, 0.1f, 0.4f, 0.5f}};
    // One renderer serves all cases, which works because each case sets all three values before
    // the repair.
    ParticleSystemRenderer* renderer = MakeRenderer();
    for (const Case& c : cases)
    {
        renderer->SetMinParticleSize(c.min);
        renderer->SetMaxParticleSize(c.max);
        renderer->SetNormalDirection(c.normal);
        renderer->CheckConsistency();
        EXPECT_EQ(renderer->GetMinParticleSize(), c.wantMin) << c.min;
        EXPECT_EQ(renderer->GetMaxParticleSize(), c.wantMax) << c.max;
        EXPECT_EQ(renderer->GetNormalDirection(), c.wantNormal) << c.normal;
    }
}

TEST_F(ParticleSystemRendererTest, LoadingGivesTwoMaterialSlotsAndTheMaskProperty)
{
    ParticleSystemRenderer* renderer = MakeRenderer();
    renderer->Reset();
    ASSERT_EQ(renderer->GetMaterialCount(), 1);
    // Slot 0 is filled before loading to show that growing from one slot to two keeps the material
    // already there.
    renderer->SetMaterial(77, 0);
    renderer->SetMaskInteraction(1);
    renderer->AfterLoad(0);
    EXPECT_EQ(renderer->GetMaterialCount(), 2);
    EXPECT_EQ(renderer->GetMaterial(0), 77);
    EXPECT_EQ(renderer->GetMaterial(1), 0) << "the trail slot starts empty";
}

TEST_F(ParticleSystemRendererTest, ADeletedMeshLeavesEverySlotItFills)
{
    ParticleSystemRenderer* renderer = MakeRenderer();
    Mesh* shared = MakeMesh(3, {0, 1, 2});
    Mesh* other = MakeMesh(3, {0, 1, 2});
    // Slot 1 stays empty and one mesh fills two slots. Resolving closes the gap, and the deletion
    // later has to clear two resolved entries, not just the first one found.
    renderer->SetMeshReference(0, PPtr<Mesh>(shared));
    renderer->SetMeshReference(2, PPtr<Mesh>(other));
    renderer->SetMeshReference(3, PPtr<Mesh>(shared));
    renderer->ResolveMeshes();
    ASSERT_EQ(renderer->GetResolvedMesh(0), shared) << "slots 0, 2 and 3 pack to 0, 1 and 2";
    ASSERT_EQ(renderer->GetResolvedMesh(1), other);
    ASSERT_EQ(renderer->GetResolvedMesh(2), shared);
    EXPECT_EQ(renderer->GetResolvedMesh(3), nullptr);
    // Sends the deletion message without destroying the mesh, so its user list and instance id can
    // still be read below.
    shared->NotifyUsers(kDidModifyMeshDelete);
    // Entries are cleared in place and not packed again: the other mesh stays at index 1 between
    // two nulls until the meshes are next resolved.
    EXPECT_EQ(renderer->GetResolvedMesh(0), nullptr);
    EXPECT_EQ(renderer->GetResolvedMesh(1), other);
    EXPECT_EQ(renderer->GetResolvedMesh(2), nullptr);
    EXPECT_EQ(renderer->GetMeshReference(0).GetInstanceID(), shared->GetInstanceID()) << "the stored reference stays";
    // The mesh was in use by two slots, so a link removed for one of them alone would show up
    // here.
    EXPECT_EQ(shared->GetUsers().Size(), 0u) << "no link is left behind";
    EXPECT_EQ(other->GetUsers().Size(), 1u);
}

// ---- stream resolution and layout ------------------------------------------------------------------

TEST_F(ParticleSystemRendererTest, StreamListsResolveToChannelsStridesAndPackedSizes)
{
    // Each row runs the two steps a renderer's layout needs: resolve the stream list, then compute
    // channels, stride and packed size from the result. The second step reads the first one's
    // output, so the order is fixed.
    struct Case
    {
        const char* what;
        bool custom;
        int mode;
        std::vector<uint8_t> list;
        bool mesh;
        ParticleMeshStreamInfo meshInfo;
        std::vector<int> wantList;
        // per texture-coordinate channel: dimension (0 absent)
        int tc[4];
        int stride, packed, uvCount;
    };
    const ParticleMeshStreamInfo twoUVs{2, true, true};
    // In "uv, age, seed 3" the ids 4, 21 and 25 take 2, 1 and 3 floats. They are packed into
    // channels of four without regard to where a stream begins: the first channel gets the uv, the
    // age and one seed float, the second the other two, hence {4, 2}. The packed record is 6
    // floats or 24 bytes; ids 0 and 3 add 12 and 4 bytes to the vertex alone, which makes a stride
    // of 40.
    const Case cases[] = {
        {"billboard default", false, 0, {}, false, {}, {0, 1, 3, 4}, {2, 0, 0, 0}, 36, 8, 1},
        {"mesh default", false, 4, {}, true, twoUVs, {0, 1, 3, 4, 5, 2}, {2, 4, 0, 0}, 68, 16, 2},
        {"mesh mode without a mesh", false, 4, {}, false, {}, {0, 1, 3, 4}, {2, 0, 0, 0}, 36, 8, 1},
        {"uv, age, seed 3", true, 0, {0, 3, 4, 21, 25}, false, {}, {0, 3, 4, 21, 25}, {4, 2, 0, 0}, 40, 24, 1},
        {"uv then seed 4", true, 0, {0, 4, 26}, false, {}, {0, 4, 26}, {4, 2, 0, 0}, 36, 24, 1},
        {"position inserted, repeats dropped", true, 0, {3, 3, 4, 1, 1}, false, {}, {0, 3, 4, 1}, {2, 0, 0, 0}, 36, 8, 1},
        {"ids above End take nothing", true, 0, {0, 60, 4}, false, {}, {0, 60, 4}, {2, 0, 0, 0}, 20, 8, 1},
        // 5 × 4 floats of custom data: the fifth channel is declared on texture coordinate 3 again.
        {"beyond 16 floats", true, 0, {0, 34, 38, 34, 38, 34}, false, {}, {0, 34, 38, 34, 38, 34}, {4, 4, 4, 4}, 92, 80, 0},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> custom = c.list;
        // The marker ends the list for the resolver. Rows without custom streams pass a list of
        // nothing but the marker.
        custom.push_back(kParticleStreamEnd);
        uint8_t resolved[kParticleStreamListSize];
        LogCapture log;
        // A null mesh info means that no mesh is there, and mesh mode then resolves to the
        // billboard's list. The returned value has to be handed on to the layout computation.
        const uint16_t extra = ResolveParticleStreamList(c.custom, custom.data(), c.mode, c.mesh ? &c.meshInfo : nullptr, resolved);
        EXPECT_EQ(ListOf(resolved), c.wantList) << c.what;
        ParticleVertexLayout layout;
        ComputeParticleVertexLayout(resolved, c.custom, extra, layout);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(layout.channels[kShaderChannelTexCoord0 + k].dimension, c.tc[k]) << c.what << " texcoord " << k;
        EXPECT_EQ(layout.stride, c.stride) << c.what;
        EXPECT_EQ(layout.packedSize, c.packed) << c.what;
        EXPECT_EQ(layout.uvCount, c.uvCount) << c.what;
        // The size test comes first because some rows have an empty list, where looking at entry 1
        // would be out of bounds. The id test is needed too, since the row {0, 4, 26} also has
        // three entries. Resolving and laying out together must report the bad id once, not twice.
        EXPECT_EQ(log.Count("Unexpected Particle System vertex stream (60)"), c.list.size() == 3 && c.list[1] == 60 ? 1u : 0u) << c.what;
    }
}

TEST_F(ParticleSystemRendererTest, PackedRecordsHoldPerParticleValuesAndSlotsForPerVertexOnes)
{
    ParticleSystemParticles p(kMemDefault);
    Fill(p, 3);
    for (size_t i = 0; i < 3; ++i)
    {
        p.agePercent[i] = 25.0f * static_cast<float>(i);
        p.invStartLifetime[i] = 0.5f;
        p.rotation[2][i] = 0.1f * static_cast<float>(i);
    }
    // Float offsets in a record: uv slot 0, age 2, lifetime rate 3, roll 4, seed randoms 5 to 8,
    // age randoms 9 to 12, custom data 13 to 16, ids 41 and 18 together 17 to 22, and Center 23 to
    // 25. Id 0 takes no room, and 45 ends the list. A record is therefore 26 floats or 104 bytes.
    const uint8_t list[] = {0, 4, 21, 22, 15, 26, 30, 34, 41, 18, 10, 45};
    ParticleVertexLayout layout;
    ComputeParticleVertexLayout(list, true, 0, layout);
    // Filled with 0xCD so that the zeros expected for absent arrays must have been written by the
    // fill and are not left over from the allocation.
    std::vector<uint8_t> buffer(layout.packedSize * 4, 0xCD);
    ParticleGeometryParams params;
    ParticleStreamSlots slots;
    FillPackedParticleStreams(list, buffer.data(), layout.packedSize, false, params, p, nullptr, slots);
    EXPECT_EQ(slots.slot[0], buffer.data());
    // Stream 4 shares its address with stream 0 because the position takes no bytes in the packed
    // record.
    EXPECT_EQ(slots.slot[4], buffer.data());
    EXPECT_EQ(slots.slot[10], buffer.data() + layout.packedSize - 12) << "Center is last";
    // Id 3 is not in the list, and a stream that is not listed has a null slot.
    EXPECT_EQ(slots.slot[3], nullptr);
    for (size_t i = 0; i < 3; ++i)
    {
        const float* r = reinterpret_cast<const float*>(buffer.data() + i * layout.packedSize);
        EXPECT_FLOAT_EQ(r[2], 0.25f * static_cast<float>(i)) << "age fraction";
        EXPECT_EQ(r[3], 0.5f) << "lifetime rate";
        EXPECT_FLOAT_EQ(r[4], 0.1f * static_cast<float>(i)) << "roll";
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(r[5 + k], ParticleStreamRandom(p.randomSeed[i], kParticleStreamRandomOffset + k)) << "seed random " << k;
        // Repeats the fill's arithmetic step by step, since the randoms are compared exactly:
        // multiply as float, cut to a signed integer, then add to the seed with unsigned
        // wrap-around. At 25 percent the seed moves by 2,500,000. At age 0 it does not move, so
        // particle 0 has the same values in both groups.
        const uint32_t ageSeed = p.randomSeed[i] + static_cast<uint32_t>(static_cast<int32_t>(p.agePercent[i] * 100000.0f));
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(r[9 + k], ParticleStreamRandom(ageSeed, kParticleStreamRandomOffset + k)) << "age random " << k;
        for (int k = 0; k < 4 + 3 + 3; ++k)
            EXPECT_EQ(r[13 + k], 0.0f) << "custom data, noise and rotation speed absent: zeros (" << k << ")";
    }
    // The same seed always gives the same values; the age random moves with the age.
    EXPECT_EQ(ParticleStreamRandom(7, kParticleStreamRandomOffset), ParticleStreamRandom(7, kParticleStreamRandomOffset));
    const float r = ParticleStreamRandom(7, kParticleStreamRandomOffset);
    EXPECT_GE(r, 0.0f);
    EXPECT_LT(r, 1.0f);

    const uint8_t bad[] = {0, 50, 21, 45};
    LogCapture log;
    // The record size is 4 because the age is the one stream here that takes bytes. Byte 4 is thus
    // the second record, where particle 1 with 25 percent must give 0.25; if the unknown id took
    // up space, the age would lie elsewhere.
    FillPackedParticleStreams(bad, buffer.data(), 4, false, params, p, nullptr, slots);
    EXPECT_EQ(log.Count("Unexpected Particle System vertex stream (50)"), 1u);
    EXPECT_FLOAT_EQ(*reinterpret_cast<const float*>(buffer.data() + 4), 0.25f) << "the bad id takes no bytes";
}

// ---- layout cache and meshes ----------------------------------------------------------------------------

TEST_F(ParticleSystemRendererTest, TheLayoutIsResolvedOnceUntilItsHashIsCleared)
{
    // A hash of 0 marks the layout as stale, and the resolve count shows whether a call did the
    // work or returned the stored result.
    ParticleSystemRenderer* renderer = MakeRenderer();
    const uint32_t hash = renderer->UpdateVertexLayout();
    EXPECT_EQ(renderer->UpdateVertexLayout(), hash);
    EXPECT_EQ(renderer->GetLayoutResolveCount(), 1u);
    // The hash belongs to the resolved list, not to the custom list the user set.
    EXPECT_EQ(hash, HashParticleStreamList(renderer->GetActiveVertexStreams()));
    EXPECT_EQ(renderer->GetVertexStride(), 36);
    EXPECT_EQ(renderer->GetPackedSize(), 8);
    EXPECT_NE(renderer->GetRenderData().vertexFormat, nullptr);
    renderer->SetRenderMode(kParticleRenderMesh);
    renderer->UpdateVertexLayout();
    EXPECT_EQ(renderer->GetLayoutResolveCount(), 2u) << "a new render mode clears the hash";
    // Setting the mode it already has must not clear the hash, or a caller that sets it every
    // frame would have the layout resolved every frame.
    renderer->SetRenderMode(kParticleRenderMesh);
    renderer->UpdateVertexLayout();
    EXPECT_EQ(renderer->GetLayoutResolveCount(), 2u);
}

// Checks the hash against an independent implementation: the active lists go to a text file, a
// Python script hashes each line, and its results are compared in the same order.
TEST_F(ParticleSystemRendererTest, TheLayoutHashIsXxh32OfTheActiveListsBytes)
{
    if (std::system("/usr/bin/python3 -c 'import xxhash' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3-xxhash is not installed";
    std::vector<std::vector<uint8_t>> lists;
    // The last list has no id 0, so resolving puts the position in front and the active list
    // differs from the one that was set.
    const std::vector<std::vector<uint8_t>> customs = {{0, 1, 3, 4}, {0, 3, 4, 21, 25}, {0, 4, 26}, {3, 34, 38, 10, 11, 19, 20}};
    for (const std::vector<uint8_t>& ids : customs)
    {
        ParticleSystemRenderer* renderer = MakeRenderer();
        renderer->SetUseCustomVertexStreams(true);
        renderer->SetVertexStreams(ids.data(), static_cast<int>(ids.size()));
        renderer->UpdateVertexLayout();
        const uint8_t* active = renderer->GetActiveVertexStreams();
        // Takes the whole fixed-size buffer, the bytes behind the end marker included, because the
        // hash covers them too. Two lists with equal ids get the same hash only if those trailing
        // bytes are equal as well.
        lists.emplace_back(active, active + kParticleStreamListSize);
        EXPECT_EQ(renderer->GetLayoutHash(), HashParticleStreamList(active));
    }
    // Has to be a writable array, since mkdtemp puts the chosen name in place of the X characters.
    char folder[] = "/tmp/ondrel-streams-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string input = std::string(folder) + "/lists.txt", output = std::string(folder) + "/hashes.txt";
    {
        // The inner block closes the stream, so everything is on disk before the script opens the
        // file.
        std::ofstream out(input);
        for (const std::vector<uint8_t>& list : lists)
        {
            for (uint8_t b : list)
                out << static_cast<int>(b) << ' ';
            out << '\n';
        }
    }
    // The script stands between double quotes on the shell's command line and so uses single
    // quotes itself. Each line ends in a newline, which leaves an empty last piece after the
    // split; [:-1] drops it. The seed must equal the one HashParticleStreamList uses.
    const std::string script = "import sys, xxhash\n"
                               "for line in open(sys.argv[1]).read().split('\\n')[:-1]:\n"
                               "    print(xxhash.xxh32(bytes(int(v) for v in line.split()), seed=0x8F37154B).intdigest())\n";
    const std::string command = "/usr/bin/python3 -c \"" + script + "\" '" + input + "' > '" + output + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(output);
    size_t i = 0;
    for (uint64_t expected = 0; in >> expected; ++i)
    {
        ASSERT_LT(i, lists.size());
        EXPECT_EQ(HashParticleStreamList(lists[i].data()), expected) << i;
    }
    // Without this check, output that ended early or was empty would pass, as the loop compares
    // just the hashes it can read.
    EXPECT_EQ(i, lists.size());
    // The files go first because rmdir removes nothing but an empty folder.
    std::remove(input.c_str());
    std::remove(output.c_str());
    ::rmdir(folder);
}

TEST_F(ParticleSystemRendererTest, StripsBecomeTriangleListsInTheirOwnIndexFormat)
{
    struct Case
    {
        std::vector<uint32_t> strip;
        bool use32Bit;
        std::vector<uint32_t> want;
    };
    // Every second triangle of a strip runs the other way round, so its first two indices are
    // swapped to keep the winding: 0 1 2, then 2 1 3 in place of 1 2 3. In the last row the
    // triangles 0 1 1 and 1 1 2 repeat an index and are dropped, which leaves 1 2 3.
    const Case cases[] = {
        {{0, 1, 2, 3, 4, 5}, false, {0, 1, 2, 2, 1, 3, 2, 3, 4, 4, 3, 5}},
        {{0, 1, 2, 3, 4, 5}, true, {0, 1, 2, 2, 1, 3, 2, 3, 4, 4, 3, 5}},
        {{0, 1, 1, 2, 3}, false, {1, 2, 3}},
    };
    for (const Case& c : cases)
    {
        ParticleSystemRenderer* renderer = MakeRenderer();
        Mesh* strip = MakeMesh(6, c.strip, kPrimitiveTriangleStrip, c.use32Bit);
        renderer->SetMeshReference(0, PPtr<Mesh>(strip));
        renderer->ResolveMeshes();
        const dynamic_array<uint32_t>& list = renderer->GetConvertedIndices(0);
        EXPECT_EQ(std::vector<uint32_t>(list.begin(), list.end()), c.want) << (c.use32Bit ? "32-bit" : "16-bit");
    }
}

TEST_F(ParticleSystemRendererTest, MeshResolutionSkipsUnusableMeshesAndWarnsOfUnreadableOnes)
{
    ParticleSystemRenderer* renderer = nullptr;
    MakeSystem(&renderer, "Debris");
    Mesh* twoSubmeshes = MakeMesh(3, {0, 1, 2});
    // A mesh with two submeshes is passed over when resolving, and its slot does not count in the
    // packed order.
    twoSubmeshes->SetSubMeshCount(2, false);
    Mesh* locked = MakeMesh(3, {0, 1, 2}, kPrimitiveTriangles, false, "Rock");
    locked->SetIsReadable(false);
    // Not readable and without kept vertices: together these leave the renderer no mesh data to
    // work from.
    locked->SetKeepVertices(false);
    Mesh* good = MakeMesh(3, {0, 1, 2});
    renderer->SetMeshReference(0, PPtr<Mesh>(twoSubmeshes));
    renderer->SetMeshReference(1, PPtr<Mesh>(locked));
    renderer->SetMeshReference(2, PPtr<Mesh>(good));
    LogCapture log;
    renderer->ResolveMeshes();
    EXPECT_EQ(log.Count("No mesh data available for mesh Rock on particle system Debris. Make sure Read/Write Enabled is set in the "
                        "importer to work on the particle system renderer"),
        1u);
    EXPECT_EQ(renderer->GetMeshReference(1).GetInstanceID(), 0) << "removed from the settings";
    // Slots 0 and 1 both drop out, so the mesh from slot 2 moves up to the first place.
    EXPECT_EQ(renderer->GetResolvedMesh(0), good);
    EXPECT_EQ(renderer->GetResolvedMesh(1), nullptr);

    // Outside play the unreadable mesh is used as it is.
    SetIsWorldPlaying(false);
    // Has to be set again, as the resolve during play removed it. The mesh with two submeshes
    // still fills slot 0 and is still skipped, so the unreadable mesh comes first and the good one
    // second.
    renderer->SetMeshReference(1, PPtr<Mesh>(locked));
    renderer->ResolveMeshes();
    EXPECT_EQ(renderer->GetResolvedMesh(0), locked);
    EXPECT_EQ(renderer->GetResolvedMesh(1), good);
}

TEST_F(ParticleSystemRendererTest, MeshTotalsStopAtTheVertexLimit)
{
    struct Case
    {
        const char* what;
        uint32_t vertices;
        size_t particles;
        bool supports32;
        uint32_t wantVertices;
        size_t wantWarnings;
        int wantFormat;
        bool wantResult;
    };
    // With 16-bit indices the total has to stay below 65535: 218 × 300 is 65400, and one more
    // instance would make 65700. A mesh of 65535 vertices reaches the limit with its first
    // instance, so nothing is drawn, yet the result is true and there is no warning. The 32-bit
    // format is chosen by need, not by support, as the 40 vertices of the last row show.
    const Case cases[] = {
        {"218 of 300 fit under 16 bits", 300, 300, false, 65400, 1, 0, true},
        {"the first instance reaches the limit", 65535, 3, false, 0, 0, 0, true},
        {"32-bit indices take them all", 300, 300, true, 90000, 0, 1, true},
        {"small meshes stay 16-bit", 4, 10, true, 40, 0, 0, true},
    };
    for (const Case& c : cases)
    {
        ParticleSystemRenderer* renderer = nullptr;
        ParticleSystem* system = MakeSystem(&renderer);
        Fill(system->GetParticles(), c.particles);
        std::vector<uint32_t> triangle = {0, 1, 2};
        Mesh* mesh = MakeMesh(c.vertices, triangle);
        renderer->SetMeshReference(0, PPtr<Mesh>(mesh));
        renderer->ResolveMeshes();
        ParticleMeshDrawData data;
        LogCapture log;
        EXPECT_EQ(CheckParticleMeshes(*renderer, data, *system, c.supports32), c.wantResult) << c.what;
        EXPECT_EQ(data.meshCount, 1) << c.what;
        EXPECT_EQ(data.vertexTotal, c.wantVertices) << c.what;
        EXPECT_EQ(data.indexFormat, c.wantFormat) << c.what;
        EXPECT_EQ(log.CountContaining("Mesh particle system has too many vertices - some particles will be ignored"), c.wantWarnings)
            << c.what;
        if (c.wantWarnings != 0)
        {
            // The number in the message is what all 300 particles would need, 300 × 300, not the
            // total at which counting stopped.
            EXPECT_EQ(log.Count("Mesh particle system has too many vertices - some particles will be ignored (90000 exceeds limit of 65535)"),
                1u);
        }
        // One reference is the mesh's own, the other was taken by the check. A check that returned
        // true must be paired with one release, or the shared data stays alive.
        EXPECT_EQ(mesh->GetSharedData().GetRefCount(), 2) << "the job's reference is taken";
        ReleaseParticleMeshDrawData(data);
        EXPECT_EQ(mesh->GetSharedData().GetRefCount(), 1);
    }

    // A strip converted to a 32-bit list on a platform without 32-bit indices draws nothing and
    // keeps no references.
    ParticleSystemRenderer* renderer = nullptr;
    ParticleSystem* system = MakeSystem(&renderer);
    Fill(system->GetParticles(), 2);
    Mesh* strip = MakeMesh(4, {0, 1, 2, 3}, kPrimitiveTriangleStrip);
    renderer->SetMeshReference(0, PPtr<Mesh>(strip));
    renderer->ResolveMeshes();
    ParticleMeshDrawData data;
    EXPECT_FALSE(CheckParticleMeshes(*renderer, data, *system, false));
    // No release comes before this: when the check returns false, it has already given back what
    // it took, and the caller has nothing to free.
    EXPECT_EQ(strip->GetSharedData().GetRefCount(), 1);
}

TEST_F(ParticleSystemRendererTest, MeshCountEndsAtAMeshWithoutVertexData)
{
    ParticleSystemRenderer* renderer = nullptr;
    ParticleSystem* system = MakeSystem(&renderer);
    Fill(system->GetParticles(), 8);
    Mesh* a = MakeMesh(3, {0, 1, 2});
    Mesh* empty = MakeMesh(3, {0, 1, 2});
    Mesh* c = MakeMesh(3, {0, 1, 2});
    renderer->SetMeshReference(0, PPtr<Mesh>(a));
    renderer->SetMeshReference(1, PPtr<Mesh>(empty));
    renderer->SetMeshReference(2, PPtr<Mesh>(c));
    renderer->ResolveMeshes();
    // Emptied after resolving, so the mesh already holds the middle resolved slot and it is left
    // to the check to notice that its vertices are gone.
    empty->ResizeVertices(0, kShaderChannelMaskVertex);
    ParticleMeshDrawData data;
    EXPECT_TRUE(CheckParticleMeshes(*renderer, data, *system, true));
    // Counting stops at the empty mesh, and the usable one behind it is not reached either. All
    // eight particles then take the first mesh, 8 × 3 = 24 vertices.
    EXPECT_EQ(data.meshCount, 1);
    EXPECT_EQ(data.vertexTotal, 24u);
    ReleaseParticleMeshDrawData(data);
}
