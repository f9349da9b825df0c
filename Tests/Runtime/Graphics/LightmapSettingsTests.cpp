// Lightmap settings: the additive merge and removal over scripted scenes (index shifts, the
// last range, the mode warning), the lightmap limit with a refused merge, copy on write with a
// held reader, the decode values, and the stored form with its older versions.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/NamedPPtr.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Serialize/LoadIntegrationQueues.h"
#include "Tests/Runtime/BaseClasses/ObjectTransferVia.h"
#include "Tests/Runtime/BaseClasses/SerializeBytes.h"
#include "Tests/Runtime/Camera/RendererTestSupport.h"
#include "Tests/Runtime/Serialize/CheckedReadTestSupport.h"

namespace
{
using RendererTest::RendererFixture;
using RendererTest::TestRenderer;
using ScriptingTestHarness::LogEntryCapture;

struct LightmapSettingsTypeName
{
    static constexpr const char* kTypeName = "LightmapSettings";
};
using LightmapSettingsVia = ObjectTransferVia<LightmapSettingsTypeName>;

// Runs each test against one manager slot and one colour space query, both of which outlive a
// test. MakeActive plays the first scene load and LoadAdditive a later one, and the tests then
// call OnSceneUnloaded by scene handle.
class LightmapSettingsFixture : public RendererFixture
{
public:
    // The slot and the query are cleared first, because they would otherwise carry this test's
    // settings and colour space into the next one. The base fixture's own teardown comes last.
    void TearDown() override
    {
        SetGameManager(LightmapSettings::kManagerIndex, nullptr);
        SetActiveColorSpaceQuery(nullptr);
        RendererFixture::TearDown();
    }
    // The entries are default ones that name no texture, so only their number matters to the merge
    // tests. The settings are not registered as the manager and own no scene range until a load
    // passes over them; zero lightmaps is a valid request.
    LightmapSettings* MakeSettings(int lightmaps)
    {
        LightmapSettings* s = Make<LightmapSettings>(ClassType::LightmapSettings);
        dynamic_array<LightmapData> data(kMemTempAlloc);
        data.resize_initialized(static_cast<size_t>(lightmaps), LightmapData());
        s->SetLightmaps(data.data(), data.size());
        return s;
    }
    // The manager must be set before OnSceneLoaded, since the queues are empty and the slot is the
    // only way to find these settings. That call records the first scene range, which covers all
    // the lightmaps under sceneHandle.
    LightmapSettings* MakeActive(int sceneHandle, int lightmaps)
    {
        LightmapSettings* s = MakeSettings(lightmaps);
        SetGameManager(LightmapSettings::kManagerIndex, s);
        LoadIntegrationQueues none(kMemTempAlloc);
        LightmapSettings::OnSceneLoaded(sceneHandle, none, 0);
        return s;
    }
    // The realtime index defaults to 0xFFFF, the marker for no lightmap, which merges and removals
    // leave as it is.
    TestRenderer* RendererAt(uint16_t baked, uint16_t realtime = 0xFFFF)
    {
        TestRenderer* r = MakeRendererObject("r");
        r->SetLightmapIndex(baked);
        r->SetRealtimeLightmapIndex(realtime);
        return r;
    }
    // A scene loaded additively: its settings and renderers in the loader's queues.
    void LoadAdditive(int sceneHandle, LightmapSettings& settings, const std::vector<TestRenderer*>& renderers)
    {
        LoadIntegrationQueues queues(kMemTempAlloc);
        queues.Add(settings);
        for (TestRenderer* r : renderers)
            queues.Add(*r);
        // The last argument is 1 here and 0 in MakeActive; with 1 the queued settings are merged
        // into the active ones, and the queued renderers are shifted along with them.
        LightmapSettings::OnSceneLoaded(sceneHandle, queues, 1);
    }
};

// Scene 1 holds lightmaps 0 to 4 and scene 2 brings three more, which land at 5 to 7. Queued
// renderers gain 5 on the merge, so 0 becomes 5 and 2 becomes 7, and lose the same 5 when scene 1
// goes.
TEST_F(LightmapSettingsFixture, AdditiveMergeAndRemovalShiftRendererIndices)
{
    LightmapSettings* active = MakeActive(1, 5);
    TestRenderer* ofA = RendererAt(3);
    TestRenderer* b0 = RendererAt(0);
    TestRenderer* b2 = RendererAt(2);
    // 0xFFFF and 0xFFFE are markers rather than indices. Adding 5 to either would wrap in 16 bits
    // and turn it into a small, valid-looking index.
    TestRenderer* none = RendererAt(0xFFFF);
    TestRenderer* marked = RendererAt(0xFFFE);
    LoadAdditive(2, *MakeSettings(3), {b0, b2, none, marked});
    EXPECT_EQ(active->GetLightmaps().size(), 8u);
    EXPECT_EQ(b0->GetLightmapIndex(), 5);
    EXPECT_EQ(b2->GetLightmapIndex(), 7);
    EXPECT_EQ(none->GetLightmapIndex(), 0xFFFF);
    EXPECT_EQ(marked->GetLightmapIndex(), 0xFFFE);
    ASSERT_EQ(active->GetLightmapSceneRanges().size(), 2u);
    EXPECT_EQ(active->GetLightmapSceneRanges()[1].firstIndex, 5);

    // Removing scene 1 drops entries 0 to 4, so scene 2's range moves from first index 5 to 0.
    // Renderers at 5 or above move down by 5; ofA at 3 stays, although the lightmap it pointed to
    // is gone.
    LightmapSettings::OnSceneUnloaded(1);
    EXPECT_EQ(active->GetLightmaps().size(), 3u);
    EXPECT_EQ(b0->GetLightmapIndex(), 0);
    EXPECT_EQ(b2->GetLightmapIndex(), 2);
    EXPECT_EQ(none->GetLightmapIndex(), 0xFFFF);
    EXPECT_EQ(ofA->GetLightmapIndex(), 3) << "below the first moved index";
    EXPECT_EQ(active->GetLightmapSceneRanges()[0].firstIndex, 0);

    // The range left is the last one: removing it moves nothing.
    LightmapSettings::OnSceneUnloaded(2);
    EXPECT_TRUE(active->GetLightmaps().empty());
    EXPECT_EQ(b2->GetLightmapIndex(), 2);
}

// The removal reaches every live renderer: those on inactive game objects, disabled ones and
// those made after the merge (a copy of a merged renderer), and none that was destroyed.
TEST_F(LightmapSettingsFixture, RemovalMovesEveryLiveRendererAndOnlyThose)
{
    // The live list may already hold renderers from elsewhere, so the counts below are differences
    // from this starting value.
    const size_t liveBefore = Renderer::LiveRenderers().size();
    LightmapSettings* active = MakeActive(1, 4);
    TestRenderer* inScene = RendererAt(1, 2);
    TestRenderer* onInactive = MakeRendererObject("inactive", false);
    onInactive->SetLightmapIndex(0);
    TestRenderer* disabled = RendererAt(2);
    disabled->SetEnabled(false);
    TestRenderer* destroyed = RendererAt(1);
    LoadAdditive(2, *MakeSettings(3), {inScene, onInactive, disabled, destroyed});
    // The merge adds the four lightmaps of scene 1: 1 becomes 5, 0 becomes 4 and 2 becomes 6.
    // Being inactive or disabled makes no difference, since the queues name the renderers
    // directly.
    EXPECT_EQ(inScene->GetLightmapIndex(), 5);
    EXPECT_EQ(onInactive->GetLightmapIndex(), 4);
    EXPECT_EQ(disabled->GetLightmapIndex(), 6);
    // Neither renderer is in the scene, so a removal that walked only the renderers in the scene
    // would miss both and leave them four entries too high.
    EXPECT_FALSE(onInactive->IsInScene());
    EXPECT_FALSE(disabled->IsInScene());

    // This renderer starts at the already merged index 5 and was in no load queue, so only the
    // live list can lead the removal to it.
    TestRenderer* madeLater = RendererAt(inScene->GetLightmapIndex());
    // The five are inScene, onInactive, disabled, destroyed and madeLater.
    EXPECT_EQ(Renderer::LiveRenderers().size(), liveBefore + 5);
    // Deleted before the unload, so that the removal walks a list which must already have dropped
    // it.
    DeleteObjectInternal(destroyed);
    EXPECT_EQ(Renderer::LiveRenderers().size(), liveBefore + 4);

    LightmapSettings::OnSceneUnloaded(1);
    EXPECT_EQ(active->GetLightmaps().size(), 3u);
    // Each index falls by the four removed lightmaps: 5 to 1, 4 to 0, 6 to 2, and the later copy
    // from 5 to 1 as well.
    EXPECT_EQ(inScene->GetLightmapIndex(), 1);
    EXPECT_EQ(onInactive->GetLightmapIndex(), 0);
    EXPECT_EQ(disabled->GetLightmapIndex(), 2);
    EXPECT_EQ(madeLater->GetLightmapIndex(), 1);
    EXPECT_EQ(Renderer::LiveRenderers().size(), liveBefore + 4);
}

TEST_F(LightmapSettingsFixture, UnloadingTheLastRangeMovesNothingAndModesWarn)
{
    LightmapSettings* active = MakeActive(1, 5);
    TestRenderer* ofA = RendererAt(4);
    TestRenderer* ofB = RendererAt(1);
    LightmapSettings* loaded = MakeSettings(3);
    // The active settings keep their default combined directional mode, so the two scenes
    // disagree. The merge still goes ahead, with one warning, and the active mode wins.
    loaded->SetLightmapsMode(kLightmapsModeNonDirectional);
    LogEntryCapture log;
    LoadAdditive(2, *loaded, {ofB});
    EXPECT_EQ(log.Count("The loaded level has a different lightmaps mode than the current one. Current: Directional. Loaded: Non-Directional. "
                        "Will use: Directional."),
        1u);
    EXPECT_EQ(active->GetLightmapsMode(), kLightmapsModeCombinedDirectional);
    EXPECT_EQ(ofB->GetLightmapIndex(), 6);
    // Scene 2 owns entries 5 to 7, the end of the array. No range follows them, so no renderer has
    // to move: ofB keeps 6 even though only five entries are left.
    LightmapSettings::OnSceneUnloaded(2);
    EXPECT_EQ(ofA->GetLightmapIndex(), 4);
    EXPECT_EQ(ofB->GetLightmapIndex(), 6) << "the unloaded scene's own renderers are not touched either";
    EXPECT_EQ(active->GetLightmaps().size(), 5u);
}

// The limit is 65533 entries, so the highest index is 65532 (0xFFFC) and no real index can collide
// with the markers 0xFFFE and 0xFFFF.
TEST_F(LightmapSettingsFixture, LightmapLimitAndARefusedMerge)
{
    LightmapSettings* active = MakeActive(1, 65530);
    dynamic_array<LightmapData> three(kMemTempAlloc);
    three.resize_initialized(3, LightmapData());
    // 65530 + 3 reaches the limit exactly and is accepted; the single entry tried next would make
    // 65534 and is refused with the array unchanged.
    EXPECT_TRUE(active->AppendLightmaps(3, three));
    EXPECT_EQ(active->GetLightmaps().size(), 65533u);
    LogEntryCapture log;
    dynamic_array<LightmapData> one(kMemTempAlloc);
    one.resize_initialized(1, LightmapData());
    EXPECT_FALSE(active->AppendLightmaps(4, one));
    EXPECT_EQ(log.Count("Can't append 1 lightmaps, since that would exceed the 65533 lightmaps limit. "), 1u);
    EXPECT_EQ(active->GetLightmaps().size(), 65533u);

    // A merge that cannot append: its renderers lose their baked lightmaps instead of being
    // shifted onto other scenes' lightmaps or past the array.
    log.Clear();
    TestRenderer* r = RendererAt(1);
    TestRenderer* none = RendererAt(0xFFFF);
    LoadAdditive(5, *MakeSettings(2), {r, none});
    EXPECT_EQ(log.Count("Can't append 2 lightmaps, since that would exceed the 65533 lightmaps limit. "), 1u);
    // A plain shift would have given 1 + 65533 = 65534, which is the marker 0xFFFE. The index is
    // reset to 0xFFFF instead.
    EXPECT_EQ(r->GetLightmapIndex(), 0xFFFF);
    EXPECT_EQ(none->GetLightmapIndex(), 0xFFFF);
    // The two ranges belong to scene 1 and to the direct append for scene 3; neither refused
    // scene, 4 nor 5, left one behind.
    EXPECT_EQ(active->GetLightmapSceneRanges().size(), 2u) << "no range for the refused scene";
}

// Realtime indices move by the system atlases alone: the merge shifts them by the active
// scene's atlas count (baked ones stay where no lightmaps came before them), the removal of the
// first scene moves them back, and the markers never change.
TEST_F(LightmapSettingsFixture, RealtimeIndicesMoveByTheSystemAtlases)
{
    // Adds count renderers, systems and atlases in step, so that system i uses renderer i and
    // atlas i and the atlas count equals count.
    const auto withAtlases = [](LightmapSettings& settings, int count) {
        GISceneMapping& mapping = settings.GetEnlightenSceneMapping();
        for (int i = 0; i < count; ++i)
        {
            GIRendererInformation renderer;
            renderer.systemId = i;
            mapping.GetRenderers().push_back(renderer);
            GISystemInformation system;
            system.rendererIndex = static_cast<uint32_t>(i);
            system.rendererSize = 1;
            system.atlasIndex = i;
            mapping.GetSystems().push_back(system);
            GISystemAtlasInformation atlas;
            atlas.atlasSize = 64;
            atlas.firstSystemId = i;
            mapping.GetSystemAtlases().push_back(atlas);
        }
        // Runs after the loop, once all the renderers are in the list that the index is built
        // from.
        mapping.RebuildRendererIndex();
    };
    // With no baked lightmaps in either scene the baked shift is 0 while the realtime shift is 2,
    // so a mix-up of the two would show.
    LightmapSettings* active = MakeSettings(0);
    withAtlases(*active, 2);
    SetGameManager(LightmapSettings::kManagerIndex, active);
    LoadIntegrationQueues none(kMemTempAlloc);
    LightmapSettings::OnSceneLoaded(1, none, 0);
    TestRenderer* first = RendererAt(0, 0);
    TestRenderer* notLit = RendererAt(0xFFFF, 0xFFFF);
    TestRenderer* marked = RendererAt(0xFFFF, 0xFFFE);
    LightmapSettings* loaded = MakeSettings(0);
    withAtlases(*loaded, 1);
    LoadAdditive(2, *loaded, {first, notLit, marked});
    // 0 + 2 atlases of the active scene gives 2, while the baked index gains 0 and stays 0.
    EXPECT_EQ(first->GetRealtimeLightmapIndex(), 2);
    EXPECT_EQ(first->GetLightmapIndex(), 0);
    EXPECT_EQ(notLit->GetRealtimeLightmapIndex(), 0xFFFF);
    EXPECT_EQ(marked->GetRealtimeLightmapIndex(), 0xFFFE);

    LightmapSettings::OnSceneUnloaded(1);
    // Scene 1 takes its two atlases with it, so 2 goes back to 0.
    EXPECT_EQ(first->GetRealtimeLightmapIndex(), 0);
    EXPECT_EQ(first->GetLightmapIndex(), 0);
    EXPECT_EQ(notLit->GetRealtimeLightmapIndex(), 0xFFFF);
    EXPECT_EQ(marked->GetRealtimeLightmapIndex(), 0xFFFE);
}

// A reader that took a reference must go on seeing the data it took, so a change to the settings
// while the count is above one has to go to a fresh copy.
TEST_F(LightmapSettingsFixture, AHeldReaderKeepsTheOldTextureIDs)
{
    LightmapSettings* active = MakeActive(1, 2);
    LightmapSettingsSharedData* reader = active->AcquireSharedData();
    // One reference belongs to the settings and one to this reader.
    EXPECT_EQ(reader->GetRefCount(), 2);
    dynamic_array<LightmapData> more(kMemTempAlloc);
    more.resize_initialized(3, LightmapData());
    // The append finds the data shared and writes to a new block: the reader still sees 2 texture
    // IDs, the settings have 2 + 3 = 5, and the old block is left with the reader's reference
    // alone.
    active->AppendLightmaps(2, more);
    EXPECT_EQ(reader->m_BakedTextureIDs.size(), 2u);
    EXPECT_EQ(active->GetSharedData().m_BakedTextureIDs.size(), 5u);
    EXPECT_NE(reader, &active->GetSharedData());
    EXPECT_EQ(reader->GetRefCount(), 1);
    // The reader now holds the last reference to the old block, so it has to be given back here.
    reader->Release();
}

TEST_F(LightmapSettingsFixture, DecodeValues)
{
    LightmapSettings* settings = MakeSettings(1);
    // The default entry names no texture, so there is no usage mode to decode by and the neutral
    // values come back.
    EXPECT_EQ(settings->GetLightmapDecodeValues(), Vector4f(1.0f, 1.0f, 0.0f, 0.0f)) << "an unresolved lightmap";
    Texture2D* texture = Make<Texture2D>(ClassType::Texture2D);
    LightmapData data;
    data.m_Lightmap = texture->GetInstanceID();
    settings->SetLightmaps(&data, 1);
    struct Case
    {
        int usage;
        int colorSpace;
        Vector4f expected;
    };
    // Each row is usage mode, active colour space and expected values. The linear scales are the
    // gamma ones raised to 2.2: 5 gives 34.493242 and 2 gives 4.594794.
    const Case cases[] = {
        {2, 0, Vector4f(5.0f, 1.0f, 0.0f, 1.0f)},
        {5, 1, Vector4f(34.493242f, 2.2f, 0.0f, 1.0f)},
        {1, 0, Vector4f(2.0f, 1.0f, 0.0f, 0.0f)},
        {7, 1, Vector4f(4.594794f, 1.0f, 0.0f, 0.0f)},
        {4, 1, Vector4f(2.0f, 1.0f, -1.0f, 0.0f)},
        {0, 1, Vector4f(1.0f, 1.0f, 0.0f, 0.0f)},
    };
    for (const Case& c : cases)
    {
        texture->SetUsageMode(c.usage);
        texture->SetStoredColorSpaceNoApply(1);
        // The query is a plain function pointer, so the lambdas cannot capture c.colorSpace and
        // each value needs its own.
        if (c.colorSpace == 1)
            SetActiveColorSpaceQuery(+[] { return 1; });
        else
            SetActiveColorSpaceQuery(+[] { return 0; });
        const Vector4f v = settings->GetLightmapDecodeValues();
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(v[k], c.expected[k], 1e-4f) << "usage " << c.usage << " component " << k;
    }
    SetActiveColorSpaceQuery(+[] { return 0; });
    // 0.454545 is 1 / 2.2 and applies in gamma space; in linear space the exponent is 1.
    EXPECT_NEAR(settings->GetRealtimeLightmapDecodeValues().y, 0.454545f, 1e-6f);
    SetActiveColorSpaceQuery(+[] { return 1; });
    EXPECT_EQ(settings->GetRealtimeLightmapDecodeValues().y, 1.0f);
    EXPECT_EQ(settings->GetRealtimeLightmapDecodeValues().z, 0.0f);
}

// The environment lighting mode is set to 1 in memory but written as 0. Storing must not change
// the live object, and reading the result back must give 0.
TEST_F(LightmapSettingsFixture, StoredFormKeepsTheEnvironmentModeInMemory)
{
    LightmapSettings* s = MakeSettings(2);
    GISettings& gi = s->GetSharedDataEntry();
    gi.m_EnvironmentLightingMode = 1;
    gi.m_EnableBakedLightmaps = false;
    s->m_UseShadowmask = false;
    LightmapSettingsVia via{s};
    StoredObject stored = Store(via);
    EXPECT_EQ(stored.tree.Root().GetNode().m_Version, 11);
    EXPECT_EQ(stored.tree.Root().FindChild("m_GISettings").GetNode().m_Version, 2);
    EXPECT_STREQ(stored.tree.Root().FindChild("m_EnlightenSceneMapping").Type(), "EnlightenSceneMapping");
    EXPECT_EQ(s->GetSharedData().m_GISettings.m_EnvironmentLightingMode, 1u) << "memory keeps 1";

    // Starts without lightmaps, so the two found after the read can only come from the stored
    // bytes.
    LightmapSettings* read = MakeSettings(0);
    LightmapSettingsVia readVia{read};
    CheckedRead(stored.tree, stored.bytes, readVia);
    EXPECT_EQ(read->GetSharedData().m_GISettings.m_EnvironmentLightingMode, 0u) << "stored as 0";
    EXPECT_EQ(read->GetLightmaps().size(), 2u);
    EXPECT_FALSE(read->m_UseShadowmask);
    // The plain binary read must consume exactly as many bytes as were written; a field read but
    // not stored, or the reverse, would change the count.
    EXPECT_EQ(ReadBytes<BinaryReadTransfer>(stored.bytes, readVia), stored.bytes.size());
}

// Older stored settings, by version.
struct OldLightmapData
{
    int version = 1;
    static const char* GetTypeString() { return "LightmapData"; }
    template <class T>
    void Transfer(T& t)
    {
        t.SetVersion(version);
        NamedPPtr<"Texture2D"> lightmap, indirect;
        t.Transfer(lightmap, "m_Lightmap");
        indirect.instanceID = 0;
        t.Transfer(indirect, "m_IndirectLightmap");
    }
};
// Version 1 has a bool, m_DynamicEnv, where newer settings have an environment lighting mode;
// false is read back as mode 1.
struct OldGISettings
{
    static const char* GetTypeString() { return "GISettings"; }
    template <class T>
    void Transfer(T& t)
    {
        t.SetVersion(1);
        bool dynamicEnvironment = false;
        t.Transfer(dynamicEnvironment, "m_DynamicEnv");
        // Pads after the one-byte bool so that the next field starts aligned.
        t.Align();
    }
};
// Writes the layout of an older version, with the shadow mask stored as an int mode, as a bool or
// not at all. A field at -1 is left out of the type tree as well as the bytes, so the reader has
// to cope with its absence.
struct OldLightmapSettings
{
    int version;
    int mode;
    int shadowMaskMode; // -1: absent
    int useShadowMask;  // -1: absent
    static const char* GetTypeString() { return "LightmapSettings"; }
    template <class T>
    void Transfer(T& t)
    {
        t.SetVersion(version);
        std::vector<OldLightmapData> lightmaps(1);
        t.Transfer(lightmaps, "m_Lightmaps");
        t.Transfer(mode, "m_LightmapsMode");
        OldGISettings gi;
        t.Transfer(gi, "m_GISettings");
        if (shadowMaskMode >= 0)
            t.Transfer(shadowMaskMode, "m_ShadowMaskMode");
        if (useShadowMask >= 0)
        {
            // The stored field is a bool, so the int that doubles as the absent flag is converted
            // before the transfer.
            bool use = useShadowMask != 0;
            t.Transfer(use, "m_UseShadowMask");
        }
    }
};

// Versions 3 and 8 come back with lightmaps mode 1 whether 0 or 2 was stored, while 9 and 10 keep
// the stored mode. A shadow mask mode of 1 or 2 turns the shadowmask on; 0 or a missing field
// leaves it off.
TEST_F(LightmapSettingsFixture, OlderVersionsConvert)
{
    struct Case
    {
        OldLightmapSettings old;
        int mode;
        bool shadowmask;
    };
    const Case cases[] = {
        {{3, 0, -1, -1}, 1, false},
        {{8, 2, 1, -1}, 1, true},
        {{9, 0, 0, -1}, 0, false},
        {{9, 1, 2, -1}, 1, true},
        {{10, 1, -1, 0}, 1, false},
        {{10, 1, -1, 1}, 1, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.old.version);
        // Transfer takes the members by non-const reference, so the const case is copied first.
        OldLightmapSettings old = c.old;
        StoredObject stored = Store(old);
        LightmapSettings* s = MakeSettings(0);
        LightmapSettingsVia via{s};
        CheckedRead(stored.tree, stored.bytes, via);
        EXPECT_EQ(s->GetLightmapsMode(), c.mode);
        EXPECT_EQ(s->m_UseShadowmask, c.shadowmask);
        EXPECT_EQ(s->GetLightmaps().size(), 1u);
        EXPECT_EQ(s->GetSharedData().m_GISettings.m_EnvironmentLightingMode, 1u) << "m_DynamicEnv false";
    }
}
} // namespace
