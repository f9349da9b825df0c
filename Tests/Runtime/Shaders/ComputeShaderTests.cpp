// Compute shaders on a spy device: value sizes and dirty bits, loose uniforms, variant choice by
// API and level, texture and buffer binding, dispatch failures, and the compute-buffer helpers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Shaders/ComputeShader.h"
#include "Tests/Runtime/Shaders/ShaderPassTestSupport.h"

namespace
{
using namespace ShaderPassTesting;

// Stands in for the graphics device. It logs the compute calls as short texts in the order they
// arrive, so a test can compare a whole sequence, and keeps copies of the last resource bindings
// for closer checks.
class ComputeSpyDevice final : public ShaderTestDevice
{
public:
    void SetComputeUniform(ComputeProgramHandle program, const ComputeUniformParam& parameter, size_t size, const void* data) override
    {
        calls.push_back("uniform " + std::to_string(parameter.nameId) + " " + std::to_string(size));
    }
    void UpdateComputeConstantBuffers(int count, const ComputeConstantBufferHandle* buffers, const uint32_t* bindPoints, const uint32_t* sizes,
        const uint8_t* data) override
    {
        std::string text = "buffers";
        // Bind points are printed as signed numbers, so a buffer that the kernel does not bind
        // shows as -1, as in "buffers 1:128 -1:16".
        for (int i = 0; i < count; ++i)
            text += " " + std::to_string(static_cast<int32_t>(bindPoints[i])) + ":" + std::to_string(sizes[i]);
        calls.push_back(text);
    }
    void UpdateComputeResources(const ComputeTextureBinding* textures, int textureCount, const ComputeSamplerBinding*, int,
        const ComputeBufferBinding* buffers, int bufferCount, const ComputeRandomWriteBinding* writes, int writeCount) override
    {
        // Copies the arrays, so that a test can read them after the dispatch has returned. The
        // sampler bindings are not kept.
        lastTextures.assign(textures, textures + textureCount);
        lastBuffers.assign(buffers, buffers + bufferCount);
        lastWrites.assign(writes, writes + writeCount);
        calls.push_back("resources");
    }
    void BeginComputeEncoding(ComputeProgramHandle) override { calls.push_back("begin"); }
    void DispatchComputeProgram(ComputeProgramHandle, uint32_t x, uint32_t y, uint32_t z) override
    {
        calls.push_back("dispatch " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z));
    }
    void DispatchComputeProgramIndirect(ComputeProgramHandle, GfxBuffer*, uint32_t offset) override
    {
        calls.push_back("indirect " + std::to_string(offset));
    }
    void SetComputeBufferCounterValue(GfxBuffer*, uint32_t value) override { calls.push_back("counter " + std::to_string(value)); }
    void CopyComputeBufferCount(GfxBuffer*, GfxBuffer*, uint32_t offset) override { calls.push_back("copy " + std::to_string(offset)); }

    std::vector<std::string> calls;
    std::vector<ComputeTextureBinding> lastTextures;
    std::vector<ComputeBufferBinding> lastBuffers;
    std::vector<ComputeRandomWriteBinding> lastWrites;
};

class ComputeShaderTest : public ::testing::Test
{
protected:
    // The two capability overrides come after the profile, so that they have the last word. The
    // device is installed last and the one it replaces is remembered.
    void SetUp() override
    {
        RegisterRuntimeInitializeAndCleanup::RunInitializations();
        RecordingGfxDevice::ApplyCapsProfile(GetGraphicsCaps(), kGfxRendererOpenGLES3x);
        GetGraphicsCaps().hasComputeShaders = true;
        GetGraphicsCaps().gles3ContextLevel = 3;
        m_Previous = SetGfxDevice(&device);
    }
    // Puts the earlier device back before the fixture, and the spy inside it, is destroyed.
    // Otherwise the global device would point at a dead object.
    void TearDown() override { SetGfxDevice(m_Previous); }
    static int32_t Id(const char* name)
    {
        FastPropertyName id;
        id.Init(name);
        return id.index;
    }
    static FastPropertyName Name(const char* name)
    {
        FastPropertyName id;
        id.Init(name);
        return id;
    }
    // A level-3 ES variant: buffer 0 "Values" (128 bytes), buffer 1 "Other" (16 bytes); kernel 0
    // binds buffer 0 only, kernel 1 both; kernel 2 has no program.
    void FillShader()
    {
        ComputeShaderVariant variant;
        variant.api = kGfxRendererOpenGLES3x;
        variant.level = 3;
        ComputeShaderConstantBuffer values;
        values.nameId = Id("Values");
        values.byteSize = 128;
        // After the name id and type come byte offset, array size, rows and columns. _Matrix
        // covers bytes 64 to 127, and _Tail overlaps its end: it starts at 120 and claims 64 bytes
        // where only 8 are left.
        values.params = {{Id("_Array"), 0, 0, 3, 1, 4}, {Id("_Vec3"), 0, 48, 0, 1, 3}, {Id("_Matrix"), 0, 64, 0, 4, 4}, {Id("_Tail"), 0, 120, 0, 4, 4}};
        ComputeShaderConstantBuffer other;
        other.nameId = Id("Other");
        other.byteSize = 16;
        other.params = {{Id("_OtherValue"), 0, 0, 0, 1, 4}};
        variant.constantBuffers = {values, other};
        ComputeShaderKernelDesc kernel;
        kernel.textures = {{Id("_Input"), 2, -1}, {Id("_Shared"), 3, 7}};
        kernel.inputBuffers = {{Id("_Source"), 4, -1}};
        // _Shared is listed here and among the textures, so one call by name has to reach both
        // tables.
        kernel.randomWrites = {{Id("_Shared"), 5, -1}, {Id("_Output"), 6, -1}};
        // All three kernels have the same tables. They differ only in their program and in the
        // constant buffers bound below.
        variant.kernels = {kernel, kernel, kernel};
        shader.AddVariant(variant);
        // The handles are made-up numbers that only need to be non-null, since the spy does not
        // look behind them.
        shader.GetKernelState(0)->program = reinterpret_cast<ComputeProgramHandle>(uintptr_t(0x100));
        shader.GetKernelState(1)->program = reinterpret_cast<ComputeProgramHandle>(uintptr_t(0x200));
        // The arguments are kernel, constant buffer and bind point. Kernel 0 gets nothing for
        // buffer 1, which therefore stays unbound there.
        shader.SetKernelConstantBufferBindPoint(0, 0, 1);
        shader.SetKernelConstantBufferBindPoint(1, 0, 1);
        shader.SetKernelConstantBufferBindPoint(1, 1, 2);
        dynamic_array<ComputeConstantBufferHandle> handles(kMemTempAlloc);
        handles.push_back(reinterpret_cast<ComputeConstantBufferHandle>(uintptr_t(0x10)));
        handles.push_back(reinterpret_cast<ComputeConstantBufferHandle>(uintptr_t(0x20)));
        shader.SetConstantBufferHandles(handles);
    }
    // Counts the bytes of the constant data that differ from a snapshot. The snapshot must be at
    // least as long as the data, so it has to be taken after the block is laid out.
    size_t ChangedBytes(const std::vector<uint8_t>& before) const
    {
        const dynamic_array<uint8_t>& data = shader.GetConstantBufferData();
        size_t changed = 0;
        for (size_t i = 0; i < data.size(); ++i)
            changed += data[i] != before[i] ? 1 : 0;
        return changed;
    }

    ScopedGraphicsCaps m_Caps;
    ComputeSpyDevice device;
    ComputeShader shader;

private:
    GfxDevice* m_Previous = nullptr;
};
} // namespace

TEST_F(ComputeShaderTest, ValueWritesCopyTheParameterSizeAndMarkTheirBuffer)
{
    FillShader();
    // 200 bytes are more than the whole block of 128 + 16, so the parameter's size is what limits
    // the copy. The value is non-zero, so each byte written over a zero counts as changed.
    const std::vector<uint8_t> bytes(200, 0xAB);
    struct Case
    {
        const char* name;
        int length;
        size_t copied;
    };
    const Case cases[] = {
        {"_Array", 200, 48},   // 3 x float4
        {"_Vec3", 200, 12},    // float3, array size 0
        {"_Matrix", 200, 64},  // float4x4
        {"_Matrix", 20, 20},   // the data's length is the limit
        {"_Tail", 200, 8},     // only inside its buffer's part of the block
    };
    for (const Case& c : cases)
    {
        // The name is unknown and no data is given, so nothing is stored. The call is needed
        // because the snapshot below would otherwise be taken of a block that may not have its
        // size yet.
        shader.SetValueParam(Name("_Nothing"), 0, nullptr); // lays the block out
        const std::vector<uint8_t> before(shader.GetConstantBufferData().begin(), shader.GetConstantBufferData().end());
        // Kernel 1 is used because it binds both constant buffers. Kernel 0 would leave the second
        // one dirty.
        shader.Dispatch(1, 1, 1, 1); // clears both dirty bits
        ASSERT_EQ(shader.GetDirtyMask(), 0u);
        EXPECT_EQ(shader.SetValueParam(Name(c.name), c.length, bytes.data()), 1);
        EXPECT_EQ(ChangedBytes(before), c.copied) << c.name << " " << c.length;
        EXPECT_EQ(shader.GetDirtyMask(), 1u) << c.name;
        // Undo for the next case.
        std::vector<uint8_t> zeros(200, 0);
        // Writing zeros through the same parameter restores the bytes just changed. Without it the
        // 20-byte _Matrix case would find 0xAB already there and count no changes. It also marks
        // the buffer dirty again, so each round starts with a dispatch.
        shader.SetValueParam(Name(c.name), 200, zeros.data());
    }
    ASSERT_EQ(shader.GetConstantBufferOffsets().size(), 2u);
    EXPECT_EQ(shader.GetConstantBufferOffsets()[1], 128u);
    // The second buffer's value lands after the first buffer.
    const float one[4] = {1, 1, 1, 1};
    // Clears the bit left by the last undo, so that the mask below shows this write alone: bit 1
    // for the second buffer, which is 2.
    shader.Dispatch(1, 1, 1, 1);
    shader.SetValueParam(Name("_OtherValue"), 16, one);
    EXPECT_EQ(shader.GetDirtyMask(), 2u);
    float stored = 0;
    // The second buffer starts at byte 128, right after the first one's 128 bytes. The float is
    // copied out because the block is a plain byte array.
    std::memcpy(&stored, shader.GetConstantBufferData().data() + 128, 4);
    EXPECT_EQ(stored, 1.0f);
}

TEST_F(ComputeShaderTest, LooseUniformsGoToTheDeviceAndDirtyNothing)
{
    FillShader();
    ComputeUniformParam uniform;
    uniform.nameId = Id("_Loose");
    shader.GetKernelState(0)->looseUniforms.push_back(uniform);
    // Kernel 2 has no program and still receives the value, which is why two identical uniform
    // calls are expected.
    shader.GetKernelState(2)->looseUniforms.push_back(uniform);
    // Clears the dirty bits, so that a zero mask at the end proves the uniform set none. The log
    // is then emptied of this dispatch's own calls.
    shader.Dispatch(1, 1, 1, 1);
    device.calls.clear();
    const float value = 2.0f;
    EXPECT_EQ(shader.SetValueParam(Name("_Loose"), 4, &value), 1);
    const std::vector<std::string> expected = {"uniform " + std::to_string(Id("_Loose")) + " 4", "uniform " + std::to_string(Id("_Loose")) + " 4"};
    EXPECT_EQ(device.calls, expected);
    EXPECT_EQ(shader.GetDirtyMask(), 0u);
}

TEST_F(ComputeShaderTest, VariantsAreChosenByApiAndLevel)
{
    struct Case
    {
        int renderer;
        int esLevel;
        std::vector<int> levels; // variants of the running API
        int api;                 // asked for (24: the running device)
        int chosen;              // index, or -1 for a new variant
    };
    // For the first rows the highest level that does not exceed the context's wins: with context
    // 3, levels 1 and 2 give index 1, while with 1 and 4 the 4 is too high and index 0 is left. If
    // no level fits, as with only 6, a new variant is made.
    const Case cases[] = {
        {11, 3, {1, 2}, 24, 1},
        {11, 3, {1, 4}, 24, 0},
        {11, 3, {6}, 24, -1},
        {11, 3, {2, 3, 1}, 24, 1},
        {11, 3, {2, 2}, 24, 0},  // equal levels: the earlier
        {11, 6, {5, 3, 7}, 24, 0}, // beyond the ES range only 5 to 12 count
        {11, 3, {1, 2}, 11, -1}, // an explicit API asks for the exact level
        {16, 0, {9, 2}, 24, 0},  // other renderers: the first of the API
    };
    for (const Case& c : cases)
    {
        ComputeShader fresh;
        device.SetRendererForTest(c.renderer);
        GetGraphicsCaps().gles3ContextLevel = c.esLevel;
        for (int level : c.levels)
        {
            ComputeShaderVariant variant;
            variant.api = c.renderer;
            variant.level = level;
            fresh.AddVariant(variant);
        }
        // A variant of a foreign API whose level would often fit, so a search by level alone would
        // pick it. It is added last and leaves the indices of the others as they are in the table.
        ComputeShaderVariant other;
        other.api = 99;
        other.level = 3;
        fresh.AddVariant(other);
        ComputeShaderVariant& found = fresh.FindVariant(c.api, c.api == 24 ? 0 : c.esLevel);
        // The position comes from the distance to the first element. The data pointer is read only
        // after FindVariant, because appending a variant can move the array.
        const int index = static_cast<int>(&found - fresh.GetVariants().data());
        if (c.chosen >= 0)
            EXPECT_EQ(index, c.chosen) << c.renderer << " level " << c.esLevel << " case " << (&c - cases);
        else
        {
            // The new variant comes after the case's own variants and the foreign one: a case with
            // one level expects index 2.
            EXPECT_EQ(index, static_cast<int>(c.levels.size()) + 1) << "appended, case " << (&c - cases);
            EXPECT_EQ(found.api, c.renderer);
            EXPECT_TRUE(found.kernels.empty());
        }
    }
    device.SetRendererForTest(kGfxRendererOpenGLES3x);
}

TEST_F(ComputeShaderTest, TexturesAndBuffersFillTheKernelTables)
{
    FillShader();
    // Kernels run from 0 to 2, so 3 is refused with a zero result.
    EXPECT_EQ(shader.SetTextureParam(3, Name("_Input"), TextureID(4), 2), 0) << "no message";
    EXPECT_EQ(shader.SetTextureParam(0, Name("_Shared"), TextureID(8), 3), 1);
    const ComputeShaderKernelState& state = *shader.GetKernelState(0);
    // One call fills the texture slot and the random-write slot of _Shared, which is second in the
    // one table and first in the other.
    EXPECT_EQ(state.textures[1].m_ID, 8u);
    EXPECT_EQ(state.textureDimensions[1], 3);
    EXPECT_EQ(state.randomWriteTextures[0].m_ID, 8u);
    // The slot keeps its bind point 5 and has the top bit set to say that it holds a texture,
    // which gives 0x80000005.
    EXPECT_EQ(static_cast<uint32_t>(state.randomWriteBindPoints[0]), 0x80000005u);
    GfxBuffer* const buffer = reinterpret_cast<GfxBuffer*>(uintptr_t(0x40));
    EXPECT_EQ(shader.SetBufferParam(0, Name("_Shared"), buffer), 1);
    EXPECT_EQ(state.randomWriteBindPoints[0], 5) << "a buffer clears the texture bit";
    EXPECT_EQ(state.randomWriteBuffers[0], buffer);
    EXPECT_EQ(shader.SetBufferParam(0, Name("_Source"), buffer), 1);
    EXPECT_EQ(state.inputBuffers[0], buffer);
    // Slot 0 belongs to _Input, which was set only for the refused kernel 3, so it must still be
    // empty.
    EXPECT_EQ(state.textures[0].m_ID, 0u) << "other kernels and names untouched";

    ASSERT_EQ(shader.Dispatch(0, 4, 2, 1), 1);
    ASSERT_EQ(device.lastTextures.size(), 2u);
    EXPECT_EQ(device.lastTextures[1].unit, 3);
    // The unit 3 and the sampler bits 7 come from the kernel's description of _Shared, not from
    // the call that set the texture.
    EXPECT_EQ(device.lastTextures[1].samplerBits, 7);
    ASSERT_EQ(device.lastBuffers.size(), 1u);
    EXPECT_EQ(device.lastBuffers[0].binding, 4);
    // _Output was not set, yet its entry is passed along with binding 6, so the device sees the
    // full table of random writes.
    ASSERT_EQ(device.lastWrites.size(), 2u);
    EXPECT_EQ(device.lastWrites[0].buffer, buffer);
    EXPECT_EQ(device.lastWrites[1].binding, 6);
}

TEST_F(ComputeShaderTest, DispatchesReportFailuresAndClearOnlyTheirKernelsBits)
{
    FillShader();
    LogEntryCapture log;
    EXPECT_EQ(shader.SetBufferParam(5, Name("_Source"), nullptr), 0);
    EXPECT_EQ(log.Count("Kernel index (5) out of range"), 1u);
    EXPECT_EQ(shader.Dispatch(3, 1, 1, 1), 0);
    EXPECT_EQ(log.Count("Kernel index (3) out of range"), 1u);
    // Kernel 2 is within range but has no program, which is reported with a different message from
    // an index that is too high.
    EXPECT_EQ(shader.Dispatch(2, 1, 1, 1), 0);
    EXPECT_EQ(log.Count("Kernel at index (2) is invalid"), 1u);
    GetGraphicsCaps().hasComputeShaders = false;
    // Kernel 0 is valid, so the missing compute support is the only reason left for this call to
    // fail.
    EXPECT_EQ(shader.DispatchIndirect(0, nullptr, 0), 0);
    EXPECT_EQ(log.Count("Platform does not support compute shaders"), 1u);
    GetGraphicsCaps().hasComputeShaders = true;
    EXPECT_TRUE(device.calls.empty()) << "nothing reached the device";

    // Both buffers dirty; kernel 0 binds only the first.
    EXPECT_EQ(shader.GetDirtyMask(), 3u);
    EXPECT_EQ(shader.DispatchIndirect(0, nullptr, 12), 1);
    // Bit 0 is cleared and bit 1 stays, because kernel 0 does not bind the second buffer. Its data
    // must still count as unsent when a kernel that binds it runs.
    EXPECT_EQ(shader.GetDirtyMask(), 2u);
    // The order matters as well: encoding begins, then constant data and resources are sent, and
    // the dispatch comes last. The second buffer is listed with bind point -1.
    const std::vector<std::string> expected = {"begin", "buffers 1:128 -1:16", "resources", "indirect 12"};
    EXPECT_EQ(device.calls, expected);
    // Kernel 1 binds the second buffer, so its dispatch clears the bit that remained.
    EXPECT_EQ(shader.Dispatch(1, 2, 3, 4), 1);
    EXPECT_EQ(shader.GetDirtyMask(), 0u);
    EXPECT_EQ(device.calls.back(), "dispatch 2 3 4");
}

TEST_F(ComputeShaderTest, PositionsBeyondTheTablesAndTooManyBuffersAreRefused)
{
    ComputeShaderVariant variant;
    variant.api = kGfxRendererOpenGLES3x;
    variant.level = 3;
    ComputeShaderKernelDesc kernel;
    // Creates input positions 0 to 17, two more than the 16 that a kernel table holds.
    for (int i = 0; i < 18; ++i)
        kernel.inputBuffers.push_back({Id(("_B" + std::to_string(i)).c_str()), i, -1});
    variant.kernels = {kernel};
    // Creates 33 constant buffers of 16 bytes, one more than the limit. The last is number 32 and
    // holds _C32.
    for (int i = 0; i < 33; ++i)
    {
        ComputeShaderConstantBuffer buffer;
        buffer.byteSize = 16;
        buffer.params = {{Id(("_C" + std::to_string(i)).c_str()), 0, 0, 0, 1, 4}};
        variant.constantBuffers.push_back(buffer);
    }
    shader.AddVariant(variant);
    shader.GetKernelState(0)->program = reinterpret_cast<ComputeProgramHandle>(uintptr_t(0x100));
    LogEntryCapture log;
    GfxBuffer* const buffer = reinterpret_cast<GfxBuffer*>(uintptr_t(0x40));
    // The name is found, so the result is 1, although position 17 has no slot to store the buffer
    // in.
    EXPECT_EQ(shader.SetBufferParam(0, Name("_B17"), buffer), 1);
    EXPECT_EQ(shader.SetBufferParam(0, Name("_B16"), buffer), 1);
    // Constant buffer position 20 is beyond the same limit of 16. With _B17 and _B16 this is the
    // third such call, and together they may log one error.
    shader.SetKernelConstantBufferBindPoint(0, 20, 3);
    EXPECT_EQ(log.Count("beyond the 16 the kernel tables hold"), 1u) << "one error per shader";
    EXPECT_EQ(log.Count("33 constant buffers are more than the 32 supported"), 1u);
    const float value[4] = {1, 2, 3, 4};
    EXPECT_EQ(shader.SetValueParam(Name("_C32"), 16, value), 1) << "the 33rd buffer is ignored";
    // Only 32 of the 33 buffers get space, 512 bytes in all, so the value for _C32 has nowhere to
    // go.
    EXPECT_EQ(shader.GetConstantBufferData().size(), 32u * 16u);
    EXPECT_EQ(shader.Dispatch(0, 1, 1, 1), 1);
    // The device receives the 16 entries that fit, not the 18 described.
    EXPECT_EQ(device.lastBuffers.size(), 16u);
}

TEST_F(ComputeShaderTest, CounterHelpersNeedCreatedBuffersOfTheRightType)
{
    GfxBuffer* const a = reinterpret_cast<GfxBuffer*>(uintptr_t(0x40));
    GfxBuffer* const b = reinterpret_cast<GfxBuffer*>(uintptr_t(0x80));
    // The first argument is the buffer type. Types 2 and 4 reach the device, while type 1 and a
    // null buffer are dropped, so values 9 and 10 are missing from the expected calls.
    SetComputeBufferCounterValue(2, a, 7);
    SetComputeBufferCounterValue(4, a, 8);
    SetComputeBufferCounterValue(1, a, 9);
    SetComputeBufferCounterValue(2, nullptr, 10);
    // Starts after the counter calls, so the entries checked below come from the copies alone.
    LogEntryCapture log;
    // Offset 6 is not a multiple of 4, so this copy warns but goes through.
    CopyComputeBufferCount(4, a, b, 6);
    CopyComputeBufferCount(1, a, b, 8);
    // Offset 3 is unaligned too, but the missing destination ends the call without a warning,
    // which is why only one entry is expected.
    CopyComputeBufferCount(2, a, nullptr, 3);
    const std::vector<std::string> expected = {"counter 7", "counter 8", "copy 6"};
    EXPECT_EQ(device.calls, expected);
    const auto entries = log.Entries();
    ASSERT_EQ(entries.size(), 1u) << "an unaligned offset warns and still copies";
    EXPECT_EQ(entries[0].message, "dstOffsetBytes must be a multiple of 4");
    EXPECT_EQ(entries[0].mode & kLogModeWarning, kLogModeWarning);
}

TEST_F(ComputeShaderTest, TheDevicesSkinningPathDispatchesThroughTheClass)
{
    ComputeShaderVariant variant;
    variant.api = kGfxRendererOpenGLES3x;
    variant.level = 3;
    ComputeShaderConstantBuffer params;
    params.byteSize = 16;
    // A single value of one row and one column at offset 0, so it fills the first four bytes of
    // the block.
    params.params = {{Id("g_VertCount"), 1, 0, 0, 1, 1}};
    variant.constantBuffers = {params};
    ComputeShaderKernelDesc kernel;
    kernel.inputBuffers = {{Id("g_mBones"), 0, -1}, {Id("g_SourceVBO"), 1, -1}, {Id("g_SourceSkin"), 2, -1}};
    kernel.randomWrites = {{Id("g_MeshVertsOut"), 3, -1}};
    // Twelve kernels share one description and only kernel 7 gets a program. Choosing another
    // kernel would fail as invalid, and no dispatch would be logged.
    variant.kernels.assign(12, kernel);
    shader.AddVariant(variant);
    shader.GetKernelState(7)->program = reinterpret_cast<ComputeProgramHandle>(uintptr_t(0x700));
    shader.SetKernelConstantBufferBindPoint(7, 0, 0);
    dynamic_array<ComputeConstantBufferHandle> handles(kMemTempAlloc);
    handles.push_back(reinterpret_cast<ComputeConstantBufferHandle>(uintptr_t(0x10)));
    shader.SetConstantBufferHandles(handles);
    RegisterBuiltinComputeShader("internalskinning.compute", &shader);

    GfxBuffer* const source = reinterpret_cast<GfxBuffer*>(uintptr_t(0x10));
    GfxBuffer* const skin = reinterpret_cast<GfxBuffer*>(uintptr_t(0x20));
    GfxBuffer* const poses = reinterpret_cast<GfxBuffer*>(uintptr_t(0x30));
    GfxBuffer* const output = reinterpret_cast<GfxBuffer*>(uintptr_t(0x40));
    device.SkinOnGPUCompute(source, skin, poses, output, 65, 2, 0x83); // kernel 7, two groups
    // Removes the registration, which would otherwise keep a pointer to the fixture's shader after
    // its end. It stands before the checks because a failed ASSERT leaves the test at once.
    RegisterBuiltinComputeShader("internalskinning.compute", nullptr);
    ASSERT_FALSE(device.calls.empty());
    // The count of 65 comes out as two groups along x, with one along y and z.
    EXPECT_EQ(device.calls.back(), "dispatch 2 1 1");
    ASSERT_EQ(device.lastBuffers.size(), 3u);
    // The bindings follow the order of the kernel's input list, which is bones, source and skin,
    // and not the order of the arguments, where the poses come third.
    EXPECT_EQ(device.lastBuffers[0].buffer, poses);
    EXPECT_EQ(device.lastBuffers[1].buffer, source);
    EXPECT_EQ(device.lastBuffers[2].buffer, skin);
    ASSERT_EQ(device.lastWrites.size(), 1u);
    EXPECT_EQ(device.lastWrites[0].buffer, output);
    int32_t count = 0;
    // g_VertCount lies at the start of the only constant buffer, so the first four bytes show
    // whether the vertex count arrived.
    std::memcpy(&count, shader.GetConstantBufferData().data(), 4);
    EXPECT_EQ(count, 65);
}
