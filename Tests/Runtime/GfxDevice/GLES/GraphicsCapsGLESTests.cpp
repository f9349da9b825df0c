/*
 * Checks capability detection against a scripted driver, so that versions, limits, strings and
 * extensions no single real driver would report can be tried. A test edits the fixture's driver,
 * calls Detect to parse a command line and initialise a new wrapper and caps, and then reads the
 * caps. Driver edits stay in place until the test overwrites them, so later steps in a test build
 * on earlier ones. Format usage is a sum of bits: 2 sampled, 4 random write, 8 blended, 16
 * rendered.
 */
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Console/Console.h"
#include "Runtime/GfxDevice/GLES/GLWrapperGLES.h"
#include "Runtime/GfxDevice/GLES/GraphicsCapsGLES.h"
#include "Runtime/GfxDevice/GLES/TranslationTablesGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Utilities/CommandLine.h"
#include "Tests/Support/ScriptedGLDriver.h"

namespace
{
// Members are destroyed in reverse order of declaration, so the wrapper goes before the caps it
// was initialised with, and both go before the console capture and the driver.
class GraphicsCapsGLESScripted : public ::testing::Test
{
protected:
    // A driver of GL ES 3.2 with generous limits.
    void SetUp() override
    {
        // Most limits lie above the engine's own maximum, for example 32 vertex attributes against
        // 15, so that clamping shows. Tests that need another version or a bad answer overwrite
        // entries or replace the whole map.
        driver.integers = {{GL_MAJOR_VERSION, 3}, {GL_MINOR_VERSION, 2}, {GL_MAX_SAMPLES, 8}, {GL_MAX_VERTEX_ATTRIBS, 32},
            {GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, 256}, {GL_MAX_COLOR_ATTACHMENTS, 16}, {GL_MAX_UNIFORM_BUFFER_BINDINGS, 200},
            {GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS, 100}, {GL_MAX_ATOMIC_COUNTER_BUFFER_BINDINGS, 50}, {GL_MAX_IMAGE_UNITS, 8},
            {GL_MAX_TEXTURE_SIZE, 8192}};
    }

    // Replaces both caps and wrapper, so a reference returned by an earlier call dangles after the
    // next one. Driver changes must be made before the call, since detection reads the driver
    // during Init.
    GraphicsCaps& Detect(int level, std::vector<const char*> arguments = {})
    {
        // Parsing expects the program name in front. Parsing again on each call also keeps an
        // option such as -force-clamped from carrying over into the next detection.
        arguments.insert(arguments.begin(), "prog");
        ParseCommandLine(static_cast<int>(arguments.size()), arguments.data());
        caps = std::make_unique<GraphicsCaps>();
        wrapper = std::make_unique<GLWrapperGLES>();
        wrapper->Init(*caps, level);
        return *caps;
    }

    // Looks through the names asked for since integersAsked was last cleared, so clear it before
    // the detection under test.
    bool Queried(GLenum name) const
    {
        return std::find(driver.integersAsked.begin(), driver.integersAsked.end(), name) != driver.integersAsked.end();
    }

    ScriptedGLDriver driver;
    GLConsoleCapture console;
    std::unique_ptr<GraphicsCaps> caps;
    std::unique_ptr<GLWrapperGLES> wrapper;
};

TEST_F(GraphicsCapsGLESScripted, LevelSettlesFromTheDriverVersion)
{
    struct Row
    {
        int requested;
        GLint major;
        GLint minor;
        int settled;
    };
    // The settled level is the highest one that both the request and the driver version allow:
    // GL45 on 4.1 drops to GL41, while GL33 on 4.5 stays at GL33.
    const Row rows[] = {
        {kGLContextLevelES31, 3, 0, kGLContextLevelES30},
        {kGLContextLevelES31AEP, 3, 2, kGLContextLevelES31AEP},
        {kGLContextLevelES30, 2, 0, kGLContextLevelES20},
        {kGLContextLevelGL45, 4, 6, kGLContextLevelGL45}, // 4.6 is above every level
        {kGLContextLevelGL45, 4, 1, kGLContextLevelGL41},
        {kGLContextLevelGL45, 3, 2, kGLContextLevelGL32},
        {kGLContextLevelGL45, 3, 3, kGLContextLevelGL33},
        {kGLContextLevelGL33, 4, 5, kGLContextLevelGL33},
    };
    for (const Row& row : rows)
    {
        driver.integers[GL_MAJOR_VERSION] = row.major;
        driver.integers[GL_MINOR_VERSION] = row.minor;
        // A mutable copy, because the level is passed in as the request and comes back as the
        // settled one. Init is bypassed here so that this can be observed, which means entry
        // points must be loaded by hand first.
        int level = row.requested;
        GraphicsCaps fresh;
        GLWrapperGLES loaded;
        loaded.LoadEntryPoints(level);
        InitGraphicsCapsGLES(loaded, fresh, level);
        EXPECT_EQ(level, row.settled) << row.requested << " on " << row.major << "." << row.minor;
        EXPECT_EQ(fresh.gles.level, row.settled);
        EXPECT_EQ(fresh.gles3ContextLevel, row.settled);
    }

    // An ES 2.0 request never asks for the version numbers.
    driver.integersAsked.clear();
    Detect(kGLContextLevelES20);
    EXPECT_FALSE(Queried(GL_MAJOR_VERSION));
    EXPECT_FALSE(Queried(GL_MINOR_VERSION));
    // The driver still answers 4.5 from the last row, so 2.0 cannot have come from it.
    EXPECT_EQ(caps->majorVersion, 2);
    EXPECT_EQ(caps->minorVersion, 0);
    EXPECT_EQ(caps->gles.level, kGLContextLevelES20);
}

TEST_F(GraphicsCapsGLESScripted, RendererAndVendorStringsSetTheFamilyFlags)
{
    struct Row
    {
        const char* vendor;
        const char* renderer;
        int level;
        // A pointer to member lets one loop check a different flag for each row.
        bool GraphicsCapsGLES::*flag;
    };
    const Row rows[] = {
        {"Qualcomm", "Adreno (TM) 540", kGLContextLevelES30, &GraphicsCapsGLES::isAdreno},
        {"Qualcomm", "Adreno (TM) 540", kGLContextLevelES30, &GraphicsCapsGLES::isModernAdreno},
        {"ARM", "Mali-G72", kGLContextLevelES30, &GraphicsCapsGLES::isMali},
        {"ARM", "Mali-G72", kGLContextLevelES30, &GraphicsCapsGLES::isMaliCopy},
        {"Vivante Corporation", "GC7000", kGLContextLevelES30, &GraphicsCapsGLES::isVivante},
        {"NVIDIA Corporation", "NVIDIA Tegra X1", kGLContextLevelES30, &GraphicsCapsGLES::isNVIDIA},
        {"NVIDIA Corporation", "NVIDIA Tegra X1", kGLContextLevelES30, &GraphicsCapsGLES::isTegra},
        {"Intel", "Intel(R) HD Graphics", kGLContextLevelES30, &GraphicsCapsGLES::isIntel},
        {"ATI Technologies", "AMD Radeon", kGLContextLevelES30, &GraphicsCapsGLES::isAMD},
        {"Broadcom", "VideoCore IV HW", kGLContextLevelES20, &GraphicsCapsGLES::isVideoCore},
        {"Broadcom", "VideoCore IV HW", kGLContextLevelES20, &GraphicsCapsGLES::isLegacyES2GPU},
        {"ARM", "Mali-400 MP", kGLContextLevelES20, &GraphicsCapsGLES::isLegacyES2GPU},
        {"Imagination", "PowerVR SGX 544", kGLContextLevelES20, &GraphicsCapsGLES::isLegacyES2GPU},
    };
    // The flags counted to catch a renderer that matches several families. isPowerVR and
    // isPowerVROrMali are left out because they are true for every row.
    const bool GraphicsCapsGLES::*families[] = {&GraphicsCapsGLES::isAdreno, &GraphicsCapsGLES::isMali, &GraphicsCapsGLES::isVivante,
        &GraphicsCapsGLES::isNVIDIA, &GraphicsCapsGLES::isTegra, &GraphicsCapsGLES::isIntel, &GraphicsCapsGLES::isAMD,
        &GraphicsCapsGLES::isVideoCore, &GraphicsCapsGLES::isLegacyES2GPU, &GraphicsCapsGLES::isModernAdreno, &GraphicsCapsGLES::isMaliCopy};
    for (const Row& row : rows)
    {
        driver.vendor = row.vendor;
        driver.renderer = row.renderer;
        const GraphicsCapsGLES& gles = Detect(row.level).gles;
        EXPECT_TRUE(gles.*row.flag) << row.renderer;
        EXPECT_TRUE(gles.isPowerVR) << "set whatever the renderer says";
        EXPECT_TRUE(gles.isPowerVROrMali);
        int set = 0;
        for (auto family : families)
            set += gles.*family ? 1 : 0;
        // Three leaves room for a family flag, a companion such as isMaliCopy, and isLegacyES2GPU.
        EXPECT_LE(set, 3) << row.renderer << ": one family (and its copies) only";
    }

    // Legacy ES 2.0 GPUs are only legacy at level 1.
    driver.vendor = "ARM";
    driver.renderer = "Mali-400 MP";
    EXPECT_FALSE(Detect(kGLContextLevelES30).gles.isLegacyES2GPU);

    // Old Radeons have no swizzle, and so no BGRA through it.
    driver.vendor = "ATI Technologies";
    driver.renderer = "ATI Radeon HD 4850";
    // This reference is valid until the Detect call at the end of the test replaces the caps.
    const GraphicsCaps& radeon = Detect(kGLContextLevelES30);
    EXPECT_FALSE(radeon.gles.hasTextureSwizzle);
    EXPECT_EQ(radeon.formatUsage[64], 0u);
    EXPECT_EQ(radeon.formatUsage[63], 0u);
    EXPECT_EQ(radeon.formatUsage[118], 0u) << "no ETC2 on AMD";
    driver.extensions = {"GL_EXT_texture_format_BGRA8888"};
    // The renderer is still the old Radeon, so the sampled bit for format 64 now comes from the
    // extension and not from swizzle.
    EXPECT_EQ(Detect(kGLContextLevelES30).formatUsage[64], 2u);
}

TEST_F(GraphicsCapsGLESScripted, ClampedES31AEPStillTestsItsPackExtensions)
{
    driver.extensions = {"GL_KHR_texture_compression_astc_ldr", "GL_KHR_blend_equation_advanced", "GL_EXT_geometry_shader",
        "GL_EXT_tessellation_shader", "GL_EXT_texture_sRGB_decode", "GL_EXT_disjoint_timer_query"};
    struct Row
    {
        int level;
        bool clamped;
        bool packTested;
    };
    // Clamping suppresses the pack extensions at ES31 and ES30 but not at ES31AEP. The last row
    // repeats ES31 without clamping to show that the option, not the level, made the difference.
    const Row rows[] = {
        {kGLContextLevelES31AEP, true, true},
        {kGLContextLevelES31, true, false},
        {kGLContextLevelES30, true, false},
        {kGLContextLevelES31, false, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "level " << row.level << (row.clamped ? " clamped" : ""));
        GraphicsCaps& c = row.clamped ? Detect(row.level, {"-force-clamped"}) : Detect(row.level);
        EXPECT_EQ(c.gles.forceClamped, row.clamped);
        EXPECT_EQ(c.formatUsage[128], row.packTested ? 2u : 0u) << "ASTC";
        EXPECT_EQ(c.hasBlendAdvanced, row.packTested);
        EXPECT_EQ((c.shaderCaps & kShaderCapsGeometryGLES) != 0, row.packTested);
        // Compared with the whole mask, so every tessellation bit must be present for the pack to
        // count as found.
        EXPECT_EQ((c.shaderCaps & kShaderCapsTessellationGLES) == kShaderCapsTessellationGLES, row.packTested);
        // Other extensions are skipped whenever clamped.
        EXPECT_EQ(c.gles.hasSRGBDecode, !row.clamped);
        EXPECT_EQ(c.gles.hasDisjointTimerQuery, !row.clamped);
    }
}

TEST_F(GraphicsCapsGLESScripted, LimitsAreClampedAndBadDriverAnswersGiveSafeValues)
{
    driver.integers[GL_MAX_TRANSFORM_FEEDBACK_BUFFERS] = 64;
    driver.integers[GL_MAJOR_VERSION] = 4;
    driver.integers[GL_MINOR_VERSION] = 6;
    // The driver claims 4.6 so that desktop levels up to GL45 are not lowered. Upper bounds are
    // used instead of exact values because a lower level may expose less.
    for (int level = kGLContextLevelES20; level <= kGLContextLevelGL45; ++level)
    {
        SCOPED_TRACE(level);
        const GraphicsCaps& c = Detect(level);
        EXPECT_LE(c.gles.maxVertexAttribs, 15);
        EXPECT_LE(c.maxTexUnits, 32);
        EXPECT_LE(c.maxMRTs, 8);
        EXPECT_LE(c.gles.maxUniformBufferBindings, 64);
        EXPECT_LE(c.gles.maxShaderStorageBufferBindings, 24);
        EXPECT_LE(c.gles.maxAtomicCounterBufferBindings, 8);
        EXPECT_LE(c.gles.maxTransformFeedbackBuffers, 4);
        EXPECT_GE(c.gles.programTypeCount, 1);
        EXPECT_LE(c.gles.programTypeCount, 3);
        EXPECT_EQ(c.gles.programTypeCount, c.supportedGpuProgramTypeCount);
    }
    // The third program type at GL45. This call also refreshes caps, which the next two checks
    // read.
    EXPECT_EQ(Detect(kGLContextLevelGL45).gles.programTypes[2], 8);
    EXPECT_EQ(caps->gles.maxTransformFeedbackBuffers, 4);
    // The driver offers 100 storage bindings, clamped to 24, and 8 image units, so 8 is the
    // result.
    EXPECT_EQ(caps->maxRandomWrites, 8) << "the smaller of the storage bindings and the image units";

    // No samples turns multisampling off; negative limits count as none.
    driver.integers = {{GL_MAJOR_VERSION, 3}, {GL_MINOR_VERSION, 0}, {GL_MAX_SAMPLES, 0}, {GL_MAX_VERTEX_ATTRIBS, -5},
        {GL_MAX_COLOR_ATTACHMENTS, -1}, {GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, -3}};
    // The extension is listed on purpose: with zero samples, auto resolve must stay off even
    // though the driver advertises it.
    driver.extensions = {"GL_EXT_multisampled_render_to_texture"};
    const GraphicsCaps& none = Detect(kGLContextLevelES30);
    // Zero samples is stored as 1, meaning a single sample, so code that uses the count does not
    // meet a zero.
    EXPECT_EQ(none.gles.maxSamples, 1);
    EXPECT_FALSE(none.hasMultiSample);
    EXPECT_FALSE(none.hasMultiSampleAutoResolve);
    EXPECT_EQ(none.gles.maxVertexAttribs, 0);
    EXPECT_EQ(none.maxTexUnits, 0);
    // Unlike the attribute and texture unit limits, which fall to 0, the render target count has a
    // floor of 1.
    EXPECT_EQ(none.maxMRTs, 1);
}

TEST_F(GraphicsCapsGLESScripted, EmptyExtensionListIsReportedAndLeavesExtensionFlagsFalse)
{
    // A zero range and precision stand for a fragment shader without highp floats, which must
    // leave hasHighpFragmentFloat false.
    driver.highFloatRange[0] = driver.highFloatRange[1] = 0;
    driver.highFloatPrecision = 0;
    const GraphicsCaps& c = Detect(kGLContextLevelES20);
    // The failure line must directly follow the GLES line. The 3 printed there is not the settled
    // level, which is ES 2.0 in this test.
    EXPECT_NE(GLConsoleCapture::Text().find("GLES:     3\nglGetString(GL_EXTENSIONS) - failure\n"), std::string::npos)
        << GLConsoleCapture::Text();
    for (bool flag : {c.hasMultiSample, c.hasNativeShadowMaps, c.has3DTextures, c.hasNativeDepthTexture, c.has32BitIndexBuffer,
             c.gles.hasDepth24, c.gles.hasPackedDepthStencil, c.gles.hasUniformBuffers, c.gles.hasFramebufferBlit, c.gles.hasDrawBuffers,
             c.gles.hasTextureStorage, c.gles.hasMapBuffer, c.gles.hasDebugLabel, c.gles.hasHighpFragmentFloat, c.hasSRGBReadWrite})
        EXPECT_FALSE(flag);
    EXPECT_EQ(c.npotSupport, 1);
    EXPECT_EQ(c.gles.bufferCopySupport, 1);
    EXPECT_EQ(c.shaderCaps & kShaderCapsInstancingGLES, 0u);
    EXPECT_EQ(c.maxMRTs, 1);
    EXPECT_EQ(c.gles.maxSamples, 1);
    // Only the formats every ES 2.0 device samples and renders remain.
    EXPECT_EQ(c.formatUsage[8], 26u);
    EXPECT_EQ(c.formatUsage[3], 0u);
    EXPECT_EQ(c.formatUsage[13], 0u);
    EXPECT_EQ(c.formatUsage[49], 0u);
    EXPECT_EQ(c.formatUsage[61], 2u);
    EXPECT_EQ(c.formatUsage[117], 0u);
}

TEST_F(GraphicsCapsGLESScripted, VersionAndRendererStringsOfAnyShape)
{
    struct Row
    {
        std::string version;
        int versionES;
        const char* driverVersion;
        std::string fixedVersion;
    };
    // The text after the ES version number becomes the driver version, or n/a when there is none.
    // A string without the OpenGL ES prefix gives version 0 and has "OpenGL " put in front, so an
    // empty string becomes just that prefix.
    const Row rows[] = {
        {"OpenGL ES 3.1 V@415.0 (GIT@abc)", 3, "V@415.0 (GIT@abc)", "OpenGL ES 3.1 V@415.0 (GIT@abc)"},
        {"OpenGL ES 2.0", 2, "n/a", "OpenGL ES 2.0"},
        {"OpenGL ES", 0, "n/a", "OpenGL ES"},
        {"4.6.0 NVIDIA 535", 0, "n/a", "OpenGL 4.6.0 NVIDIA 535"},
        {"", 0, "n/a", "OpenGL "},
    };
    for (const Row& row : rows)
    {
        driver.version = row.version;
        // The family name sits behind 5000 other characters, so detection fails if the renderer
        // string is cut short before it is searched.
        driver.renderer = std::string(5000, 'R') + " Adreno";
        const GraphicsCaps& c = Detect(kGLContextLevelES30);
        EXPECT_EQ(c.gles.versionES, row.versionES) << row.version;
        EXPECT_STREQ(c.driverVersionString.c_str(), row.driverVersion) << row.version;
        EXPECT_STREQ(c.fixedVersionString.c_str(), row.fixedVersion.c_str());
        EXPECT_TRUE(c.gles.isAdreno);
    }

    // A driver that answers no strings at all.
    driver.nullStrings = true;
    const GraphicsCaps& c = Detect(kGLContextLevelES20);
    // The driver's renderer field still holds the long name from the loop, so an empty result
    // shows that the null answer was used.
    EXPECT_TRUE(c.rendererString.empty());
    EXPECT_EQ(c.gles.versionES, 0);
    EXPECT_STREQ(c.driverVersionString.c_str(), "n/a");
}

TEST_F(GraphicsCapsGLESScripted, DesktopLevelsTurnOnTheDesktopPaths)
{
    driver.integers[GL_MAJOR_VERSION] = 4;
    driver.integers[GL_MINOR_VERSION] = 5;
    driver.extensions = {"GL_ARB_ES2_compatibility"};
    const GraphicsCaps& c = Detect(kGLContextLevelGL45);
    EXPECT_TRUE(c.isDesktop);
    EXPECT_TRUE(c.gles.hasWireframe);
    EXPECT_TRUE(c.gles.hasSeamlessCubemap);
    EXPECT_TRUE(c.gles.hasProgramPointSize);
    EXPECT_TRUE(c.gles.hasDirectStateAccess);
    EXPECT_FALSE(c.gles.noES2CompatibilityDesktop);
    EXPECT_EQ(c.singlePassStereo, 1);
    EXPECT_EQ(c.formatUsage[103], 2u) << "BPTC is core from 4.2";
    // 30 is 26 plus the random write bit 4.
    EXPECT_EQ(c.formatUsage[5], 30u) << "desktop compute adds random writes to the d4 formats";
    const std::vector<int> types(c.gles.programTypes, c.gles.programTypes + c.gles.programTypeCount);
    EXPECT_EQ(types, (std::vector<int>{6, 7, 8}));

    // Intel on desktop: no ES2 compatibility whatever the extension says.
    driver.renderer = "Intel(R) UHD Graphics";
    // The extension is still listed, so the changed renderer alone turns compatibility off. Detect
    // has replaced the caps, which is why the next check reads them through the fixture and not
    // through c.
    EXPECT_TRUE(Detect(kGLContextLevelGL45).gles.noES2CompatibilityDesktop);
    EXPECT_FALSE(caps->gles.hasES2Compatibility);
}
} // namespace
