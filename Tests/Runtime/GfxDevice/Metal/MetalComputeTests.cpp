/*
 * Runs the Metal device's compute path and checks it through console text, recorded Metal commands
 * and buffer contents. The tests build program code with the helpers below, create a program from
 * it, begin encoding, bind resources, dispatch, and then look at the recorded dispatch. The order
 * matters: resources are bound only while a program is being encoded, and a command buffer is
 * referenced before a CPU read so that its status can be checked afterwards. One test leaves
 * programs out and checks how constant buffer updates treat records that are already there.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Shaders/ComputeShaderTypes.h"
#include "Tests/Runtime/GfxDevice/Metal/MetalDeviceTestFixture.h"

namespace MetalComputeTestsDetail
{
// Builds the blob that CreateComputeProgram takes: the source text followed by the three
// threadgroup dimensions, each as four raw bytes in host order. The trailer is therefore 12 bytes,
// and no terminator separates it from the text.
std::vector<uint8_t> Code(const std::string& source, uint32_t x, uint32_t y, uint32_t z)
{
    std::vector<uint8_t> code(source.begin(), source.end());
    for (uint32_t v : {x, y, z})
    {
        uint8_t bytes[4];
        // The copy through bytes avoids reading the integer through a pointer of another type.
        std::memcpy(bytes, &v, 4);
        code.insert(code.end(), bytes, bytes + 4);
    }
    return code;
}

// The kernel writes its own index as a float, so each thread touches four bytes of the buffer in
// slot 0. The name computeMain matters, because a kernel under another name is rejected in the
// first test.
const char kKernel[] = "kernel void computeMain(device float* values [[buffer(0)]], uint id [[thread_position_in_grid]])\n"
                       "{\n    values[id] = float(id);\n}\n";

// The id is the number by which BindComputeBuffer later finds the buffer, so buffers that exist at
// the same time get different ids here.
GfxBufferDesc Desc(uint64_t size, uint32_t target, ComputeBufferID id)
{
    GfxBufferDesc d;
    d.size = size;
    d.target = target;
    d.computeBufferID = id;
    return d;
}
} // namespace MetalComputeTestsDetail

// Each rejected blob has its own block, so its console capture ends before the next one starts and
// the messages cannot mix. The last case differs: it logs a message and still yields a program.
TEST_F(MetalDeviceTest, ComputeProgramsFromKernelCode)
{
    using namespace MetalComputeTestsDetail;
    GfxDeviceMetal& device = *CreateDevice();
    {
        ScopedConsoleCapture console;
        const std::vector<uint8_t> empty = Code("", 1, 1, 1);
        EXPECT_EQ(device.CreateComputeProgram(empty.data(), empty.size()), nullptr);
        EXPECT_NE(console.text.find("Metal: Failed to create compute library\n"), std::string::npos);
    }
    {
        ScopedConsoleCapture console;
        // Five bytes cannot hold the 12-byte trailer, so no size can be read from the end of this
        // blob.
        const uint8_t tiny[5] = {1, 2, 3, 4, 5};
        EXPECT_EQ(device.CreateComputeProgram(tiny, sizeof(tiny)), nullptr) << "shorter than its threadgroup size";
        EXPECT_EQ(console.text, "Metal: Failed to create compute library\n");
    }
    {
        ScopedConsoleCapture console;
        // This source gets past library creation and fails one step later, at the entry point
        // lookup, which is why the expected message differs from the two above.
        const std::vector<uint8_t> other = Code("kernel void fill(device float* v [[buffer(0)]]) {}\n", 1, 1, 1);
        EXPECT_EQ(device.CreateComputeProgram(other.data(), other.size()), nullptr);
        EXPECT_EQ(console.text, "Metal: Failed to get shader entry point\n");
    }
    ScopedConsoleCapture console;
    // 32 * 32 * 2 gives 2048 threads, twice the limit of 1024 named in the message. Exceeding it
    // is only reported, and creation still succeeds.
    const std::vector<uint8_t> big = Code(kKernel, 32, 32, 2);
    ComputeProgramHandle program = device.CreateComputeProgram(big.data(), big.size());
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(console.text,
        "Metal: Compute shader has 2048 threads in a threadgroup which is more than the supported max of 1024 in this device\n");
    device.DestroyComputeProgram(program);
    // Destroying takes the handle by reference and clears it, so the caller's variable can be
    // compared with null.
    EXPECT_EQ(program, nullptr);
}

TEST_F(MetalDeviceTest, DispatchesAndTheBuffersTheyWrite)
{
    using namespace MetalComputeTestsDetail;
    MTLStandInProfile profile;
    profile.featureSets = {1}; // no GPU indirect arguments
    // The profile is set before the device is created, so whatever creation reads from it already
    // lacks the feature.
    SetMTLStandInProfile(profile);
    GfxDeviceMetal& device = CreateDeviceWithFrame();
    const std::vector<uint8_t> code = Code(kKernel, 8, 1, 1);
    ComputeProgramHandle program = device.CreateComputeProgram(code.data(), code.size());
    ASSERT_NE(program, nullptr);
    // 64 bytes hold 16 floats, exactly what the direct dispatch below writes: 2 groups of 8
    // threads, one float each.
    GfxBuffer* buffer = device.CreateBuffer(Desc(64, kGfxBufferTargetStructured, 3), nullptr, 0);
    GfxBuffer* plain = device.CreateBuffer(Desc(64, kGfxBufferTargetStructured, 4), nullptr, 0);
    GfxBuffer* arguments = device.CreateBuffer(Desc(16, kGfxBufferTargetStructured, 5), nullptr, 0);
    // Three 32-bit group counts take 12 of the 16 bytes in the arguments buffer, starting at the
    // offset 0 that the indirect dispatch is given.
    const uint32_t groups[3] = {4, 2, 1};
    device.SetComputeBufferData(arguments, groups, sizeof(groups), 0);

    device.BeginComputeEncoding(program);
    // Here 3 is the id given to the buffer at creation, and 0 is the kernel's buffer slot.
    device.BindComputeBuffer(3, 0, true);
    device.DispatchComputeProgram(program, 2, 1, 1);
    const auto dispatches = RecordedMetalCommands("dispatchThreadgroups");
    ASSERT_EQ(dispatches.size(), 1u);
    // The first three numbers are the group counts, and the last three are the threadgroup size
    // that came from the blob's trailer.
    EXPECT_EQ(dispatches[0]->args, (std::vector<int64_t>{2, 1, 1, 8, 1, 1}));
    NSRef<MTLCommandBuffer> writer(GetCurrentMetalCommandBuffer());
    // Without GPU indirect arguments the group counts are read when encoding.
    device.BeginComputeEncoding(program);
    // The counts 4, 2, 1 come from the arguments buffer and show up in the record as plain
    // numbers, just as in a direct dispatch.
    device.DispatchComputeProgramIndirect(program, arguments, 0);
    const auto indirect = RecordedMetalCommands("dispatchThreadgroups");
    ASSERT_EQ(indirect.size(), 2u);
    EXPECT_EQ(indirect[1]->args, (std::vector<int64_t>{4, 2, 1, 8, 1, 1}));

    // Reading what the dispatch wrote waits for its command buffer.
    float values[4];
    device.GetComputeBufferData(buffer, values, sizeof(values), 0);
    EXPECT_EQ(writer->Status(), int(MTLCommandBufferStatusCompleted));
    // A buffer without a counter keeps its bytes when asked to set one.
    device.SetComputeBufferCounterValue(plain, 77);
    // Starting at 1 makes the check meaningful: the 0 can only come from the buffer, and neither
    // 77 nor an untouched variable would pass.
    uint32_t first = 1;
    device.GetComputeBufferData(plain, &first, 4, 0);
    EXPECT_EQ(first, 0u);
    uint8_t past[8] = {};
    ScopedConsoleCapture console;
    // Offset 64 equals the buffer's size, so even the first of the 8 bytes lies beyond the end.
    device.SetComputeBufferData(plain, past, sizeof(past), 64);
    EXPECT_NE(console.text.find("passes the buffer"), std::string::npos);

    device.DeleteBuffer(buffer);
    device.DeleteBuffer(plain);
    device.DeleteBuffer(arguments);
    device.DestroyComputeProgram(program);
}

TEST_F(MetalDeviceTest, ComputeConstantBuffersWithoutBindIndicesKeepTheRenderRecords)
{
    GfxDeviceMetal& device = CreateDeviceWithFrame();
    MetalConstantBufferState& constants = device.GetConstantBufferState();
    // This record stands for what rendering has set up. The same key, made from 11 and 64, is used
    // below to see whether it survived.
    constants.AddBuffer(MakeConstantBufferKey(11, 64), 64, false, 1, 0);
    // A bind point of -1 means that the buffer has no bind index. With two of them the update has
    // nothing to bind and must leave the existing records alone.
    const uint32_t bindPoints[2] = {uint32_t(-1), uint32_t(-1)};
    const uint32_t sizes[2] = {16, 16};
    const uint8_t data[32] = {};
    device.UpdateComputeConstantBuffers(2, nullptr, bindPoints, sizes, data);
    EXPECT_GE(constants.FindBuffer(MakeConstantBufferKey(11, 64)), 0);
    // One usable bind point is enough to drop the render record, so the lookup then returns a
    // negative index.
    const uint32_t bound[2] = {uint32_t(-1), 2};
    device.UpdateComputeConstantBuffers(2, nullptr, bound, sizes, data);
    EXPECT_LT(constants.FindBuffer(MakeConstantBufferKey(11, 64)), 0);
}

TEST_F(MetalDeviceTest, ComputeResourcesBindTexturesBuffersAndRandomWriteTargets)
{
    using namespace MetalComputeTestsDetail;
    GfxDeviceMetal& device = CreateDeviceWithFrame();
    const std::vector<uint8_t> code = Code(kKernel, 8, 1, 1);
    ComputeProgramHandle program = device.CreateComputeProgram(code.data(), code.size());
    ASSERT_NE(program, nullptr);
    const TextureID sampled = device.CreateTextureID(), written = device.CreateTextureID();
    device.UploadTexture2D(sampled, 2, nullptr, 0, 4, 4, kTexFormatRGBA32, 1, 0);
    device.UploadTexture2D(written, 2, nullptr, 0, 4, 4, kTexFormatRGBA32, 1, 0);
    GfxBuffer* input = device.CreateBuffer(Desc(64, kGfxBufferTargetStructured, 7), nullptr, 0);
    GfxBuffer* output = device.CreateBuffer(Desc(64, kGfxBufferTargetStructured, 8), nullptr, 0);

    ComputeTextureBinding textures[2];
    textures[0].texture = sampled;
    // The low 16 bits hold the texture slot and the bits above them the sampler slot, so this
    // value is 0x20003.
    textures[0].unit = 3 | (2 << 16); // texture 3, sampler 2
    textures[1].unit = 4;             // id 0: skipped
    ComputeBufferBinding buffers[1];
    buffers[0].buffer = input;
    buffers[0].binding = 0;
    ComputeRandomWriteBinding targets[2];
    targets[0].texture = written;
    // The top bit is set for the texture target and is not part of the slot: 0x80000005 ends up in
    // texture slot 5. The buffer target below uses its plain slot number, 1.
    targets[0].binding = int32_t(0x80000000u | 5u);
    targets[1].buffer = output;
    targets[1].binding = 1;

    // Without a program being encoded nothing is bound.
    device.UpdateComputeResources(textures, 2, nullptr, 0, buffers, 1, targets, 2);
    EXPECT_TRUE(RecordedMetalCommands("setBuffer").empty());

    device.BeginComputeEncoding(program);
    device.UpdateComputeResources(textures, 2, nullptr, 0, buffers, 1, targets, 2);
    device.DispatchComputeProgram(program, 1, 1, 1);
    const auto dispatches = RecordedMetalCommands("dispatchThreadgroups");
    ASSERT_EQ(dispatches.size(), 1u);
    // The bound state was stored with the dispatch, so it shows what the kernel would see. The
    // first index, 2, selects the compute stage and the second is the slot.
    const MTLBoundState& state = *dispatches[0]->state;
    EXPECT_EQ(state.textures[2][3], FindTextureRecordMetal(sampled)->texture.Get());
    EXPECT_NE(state.samplers[2][2], nullptr);
    EXPECT_EQ(state.textures[2][4], nullptr);
    EXPECT_EQ(state.textures[2][5], FindTextureRecordMetal(written)->texture.Get());
    EXPECT_EQ(state.samplers[2][5], nullptr) << "random-write textures take no sampler";
    EXPECT_EQ(state.buffers[2][0], static_cast<BufferMetal*>(input)->GetMTLBuffer());
    EXPECT_EQ(state.buffers[2][1], static_cast<BufferMetal*>(output)->GetMTLBuffer());

    // Only the random-write buffer makes a CPU read wait for the dispatch's command buffer.
    NSRef<MTLCommandBuffer> writer(GetCurrentMetalCommandBuffer());
    // The input has to be read first. Reading the output completes the command buffer, and after
    // that the check that the input did not wait could no longer hold.
    uint8_t bytes[4];
    device.GetComputeBufferData(input, bytes, sizeof(bytes), 0);
    EXPECT_NE(writer->Status(), int(MTLCommandBufferStatusCompleted));
    device.GetComputeBufferData(output, bytes, sizeof(bytes), 0);
    EXPECT_EQ(writer->Status(), int(MTLCommandBufferStatusCompleted));

    device.DeleteBuffer(input);
    device.DeleteBuffer(output);
    device.DeleteTexture(sampled);
    device.DeleteTexture(written);
    device.DestroyComputeProgram(program);
}
