/*
 * Checks the registry that turns tag words into ids, first on a local instance, then through the
 * globals filled by the runtime initializers. Built-in words hold ids 0 to 27, and asking for an
 * unknown word registers it under the next free id, so the order of lookups matters here. The
 * second test also compares the built-in constant buffers' sizes and names with a fixed table.
 */
#include <gtest/gtest.h>

#include "Runtime/Shaders/BuiltinConstantBuffers.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

TEST(ShaderTagRegistry, WordsIgnoreCaseAndBuiltinsHaveFixedIds)
{
    ShaderTagRegistry tags;
    EXPECT_EQ(tags.GetCount(), 28);
    for (const char* word : {"vertex", "VERTEX", "Vertex"})
        EXPECT_EQ(tags.GetID(word), 4) << word;
    // The name comes back in its registered spelling, whatever case the lookups used.
    EXPECT_EQ(tags.GetName(4), "Vertex");
    EXPECT_EQ(tags.GetID("queue"), 8);
    EXPECT_EQ(tags.GetID("ForwardBase"), 19);
    EXPECT_EQ(tags.GetID(""), 0);
    // Known words and the empty word add nothing, so the next new word gets id 28.
    EXPECT_EQ(tags.GetCount(), 28);
    EXPECT_EQ(tags.GetName(0), "");
    EXPECT_EQ(tags.GetName(1000), "<unknown tag>");
    EXPECT_EQ(tags.GetName(-3), "<unknown tag>");
    EXPECT_EQ(tags.GetID("Opaque"), 28);
    EXPECT_EQ(tags.GetID("OPAQUE"), 28);
    EXPECT_EQ(tags.GetName(28), "Opaque");

    // The index is the pass type and the value its tag id: type 4 holds tag 19, and the reverse
    // lookup of 19 gives 4. Tag 28 is in no slot and gives -1.
    const int32_t expected[kShaderPassTypeCount] = {18, 4, 5, 6, 19, 20, 21, 22, 2, 3, 23, 24, 25, 26, 27};
    for (int i = 0; i < kShaderPassTypeCount; ++i)
        EXPECT_EQ(tags.GetPassTypeTags()[i], expected[i]) << i;
    EXPECT_EQ(GetShaderPassTypeFromTag(19, tags.GetPassTypeTags()), 4);
    EXPECT_EQ(GetShaderPassTypeFromTag(4, tags.GetPassTypeTags()), 1);
    EXPECT_EQ(GetShaderPassTypeFromTag(28, tags.GetPassTypeTags()), -1);
    EXPECT_EQ(tags.GetBuiltinIDs().lightMode, 1);
    EXPECT_EQ(tags.GetBuiltinIDs().renderPipeline, 17);
}

TEST(ShaderTagRegistry, StartUpFillsTheGlobalsAndConstantBuffers)
{
    // The globals read below are filled by this call, so it has to come first.
    RegisterRuntimeInitializeAndCleanup::RunInitializations();
    ASSERT_NE(GetShaderTagRegistry(), nullptr);
    EXPECT_EQ(g_BuiltinShaderTags.trueValue, 7);
    EXPECT_EQ(g_ShaderPassTypeTags[14], 27);
    EXPECT_EQ(GetShaderTagID(core::string("LightMode")), 1);

    struct Expect
    {
        const char* name;
        int32_t size;
    };
    const Expect expected[kBuiltinConstantBufferCount] = {{"OndrelStereoGlobals", 1088}, {"OndrelStereoGlobals_LeftRight", 1088},
        {"OndrelStereoEyeIndex", 16}, {"OndrelEyeIndex_Left", 16}, {"OndrelEyeIndex_Right", 16}, {"OndrelStereoEyeIndices", 32},
        {"OndrelStereoEyeIndices_LeftRight", 32}, {"OndrelDrawCallInfo", 16}};
    for (int i = 0; i < kBuiltinConstantBufferCount; ++i)
    {
        EXPECT_EQ(g_BuiltinConstantBuffers[i].size, expected[i].size) << i;
        EXPECT_STREQ(g_BuiltinConstantBuffers[i].name.GetName(), expected[i].name);
        EXPECT_EQ(GetPropertyNameId(expected[i].name), g_BuiltinConstantBuffers[i].name.index);
    }
}
