/*
 * Checks shadow map setup from sizing to shading: resolution and format choice, cascade count, the
 * prepared job header, split distances, fade values, shader parameters and keywords. Several tests
 * run a table of inputs with worked-out results through one function, and PrepareShadowMap is
 * tested with the separate choices combined. NaN, negative, huge and out-of-range inputs sit
 * beside ordinary ones, because each must give a defined result. Within a test, caps, settings,
 * camera and keyword objects are often changed step by step and reused, so the order of the
 * assertions matters.
 */
#include "Runtime/Camera/Shadows/ShadowMaps.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Tests/Runtime/Camera/Shadows/ShadowTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

using namespace shadowtest;

namespace
{
// One row of the resolution table. The initialisers are positional, so a new or moved field shifts
// the meaning of every row.
struct ResolutionCase
{
    int lightType;
    // Fraction of the viewport the light covers on each axis. The type 1 rows leave it at zero and
    // still get full sizes, since their size comes from the viewport alone.
    Vector2f projected;
    // Number of halvings applied after the memory table: 4096 with shift 1 gives 2048, and 2048
    // with shift 2 gives 512.
    int shift;
    // A positive value replaces the size derived from the screen and is rounded up to a power of
    // two, so 1000 gives 1024. The rows with -1 use the derived size.
    int custom;
    // Upper limit for custom sizes too: 5000 rounds up to 8192 and is then cut to 4096.
    int deviceMax;
    float vram;
    float viewportWidth, viewportHeight;
    int expected;
};
} // namespace

// The lower limit depends on the type: a custom size of 10 rounds up to 16, which type 0 keeps
// while type 1 is raised to 32. The last row asks for 0x7FFFFFFF, whose next power of two is 2^31;
// that does not fit a signed int, so the limit has to be applied before narrowing.
TEST(ShadowMaps, ResolutionTable)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const ResolutionCase cases[] = {
        {1, {0, 0}, 0, 1000, 4096, 512, 1920, 1080, 1024},
        {1, {0, 0}, 0, 5000, 4096, 512, 1920, 1080, 4096},
        {1, {0, 0}, 0, 10, 4096, 512, 1920, 1080, 32},
        {0, {0, 0}, 0, 10, 4096, 512, 1920, 1080, 16},
        // nextPow2(3.8 × 1920 = 7296) = 8192, then the memory table.
        {1, {0, 0}, 0, -1, 8192, 512, 1920, 1080, 4096},
        {1, {0, 0}, 0, -1, 8192, 256, 1920, 1080, 2048},
        {1, {0, 0}, 1, -1, 8192, 512, 1920, 1080, 2048},
        {1, {0, 0}, 1, -1, 8192, 256, 1920, 1080, 1024},
        {1, {0, 0}, 0, -1, 1024, 512, 1920, 1080, 1024}, // the device limit
        // Spot: 2 × max(0.25 × 1920, 0.5 × 1080) = 1080 → 2048 at most, 1024 with little memory.
        {0, {0.25f, 0.5f}, 0, -1, 8192, 512, 1920, 1080, 2048},
        {0, {0.25f, 0.5f}, 2, -1, 8192, 512, 1920, 1080, 512},
        {0, {0.25f, 0.5f}, 0, -1, 8192, 256, 1920, 1080, 1024},
        // Point: max(0.25 × 1920, 0.5 × 1080) = 540 → 1024, 512 with little memory.
        {2, {0.25f, 0.5f}, 0, -1, 8192, 512, 1920, 1080, 1024},
        {2, {0.25f, 0.5f}, 0, -1, 8192, 256, 1920, 1080, 512},
        {2, {0.001f, 0.001f}, 0, -1, 8192, 512, 1920, 1080, 16},
        {3, {1, 1}, 0, -1, 8192, 512, 1920, 1080, 128},
        // Sizes that are NaN, huge or negative take the minimum or the maximum, never overflow.
        {0, {nan, nan}, 0, -1, 8192, 512, 1920, 1080, 16},
        {0, {1e30f, 1e30f}, 0, -1, 8192, 512, 1920, 1080, 2048},
        {2, {-5.0f, -5.0f}, 0, -1, 8192, 512, 1920, 1080, 16},
        {1, {0, 0}, 0, -1, 8192, 512, nan, nan, 32},
        {1, {0, 0}, 0, -1, 8192, 512, 1e30f, 1e30f, 4096},
        {1, {0, 0}, 0, 0x7FFFFFFF, 8192, 512, 1920, 1080, 8192},
    };
    for (const ResolutionCase& c : cases)
    {
        CameraShadowParams camera;
        camera.viewportWidth = c.viewportWidth;
        camera.viewportHeight = c.viewportHeight;
        ShadowDeviceCaps caps;
        // Both limits get the same value, so a row needs no knowledge of whether its light type
        // uses a flat texture or a cube map.
        caps.maxRenderTextureSize = caps.maxCubeMapSize = c.deviceMax;
        caps.videoMemoryMB = c.vram;
        EXPECT_EQ(ChooseShadowResolution(camera, c.lightType, c.projected, c.shift, c.custom, caps), c.expected)
            << "type " << c.lightType << " custom " << c.custom << " shift " << c.shift << " projected " << c.projected.x;
    }
    EXPECT_EQ(NextPowerOfTwo64(7296), 8192u);
    // 2^31 + 1 rounds up to 2^32, which a 32-bit result would wrap to 0.
    EXPECT_EQ(NextPowerOfTwo64((1ull << 31) + 1), 1ull << 32);
}

// The caps are changed cumulatively. Each format added below is preferred over those already
// enabled, so the sequence pins down the order of preference and not just the support checks.
TEST(ShadowMaps, FormatsCascadesAndPossibility)
{
    ShadowDeviceCaps caps;
    caps.nativeCubeShadowMaps = true;
    EXPECT_EQ(ChooseShadowFormat(kLightPoint, caps), kShadowFormatShadowMap);
    caps.nativeCubeShadowMaps = false;
    caps.renderTextureFormat[kShadowFormatRHalf] = true;
    EXPECT_EQ(ChooseShadowFormat(kLightPoint, caps), kShadowFormatRHalf);
    caps.renderTextureFormat[kShadowFormatRGFloat] = true;
    EXPECT_EQ(ChooseShadowFormat(kLightPoint, caps), kShadowFormatRGFloat);
    caps.renderTextureFormat[kShadowFormatRFloat] = true;
    EXPECT_EQ(ChooseShadowFormat(kLightPoint, caps), kShadowFormatRFloat);
    // With this flag the float formats enabled above no longer count: the result is none until
    // Color32 is supported as well.
    caps.cubeShadowsInColor = true;
    EXPECT_EQ(ChooseShadowFormat(kLightPoint, caps), kShadowFormatNone);
    caps.renderTextureFormat[kShadowFormatColor32] = true;
    EXPECT_EQ(ChooseShadowFormat(kLightPoint, caps), kShadowFormatColor32);
    // Refuses point lights even though Color32 is still usable; the spot light in the next check
    // keeps its format.
    caps.pointLightShadows = false;
    EXPECT_EQ(ChooseShadowFormat(kLightPoint, caps), kShadowFormatNone);
    EXPECT_EQ(ChooseShadowFormat(kLightSpot, caps), kShadowFormatShadowMap);
    caps.nativeShadowMaps = false;
    EXPECT_EQ(ChooseShadowFormat(kLightDirectional, caps), kShadowFormatDepth);

    // A point light with no usable format gets no shadow map, and nothing is logged.
    ShadowDeviceCaps none;
    // Has to exist before PrepareShadowMap is called, so that a message from the refusal would be
    // captured and fail the check on the entries below.
    LogCapture log;
    CameraShadowParams camera = MakeShadowCamera(Vector3f());
    ShadowLight point(kLightPoint);
    const AABB receivers(Vector3f(0, 0, -10), Vector3f(5, 5, 5));
    ShadowMapRequest request;
    request.light = point.light;
    request.receiverBounds = &receivers;
    request.casterCount = 1;
    EXPECT_EQ(PrepareShadowMap(camera, request, ShadowSettingsSnapshot(), none), nullptr);
    ShaderKeywordSet keywords;
    keywords.Enable(kKeywordShadowsCube);
    keywords.Enable(kKeywordShadowsSoft);
    ClearShadowKeywords(keywords);
    EXPECT_TRUE(keywords.IsEmpty());
    EXPECT_TRUE(log.Entries().empty());

    ShadowSettingsSnapshot settings;
    settings.qualityShadowCascades = 4;
    settings.tierCascades = true;
    EXPECT_EQ(ChooseCascadeCount(kLightDirectional, false, settings), 4);
    // The second argument forces a single cascade whatever the quality setting says.
    EXPECT_EQ(ChooseCascadeCount(kLightDirectional, true, settings), 1);
    EXPECT_EQ(ChooseCascadeCount(kLightSpot, false, settings), 1);
    settings.qualityShadowCascades = 3;
    EXPECT_EQ(ChooseCascadeCount(kLightDirectional, false, settings), 3);
    // Counts outside 1 to 4 fall back to one cascade and are not clamped to the nearest limit: 5
    // gives 1, not 4.
    for (int bad : {0, 5, -1, 1000})
    {
        settings.qualityShadowCascades = bad;
        EXPECT_EQ(ChooseCascadeCount(kLightDirectional, false, settings), 1) << bad;
    }
    settings.qualityShadowCascades = 4;
    settings.tierCascades = false;
    EXPECT_EQ(ChooseCascadeCount(kLightDirectional, false, settings), 1);

    // A zero shadow distance matters only when the first argument is true, while qualityShadows of
    // 0 refuses in either case.
    ShadowSettingsSnapshot zeroDistance;
    zeroDistance.qualityShadowDistance = 0.0f;
    const ShadowDeviceCaps full = FullShadowCaps();
    EXPECT_TRUE(ShadowsPossible(false, zeroDistance, full));
    EXPECT_FALSE(ShadowsPossible(true, zeroDistance, full));
    zeroDistance.qualityShadows = 0;
    EXPECT_FALSE(ShadowsPossible(false, zeroDistance, full));
    // The device's own caps: comparison sampling, sizes, formats and memory carried over.
    GraphicsCaps graphics;
    graphics.hasNativeShadowMaps = graphics.hasShadowSamplers = graphics.hasNativeDepthTexture = true;
    graphics.maxRenderTextureSize = 2048;
    graphics.maxCubeMapSize = 1024;
    graphics.videoMemoryMB = 300.0f;
    // Clears the whole table first, so RHalf is the one supported format and the false result for
    // RFloat does not depend on defaults.
    for (bool& format : graphics.supportsRenderTextureFormat)
        format = false;
    graphics.supportsRenderTextureFormat[kShadowFormatRHalf] = true;
    const ShadowDeviceCaps fromDevice = ShadowDeviceCapsFromGraphicsCaps(graphics);
    EXPECT_TRUE(fromDevice.nativeShadowMaps);
    EXPECT_TRUE(fromDevice.shadowMaps);
    EXPECT_EQ(fromDevice.maxRenderTextureSize, 2048);
    EXPECT_EQ(fromDevice.maxCubeMapSize, 1024);
    EXPECT_EQ(fromDevice.videoMemoryMB, 300.0f);
    EXPECT_TRUE(fromDevice.renderTextureFormat[kShadowFormatRHalf]);
    EXPECT_FALSE(fromDevice.renderTextureFormat[kShadowFormatRFloat]);

    // Differs from the full caps in this one flag, so the refusal can be traced to it.
    ShadowDeviceCaps noNpot = full;
    noNpot.npotRenderTextures = false;
    EXPECT_FALSE(ShadowsPossible(false, ShadowSettingsSnapshot(), noNpot));
}

// Follows one directional light through PrepareShadowMap, first with valid input and then with one
// input spoiled at a time.
TEST(ShadowMaps, PrepareShadowMapSizesAndRefusals)
{
    CameraShadowParams camera = MakeShadowCamera(Vector3f());
    const ShadowDeviceCaps caps = FullShadowCaps();
    ShadowLight sun(kLightDirectional, Vector3f(), Vector3f(0, -1, 0.2f));
    sun.light->m_Shadows.m_Resolution = 2; // high: shift 1 → 2048
    // Centre and half size, so the box spans -15 to -5 in z, in front of a camera at the origin
    // looking down -z.
    const AABB receivers(Vector3f(0, 0, -10), Vector3f(5, 5, 5));
    ShadowMapRequest request;
    request.light = sun.light;
    request.receiverBounds = &receivers;
    request.casterCount = 3;
    ShadowSettingsSnapshot settings;
    settings.tierCascades = true;

    struct
    {
        int cascades;
        // Two cascades halve the height, whereas one and four keep the square.
        int width, height;
    } const layouts[] = {{1, 2048, 2048}, {2, 2048, 1024}, {4, 2048, 2048}};
    for (const auto& layout : layouts)
    {
        settings.qualityShadowCascades = layout.cascades;
        ShadowMapJobHeader* header = PrepareShadowMap(camera, request, settings, caps);
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->cascadeCount, layout.cascades);
        EXPECT_EQ(header->width, layout.width);
        EXPECT_EQ(header->height, layout.height);
        EXPECT_EQ(header->textureFormat, kShadowFormatShadowMap);
        EXPECT_EQ(header->depthFormat, kShadowDepth16);
        // The header holds its own reference to the light: one from the test plus one from the
        // header. Without the Release below, the next pass would find 3.
        EXPECT_EQ(sun.light->GetRefCount(), 2);
        header->Release();
    }
    // Shows that releasing the headers also gave back their references to the light.
    EXPECT_EQ(sun.light->GetRefCount(), 1);

    // Nothing to receive or to cast, a camera of no size or shadow distance: no shadow map.
    ShadowMapRequest noCasters = request;
    noCasters.casterCount = 0;
    EXPECT_EQ(PrepareShadowMap(camera, noCasters, settings, caps), nullptr);
    MinMaxAABB empty;
    // AABB takes a centre and half size, so the default minimum and maximum are converted by hand.
    const AABB emptyBox((empty.m_Min + empty.m_Max) * 0.5f, (empty.m_Max - empty.m_Min) * 0.5f);
    ShadowMapRequest noReceivers = request;
    // The request stores only a pointer, so the box must outlive the call.
    noReceivers.receiverBounds = &emptyBox;
    EXPECT_EQ(PrepareShadowMap(camera, noReceivers, settings, caps), nullptr);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (float bad : {0.0f, nan, -3.0f})
    {
        CameraShadowParams broken = camera;
        broken.viewportWidth = bad;
        EXPECT_EQ(PrepareShadowMap(broken, request, settings, caps), nullptr);
        // Restores the valid width, so that the shadow distance is the only bad value in the
        // second check.
        broken = camera;
        broken.shadowDistance = bad;
        EXPECT_EQ(PrepareShadowMap(broken, request, settings, caps), nullptr);
    }
    // A light's NaN bias becomes 0 rather than reaching the shaders.
    sun.light->m_Shadows.m_Bias = nan;
    ShadowMapJobHeader* header = PrepareShadowMap(camera, request, settings, caps);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->bias, 0.0f);
    header->Release();
}

// Uses a near distance of 0.5 and a far distance of 40.5, a range of 40, so a ratio of 0.25 lands
// at 0.5 + 10 = 10.5. Both outputs have five entries whatever the count, and entries past the last
// cascade keep growing by 1 % so that they stay increasing.
TEST(ShadowMaps, SplitDistances)
{
    struct SplitCase
    {
        int count;
        float split2;
        Vector3f split4;
        // Boundaries as fractions of the range. Beyond the count they are powers of 1.01, such as
        // 1.0201 and 1.030301.
        float ratios[5];
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const SplitCase cases[] = {
        {1, 0.3f, {}, {0, 1, 1.01f, 1.0201f, 1.030301f}},
        {2, 0.25f, {}, {0, 0.25f, 1, 1.01f, 1.0201f}},
        {4, 0.3f, {0.1f, 0.2f, 0.5f}, {0, 0.1f, 0.2f, 0.5f, 1}},
        // Fractions outside [0, 1] are clamped, a decreasing one takes the one before, NaN too.
        {4, 0.3f, {0.5f, 0.2f, 0.7f}, {0, 0.5f, 0.5f, 0.7f, 1}},
        {4, 0.3f, {-1.0f, 2.0f, nan}, {0, 0, 1, 1, 1}},
        {2, nan, {}, {0, 0, 1, 1.01f, 1.0201f}},
        // A count outside 1–4 is one cascade.
        {9, 0.3f, {}, {0, 1, 1.01f, 1.0201f, 1.030301f}},
    };
    for (const SplitCase& c : cases)
    {
        ShadowSettingsSnapshot settings;
        settings.cascade2Split = c.split2;
        settings.cascade4Split = c.split4;
        float distances[5], ratios[5];
        ComputeSplitDistances(c.count, 0.5f, 40.5f, settings, distances, ratios);
        // Repeats the fallback for a bad count, so that the row with 9 is checked as one cascade.
        const int count = c.count >= 1 && c.count <= 4 ? c.count : 1;
        for (int i = 0; i < 5; ++i)
        {
            EXPECT_NEAR(ratios[i], c.ratios[i], 1e-5f) << "count " << c.count << " entry " << i;
            // Past the count, the distance itself grows by 1 %, not the ratio: after 40.5 comes
            // 40.905, whereas 0.5 + 40 × 1.01 would give 40.9.
            const float expected = i <= count ? 0.5f + 40.0f * c.ratios[i] : distances[i - 1] * 1.01f;
            EXPECT_NEAR(distances[i], expected, 1e-4f) << "count " << c.count << " entry " << i;
        }
    }
}

// The factor k shrinks from 0.4 to 0 as the angle goes from 0 to 180 degrees. Angles outside that
// range are clamped, so 200 gives 0 and -90 gives 0.4; with the first argument true the angle is
// ignored.
TEST(ShadowMaps, FadeSphereAndFadeVector)
{
    EXPECT_FLOAT_EQ(ShadowFadeSphereK(false, 60.0f), 0.4f * (1.0f - 60.0f / 180.0f));
    EXPECT_FLOAT_EQ(ShadowFadeSphereK(false, 200.0f), 0.0f);
    EXPECT_FLOAT_EQ(ShadowFadeSphereK(false, -90.0f), 0.4f);
    EXPECT_FLOAT_EQ(ShadowFadeSphereK(true, 60.0f), 0.4f);

    CameraShadowParams camera = MakeShadowCamera(Vector3f(1, 2, 3), 90.0f);
    camera.shadowDistance = 20.0f;
    ComputeCameraShadowFade(kShadowProjectionStableFit, camera);
    const float k = 0.2f; // 0.4 × (1 − 90 / 180)
    EXPECT_TRUE(camera.useSphereFade);
    // With k = 0.2 and distance 20 the radius is 16 and the centre lies 4 in front of the camera.
    // The far side of the sphere is therefore still 20 away.
    EXPECT_NEAR(camera.fadeRadius, (1.0f - k) * 20.0f, 1e-5f);
    // The camera looks down −z, so the centre moves k × distance along −z.
    EXPECT_NEAR(camera.fadeCenter.z, 3.0f - k * 20.0f, 1e-5f);
    Vector4f centerAndType;
    float distance, fadeDistance;
    GetShadowFadeSphere(camera, centerAndType, distance, fadeDistance);
    EXPECT_EQ(centerAndType.w, 1.0f);
    EXPECT_EQ(distance, 20.0f);
    EXPECT_NEAR(fadeDistance, 16.0f, 1e-5f);
    // Reuses the camera that already holds a fade sphere, so the call must overwrite the earlier
    // values. The radius becomes huge, and the reported fade distance returns to the full 20.
    ComputeCameraShadowFade(kShadowProjectionCloseFit, camera);
    EXPECT_FALSE(camera.useSphereFade);
    EXPECT_EQ(camera.fadeRadius, 1e15f);
    GetShadowFadeSphere(camera, centerAndType, distance, fadeDistance);
    EXPECT_EQ(centerAndType.w, 0.0f);
    EXPECT_EQ(fadeDistance, 20.0f);

    Vector4f fade;
    ComputeShadowFade(100.0f, fade, 0.75f, 20.0f, 16.0f);
    // The fade starts a fifth of the shadow distance before its end: 16 - 4 = 12. That gives z =
    // 0.25 and w = -3, so d × z + w runs from 0 at 12 to 1 at 16.
    const float start = 16.0f - 0.2f * 20.0f;
    EXPECT_FLOAT_EQ(fade.x, 0.25f);
    EXPECT_FLOAT_EQ(fade.y, 5.0f);
    EXPECT_FLOAT_EQ(fade.z, 1.0f / (16.0f - start));
    EXPECT_FLOAT_EQ(fade.w, -start / (16.0f - start));
    // A fade distance of zero is a separate case: z = 0 and w = 1 make d × z + w equal 1 at every
    // distance.
    ComputeShadowFade(100.0f, fade, 1.0f, 20.0f, 0.0f);
    EXPECT_EQ(fade.x, 0.0f);
    EXPECT_TRUE(std::isinf(fade.y));
    EXPECT_EQ(fade.z, 0.0f);
    EXPECT_EQ(fade.w, 1.0f);
}

TEST(ShadowMaps, ShaderParametersAndKeywords)
{
    Matrix4x4f worldToShadow[4];
    for (int i = 0; i < 4; ++i)
    {
        // Halves the x scale for each cascade, giving 1, 0.5, 0.25 and 0.125.
        worldToShadow[i].SetScale(Vector3f(1.0f / float(1 << i), 1, 1));
    }
    // Five boundaries describe four cascades: near takes entries 0 to 3 and far takes entries 1 to
    // 4, so the far value of one cascade is the near value of the next.
    const float splits[5] = {0.3f, 5, 10, 20, 40};
    // The w component is already the squared radius and is passed on unchanged: 16 stays 16 in
    // splitSqRadii.
    const Vector4f spheres[4] = {{1, 2, 3, 4}, {5, 6, 7, 16}, {0, 0, 0, 64}, {0, 0, 0, 256}};
    ShadowShaderParams params;
    ShaderKeywordSet keywords;
    SetShadowShaderParams(worldToShadow, 4, splits, spheres, params, keywords);
    EXPECT_FALSE(keywords.IsEnabled(kKeywordShadowsSingleCascade));
    EXPECT_EQ(params.lightSplitsNear.x, 0.3f);
    EXPECT_EQ(params.lightSplitsNear.w, 20.0f);
    EXPECT_EQ(params.lightSplitsFar.x, 5.0f);
    EXPECT_EQ(params.lightSplitsFar.w, 40.0f);
    EXPECT_EQ(params.splitSqRadii.y, 16.0f);
    EXPECT_EQ(params.splitSpheres[1].x, 5.0f);
    EXPECT_FLOAT_EQ(params.cascadeScales.x, 1.0f);
    // The scale of cascade 0 divided by that of this cascade, so about 2 here and about 8 for the
    // last. The small term on both sides keeps the division finite for a zero scale.
    EXPECT_NEAR(params.cascadeScales.y, (1.0f + 1e-6f) / (0.5f + 1e-6f), 1e-5f);
    EXPECT_NEAR(params.cascadeScales.w, (1.0f + 1e-6f) / (0.125f + 1e-6f), 1e-4f);
    SetShadowShaderParams(worldToShadow, 1, splits, spheres, params, keywords);
    EXPECT_TRUE(keywords.IsEnabled(kKeywordShadowsSingleCascade));

    // Soft needs shadow type 2 and permission. Split spheres need a directional light, projection
    // 1 and a shadow type other than 0, as the last row shows.
    struct KeywordCase
    {
        int lightType, shadowType, projection;
        bool screen, softAllowed;
        bool soft, split;
        int only; // the one of SCREEN, CUBE, DEPTH set
    };
    const KeywordCase cases[] = {
        {kLightDirectional, 2, 1, true, true, true, true, kKeywordShadowsScreen},
        {kLightDirectional, 2, 1, false, false, false, true, kKeywordShadowsDepth},
        {kLightDirectional, 1, 0, false, true, false, false, kKeywordShadowsDepth},
        {kLightPoint, 2, 1, false, true, true, false, kKeywordShadowsCube},
        {kLightSpot, 1, 1, false, true, false, false, kKeywordShadowsDepth},
        {kLightDirectional, 0, 1, false, true, false, false, kKeywordShadowsDepth},
    };
    for (const KeywordCase& c : cases)
    {
        ShaderKeywordSet set;
        // All three are enabled beforehand, so the check also proves that the call switches off
        // the two that do not apply.
        set.Enable(kKeywordShadowsScreen);
        set.Enable(kKeywordShadowsCube);
        set.Enable(kKeywordShadowsDepth);
        SetShadowKeywords(set, c.lightType, c.shadowType, c.projection, c.screen, c.softAllowed);
        EXPECT_EQ(set.IsEnabled(kKeywordShadowsSoft), c.soft);
        EXPECT_EQ(set.IsEnabled(kKeywordShadowsSplitSpheres), c.split);
        for (int keyword : {kKeywordShadowsScreen, kKeywordShadowsCube, kKeywordShadowsDepth})
            EXPECT_EQ(set.IsEnabled(keyword), keyword == c.only) << "light " << c.lightType << " keyword " << keyword;
    }
    ShadowDeviceCaps caps;
    // The baseline that passes. Each refusal after it changes one input: the third argument, the
    // fourth, or the device flag.
    EXPECT_TRUE(SoftShadowsAllowed(true, true, 2, 10.0f, caps));
    EXPECT_FALSE(SoftShadowsAllowed(true, true, 1, 10.0f, caps));
    EXPECT_FALSE(SoftShadowsAllowed(true, true, 2, 0.0f, caps));
    caps.disallowSoftShadows = true;
    EXPECT_FALSE(SoftShadowsAllowed(true, true, 2, 10.0f, caps));
}
