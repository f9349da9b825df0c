/*
 * Runs capability detection on a real Mesa context and pins the outcome: settled level, limits,
 * flags, console text and per-format usage. The fixture opens a master context for each test, and
 * the test body then initialises a GLWrapperGLES and a GraphicsCaps on it while a console capture
 * collects what Init prints. Many expected values are exact because the renderer is known to be
 * llvmpipe, so another Mesa build can change them. Format usage is a sum of bits: 2 sampled, 4
 * random write, 8 blended, 16 rendered.
 */
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Console/Console.h"
#include "Platform/EGL/MasterContext.h"
#include "Runtime/GfxDevice/GLES/GLWrapperGLES.h"
#include "Runtime/GfxDevice/GLES/GraphicsCapsGLES.h"
#include "Runtime/GfxDevice/GLES/TranslationTablesGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Tests/Support/MesaGLTestEnvironment.h"
#include "Tests/Support/ScriptedGLDriver.h"

namespace
{
class GraphicsCapsGLESMesa : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The environment has to be prepared before the context is created. The result is stored
        // rather than asserted here, and each test checks it before it touches GL.
        MesaGLTestEnvironment::Prepare();
        m_HasContext = CreateMasterGraphicsContext(3);
    }
    void TearDown() override
    {
        // The wrappers were locals of the test body and are gone by now, so the global pointer to
        // the current one is cleared first. The context is then unbound before the display state
        // is released.
        SetCurrentGLWrapper(nullptr);
        ClearCurrentContext();
        ReleaseGLDisplayState();
    }
    bool m_HasContext = false;
};

TEST_F(GraphicsCapsGLESMesa, LevelsSettleWithTheirProgramTypesAndConsoleLines)
{
    ONDREL_EXPECT_GL_CONTEXT(m_HasContext);
    // Indexed by level, so entry 0 is a filler: level 1 expects {5} and level 4 expects {4, 3, 2}.
    const std::vector<int> expectedTypes[] = {{}, {5}, {4}, {4, 3}, {4, 3, 2}};
    for (int requested = 1; requested <= 4; ++requested)
    {
        SCOPED_TRACE(requested);
        GLConsoleCapture console;
        GLWrapperGLES wrapper;
        GraphicsCaps caps;
        wrapper.Init(caps, requested);
        EXPECT_EQ(caps.gles.level, requested);
        EXPECT_EQ(caps.gles3ContextLevel, requested);
        EXPECT_EQ(wrapper.GetLevel(), requested);
        // The accessor must return the address inside the caps passed to Init, not a copy of them.
        EXPECT_EQ(GetGraphicsCapsGLES(), &caps.gles);
        const std::vector<int> types(caps.gles.programTypes, caps.gles.programTypes + caps.gles.programTypeCount);
        EXPECT_EQ(types, expectedTypes[requested]);
        // Level 1 reports 2.0 although the context offers more; levels 2 to 4 all report the
        // context's own 3.2, not a version derived from the level.
        EXPECT_EQ(caps.majorVersion, requested == 1 ? 2 : 3);
        EXPECT_EQ(caps.minorVersion, requested == 1 ? 0 : 2);

        const std::string& text = GLConsoleCapture::Text();
        // Searching backwards from position 0 can match nowhere but at the start, so the renderer
        // line must be the first thing logged.
        EXPECT_EQ(text.rfind("Renderer: llvmpipe (", 0), 0u) << text.substr(0, 200);
        EXPECT_NE(text.find("\nVendor:   Mesa/X.org\n"), std::string::npos);
        EXPECT_NE(text.find("\nVersion:  OpenGL ES 3.2 Mesa "), std::string::npos);
        EXPECT_NE(text.find("\nGLES:     3\n"), std::string::npos);
        EXPECT_EQ(text.find("GL_KHR_debug"), std::string::npos) << "the extension list is read, not logged";
        EXPECT_EQ(text.find("GL_EXTENSIONS) - failure"), std::string::npos);
        EXPECT_EQ(std::strncmp(caps.driverVersionString.c_str(), "Mesa ", 5), 0) << caps.driverVersionString.c_str();
        EXPECT_EQ(caps.fixedVersionString, caps.versionString);
    }
}

TEST_F(GraphicsCapsGLESMesa, LimitsFlagsAndFormatUsageAtES3)
{
    ONDREL_EXPECT_GL_CONTEXT(m_HasContext);
    GLConsoleCapture console;
    GLWrapperGLES wrapper;
    GraphicsCaps caps;
    wrapper.Init(caps, kGLContextLevelES30);
    const GraphicsCapsGLES& gles = caps.gles;

    // Driver limits above the engine's are clamped.
    EXPECT_EQ(gles.maxVertexAttribs, 15);
    EXPECT_EQ(caps.maxTexUnits, 32);
    EXPECT_EQ(caps.maxMRTs, 8);
    EXPECT_EQ(gles.maxUniformBufferBindings, 64);
    EXPECT_EQ(gles.maxSamples, 4);
    EXPECT_EQ(caps.maxTextureSize, 16384);
    EXPECT_EQ(caps.maxAntiAliasingSamples, 4);

    // Comparing depth textures are core at ES 3, with or without the ES 2 extension.
    EXPECT_TRUE(caps.hasNativeShadowMaps);
    EXPECT_TRUE(caps.hasShadowSamplers);
    EXPECT_FALSE(caps.hasMultiSampleAutoResolve);
    EXPECT_TRUE(caps.hasMultiSample);
    // Expected on llvmpipe as well, because this flag does not follow the renderer name.
    EXPECT_TRUE(gles.isPowerVR);
    EXPECT_EQ(gles.versionES, 3);
    EXPECT_FALSE(gles.hasVertexArrayObject);
    EXPECT_EQ(caps.shaderCaps & kShaderCapsComputeGLES, 0u);
    EXPECT_FALSE(gles.hasTextureBuffer);
    EXPECT_FALSE(gles.hasSRGBWriteControl);
    EXPECT_EQ(gles.defaultRenderTextureFormat, 0) << "a surfaceless context has no default framebuffer";
    for (bool flag : {caps.hasMirrorOnceWrap, gles.hasClipDistance, gles.hasDrawBaseVertex, gles.hasDebugLabel, gles.hasDisjointTimerQuery,
             gles.hasSRGBDecode, gles.hasMapBuffer, gles.hasTextureView, caps.hasBlendAdvanced, caps.hasBlendAdvancedCoherent})
        EXPECT_TRUE(flag);

    struct Row
    {
        uint32_t usage;
        std::vector<int> formats;
    };
    std::vector<int> twos = {1, 2, 59, 61, 62, 63, 64, 65, 66, 94, 96, 98, 99, 100, 101, 102};
    for (int f = 117; f <= 139; ++f)
        twos.push_back(f);
    // Each row gives the exact usage sum: 26 is 2 + 8 + 16 (sampled, blended, rendered), 18 is the
    // same without blending, and 0 means the format cannot be used at all.
    const Row rows[] = {
        {26, {3, 4, 5, 7, 8, 21, 45, 48, 56, 60, 88, 89, 90}},
        {18, {49, 50, 52}}, // sampled and rendered, not blended
        {2, twos},
        {16, {143, 144}}, // the comparing depth formats of shadow maps too
        {0, {93, 95, 97, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116}},
    };
    for (const Row& row : rows)
        for (int format : row.formats)
            EXPECT_EQ(caps.formatUsage[format], row.usage) << "graphics format " << format;

    // Every compressed format that may be sampled is one the driver lists.
    GLint count = 0;
    // The count is asked for first because it sizes the buffer that the second query fills.
    wrapper.gl.glGetIntegerv(GL_NUM_COMPRESSED_TEXTURE_FORMATS, &count);
    EXPECT_EQ(count, 51);
    std::vector<GLint> listed(static_cast<size_t>(count));
    wrapper.gl.glGetIntegerv(GL_COMPRESSED_TEXTURE_FORMATS, listed.data());
    const std::set<GLint> driverFormats(listed.begin(), listed.end());
    for (int format = 93; format <= 139; ++format)
    {
        // Formats without the sampled bit are skipped: 93 has usage 0 and is passed over, while 94
        // has 2, so its internal format must be in the driver's list.
        if ((caps.formatUsage[format] & 2) == 0)
            continue;
        const GLint internal = static_cast<GLint>(wrapper.GetTranslationTables().GetFormat(format).internalFormat);
        EXPECT_EQ(driverFormats.count(internal), 1u) << "graphics format " << format;
    }

    // The per-format support flags follow the usage of the format each one is stored as.
    for (int i = 0; i < kGLTextureFormatCount; ++i)
        EXPECT_EQ(caps.supportsTextureFormat[i], (caps.formatUsage[kTextureFormatToGraphicsFormatGLES[i][0]] & 2) != 0) << i;
    for (int i = 0; i < kGLRenderTextureFormatCount; ++i)
        EXPECT_EQ(caps.supportsBlendingOnRenderTextureFormat[i], (caps.formatUsage[kRenderTextureFormatToGraphicsFormatGLES[i][0]] & 8) != 0) << i;
}

TEST_F(GraphicsCapsGLESMesa, ComputeAtES31ClampsBindingsAndAddsRandomWriteToTheC4Formats)
{
    ONDREL_EXPECT_GL_CONTEXT(m_HasContext);
    GLConsoleCapture console;
    // The ES 3.0 result outlives the inner block as a baseline, while the wrapper that filled it
    // is destroyed before the second one is initialised.
    GraphicsCaps es30;
    {
        GLWrapperGLES wrapper;
        wrapper.Init(es30, kGLContextLevelES30);
    }
    GLWrapperGLES wrapper;
    GraphicsCaps caps;
    wrapper.Init(caps, kGLContextLevelES31);
    EXPECT_NE(caps.shaderCaps & kShaderCapsComputeGLES, 0u);
    EXPECT_EQ(caps.gles.maxShaderStorageBufferBindings, 24);
    EXPECT_EQ(caps.gles.maxAtomicCounterBufferBindings, 8);
    EXPECT_TRUE(caps.gles.hasVertexArrayObject);
    EXPECT_TRUE(caps.gles.hasTextureBuffer);
    const std::set<int> c4 = {8, 12, 16, 20, 32, 36, 37, 40, 41, 44, 48, 49, 52};
    for (int format = 0; format < kGLGraphicsFormatCount; ++format)
    {
        // Expected usage is the baseline plus bit 4 for the listed formats: 8 goes from 26 to 30
        // and 49 from 18 to 22. A format outside the set must keep its ES 3.0 value.
        const uint32_t expected = es30.formatUsage[format] | (c4.count(format) != 0 ? 4u : 0u);
        EXPECT_EQ(caps.formatUsage[format], expected) << "graphics format " << format;
    }
}
} // namespace
