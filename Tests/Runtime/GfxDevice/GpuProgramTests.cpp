/*
 * Checks how a GpuProgram is created for a program type, which types count as usable, and how
 * requirement bits map to a shader level. The dispatch fixture swaps in create functions that
 * record which program family was asked for, and narrows the type list in the shared graphics
 * caps. Its test then walks a grid of renderers and types, with a recording device as the main
 * device. The caps, the create functions and the main device are shared state, so they are put
 * back after use.
 */
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Tests/Support/RecordingGfxDevice.h"
#include "Tests/Support/ScriptingTestHarness.h"

namespace
{
using LogEntryCapture = ScriptingTestHarness::LogEntryCapture;

const char* const kUnrecognisedType =
    "GpuProgram creation error: shader program type is unrecognised. You might have a precompiled shader asset from an old Ondrel version.";

// Holds the family of the fake that ran last, or -1 for none. The dispatch test resets it before
// each creation, so an earlier result cannot pass for the current one.
int g_CreatedFamily = -1;

GpuProgram* CreateFakeGlslProgram(int, const dynamic_array<uint8_t>&, GpuProgramCreateInfo&)
{
    g_CreatedFamily = kGpuProgramFamilyGLSL;
    return ONDREL_NEW(GpuProgram, kMemShader)(kMemShader);
}

GpuProgram* CreateFakeMetalProgram(int, const dynamic_array<uint8_t>&, GpuProgramCreateInfo&)
{
    g_CreatedFamily = kGpuProgramFamilyMetal;
    return ONDREL_NEW(GpuProgram, kMemShader)(kMemShader);
}

// A device of the renderer kind as the main device, both program families registered and the
// caps listing program types 3 and 5; everything is put back afterwards.
class GpuProgramDispatch : public testing::Test
{
protected:
    void SetUp() override
    {
        GraphicsCaps& caps = GetGraphicsCaps();
        m_SavedTypeCount = caps.supportedGpuProgramTypeCount;
        // All slots are copied, not just the two overwritten below, so TearDown can restore the
        // whole array.
        for (int i = 0; i < GraphicsCaps::kMaxGpuProgramTypes; ++i)
            m_SavedTypes[i] = caps.supportedGpuProgramTypes[i];
        caps.supportedGpuProgramTypeCount = 2;
        caps.supportedGpuProgramTypes[0] = 3;
        caps.supportedGpuProgramTypes[1] = 5;
        // The setter hands back the function registered before, which TearDown needs in order to
        // restore it.
        m_SavedGlsl = SetGpuProgramCreateFunc(kGpuProgramFamilyGLSL, &CreateFakeGlslProgram);
        m_SavedMetal = SetGpuProgramCreateFunc(kGpuProgramFamilyMetal, &CreateFakeMetalProgram);
    }
    void TearDown() override
    {
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.supportedGpuProgramTypeCount = m_SavedTypeCount;
        for (int i = 0; i < GraphicsCaps::kMaxGpuProgramTypes; ++i)
            caps.supportedGpuProgramTypes[i] = m_SavedTypes[i];
        SetGpuProgramCreateFunc(kGpuProgramFamilyGLSL, m_SavedGlsl);
        SetGpuProgramCreateFunc(kGpuProgramFamilyMetal, m_SavedMetal);
    }

    int m_SavedTypeCount = 0;
    int32_t m_SavedTypes[GraphicsCaps::kMaxGpuProgramTypes] = {};
    GpuProgramCreateFunc m_SavedGlsl = nullptr;
    GpuProgramCreateFunc m_SavedMetal = nullptr;
};
} // namespace

TEST(GpuProgram, NewProgramHasNoKindNoFlagsValueOneAndNoChannels)
{
    GpuProgram program;
    EXPECT_EQ(program.m_ImplementationKind, -1);
    EXPECT_EQ(program.m_NotSupported, 0);
    EXPECT_EQ(program.m_BackendFlag, 0);
    EXPECT_EQ(program.m_BackendValue, 1);
    for (int channel : program.m_Channels)
        EXPECT_EQ(channel, -1);
    EXPECT_TRUE(program.IsSupported());
    program.m_NotSupported = 1;
    EXPECT_FALSE(program.IsSupported());
}

TEST_F(GpuProgramDispatch, CreationAndUsabilityFollowTheRendererAndTheListedTypes)
{
    const int renderers[] = {kGfxRendererOpenGLES20, kGfxRendererOpenGLES3x, kGfxRendererOpenGLCore, kGfxRendererMetal, kGfxRendererNull};
    for (int renderer : renderers)
    {
        // Lives on the stack for one renderer, so the previous main device has to be set again
        // before this scope ends.
        RecordingGfxDevice device(renderer);
        GfxDevice* saved = SetGfxDevice(&device);
        const bool glsl = renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x || renderer == kGfxRendererOpenGLCore;
        // The recognised range is 1 to 25; -1 and 0 lie below it, 26 and 27 above it.
        for (int type = -1; type <= 27; ++type)
        {
            SCOPED_TRACE(testing::Message() << "renderer " << renderer << " type " << type);
            const bool unrecognised = type <= 0 || type >= 26;
            const bool listedGlsl = glsl && (type == 3 || type == 5);
            // Types 23 and 24 are missing from the caps list, yet Metal creates them, so creation
            // there does not depend on the listing.
            const bool metal = renderer == kGfxRendererMetal && (type == 23 || type == 24);
            const bool created = listedGlsl || metal;

            GpuProgramCreateInfo info;
            // Channels are flattened with four entries to a row: [0][0] lands in slot 0 and [1][3]
            // in slot 1 * 4 + 3 = 7. Slot 1, not set here, stays -1.
            info.channels[0][0] = 7;
            info.channels[1][3] = 9;
            dynamic_array<uint8_t> source(kMemTempAlloc);
            g_CreatedFamily = -1;
            LogEntryCapture log;
            GpuProgram* program = CreateGpuProgramForType(type, source, info);
            EXPECT_EQ(program != nullptr, created);
            if (metal && program != nullptr)
            {
                EXPECT_EQ(g_CreatedFamily, kGpuProgramFamilyMetal);
                EXPECT_EQ(program->m_Channels[0], 7);
                EXPECT_EQ(program->m_Channels[7], 9);
                EXPECT_EQ(program->m_Channels[1], -1);
            }
            if (listedGlsl)
            {
                EXPECT_EQ(g_CreatedFamily, kGpuProgramFamilyGLSL);
            }
            device.DestroyGpuProgram(program);

            // Copied after the program is destroyed and before the usability check, so entries
            // logged by CheckGpuProgramUsable are not counted.
            const auto entries = log.Entries();
            if (unrecognised)
            {
                ASSERT_EQ(entries.size(), 1u);
                EXPECT_EQ(entries[0].message, kUnrecognisedType);
                EXPECT_EQ(entries[0].mode & 0x200, 0x200);
            }
            else
            {
                EXPECT_TRUE(entries.empty());
            }

            // A result of 0 covers the null renderer, an unrecognised type and a type that was
            // created. 1 is left for a recognised type the renderer did not create, such as type 4
            // on OpenGL Core.
            const int expectedUsable = renderer == kGfxRendererNull || unrecognised || created ? 0 : 1;
            EXPECT_EQ(CheckGpuProgramUsable(type), expectedUsable);
        }
        SetGfxDevice(saved);
    }
}

TEST(GpuProgram, ShaderLevelTable)
{
    struct Case
    {
        uint32_t requirements;
        int level;
    };
    // Bit 0 alone gives 20, while no bits at all give 30. In the last row 0x1FF7 alone would give
    // 40; bits 14 and 17 together lift it past 45 and 46.
    const Case cases[] = {
        {0x1, 20}, {0x0, 30}, {0x21, 25}, {0xE3, 30}, {0xFF7, 35}, {0x1FF7, 40}, {0xCFF7, 45}, {0x31FF7, 46}, {0x3DFF7, 50},
        // Without bit 0 single bits raise the level.
        {1u << 4, 30}, {1u << 10, 35}, {1u << 12, 40}, {1u << 14, 45}, {1u << 17, 46}, {1u << 18, 50},
        // 0x24000 on top of a level at most 6 gives the top level.
        {0x1FF7 | 0x24000, 50},
    };
    // ShaderLevelFromRequirements returns an index into this table, not the level itself: 0x21
    // gives index 1, which stands for 25.
    static constexpr int kLevels[8] = {20, 25, 30, 35, 40, 45, 46, 50};
    for (const Case& c : cases)
        EXPECT_EQ(kLevels[ShaderLevelFromRequirements(c.requirements)], c.level) << std::hex << c.requirements;

    GraphicsCaps& caps = GetGraphicsCaps();
    const uint32_t saved = caps.shaderCaps;
    caps.shaderCaps = 0x31FF7;
    EXPECT_EQ(GetGraphicsShaderLevel(), 46);
    caps.shaderCaps = saved;
}
