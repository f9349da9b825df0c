// Lightmap and shadow-mask bindings: the keyword and slot table per index pair and mode, the
// dimension message of a built-in slot, the occlusion-mask selector per light, the white
// stand-in shadow mask, and the replacement-subshader choice.
#include <gtest/gtest.h>

#include "Runtime/Camera/Lighting/LightmapBindings.h"
#include "Runtime/Camera/Lighting/SharedLightData.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/Graphics/LightmapSettingsSharedData.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/SubShader.h"
#include "Tests/Support/RecordingGfxDevice.h"
#include "Tests/Support/ScriptingTestHarness.h"

namespace
{
using ScriptingTestHarness::LogEntryCapture;

// Runs the lightmap and shadow-mask setup functions against a recording device and checks what
// they leave behind. The setup calls read m_Data and write to two places: the device's built-in
// parameter values, read back through Slot and Selector, and the keyword set in m_Context. Both
// outlive a single call, so a later call in the same test sees the state left by an earlier one.
// The replacement-subshader test at the end needs none of this and builds its own shaders.
class LightmapBindingsFixture : public ::testing::Test
{
public:
    void SetUp() override
    {
        int probe = -1;
        // The lookup must come before the init call: it fails only while the name table is still
        // empty, and that tells the fixture that it is the one to clean the table up.
        m_OwnsNames = !FindBuiltinVectorParam("ondrel_OcclusionMaskSelector", probe);
        InitBuiltinShaderParamNames();
        m_Data.m_BakedTextureIDs.push_back(LightmapTextureIDs{{TextureID(11), TextureID(12), TextureID(0)}});
        m_Data.m_RealtimeTextureIDs.push_back(LightmapTextureIDs{{TextureID(21), TextureID(22), TextureID(23)}});
        // These land at realtime indices 1 to 3, so index 3 holds 33 and 43, the pair the first
        // table case expects.
        for (int i = 0; i < 3; ++i)
            m_Data.m_RealtimeTextureIDs.push_back(LightmapTextureIDs{{TextureID(31 + i), TextureID(41 + i), TextureID(0)}});
    }
    void TearDown() override
    {
        // Names that were already registered before the test are left in place for whoever set
        // them up.
        if (m_OwnsNames)
            CleanupBuiltinShaderParamNames();
    }
    const BuiltinTextureBinding& Slot(int slot) { return m_Device.GetBuiltinParamValues().GetTexEnvParam(slot); }
    Vector4f Selector()
    {
        int index = -1;
        EXPECT_TRUE(FindBuiltinVectorParam("ondrel_OcclusionMaskSelector", index));
        const BuiltinShaderVector& v = m_Device.GetBuiltinParamValues().GetVectorParam(index);
        return Vector4f(v.x, v.y, v.z, v.w);
    }

    RecordingGfxDevice m_Device;
    LightmapSettingsSharedData m_Data{kMemDefault};
    ShaderPassContext m_Context{kMemTempAlloc};
    bool m_OwnsNames = false;
};

TEST_F(LightmapBindingsFixture, KeywordsAndSlotsPerIndexPair)
{
    // The inputs of one SetupLightmaps call, then the keyword states and texture IDs expected
    // after it; an ID of 0 means no texture is bound.
    struct Case
    {
        uint16_t baked, realtime;
        int32_t mode;
        bool lightmapOn, dynamicOn, dirCombined;
        uint32_t lightmap, dynamic, directionality;
    };
    // Baked indices 65534 and 65535 both leave the lightmap keyword off, while 7 turns it on even
    // though only one baked triple exists. The combined keyword needs mode 1 and at least one of
    // the two lightmaps: the second row has the mode but no lightmap, the fourth has both
    // lightmaps but mode 0.
    const Case cases[] = {
        {65534, 3, 1, false, true, true, 0, 33, 43},
        {65535, 65535, 1, false, false, false, 0, 0, 0},
        {0, 65535, 1, true, false, true, 11, 0, 0},
        {0, 0, 0, true, true, false, 11, 21, 0},
        // An index past the lightmaps reads an all-zero triple.
        {7, 65534, 1, true, false, true, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        // Clears the textures of the previous case, so an ID left over from it cannot satisfy this
        // one.
        m_Device.GetBuiltinParamValues().Reset();
        m_Context.keywords.Reset();
        // All three keywords start enabled, so an expected false proves that the setup switches
        // the keyword off rather than merely leaving it alone.
        m_Context.keywords.Enable(kKeywordLightmapOn);
        m_Context.keywords.Enable(kKeywordDirLightmapCombined);
        m_Context.keywords.Enable(kKeywordDynamicLightmapOn);
        m_Data.m_LightmapsMode = c.mode;
        SetupLightmaps(m_Device, m_Data, c.baked, c.realtime, m_Context);
        SCOPED_TRACE(testing::Message() << c.baked << "/" << c.realtime << " mode " << c.mode);
        EXPECT_EQ(m_Context.keywords.IsEnabled(kKeywordLightmapOn), c.lightmapOn);
        EXPECT_EQ(m_Context.keywords.IsEnabled(kKeywordDynamicLightmapOn), c.dynamicOn);
        EXPECT_EQ(m_Context.keywords.IsEnabled(kKeywordDirLightmapCombined), c.dirCombined);
        EXPECT_EQ(Slot(kLightmapSlotLightmap).textureID.m_ID, c.lightmap);
        EXPECT_EQ(Slot(kLightmapSlotDynamicLightmap).textureID.m_ID, c.dynamic);
        EXPECT_EQ(Slot(kLightmapSlotDynamicDirectionality).textureID.m_ID, c.directionality);
    }
}

TEST_F(LightmapBindingsFixture, DimensionMismatchLogsAndStillStores)
{
    // This refers to the device's own slot, so the dimension declared through it is also what the
    // later SetupLightmaps call checks against.
    BuiltinTextureBinding& slot = m_Device.GetBuiltinParamValues().GetWritableTexEnvParam(kLightmapSlotLightmap);
    slot.declaredDimension = 2;
    LogEntryCapture log;
    // Dimension 0 differs from the declared 2, yet texture ID 0 keeps the check quiet.
    SetTexturePropertyWithDimensionCheck(slot, TextureID(0), 0, 0, 0, "ondrel_Lightmap");
    EXPECT_TRUE(log.Entries().empty()) << "no texture never logs";
    SetTexturePropertyWithDimensionCheck(slot, TextureID(5), 4, 0, 0, "ondrel_Lightmap");
    EXPECT_EQ(log.Count("Error assigning cubemap texture to 2D texture property 'ondrel_Lightmap': Dimensions must match"), 1u);
    // The mismatch is reported but not refused: the new texture and its dimension 4 replace what
    // the slot held.
    EXPECT_EQ(slot.textureID.m_ID, 5u);
    EXPECT_EQ(slot.textureDimension, 4);
    // The lightmap setup goes through the same check under the slot's own name.
    m_Data.m_BakedTextureIDs[0].ids[0] = TextureID(9);
    // With the slot now declared as a cubemap, the 2D lightmap is the mismatching side and the
    // message reads the other way round.
    slot.declaredDimension = 4;
    log.Clear();
    SetupLightmaps(m_Device, m_Data, 0, 65535, m_Context);
    EXPECT_EQ(log.Count("Error assigning 2D texture to cubemap texture property 'ondrel_Lightmap': Dimensions must match"), 1u);
}

TEST_F(LightmapBindingsFixture, ShadowMaskSelectorAndTexture)
{
    SharedLightData light(kMemDefault);
    light.m_BakingOutput.isBaked = true;
    light.m_BakingOutput.lightmapBakeMode.lightmapBakeType = kLightBakeMixed;
    light.m_BakingOutput.lightmapBakeMode.mixedLightingMode = 2;
    // Channel 2 selects the third component, giving the selector (0, 0, 1, 0).
    light.m_BakingOutput.occlusionMaskChannel = 2;
    SetupShadowMask(m_Device, true, light, m_Data, 0, m_Context);
    const Vector4f s = Selector();
    EXPECT_EQ(s, Vector4f(0.0f, 0.0f, 1.0f, 0.0f));
    EXPECT_TRUE(m_Context.keywords.IsEnabled(kKeywordShadowsShadowmask));
    EXPECT_TRUE(m_Context.keywords.IsEnabled(kKeywordLightmapShadowMixing));
    // The lightmap has no shadow mask: the white texture (none before graphics start) is bound.
    EXPECT_EQ(Slot(kLightmapSlotShadowMask).textureID, TextureID());

    // The third ID of a baked triple is its shadow mask; it was 0 until now, which is why the
    // first call had none to bind.
    m_Data.m_BakedTextureIDs[0].ids[2] = TextureID(77);
    SetupShadowMaskTexture(m_Device, true, m_Data, 0, m_Context);
    EXPECT_EQ(Slot(kLightmapSlotShadowMask).textureID.m_ID, 77u);

    // A mixed light of the other mixing mode: the first channel, no shadow mask, mixing on.
    light.m_BakingOutput.lightmapBakeMode.mixedLightingMode = 1;
    // Channel -1 names no channel, and the selector then falls back to (1, 0, 0, 0).
    light.m_BakingOutput.occlusionMaskChannel = -1;
    SetupShadowMask(m_Device, false, light, m_Data, 0, m_Context);
    EXPECT_EQ(Selector(), Vector4f(1.0f, 0.0f, 0.0f, 0.0f));
    // The context was not reset, so this call has to turn off the keyword that the first one
    // enabled.
    EXPECT_FALSE(m_Context.keywords.IsEnabled(kKeywordShadowsShadowmask));
    EXPECT_TRUE(m_Context.keywords.IsEnabled(kKeywordLightmapShadowMixing));
    // The baked triple still holds 77 and the slot was bound to it, so the call must actively
    // rebind the slot.
    EXPECT_NE(Slot(kLightmapSlotShadowMask).textureID.m_ID, 77u) << "unused shadow mask binds the white texture";
}

TEST(LightmapBindings, FindReplacementSubShaderCases)
{
    RuntimeShader shader;
    RuntimeShader replacement;
    for (int value : {5, 6, 7})
    {
        SubShader* own = ONDREL_NEW(SubShader, kMemShader)();
        // The shader's own tag values become 6, 99, 99 and the replacement's 5, 6, 7. As 99
        // matches nothing in the replacement, only the shader's first subshader can lead to a
        // match.
        own->GetTags()[3] = value == 5 ? 6 : 99;
        shader.AddSubShader(own);
        SubShader* sub = ONDREL_NEW(SubShader, kMemShader)();
        sub->GetTags()[3] = value;
        replacement.AddSubShader(sub);
    }
    EXPECT_EQ(FindReplacementSubShader(&shader, nullptr, 3, 0), shader.GetActiveSubShaderIndex()) << "no replacement";
    EXPECT_EQ(FindReplacementSubShader(&shader, &replacement, 0, 0), 0) << "no tag";
    EXPECT_EQ(FindReplacementSubShader(&shader, &replacement, 3, 7), 2) << "explicit value";
    // A value of 0 means the value is taken from the shader itself: its active subshader holds 6
    // for tag 3, and the replacement has 6 at index 1.
    EXPECT_EQ(FindReplacementSubShader(&shader, &replacement, 3, 0), 1) << "value from the shader's active subshader";
    EXPECT_EQ(FindReplacementSubShader(&shader, &replacement, 4, 0), -1) << "the shader lacks the tag";
    EXPECT_EQ(FindReplacementSubShader(&shader, &replacement, 3, 42), -1) << "no subshader holds the value";
}
} // namespace
