/*
 * Tests the screen-space shadow steps on a recording device: giving back shadow maps when the
 * collection is disabled, caching them per key, choosing the filter subshader, and computing
 * corner rays and keywords. The pool's taken count is the main evidence of ownership, because it
 * shows whether a call gave a texture back or left it with its holder. The later tests check pure
 * calculations and need no textures.
 */
#include "Runtime/Camera/Shadows/ScreenSpaceShadows.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/Camera/RenderBufferManager.h"
#include "Runtime/Camera/Shadows/CameraShadowMapCache.h"
#include "Runtime/GfxDevice/GfxDeviceSlots.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/SubShader.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
// A pool of its own on a recording device, for shadow maps and masks.
class ShadowPoolTest : public CameraTest::CameraFixture
{
public:
    void SetUp() override
    {
        CameraFixture::SetUp();
        m_Screen.width = 320;
        m_Screen.height = 240;
        m_SavedDevice = SetGfxDevice(&m_Device);
        // The limits are global, so the whole record is copied before two of them are changed and
        // is written back in TearDown.
        m_SavedCaps = GetGraphicsCaps();
        GetGraphicsCaps().maxTextureSize = 4096;
        GetGraphicsCaps().maxRenderTextureSize = 4096;
    }
    void TearDown() override
    {
        // The pool is emptied while the recording device is still installed, because its textures
        // were made on that device.
        m_Pool.Cleanup();
        GetGraphicsCaps() = m_SavedCaps;
        SetGfxDevice(m_SavedDevice);
        CameraFixture::TearDown();
    }
    // Each call raises the taken count by one until the texture is released to the pool, directly
    // or by the code under test.
    RenderTexture* TakeShadowMap(int size = 256) { return m_Pool.GetTempBuffer(size, size, 1, kShadowFormatDepth, 0, 0, 1); }

    RecordingGfxDevice m_Device;
    GfxDevice* m_SavedDevice = nullptr;
    GraphicsCaps m_SavedCaps;
    RenderBufferManager m_Pool;
};
} // namespace

TEST_F(ShadowPoolTest, DisabledCollectionLogsAndTakesNoTexture)
{
    LogCapture log;
    // Runs twice to show that the message is logged on each call, not only on the first.
    for (int light = 0; light < 2; ++light)
    {
        RenderTexture* shadowMap = TakeShadowMap();
        ASSERT_NE(shadowMap, nullptr);
        ASSERT_EQ(m_Pool.GetTakenCount(), 1u);
        // With the stereo argument false the call gives the shadow map back itself, even though it
        // fails. The caller must not release it again.
        EXPECT_EQ(GetScreenSpaceShadowMaterial(shadowMap, false, m_Pool), nullptr);
        // The shadow map went back and no mask was taken.
        EXPECT_EQ(m_Pool.GetTakenCount(), 0u);
    }
    EXPECT_EQ(log.Count("Screenspace cascaded shadow map support is disabled in graphics settings"), 2u);
    // A stereo camera keeps its shadow map for the other eye.
    RenderTexture* shadowMap = TakeShadowMap();
    EXPECT_EQ(GetScreenSpaceShadowMaterial(shadowMap, true, m_Pool), nullptr);
    EXPECT_EQ(m_Pool.GetTakenCount(), 1u);
    m_Pool.ReleaseTempBuffer(shadowMap);
    // Two messages from the loop and one from the stereo call.
    EXPECT_EQ(log.Entries().size(), 3u);
}

TEST_F(ShadowPoolTest, CacheKeepsTheFirstEntryAndReturnsTextures)
{
    CameraShadowMapCache* cache = CameraShadowMapCache::Create(&m_Pool);
    RenderTexture* first = TakeShadowMap(128);
    RenderTexture* second = TakeShadowMap(256);
    CachedShadowMapData data;
    data.shadowTexture = first;
    data.count = 1;
    cache->Insert(7, data);
    data.shadowTexture = second;
    data.count = 2;
    // Key 7 is already present, so the first entry stays. The cache takes charge of the refused
    // texture and releases it, and the caller must not use it afterwards.
    cache->Insert(7, data);
    ASSERT_NE(cache->Find(7), nullptr);
    EXPECT_EQ(cache->Find(7)->shadowTexture, first);
    EXPECT_EQ(cache->Find(7)->count, 1);
    EXPECT_EQ(cache->Find(8), nullptr);
    // The refused record's texture is back in the pool; the cached one is still taken.
    EXPECT_EQ(m_Pool.GetTakenCount(), 1u);
    // Offering the cached texture itself again gives nothing back.
    data.shadowTexture = first;
    // Here the refused texture is also the cached one. Releasing it would let the pool hand it out
    // again while the entry still refers to it.
    cache->Insert(7, data);
    EXPECT_EQ(m_Pool.GetTakenCount(), 1u);
    // Clear is the step that returns cached textures to the pool.
    cache->Clear();
    EXPECT_EQ(cache->size(), 0u);
    EXPECT_EQ(m_Pool.GetTakenCount(), 0u);

    // Entries without textures only empty the cache.
    LogCapture log;
    // A default record has no texture, so Clear has nothing to release for it and must not log.
    cache->Insert(1, CachedShadowMapData());
    cache->Insert(2, CachedShadowMapData());
    cache->Clear();
    EXPECT_EQ(cache->size(), 0u);
    EXPECT_TRUE(log.Entries().empty());

    // Destroy leaves textures alone.
    RenderTexture* kept = TakeShadowMap();
    data.shadowTexture = kept;
    cache->Insert(3, data);
    // Only Clear gives textures back. Destroying a filled cache leaves its texture taken, so the
    // test releases it by hand.
    CameraShadowMapCache::Destroy(cache);
    EXPECT_EQ(m_Pool.GetTakenCount(), 1u);
    m_Pool.ReleaseTempBuffer(kept);
}

TEST_F(ShadowPoolTest, FilterSubShaderChoice)
{
    struct FilterCase
    {
        bool soft, inverse;
        const char* first;
        // The tags are listed by preference, and null means there is no further choice. Only the
        // soft inverse request has a fallback.
        const char* second;
    } const cases[] = {{true, true, "PCF_SOFT_FORCE_INV_PROJECTION_IN_PS", "PCF_SOFT"}, {true, false, "PCF_SOFT", nullptr},
        {false, true, "HardShadow_FORCE_INV_PROJECTION_IN_PS", nullptr}, {false, false, nullptr, nullptr}};
    for (const FilterCase& c : cases)
    {
        const char* tags[2];
        GetScreenSpaceShadowFilterTags(c.soft, c.inverse, tags);
        EXPECT_STREQ(tags[0], c.first);
        EXPECT_STREQ(tags[1], c.second);
    }

    // A shader with subshaders tagged hard-inverse (1) and soft (2): the soft-inverse request
    // falls back to soft, hard without the inverse projection takes subshader 0.
    const bool madeTags = GetShaderTagRegistry() == nullptr;
    // The registry may already exist from another test; only the one made here is cleaned up.
    if (madeTags)
        InitShaderTags();
    Object* object = Object::Produce(&ClassType::Shader, &ClassType::Shader, 0, kMemManager, kCreateObjectDefault);
    Shader* shader = static_cast<Shader*>(object);
    RuntimeShader* form = ONDREL_NEW(RuntimeShader, kMemShader)();
    // The position in this array becomes the subshader index. The null leaves subshader 0
    // untagged, as the default choice.
    const char* tagValues[3] = {nullptr, "HardShadow_FORCE_INV_PROJECTION_IN_PS", "PCF_SOFT"};
    for (const char* value : tagValues)
    {
        SubShader* subShader = ONDREL_NEW(SubShader, kMemShader)();
        subShader->AddPass(ONDREL_NEW(ShaderPass, kMemShader)(ShaderPass::kKindNormal));
        if (value != nullptr)
            subShader->GetTags()[GetShaderTagID("ShadowmapFilter")] = GetShaderTagID(value);
        form->AddSubShader(subShader);
    }
    shader->SetRuntimeShader(form);
    // PCF_SOFT_FORCE_INV_PROJECTION_IN_PS matches no subshader, so the second tag, PCF_SOFT, is
    // tried and found at index 2.
    EXPECT_EQ(ChooseScreenSpaceShadowSubShader(*shader, true, true), 2);
    EXPECT_EQ(ChooseScreenSpaceShadowSubShader(*shader, true, false), 2);
    EXPECT_EQ(ChooseScreenSpaceShadowSubShader(*shader, false, true), 1);
    EXPECT_EQ(ChooseScreenSpaceShadowSubShader(*shader, false, false), 0);
    // The shader goes before the tag registry whose IDs its subshaders hold.
    DeleteObjectInternal(object);
    if (madeTags)
        CleanupShaderTags();

    ShadowSettingsSnapshot settings;
    ShadowDeviceCaps caps;
    // The second argument is the light's shadow type: 2 asks for soft shadows and 1 does not. A
    // device that disallows soft shadows overrides the light.
    EXPECT_TRUE(ScreenSpaceSoftFilter(settings, 2, caps));
    EXPECT_FALSE(ScreenSpaceSoftFilter(settings, 1, caps));
    caps.disallowSoftShadows = true;
    EXPECT_FALSE(ScreenSpaceSoftFilter(settings, 2, caps));
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 1.0f, 0.3f, 100.0f);
    // Both conditions are needed: the flag has to be set and the projection has to be perspective.
    // An orthographic one gives false even with the flag.
    EXPECT_TRUE(ScreenSpaceForcesInverseProjection(true, projection));
    projection.SetOrtho(-1, 1, -1, 1, 0.1f, 10.0f);
    EXPECT_FALSE(ScreenSpaceForcesInverseProjection(true, projection));
    EXPECT_FALSE(ScreenSpaceForcesInverseProjection(false, Matrix4x4f()));
}

TEST(ScreenSpaceShadows, CornerRaysAndKeywords)
{
    const float far = 50.0f, fov = 60.0f, aspect = 1.5f;
    // Half the height of the far plane: 50 * tan(30 degrees) is about 28.87, and the half width is
    // 1.5 times that, about 43.30.
    const float t = far * std::tan(fov * 0.5f * 3.14159265f / 180.0f);
    // Corners run bottom left, bottom right, top right, top left, with z positive along the view.
    // All three functions must keep this order.
    const Vector3f expected[4] = {{-aspect * t, -t, far}, {aspect * t, -t, far}, {aspect * t, t, far}, {-aspect * t, t, far}};
    Vector3f implicitRays[4], customRays[4], monoRays[4];
    ComputeStereoImplicitShadowRays(fov, aspect, far, implicitRays);
    Matrix4x4f projection;
    projection.SetPerspective(fov, aspect, 0.3f, far);
    ComputeStereoCustomShadowRays(projection, far, customRays);
    // The mono rays do not depend on where the camera stands or turns.
    Matrix4x4f cameraToWorld;
    // An arbitrary move and turn; the result must still match the view-space corners, so both have
    // to cancel out.
    cameraToWorld.SetTR(Vector3f(3, -2, 7), Quaternionf(0.2f, 0.3f, 0.1f, 0.927f));
    ComputeMonoShadowRays(cameraToWorld, projection, far, monoRays);
    for (int k = 0; k < 4; ++k)
    {
        for (int axis = 0; axis < 3; ++axis)
        {
            EXPECT_NEAR(implicitRays[k][axis], expected[k][axis], 1e-3f) << k;
            EXPECT_NEAR(customRays[k][axis], expected[k][axis], 1e-2f) << k;
            EXPECT_NEAR(monoRays[k][axis], expected[k][axis], 2e-2f) << k;
        }
    }
    // An off-centre eye projection shifts its rays the same way.
    Matrix4x4f shifted = projection;
    shifted.Get(0, 2) = 0.1f;
    ComputeStereoCustomShadowRays(shifted, far, customRays);
    // The two bottom corners are mirror images, so their x values add up to twice the shift. With
    // a first matrix entry of about 1.155 each ray moves by 0.1 * 50 / 1.155, about 4.33, and the
    // sum is about 8.66.
    EXPECT_NEAR(customRays[0].x + customRays[1].x, 2.0f * 0.1f * far / projection.Get(0, 0), 1e-2f);
    EXPECT_NEAR(customRays[0].z, far, 1e-3f);

    ShaderKeywordSet keywords;
    // Everything starts enabled, so a keyword found off below was switched off by the call, not
    // merely left alone.
    for (int keyword = kKeywordShadowsDepth; keyword <= kKeywordShadowsSingleCascade; ++keyword)
        keywords.Enable(keyword);
    SetScreenSpaceCollectKeywords(keywords, 1, kShadowProjectionStableFit);
    EXPECT_TRUE(keywords.IsEnabled(kKeywordShadowsDepth));
    EXPECT_TRUE(keywords.IsEnabled(kKeywordShadowsSplitSpheres));
    EXPECT_FALSE(keywords.IsEnabled(kKeywordShadowsScreen));
    EXPECT_FALSE(keywords.IsEnabled(kKeywordShadowsSoft));
    EXPECT_TRUE(keywords.IsEnabled(kKeywordShadowsSingleCascade)); // not the collection pass's
    // The same set is reused: close fit must clear the split-spheres keyword that stable fit left
    // on.
    SetScreenSpaceCollectKeywords(keywords, 1, kShadowProjectionCloseFit);
    EXPECT_FALSE(keywords.IsEnabled(kKeywordShadowsSplitSpheres));

    // The lit pass: soft by the light alone, one of the three modes (screen).
    SetScreenSpaceLitKeywords(keywords, 2, kShadowProjectionStableFit);
    EXPECT_TRUE(keywords.IsEnabled(kKeywordShadowsSoft));
    EXPECT_TRUE(keywords.IsEnabled(kKeywordShadowsSplitSpheres));
    EXPECT_TRUE(keywords.IsEnabled(kKeywordShadowsScreen));
    EXPECT_FALSE(keywords.IsEnabled(kKeywordShadowsDepth));
    EXPECT_FALSE(keywords.IsEnabled(kKeywordShadowsCube));
    // Light type 1 and close fit must undo soft and split spheres from the call above, while the
    // screen mode stays.
    SetScreenSpaceLitKeywords(keywords, 1, kShadowProjectionCloseFit);
    EXPECT_FALSE(keywords.IsEnabled(kKeywordShadowsSoft));
    EXPECT_FALSE(keywords.IsEnabled(kKeywordShadowsSplitSpheres));
    EXPECT_TRUE(keywords.IsEnabled(kKeywordShadowsScreen));
}
