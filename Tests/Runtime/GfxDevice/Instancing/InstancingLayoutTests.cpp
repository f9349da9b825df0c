/*
 * Builds instancing layouts from hand-made parameter records and checks what they contain, after
 * first checking the capability values those layouts depend on. The layout tests first install a
 * ScopedInstancingDevice, because the renderer kind and its constant buffer limit decide whether
 * an array is sized at run time. They then fill InstancingProgram records, one per shader stage,
 * and pass them to BuildLayout. The resulting layout is read through its buffer keys, its property
 * entries, the last entry of each buffer and its property kinds.
 */
#include <gtest/gtest.h>

#include "Tests/Runtime/GfxDevice/Instancing/InstancingTestSupport.h"

TEST(InstancingCaps, WordAndMaximumPerRendererKind)
{
    struct Case
    {
        int renderer;
        bool instancing;
        int maxSize;
        // Bit 1 is what IsInstancingSupported reports, and bits 2 and 4 must both be set for
        // UsesRoundedInstancingArrays.
        uint32_t word;
        // The device limit capped at 65536: Metal's 1 << 20 is reported as 65536, while 16384
        // passes through unchanged.
        uint32_t maximum;
    };
    // Without device instancing both results are 0. A constant buffer limit of 0 keeps bit 1 but
    // drops bits 2 and 4, so GLES3x then gives the same word as GLES20.
    const Case cases[] = {
        {kGfxRendererOpenGLES20, true, 65536, 1, 65536},
        {kGfxRendererOpenGLES3x, true, 65536, 1 | 2 | 4, 65536},
        {kGfxRendererOpenGLCore, true, 16384, 1 | 2 | 4, 16384},
        {kGfxRendererMetal, true, 1 << 20, 1 | 2 | 8, 65536},
        {kGfxRendererMetal, false, 65536, 0, 0},
        {kGfxRendererOpenGLES3x, true, 0, 1, 0},
        {kGfxRendererNull, true, 65536, 1, 65536},
    };
    for (const Case& c : cases)
    {
        // Lives for one iteration, so the earlier caps and device are back in place before the
        // next case saves them again.
        ScopedInstancingDevice scope(c.renderer, c.maxSize, c.instancing);
        EXPECT_EQ(GetInstancingCaps(), c.word) << c.renderer;
        EXPECT_EQ(GetMaxInstancingConstantBufferSize(), c.maximum) << c.renderer;
        EXPECT_EQ(IsInstancingSupported(), (c.word & 1) != 0);
        // The comparison with 6 needs both bits. Metal's word is 1 | 2 | 8 = 11, and 11 & 6 is 2,
        // so it does not use rounded arrays.
        EXPECT_EQ(UsesRoundedInstancingArrays(), (c.word & 6) == 6);
    }
    // The position in this list is the index that GetInstancingBuiltinName takes, so reordering
    // the built-ins breaks this check.
    const char* names[] = {"ondrel_LODFadeArray", "ondrel_SpriteFlipArray", "ondrel_SpriteRendererColorArray", "ondrel_ObjectToWorldArray",
        "ondrel_WorldToObjectArray"};
    for (int i = 0; i < 5; ++i)
        EXPECT_STREQ(GetInstancingBuiltinName(i).GetName(), names[i]);
    EXPECT_STREQ(GetBaseInstanceIDName().GetName(), "ondrel_BaseInstanceID");
}

TEST(InstancingLayout, StagesSharingABufferGiveOneKeyAndOneEntryPerParameter)
{
    ScopedInstancingDevice scope(kGfxRendererOpenGLES20, 65536);
    InstancingProgram vertex, fragment;
    // Both stages declare the same buffer name, size and members, which is what lets the layout
    // fold them into one key and one set of entries.
    for (InstancingProgram* program : {&vertex, &fragment})
    {
        const int cb = program->AddBuffer("OndrelInstancingShared", 8000);
        // 100 matrices of 64 bytes fill bytes 0 to 6399, so the tints start at 6400. Their 100 *
        // 16 bytes end exactly at the buffer size of 8000.
        program->AddValue(cb, "ondrel_ObjectToWorldArray", 0, 100, 4, 4);
        program->AddValue(cb, "_SharedTint", 6400, 100, 1, 4);
    }
    const InstancingLayout layout = BuildLayout(&vertex.params, &fragment.params);
    ASSERT_EQ(layout.GetConstantBufferKeys().size(), 1u);
    // The key is made from the name index and the size together, so both have to agree between the
    // stages.
    EXPECT_EQ(layout.GetConstantBufferKeys()[0], MakeConstantBufferKey(SheetTestName("OndrelInstancingShared").index, 8000));
    ASSERT_EQ(layout.GetProperties().size(), 2u);
    // This renderer takes the instance count from the declared array size, not from the buffer
    // limit.
    EXPECT_EQ(layout.GetMaxInstances(), 100);
    EXPECT_FALSE(layout.IsRuntimeSized());
    // The mask has one bit per built-in found. _SharedTint is not a built-in and adds none.
    EXPECT_EQ(layout.GetBuiltinMask(), 1u << kInstancingBuiltinObjectToWorld);
    const InstancedProperty& matrix = layout.GetProperties()[0];
    EXPECT_EQ(matrix.builtin, kInstancingBuiltinObjectToWorld);
    EXPECT_EQ(matrix.shape, kInstancedMatrix);
    EXPECT_EQ(matrix.components, 16u);
    // 4 x 4 floats of 4 bytes give 64. A plain array member gets its stride from its own shape,
    // unlike a struct member.
    EXPECT_EQ(matrix.stride, 64);
    const InstancedProperty& tint = layout.GetProperties()[1];
    EXPECT_EQ(tint.builtin, kInstancingBuiltinNone);
    EXPECT_EQ(tint.offset, 6400);
    EXPECT_EQ(tint.stride, 16);
    EXPECT_EQ(layout.PropertyKind(SheetTestName("_SharedTint")), kInstancedVector);
    // This is the index of the buffer's last entry, not a count: entries 0 and 1 give 1.
    EXPECT_EQ(layout.GetLastEntries()[0], 1u);
}

// An array declared with two elements is a placeholder on renderers that can size it at run time.
// There the count comes from the space in the largest buffer, less the offset of the last entry,
// divided by the stride: (65536 - 16) / 32 = 2047 after rounding down. Elsewhere the declared 2
// stands.
TEST(InstancingLayout, AStructArrayOfTwoIsSizedAtRunTimeWhereTheDeviceAllowsIt)
{
    struct Case
    {
        int renderer;
        bool runtimeSized;
        int maximum;
    };
    // Metal is sized at run time even though it does not use rounded arrays, so the two
    // capabilities must not be treated as one.
    const Case cases[] = {
        {kGfxRendererOpenGLES3x, true, (65536 - 16) / 32},
        {kGfxRendererMetal, true, (65536 - 16) / 32},
        {kGfxRendererOpenGLES20, false, 2},
    };
    for (const Case& c : cases)
    {
        // The device offers 1 << 20 bytes, but the expected counts use the capped 65536.
        ScopedInstancingDevice scope(c.renderer, 1 << 20);
        InstancingProgram program;
        const int cb = program.AddBuffer("OndrelInstancingRuntime", 64);
        const int s = program.AddStruct(cb, "_RuntimeStruct", 0, 32, 2);
        // The members pass an array size of 0 because the array is the enclosing struct. They
        // still count as instanced properties.
        program.AddValue(cb, "_RuntimeA", 0, 0, 1, 4, s);
        program.AddValue(cb, "_RuntimeB", 16, 0, 1, 4, s);
        const InstancingLayout layout = BuildLayout(&program.params);
        EXPECT_EQ(layout.IsRuntimeSized(), c.runtimeSized) << c.renderer;
        EXPECT_EQ(layout.GetMaxInstances(), c.maximum) << c.renderer;
        ASSERT_EQ(layout.GetProperties().size(), 2u);
        EXPECT_EQ(layout.GetProperties()[1].offset, 16);
        // The stride of a struct member is the struct size of 32, not the 16 bytes of the member
        // itself.
        EXPECT_EQ(layout.GetProperties()[1].stride, 32);
    }
}

TEST(InstancingLayout, NonArraysAreWarnedAndSkippedAndBadBufferLayoutsAreNotInstanced)
{
    // A renderer with run-time sizing is needed here, since the bad layouts below only arise when
    // the count is computed from the buffer limit.
    ScopedInstancingDevice scope(kGfxRendererOpenGLES3x, 65536);
    {
        LogEntryCapture log;
        InstancingProgram program;
        const int cb = program.AddBuffer("OndrelInstancingMixed", 256);
        program.AddValue(cb, "_MixedPlain", 0, 0, 1, 4);
        // Ten elements, not two, so the declared size is kept even on this renderer and the
        // maximum is 10.
        program.AddValue(cb, "_MixedArray", 16, 10, 1, 4);
        const InstancingLayout layout = BuildLayout(&program.params);
        EXPECT_EQ(log.Count("Instancing: Ignore non-array property '_MixedPlain' declared in cb 'OndrelInstancingMixed'."), 1u);
        ASSERT_EQ(layout.GetProperties().size(), 1u);
        EXPECT_EQ(layout.GetMaxInstances(), 10);
    }
    // Run-time sized, but the last entry leaves less than one stride below the maximum, or its
    // type cannot be written (stride 0): not instanced, with a warning.
    for (int variant = 0; variant < 2; ++variant)
    {
        LogEntryCapture log;
        InstancingProgram program;
        const int cb = program.AddBuffer("OndrelInstancingBad", 65536);
        // Variant 0 puts the last member at 65500 + 16 = 65516. That leaves 20 bytes below 65536,
        // less than the stride of 32, so not even one instance fits.
        const int s = program.AddStruct(cb, "_BadStruct", variant == 0 ? 65500 : 0, 32, 2);
        // The member offset is relative to the start of the struct. Variant 1 fits easily and
        // fails only through its data type.
        program.AddValue(cb, "_BadMember", variant == 0 ? 16 : 0, 0, 1, 4, s, variant == 0 ? 0 : 2);
        const InstancingLayout layout = BuildLayout(&program.params);
        // A rejected layout still reports that it is run-time sized, so a caller has to ask
        // IsInstanced before relying on the instance count.
        EXPECT_TRUE(layout.IsRuntimeSized());
        EXPECT_EQ(layout.GetMaxInstances(), -1) << variant;
        EXPECT_FALSE(layout.IsInstanced());
        EXPECT_EQ(log.Count("Instancing: Invalid instancing buffer layout in cb 'OndrelInstancingBad'."), 1u) << variant;
    }
    // No instancing buffer at all.
    InstancingProgram plain;
    // An ordinary buffer is passed over, and the result is the same -1 that a rejected layout
    // gives.
    plain.AddBuffer("_PlainBuffer", 64, kConstantBufferOrdinary);
    EXPECT_EQ(BuildLayout(&plain.params).GetMaxInstances(), -1);
}

TEST(InstancingLayout, ContiguousColourAndFlipCombineInFrontOfTheirMergedHalves)
{
    ScopedInstancingDevice scope(kGfxRendererOpenGLES20, 65536);
    // The colour takes 16 bytes, so a flip at 16 follows it directly, while one at 20 leaves a gap
    // of 4 bytes and prevents the merge.
    for (int flipOffset : {16, 20})
    {
        InstancingProgram program;
        const int cb = program.AddBuffer("OndrelInstancingSprite", 3200);
        const int s = program.AddStruct(cb, "_SpriteStruct", 0, 32, 100);
        program.AddValue(cb, "ondrel_SpriteRendererColorArray", 0, 0, 1, 4, s);
        program.AddValue(cb, "ondrel_SpriteFlipArray", flipOffset, 0, 1, 2, s);
        const InstancingLayout layout = BuildLayout(&program.params);
        const dynamic_array<InstancedProperty>& properties = layout.GetProperties();
        if (flipOffset == 16)
        {
            ASSERT_EQ(properties.size(), 3u);
            // The combined entry comes before its halves and covers both: 4 colour floats and 2
            // flip floats make 6 components, starting at the colour's offset.
            EXPECT_EQ(properties[0].builtin, kInstancingBuiltinColorAndFlip);
            // The combined entry stands for two shader arrays, so it has no name of its own to
            // look up.
            EXPECT_FALSE(properties[0].name.IsValid());
            EXPECT_EQ(properties[0].components, 6u);
            EXPECT_EQ(properties[0].offset, 0);
            EXPECT_EQ(properties[0].stride, 32);
            EXPECT_EQ(properties[0].merged, 0u);
            EXPECT_EQ(properties[1].builtin, kInstancingBuiltinSpriteColor);
            // The halves stay in the list but are marked as merged, which tells them apart from
            // entries that stand alone.
            EXPECT_EQ(properties[1].merged, 1u);
            EXPECT_EQ(properties[2].builtin, kInstancingBuiltinSpriteFlip);
            EXPECT_EQ(properties[2].merged, 1u);
        }
        else
        {
            // With the gap there is no combined entry, and neither half is marked.
            ASSERT_EQ(properties.size(), 2u);
            EXPECT_EQ(properties[0].merged, 0u);
            EXPECT_EQ(properties[1].merged, 0u);
        }
    }
}

TEST(InstancingLayout, EntriesStayInBufferAndOffsetOrderWhenALaterStageAddsToAnEarlierBuffer)
{
    ScopedInstancingDevice scope(kGfxRendererOpenGLES20, 65536);
    InstancingProgram first, second, third;
    // Buffer A appears in the first and third stages with B between them, so the third stage's new
    // entry has to go in front of B's.
    const int a1 = first.AddBuffer("OndrelInstancingA", 4096);
    first.AddValue(a1, "_OrderA100", 100, 10, 1, 4);
    const int b = second.AddBuffer("OndrelInstancingB", 4096);
    second.AddValue(b, "_OrderB0", 0, 10, 1, 4);
    const int a3 = third.AddBuffer("OndrelInstancingA", 4096);
    third.AddValue(a3, "_OrderA200", 200, 10, 1, 4);
    third.AddValue(a3, "_OrderA100Again", 100, 10, 1, 4); // the same place: stored once
    const InstancingLayout layout = BuildLayout(&first.params, &second.params, &third.params);
    const dynamic_array<InstancedProperty>& properties = layout.GetProperties();
    ASSERT_EQ(properties.size(), 3u);
    EXPECT_EQ(properties[0].name, SheetTestName("_OrderA100"));
    EXPECT_EQ(properties[1].name, SheetTestName("_OrderA200"));
    EXPECT_EQ(properties[2].name, SheetTestName("_OrderB0"));
    // The first two stages alone would give 0 and 1. _OrderA200 lands at index 1, which moves the
    // end of A to 1 and the end of B to 2.
    EXPECT_EQ(layout.GetLastEntries()[0], 1u);
    EXPECT_EQ(layout.GetLastEntries()[1], 2u);
}

TEST(InstancingLayout, PropertyKindsAndPropertyBlockCompatibility)
{
    ScopedInstancingDevice scope(kGfxRendererOpenGLES20, 65536);
    InstancingProgram vertex, fragment;
    const int cb = vertex.AddBuffer("OndrelInstancingKinds", 1024);
    vertex.AddValue(cb, "_KindTint", 0, 10, 1, 4);
    vertex.params.AddVectorParam("_KindPlain", 0, 0, 0, 4, -1, -1, nullptr);
    fragment.params.AddVectorParam("_KindTint", 0, 0, 0, 4, -1, -1, nullptr); // plain here, per instance above
    const InstancingLayout layout = BuildLayout(&vertex.params, &fragment.params);
    // The per-instance declaration wins over the plain one, although the plain one comes from the
    // later stage.
    EXPECT_EQ(layout.PropertyKind(SheetTestName("_KindTint")), kInstancedVector);
    EXPECT_EQ(layout.PropertyKind(SheetTestName("_KindPlain")), kInstancingKindPlainUniform);
    EXPECT_EQ(layout.PropertyKind(SheetTestName("_KindUnknown")), kInstancingKindNone);
    // _KindTint is counted once for both stages, and asking for an unknown name adds no entry.
    ASSERT_EQ(layout.GetPropertyKinds().size(), 2u);

    // Only the array case reads these values; the other fill functions ignore the pointer.
    const float twoFloats[2] = {1, 2};
    struct Case
    {
        const char* what;
        void (*fill)(ShaderPropertySheet&, const float*);
        bool accepted;
    };
    // A block is accepted while it sets only per-instance values of the matching type or names
    // that the layout does not know. A float for the vector _KindTint is refused, and arrays and
    // textures are refused even under unknown names.
    const Case cases[] = {
        {"empty", [](ShaderPropertySheet&, const float*) {}, true},
        {"per-instance vector", [](ShaderPropertySheet& s, const float*) { s.SetVector(SheetTestName("_KindTint"), Vector4f(1, 1, 1, 1), 0); }, true},
        {"unknown float", [](ShaderPropertySheet& s, const float*) { s.SetFloat(SheetTestName("_KindUnknown"), 1, 0); }, true},
        {"plain uniform", [](ShaderPropertySheet& s, const float*) { s.SetVector(SheetTestName("_KindPlain"), Vector4f(), 0); }, false},
        {"other range", [](ShaderPropertySheet& s, const float*) { s.SetFloat(SheetTestName("_KindTint"), 1, 0); }, false},
        {"array", [](ShaderPropertySheet& s, const float* f) { s.SetArrayProperty(SheetTestName("_KindUnknown"), kShaderPropFloat, f, 2); }, false},
        {"texture", [](ShaderPropertySheet& s, const float*) { s.SetTextureID(SheetTestName("_KindTex"), TextureID(3), 2, 0); }, false},
    };
    for (const Case& c : cases)
    {
        // A new sheet for each case keeps properties set by one case from deciding the next.
        ShaderPropertySheet sheet(kMemShader);
        c.fill(sheet, twoFloats);
        EXPECT_EQ(layout.CanUsePropertyBlock(sheet), c.accepted) << c.what;
    }
}
