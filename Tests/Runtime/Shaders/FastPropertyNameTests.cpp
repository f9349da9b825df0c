#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Terrain/TerrainPropertyNames.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

TEST(PropertyNameRegistry, HandsOutIdsInFirstSeenOrderAndMapsThemBack)
{
    PropertyNameRegistry registry;
    EXPECT_EQ(registry.Register(""), 0);
    EXPECT_EQ(registry.Register("_MainTex"), 1);
    EXPECT_EQ(registry.Register("_Color"), 2);
    EXPECT_EQ(registry.Register("_MainTex"), 1);
    EXPECT_EQ(registry.GetCount(), 3u);
    EXPECT_STREQ(registry.GetName(2), "_Color");

    // The not-initialised name and unknown ids never become registered names.
    EXPECT_EQ(registry.Register("<noninit>"), -1);
    EXPECT_EQ(registry.Register(nullptr), -1);
    for (int32_t id : {-1, 3, 0x3FFFFFFF})
        EXPECT_STREQ(registry.GetName(id), "<noninit>") << id;
    EXPECT_EQ(registry.GetCount(), 3u);
}

TEST(PropertyNameRegistry, CopiesNamesSoCallersMayReuseTheirBuffers)
{
    PropertyNameRegistry registry;
    char buffer[16];
    std::strcpy(buffer, "_Glossiness");
    const int32_t id = registry.Register(buffer);
    std::strcpy(buffer, "_Other");
    EXPECT_STREQ(registry.GetName(id), "_Glossiness");
    EXPECT_NE(registry.Register(buffer), id);
}

TEST(FastPropertyName, StaticRequestsResolveAtStartUp)
{
    // The terrain units asked during static initialisation; the start-up pass resolves them.
    RegisterRuntimeInitializeAndCleanup::RunInitializations();
    ASSERT_NE(GetPropertyNameRegistry(), nullptr);

    struct Case
    {
        const FastPropertyName* id;
        const char* name;
    };
    const Case cases[] = {
        {&TerrainDetailProperties::kCutoff, "_Cutoff"},
        {&TerrainDetailProperties::kCameraUp, "_CameraUp"},
        {&TreeWindProperties::kIds[0], "_ST_WindVector"},
        {&TreeWindProperties::kIds[15], "_ST_WindAnimation"},
        {&TerrainSplatProperties::kSmoothness[3], "_Smoothness3"},
        {&TreeBillboardProperties::kTreeBillboardDistances, "_TreeBillboardDistances"},
        {&TerrainTextureProperties::kMainTexTexelSize, "_MainTex_TexelSize"},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(c.id->IsValid()) << c.name;
        EXPECT_STREQ(c.id->GetName(), c.name);
        EXPECT_EQ(GetPropertyNameId(c.name), c.id->index);
    }
    // One name is one id across units.
    EXPECT_EQ(TerrainDetailProperties::kMainTex, TerrainDetailProperties::kGrassMainTex);
    EXPECT_EQ(TerrainDetailProperties::kMainTex, TerrainSplatProperties::kMainTex);
    EXPECT_EQ(TreeWindProperties::kIds[16], TerrainProperties::kWindEnabled);
    EXPECT_EQ(TerrainProperties::kWindQuality, TreeBillboardProperties::kWindQuality);
    // Names new to the registry get ids in the order a unit asked for them.
    EXPECT_LT(TerrainSplatProperties::kSplat[0].index, TerrainSplatProperties::kSplat[3].index);
    EXPECT_LT(TerrainSplatProperties::kSplat[3].index, TerrainSplatProperties::kNormal[0].index);

    FastPropertyName unset;
    EXPECT_STREQ(unset.GetName(), "<noninit>");
    unset.Init("<noninit>");
    EXPECT_EQ(unset.index, -1);
}
