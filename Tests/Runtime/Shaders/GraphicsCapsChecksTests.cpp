/*
 * Checks the functions that judge a GraphicsCaps: the minimum-requirement message, the deferred
 * flags, the derived flags with their callbacks, the release of its strings and the format
 * fallback lookup. The requirement and deferred tests fill a local GraphicsCaps and pass it in.
 * The derived-flag and format tests edit the shared one from GetGraphicsCaps, under a
 * ScopedGraphicsCaps declared first. The format queries take no caps argument, so the test steers
 * them through the shared formatUsage table.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Core/CallbackArray.h"
#include "Runtime/Shaders/GraphicsCapsChecks.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
// The expected messages embed "TestGPU", so the renderer string here and those texts must change
// together.
GraphicsCaps MakeCaps(int level, int major, int minor, bool linear)
{
    GraphicsCaps caps;
    caps.rendererString = "TestGPU";
    caps.gles3ContextLevel = level;
    caps.majorVersion = major;
    caps.minorVersion = minor;
    caps.hasLinearRendering = linear;
    return caps;
}
} // namespace

TEST(GraphicsCapsChecks, MinimumRequirementsByRendererLevelAndVersion)
{
    // Each prefix stops just before the reported version, so a row appends its own major and
    // minor, as in es30 + "2.0".
    const std::string es30 = "OpenGL ES 3.0 is required. Your GPU (TestGPU) or OpenGL ES drivers only supports OpenGL ";
    const std::string es20 = "OpenGL ES 2.0 is required. Your GPU (TestGPU) or OpenGL ES drivers only supports OpenGL ";
    const std::string es31 = "OpenGL ES 3.1 is required. Your GPU (TestGPU) or OpenGL ES drivers only supports OpenGL ";
    const std::string noEs3 = "Your GPU (TestGPU) or driver doesn't support OpenGL ES 3";
    const std::string linear = "Your GPU (TestGPU) or driver doesn't support linear rendering";
    struct Case
    {
        // For renderer 11 the level picks the version demanded: level 2 wants 3.0, levels 3 and 4
        // want 3.1, and level 7 passes even with 1.0.
        int renderer, level, major, minor;
        bool linearSupported;
        int colorSpace;
        std::string expected;
    };
    // Version 0.0 has its own message on renderer 11, while renderer 8 reports it as an ordinary
    // "0.0". The row {17, 0, 1, 0, false, 1} breaks two rules, 3.2 and linear; getting the linear
    // text proves which check comes first. Colour spaces 0 and -1 do not ask for linear rendering.
    const Case cases[] = {
        {11, 2, 3, 0, true, 0, ""},
        {11, 2, 2, 0, true, 0, es30 + "2.0"},
        {11, 2, 0, 0, true, 0, noEs3},
        {8, 1, 2, 0, true, 0, ""},
        {8, 1, 1, 1, true, 0, es20 + "1.1"},
        {8, 1, 0, 0, true, 0, es20 + "0.0"},
        {11, 3, 3, 0, true, 0, es31 + "3.0"},
        {11, 4, 3, 0, true, 0, es31 + "3.0"},
        {11, 3, 3, 1, true, 0, ""},
        {11, 7, 1, 0, true, 0, ""},
        {17, 0, 3, 1, true, 0, "OpenGL 3.2 is required. Your GPU (TestGPU) or OpenGL drivers only supports OpenGL 3.1"},
        {17, 0, 3, 2, true, 0, ""},
        {16, 0, 0, 0, true, 0, ""},
        {4, 0, 0, 0, true, 0, ""},
        // Linear projects on devices without linear rendering fail first, except on the null device.
        {11, 2, 3, 0, false, 1, linear},
        {17, 0, 1, 0, false, 1, linear},
        {16, 0, 0, 0, false, 1, linear},
        {4, 0, 0, 0, false, 1, ""},
        {11, 2, 3, 0, false, 0, ""},
        {11, 2, 3, 0, false, -1, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.renderer << " level " << c.level << " " << c.major << "." << c.minor);
        const GraphicsCaps caps = MakeCaps(c.level, c.major, c.minor, c.linearSupported);
        EXPECT_EQ(std::string(CheckMinimumGraphicsRequirements(caps, c.renderer, c.colorSpace).c_str()), c.expected);
    }
}

TEST(GraphicsCapsChecks, RecordingDeviceProfilesPass)
{
    for (int renderer : {8, 11, 16, 17})
    {
        GraphicsCaps caps;
        RecordingGfxDevice::ApplyCapsProfile(caps, renderer);
        // Set after the profile is applied, because colour space 1 below fails on these renderers
        // without it.
        caps.hasLinearRendering = true;
        EXPECT_STREQ(CheckMinimumGraphicsRequirements(caps, renderer, 1).c_str(), "") << renderer;
    }
}

TEST(GraphicsCapsChecks, DeferredFlagsNeedMemoryCapsAndTargets)
{
    struct Case
    {
        int renderer;
        uint32_t shaderCaps;
        bool backend, metalFlag;
        int mrt;
        int32_t memory;
        bool prePass, deferred;
    };
    // Memory of 449 turns both flags off and 450 turns them on, yet 0 passes as well. Three render
    // targets instead of four cost deferred but not the pre-pass loop. On renderer 16 the Metal
    // flag decides deferred alone.
    const Case cases[] = {
        {11, 0x80, true, false, 4, 449, false, false},
        {11, 0x80, true, false, 4, 450, true, true},
        {11, 0x80, true, false, 4, 0, true, true},
        {11, 0x80, true, false, 3, 450, true, false},
        {11, 0x7F, true, false, 4, 4096, false, false},
        {11, 0x80, false, false, 4, 4096, false, false},
        {16, 0xCFF7, true, false, 8, 4096, true, false},
        {16, 0xCFF7, true, true, 8, 4096, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.renderer << " memory " << c.memory << " mrt " << c.mrt);
        GraphicsCaps caps;
        caps.shaderCaps = c.shaderCaps;
        caps.hasDeferredRenderingBackend = c.backend;
        caps.metalHasDeferredShading = c.metalFlag;
        caps.maxMRTs = c.mrt;
        caps.hasPrePassRenderLoop = !c.prePass; // overwritten either way
        // Both flags start as the opposite of the expected result, so a flag the update leaves
        // untouched fails the row.
        caps.hasDeferred = !c.deferred;
        UpdateGraphicsCapsDeferredFlags(caps, c.renderer, c.memory);
        EXPECT_EQ(caps.hasPrePassRenderLoop, c.prePass);
        EXPECT_EQ(caps.hasDeferred, c.deferred);
    }
}

namespace
{
// The registered callback is a plain function without arguments, so its count has to live outside
// the test; the test resets it before use.
int g_CapsChangedCalls = 0;
void CountCapsChanged()
{
    ++g_CapsChangedCalls;
}
} // namespace

TEST(GraphicsCapsChecks, DerivedFlagsRunTheCallbacksOnceAndStringsAreReleased)
{
    ScopedGraphicsCaps saved;
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.hasBlendAdvanced = true;
    g_CapsChangedCalls = 0;
    EngineCallbackLists::Get().graphicsCapsFinal.Register(&CountCapsChanged);
    UpdateGraphicsCapsDerivedFlags(caps);
    // Unregistered so that later updates in this process no longer reach the counter.
    EngineCallbackLists::Get().graphicsCapsFinal.Unregister(&CountCapsChanged);
    EXPECT_EQ(g_CapsChangedCalls, 1);
    EXPECT_TRUE(caps.hasAdvancedBlending);

    caps.rendererString = "a renderer name longer than any inline buffer of an engine string";
    caps.vendorString = "vendor";
    caps.driverVersionString = "driver";
    caps.fixedVersionString = "fixed";
    caps.driverLibraryString = "library";
    FreeGraphicsCapsContents(caps);
    for (const core::string* s : {&caps.rendererString, &caps.vendorString, &caps.driverVersionString, &caps.fixedVersionString,
             &caps.driverLibraryString})
    {
        EXPECT_TRUE(s->empty());
        // An emptied string could still hold its heap block. The 65-character renderer name would
        // then report a capacity above 15, so this bound shows the memory was given back.
        EXPECT_LE(s->capacity(), 15u);
    }
}

TEST(GraphicsCapsChecks, FormatFallbackChainsOverTheFormatTable)
{
    ScopedGraphicsCaps saved;
    GraphicsCaps& caps = GetGraphicsCaps();
    // With every usage word at zero, each answer below comes from bits this test sets itself.
    for (uint32_t& usage : caps.formatUsage)
        usage = 0;
    // R8 UNorm falls back to RGBA8 UNorm, which ends its chain.
    ASSERT_EQ(GetGfxFormatDesc(kGfxR8UNorm).fallbackFormat, static_cast<uint32_t>(kGfxRGBA8UNorm));
    ASSERT_EQ(GetGfxFormatDesc(kGfxRGBA8UNorm).fallbackFormat, 0u);
    EXPECT_EQ(GetSampleableFormat(kGfxR8UNorm), kGfxNone);
    EXPECT_FALSE(IsFormatSupported(kGfxR8UNorm, 1, kGfxUsageSample)) << "a chain ending in 0 is unsupported";

    // RGBA8 gets sampling but not blending, so the same chain from R8 resolves for one usage and
    // ends at kGfxNone for the other.
    caps.formatUsage[kGfxRGBA8UNorm] = 1u << kGfxUsageSample | 1u << kGfxUsageRender;
    EXPECT_EQ(GetSampleableFormat(kGfxR8UNorm), kGfxRGBA8UNorm);
    EXPECT_EQ(GetSupportedFallbackFormat(kGfxR8UNorm, kGfxUsageBlend), kGfxNone);
    // Here R8 can be sampled through its fallback alone: mode 1 accepts that, modes 0 and 2 do
    // not.
    EXPECT_FALSE(IsFormatSupportedForSampling(kGfxR8UNorm, 0));
    EXPECT_TRUE(IsFormatSupportedForSampling(kGfxR8UNorm, 1));
    EXPECT_FALSE(IsFormatSupportedForSampling(kGfxR8UNorm, 2));
    EXPECT_FALSE(IsFormatSupportedForRandomWrite(kGfxR8UNorm, 1));

    // Bit 6 is the one rendering kind 2 asks for, 4 + 2.
    caps.formatUsage[kGfxR8UNorm] = 1u << kGfxUsageSample | 1u << kGfxUsageRandomWrite | 1u << kGfxUsageBlend | 1u << 6;
    EXPECT_EQ(GetSampleableFormat(kGfxR8UNorm), kGfxR8UNorm);
    EXPECT_TRUE(IsFormatSupportedForRandomWrite(kGfxR8UNorm, 0));
    EXPECT_TRUE(IsFormatSupportedForBlending(kGfxR8UNorm, 0));
    EXPECT_TRUE(IsFormatSupported(kGfxR8UNorm, 2, kGfxUsageSample)) << "a format with the bit answers in any mode";
    EXPECT_EQ(GetSampleableFormat(kGfxNone), kGfxNone);
    // A value past the end of the format table must answer kGfxNone instead of being used as an
    // index.
    EXPECT_EQ(GetSampleableFormat(static_cast<GfxFormat>(kGfxFormatCount + 5)), kGfxNone);

    // Rendering kinds 0 to 3 ask bits 4 to 7.
    EXPECT_TRUE(IsFormatSupportedForRendering(kGfxRGBA8UNorm, 0));
    EXPECT_FALSE(IsFormatSupportedForRendering(kGfxRGBA8UNorm, 2));
    EXPECT_TRUE(IsFormatSupportedForRendering(kGfxR8UNorm, 2));
    // Kinds outside 0 to 3 are refused, not shifted: 4 would otherwise ask bit 8, and -1 would ask
    // bit 3.
    EXPECT_FALSE(IsFormatSupportedForRendering(kGfxR8UNorm, 4));
    EXPECT_FALSE(IsFormatSupportedForRendering(kGfxR8UNorm, -1));
}
