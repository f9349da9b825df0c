// The records of the threaded device's compute, skinning, constant-buffer, indirect-draw,
// batching and render-pass operations: written on the client, run by the worker on the real
// device with the real objects (what the render thread frees, a leak check sees), and refused by the worker when a count overflows its tables.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/Threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/Threaded/ThreadedDisplayList.h"
#include "Runtime/GfxDevice/Threaded/ThreadedProxies.h"
#include "Runtime/GfxDevice/VertexSkinningInfo.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Shaders/ComputeShaderTypes.h"
#include "Runtime/Utilities/Format.h"
#include "Tests/Runtime/GfxDevice/Threaded/ThreadedDeviceTest.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

namespace
{
template <typename... Args>
std::string RecordLine(const char* format, Args... args)
{
    // The string is built from c_str() before the temporary returned by Format is destroyed, so no
    // dangling pointer leaves this function.
    return Format(format, args...).c_str();
}

// A recording device that also logs, as text, the operations these records reach.
class WorkerRecordsDevice final : public RecordingGfxDevice
{
public:
    // Tests compare this whole vector, so a missing, extra or reordered call fails them. Logging
    // another operation here changes the expected lists of tests that reach it.
    std::vector<std::string> log;

    // The last code byte is logged to show that the payload arrived to its end: five bytes ending
    // in 77 give "CreateComputeProgram 5 77". An empty program logs -1 and code is not read.
    ComputeProgramHandle CreateComputeProgram(const uint8_t* code, size_t size) override
    {
        log.push_back(RecordLine("CreateComputeProgram %d %d", static_cast<int>(size), size > 0 ? code[size - 1] : -1));
        return &m_Program;
    }
    void DestroyComputeProgram(ComputeProgramHandle& program) override
    {
        // The handle is compared with the address given out at creation, so a client proxy passed
        // through untranslated would show up as "other".
        log.push_back(program == &m_Program ? "DestroyComputeProgram real" : "DestroyComputeProgram other");
        program = nullptr;
    }
    // Handles are the addresses of m_Buffers entries, so count may be at most four. Numbering
    // restarts at 0 on each call, and a second creation hands out the same handles again.
    void CreateComputeConstantBuffers(int count, const uint32_t* sizes, ComputeConstantBufferHandle* out) override
    {
        std::string line = "CreateComputeConstantBuffers";
        for (int i = 0; i < count; ++i)
        {
            out[i] = &m_Buffers[i];
            line += RecordLine(" %u", sizes[i]);
        }
        log.push_back(line);
    }
    void DestroyComputeConstantBuffers(int count, ComputeConstantBufferHandle* buffers) override
    {
        std::string line = "DestroyComputeConstantBuffers";
        for (int i = 0; i < count; ++i)
            line += RecordLine(" %d", BufferIndex(buffers[i]));
        log.push_back(line);
    }
    // The data blocks lie back to back without padding, so each block starts at the sum of the
    // sizes before it. With sizes 3 and 5 the second block begins at byte 3, and the line ends in
    // "0@4:3=5 1@6:5=9" when bytes 0 and 3 hold 5 and 9. One byte per block is read, so the offset
    // must stay inside data.
    void UpdateComputeConstantBuffers(int count, const ComputeConstantBufferHandle* buffers, const uint32_t* bindPoints, const uint32_t* sizes,
        const uint8_t* data) override
    {
        std::string line = "UpdateComputeConstantBuffers";
        uint32_t offset = 0;
        for (int i = 0; i < count; ++i)
        {
            line += RecordLine(" %d@%u:%u=%d", BufferIndex(buffers[i]), bindPoints[i], sizes[i], data[offset]);
            offset += sizes[i];
        }
        log.push_back(line);
    }
    // The four groups are flattened into one line, with t, s, b and w marking textures, samplers,
    // buffers and random-write targets. An empty group adds nothing, so a call with no bindings
    // logs just the operation name. A target bound by texture has no buffer and prints "none".
    void UpdateComputeResources(const ComputeTextureBinding* textures, int textureCount, const ComputeSamplerBinding* samplers, int samplerCount,
        const ComputeBufferBinding* buffers, int bufferCount, const ComputeRandomWriteBinding* targets, int targetCount) override
    {
        std::string line = "UpdateComputeResources";
        for (int i = 0; i < textureCount; ++i)
            line += RecordLine(" t%u:%d:%d:%d", textures[i].texture.m_ID, textures[i].dimension, textures[i].unit, textures[i].samplerBits);
        for (int i = 0; i < samplerCount; ++i)
            line += RecordLine(" s%d:%d", samplers[i].unit, samplers[i].samplerBits);
        for (int i = 0; i < bufferCount; ++i)
            line += RecordLine(" b%s:%d:%lld", FindsBuffer(buffers[i].buffer) ? "real" : "other", buffers[i].binding,
                static_cast<long long>(buffers[i].counter));
        for (int i = 0; i < targetCount; ++i)
            line += RecordLine(" w%u:%s:%d:%lld", targets[i].texture.m_ID, FindsBuffer(targets[i].buffer) ? "real" : "none", targets[i].binding,
                static_cast<long long>(targets[i].counter));
        log.push_back(line);
    }
    void DispatchComputeProgram(ComputeProgramHandle program, uint32_t x, uint32_t y, uint32_t z) override
    {
        log.push_back(RecordLine("Dispatch %s %u %u %u", program == &m_Program ? "real" : "other", x, y, z));
    }
    // The pose buffer is the address of an int cast to the expected type. It serves purely as an
    // identity to compare and must not be dereferenced.
    GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer() override
    {
        log.push_back("CreateGPUSkinPoseBuffer");
        return reinterpret_cast<GPUSkinPoseBuffer*>(&m_Pose);
    }
    void DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* pose) override
    {
        log.push_back(pose == reinterpret_cast<GPUSkinPoseBuffer*>(&m_Pose) ? "DeleteGPUSkinPoseBuffer real" : "DeleteGPUSkinPoseBuffer other");
    }
    void UpdateSkinPoseBuffer(GPUSkinPoseBuffer* pose, const VertexSkinningInfo& skin) override
    {
        // The pose is passed twice, as an argument and inside skin, and both must be the device's
        // own. Translating one and leaving the client's proxy in the other logs "other".
        const bool real = pose == reinterpret_cast<GPUSkinPoseBuffer*>(&m_Pose) && skin.poseBuffer == pose;
        log.push_back(RecordLine("UpdateSkinPoseBuffer %s %d", real ? "real" : "other", skin.boneCount));
    }
    void SkinOnGPU(const VertexSkinningInfo& skin) override
    {
        log.push_back(RecordLine("SkinOnGPU %s %u %u", skin.poseBuffer == reinterpret_cast<GPUSkinPoseBuffer*>(&m_Pose) ? "real" : "other",
            skin.vertexCount, skin.bonesPerVertex));
    }
    // The first content byte is logged as a decimal number, so data must hold at least one byte.
    void UpdateConstantBuffer(ConstantBufferKey key, const void* data, size_t size) override
    {
        log.push_back(RecordLine("UpdateConstantBuffer %d %d %d", static_cast<int>(key), static_cast<int>(size), static_cast<const uint8_t*>(data)[0]));
    }
    // The index buffer, streams and declaration are not logged, so a mistake in those would pass
    // unnoticed here. The fourth number is 1 when arguments is a real recording buffer and 0 when
    // it is null or of another class.
    void DrawBuffersIndirect(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount, void* declaration, uint32_t channelMask,
        int topology, GfxBuffer* arguments, uint32_t offset) override
    {
        log.push_back(RecordLine("DrawBuffersIndirect %d %u %d %d %u", streamCount, channelMask, topology,
            arguments != nullptr && FindsBuffer(arguments) ? 1 : 0, offset));
    }
    void BeginDynamicBatching(uint32_t channelMask, uint32_t drawValue, uint32_t stride, void*, uint32_t vertexCount, uint32_t indexCount,
        int topology) override
    {
        log.push_back(RecordLine("BeginDynamicBatching %u %u %u %u %d", channelMask, stride, vertexCount, indexCount, topology));
    }
    void DynamicBatchMesh(const void*, const void*, uint32_t firstVertex, uint32_t vertexCount, const void*, uint32_t indexCount, uint32_t,
        const Matrix4x4f& transform) override
    {
        // Element 12 stands in for the whole matrix. A test sets it to a value that identity does
        // not have, to show that the transform was carried along.
        log.push_back(RecordLine("DynamicBatchMesh %u %u %u %g", firstVertex, vertexCount, indexCount, transform.m_Data[12]));
    }
    void EndDynamicBatching(uint32_t transformType) override { log.push_back(RecordLine("EndDynamicBatching %u", transformType)); }
    // Attachments are classed by comparing their surface with the back buffer. A replaced
    // attachment is thus visible in the log as "back-buffer" instead of "own".
    void BeginRenderPassImpl(const RenderPassSetup& setup) override
    {
        std::string line = "BeginRenderPass";
        for (const RenderPassAttachment& attachment : setup.attachments)
            line += attachment.surface == GetBackBufferColorSurface() ? " back-buffer" : " own";
        log.push_back(line);
    }
    void EndRenderPassImpl() override { log.push_back("EndRenderPass"); }
    // Many tests use this call as the marker after a refused command. It still calls the base
    // class, so the inherited call recording keeps working alongside the text log.
    void SetWireframe(bool on) override
    {
        log.push_back(RecordLine("SetWireframe %d", on ? 1 : 0));
        RecordingGfxDevice::SetWireframe(on);
    }

private:
    // Returns -1 for a handle that is not one of this device's, which makes an untranslated client
    // handle visible in the log.
    int BufferIndex(ComputeConstantBufferHandle handle) const
    {
        for (int i = 0; i < 4; ++i)
            if (handle == &m_Buffers[i])
                return i;
        return -1;
    }
    // The dynamic type decides, so a null pointer or a buffer of another class gives false.
    bool FindsBuffer(GfxBuffer* buffer) const { return dynamic_cast<RecordingGfxBuffer*>(buffer) != nullptr; }
    // Only the addresses of these members matter, as handles; their values are not used.
    int m_Program = 0;
    int m_Pose = 0;
    int m_Buffers[4] = {};
};

using RecordsClient = CapturingClientOf<WorkerRecordsDevice>;

TEST(GfxDeviceWorkerRecords, ComputeAndPoseObjectsAreMadeUsedAndFreedOnTheRenderThread)
{
    RecordsClient c;
    const uint8_t code[5] = {1, 2, 3, 4, 77};
    ComputeProgramHandle program = c.client.CreateComputeProgram(code, sizeof(code));
    const uint32_t sizes[2] = {16, 32};
    ComputeConstantBufferHandle buffers[2] = {};
    c.client.CreateComputeConstantBuffers(2, sizes, buffers);
    uint8_t contents[8] = {};
    contents[0] = 5;
    // Index 3 is the first byte of the second block, because the first block is three bytes long.
    contents[3] = 9;
    const uint32_t bindPoints[2] = {4, 6};
    const uint32_t written[2] = {3, 5};
    c.client.UpdateComputeConstantBuffers(2, buffers, bindPoints, written, contents);
    c.client.DispatchComputeProgram(program, 8, 4, 1);
    // A null program is dropped on the way: the expected log below holds one Dispatch line, the
    // one for 8 4 1.
    c.client.DispatchComputeProgram(nullptr, 1, 1, 1);
    // The handles are cleared here while the real buffers are freed later, so the record must
    // carry its own copy of them. The log line "DestroyComputeConstantBuffers 0 1" shows that both
    // were still found.
    c.client.DestroyComputeConstantBuffers(2, buffers);
    EXPECT_EQ(buffers[0], nullptr) << "the caller's array is cleared";
    c.client.DestroyComputeProgram(program);
    EXPECT_EQ(program, nullptr);
    // Pose buffers are class T: a client without render thread makes them at once, so the
    // render thread's two commands are written as its stream would carry them.
    ThreadedGPUSkinPoseBuffer* pose = ONDREL_NEW(ThreadedGPUSkinPoseBuffer, kMemGfxThread)();
    GfxCommandStream::WriteCommand(c.capture, kGfxCmd_CreateGPUSkinPoseBuffer);
    // The explicit template argument fixes the written type as a plain pointer, whatever pointer
    // type is passed in.
    GfxCommandStream::WriteValue<const void*>(c.capture, pose);
    GfxCommandStream::WriteCommand(c.capture, kGfxCmd_DeleteGPUSkinPoseBuffer);
    GfxCommandStream::WriteValue<const void*>(c.capture, pose);
    EXPECT_TRUE(c.real.log.empty()) << "nothing reaches the device before the render thread runs";

    c.Execute();
    const std::vector<std::string> expected = {
        "CreateComputeProgram 5 77",
        "CreateComputeConstantBuffers 16 32",
        "UpdateComputeConstantBuffers 0@4:3=5 1@6:5=9",
        "Dispatch real 8 4 1",
        "DestroyComputeConstantBuffers 0 1",
        "DestroyComputeProgram real",
        "CreateGPUSkinPoseBuffer",
        "DeleteGPUSkinPoseBuffer real",
    };
    EXPECT_EQ(c.real.log, expected);

    // The log is emptied so that the second half, where calls are forwarded, is compared on its
    // own.
    c.real.log.clear();
    c.client.CaptureCommandsForTesting(nullptr);
    GPUSkinPoseBuffer* direct = c.client.CreateGPUSkinPoseBuffer();
    EXPECT_NE(GetRealPoseBuffer(direct), nullptr) << "made at once without render thread";
    // Skinning calls reach the device with its own pose buffer in place of the client's proxy.
    VertexSkinningInfo skin;
    skin.poseBuffer = direct;
    skin.vertexCount = 24;
    skin.bonesPerVertex = 2;
    skin.boneCount = 3;
    c.client.UpdateSkinPoseBuffer(direct, skin);
    // The same skin is passed again after the update. It still names the client's proxy, so the
    // real pose buffer has to be put in for this call too.
    c.client.SkinOnGPU(skin);
    c.client.DeleteGPUSkinPoseBuffer(direct);
    EXPECT_EQ(c.real.log, (std::vector<std::string>{"CreateGPUSkinPoseBuffer", "UpdateSkinPoseBuffer real 3", "SkinOnGPU real 24 2",
                              "DeleteGPUSkinPoseBuffer real"}));
}

TEST(GfxDeviceWorkerRecords, ComputeCountsAboveTheTablesAreSkippedAndTheStreamStaysInStep)
{
    // Each command gets a fresh client, so a stream left out of step by one cannot affect the
    // next.
    for (GfxCommand id : {kGfxCmd_CreateComputeConstantBuffers, kGfxCmd_DestroyComputeConstantBuffers, kGfxCmd_UpdateComputeConstantBuffers})
    {
        RecordsClient c;
        // One above the limit is the smallest refused count: 17 where the logged message names 16.
        const uint32_t count = kGfxMaxComputeConstantBuffersPerCall + 1;
        GfxCommandStream::WriteCommand(c.capture, id);
        GfxCommandStream::WriteValue<uint32_t>(c.capture, count);
        if (id == kGfxCmd_UpdateComputeConstantBuffers)
        {
            // The update record is longer than the other two: after the count come this value, one
            // entry per buffer, a 64-bit data size and the data. The third entry field grows by 4
            // in step with the data, which is 4 * 17 = 68 bytes. All of it must be consumed
            // although nothing is updated.
            GfxCommandStream::WriteValue<uint32_t>(c.capture, 0xFFFFFFFFu);
            for (uint32_t i = 0; i < count; ++i)
                GfxCommandStream::WriteValue(c.capture, GfxCmdComputeConstantBufferEntry{nullptr, 4, 4 * i, 0});
            const std::vector<uint8_t> data(4 * count, 1);
            GfxCommandStream::WriteValue<uint64_t>(c.capture, data.size());
            GfxCommandStream::WriteBulkData(c.capture, data.data(), data.size(), false);
        }
        else
            for (uint32_t i = 0; i < count; ++i)
                GfxCommandStream::WriteValue<const void*>(c.capture, nullptr);
        // This is the check that the reader stayed in step. If the refused command left bytes
        // behind or took too many, this command would not be decoded and its log line would be
        // absent.
        c.client.SetWireframe(true);
        LogCapture log;
        c.Execute();
        EXPECT_EQ(log.CountContaining("constant buffers are more than 16"), 1u) << id;
        EXPECT_EQ(c.real.log, std::vector<std::string>{"SetWireframe 1"}) << id << ": no device call, and the next command still runs";
    }
    RecordsClient c;
    ComputeConstantBufferHandle many[17] = {};
    LogCapture log;
    // The sizes pointer is null, so the count has to be refused before any size is read.
    c.client.CreateComputeConstantBuffers(17, nullptr, many);
    EXPECT_EQ(many[0], nullptr) << "the client refuses first";
    // A size of zero shows that not even a command id was written; a lone id would make the reader
    // take the following bytes as its record.
    EXPECT_EQ(c.capture.GetAllocatedSize(), 0u);
}

// Compute bindings are state: recorded in stream mode with the client's buffers, which the
// render thread turns into the real ones; forwarded with the real ones at once.
TEST(GfxDeviceWorkerRecords, ComputeResourceBindingsReachTheDeviceWithRealBuffers)
{
    // The first texture's unit uses bits above the low 16: 0x10002 is 65538 in the expected line,
    // so cutting it to 16 bits would give 2 and fail.
    const ComputeTextureBinding textures[2] = {{TextureID(7), 3, 0x10002, 5}, {TextureID(9), 2, 1, -1}};
    const ComputeSamplerBinding samplers[1] = {{4, 12}};
    // The 0x80000003 binding, read as a signed 32-bit number, is 0x80000003 - 2^32 = -2147483645,
    // so the top bit must survive the stream. Entries without a counter print -1, while the one
    // counter that is set prints 77.
    const std::string expected = "UpdateComputeResources t7:3:65538:5 t9:2:1:-1 s4:12 breal:2:-1 breal:5:77 w3:none:-2147483645:-1 w0:real:6:-1";
    for (bool capture : {true, false})
    {
        RecordsClient c;
        // The client starts out capturing, so switching it off before the buffers are created
        // makes creation and binding both go straight to the device.
        if (!capture)
            c.client.CaptureCommandsForTesting(nullptr);
        GfxBufferDesc desc;
        desc.size = 64;
        desc.target = kGfxBufferTargetStructured;
        GfxBuffer* read = c.client.CreateBuffer(desc, nullptr, 0);
        GfxBuffer* written = c.client.CreateBuffer(desc, nullptr, 0);
        const ComputeBufferBinding buffers[2] = {{read, 2, kNoComputeCounter}, {written, 5, 77}};
        const ComputeRandomWriteBinding targets[2] = {{TextureID(3), nullptr, static_cast<int32_t>(0x80000003u), kNoComputeCounter},
            {TextureID(), written, 6, kNoComputeCounter}};
        c.client.UpdateComputeResources(textures, 2, samplers, 1, buffers, 2, targets, 2);
        // A count of 3 with a null array must be treated as zero textures. The call still reaches
        // the device and logs the bare operation name, so it is not dropped as empty.
        c.client.UpdateComputeResources(nullptr, 3, nullptr, 0, nullptr, 0, nullptr, 0);
        if (capture)
        {
            EXPECT_TRUE(c.real.log.empty());
            c.Execute();
            // Capturing ends before the buffers are deleted, so the deletes are carried out
            // instead of being recorded after the last Execute().
            c.client.CaptureCommandsForTesting(nullptr);
        }
        EXPECT_EQ(c.real.log, (std::vector<std::string>{expected, "UpdateComputeResources"}))
            << (capture ? "recorded" : "forwarded") << "; a group without its array names nothing";
        c.client.DeleteBuffer(read);
        c.client.DeleteBuffer(written);
    }
}

TEST(GfxDeviceWorkerRecords, ComputeResourceCountsAboveTheTablesAreRefusedOnBothSides)
{
    // The order of the limits matches the order of counts below, as both are indexed by group.
    const int limits[4] = {kGfxMaxComputeTexturesPerCall, kGfxMaxComputeSamplersPerCall, kGfxMaxComputeBuffersPerCall,
        kGfxMaxComputeRandomWritesPerCall};
    // The arrays hold one element more than the limits, so the oversized count still reads inside
    // them and the count itself is what gets refused.
    std::vector<ComputeTextureBinding> textures(kGfxMaxComputeTexturesPerCall + 1);
    std::vector<ComputeSamplerBinding> samplers(kGfxMaxComputeSamplersPerCall + 1);
    std::vector<ComputeBufferBinding> buffers(kGfxMaxComputeBuffersPerCall + 1);
    std::vector<ComputeRandomWriteBinding> targets(kGfxMaxComputeRandomWritesPerCall + 1);
    for (int group = 0; group < 4; ++group)
    {
        int counts[4] = {1, 1, 0, 0};
        // One group at a time goes over its limit. For group 2 the counts are 1, 1, limit + 1, 0,
        // so valid entries come before the oversized group and must be read too.
        counts[group] = limits[group] + 1;
        {
            RecordsClient c;
            LogCapture log;
            c.client.UpdateComputeResources(textures.data(), counts[0], samplers.data(), counts[1], buffers.data(), counts[2], targets.data(), counts[3]);
            EXPECT_EQ(log.CountContaining("in one call; the call is refused"), 1u) << group;
            EXPECT_EQ(c.capture.GetAllocatedSize(), 0u) << group << ": the client writes nothing";
            // The same client is used again and its capture is still empty, so the size check
            // covers both refusals.
            c.client.UpdateComputeResources(textures.data(), -1, nullptr, 0, nullptr, 0, nullptr, 0);
            EXPECT_EQ(c.capture.GetAllocatedSize(), 0u) << "a negative count is refused too";
        }
        // A writer that sends too many anyway: the render thread reads the whole record, calls
        // nothing, and runs the next command.
        RecordsClient c;
        // The record is written by hand because the client would refuse these counts. Each group
        // is its count followed by its entries, in the order textures, samplers, buffers, targets.
        // The reader cannot stop at the bad group: the later counts and entries still lie ahead of
        // the next command.
        GfxCommandStream::WriteCommand(c.capture, kGfxCmd_UpdateComputeResources);
        GfxCommandStream::WriteValue<uint32_t>(c.capture, static_cast<uint32_t>(counts[0]));
        for (int i = 0; i < counts[0]; ++i)
            GfxCommandStream::WriteValue(c.capture, textures[static_cast<size_t>(i)]);
        GfxCommandStream::WriteValue<uint32_t>(c.capture, static_cast<uint32_t>(counts[1]));
        for (int i = 0; i < counts[1]; ++i)
            GfxCommandStream::WriteValue(c.capture, samplers[static_cast<size_t>(i)]);
        GfxCommandStream::WriteValue<uint32_t>(c.capture, static_cast<uint32_t>(counts[2]));
        for (int i = 0; i < counts[2]; ++i)
            GfxCommandStream::WriteValue(c.capture, buffers[static_cast<size_t>(i)]);
        GfxCommandStream::WriteValue<uint32_t>(c.capture, static_cast<uint32_t>(counts[3]));
        for (int i = 0; i < counts[3]; ++i)
            GfxCommandStream::WriteValue(c.capture, targets[static_cast<size_t>(i)]);
        c.client.SetWireframe(true);
        LogCapture log;
        c.Execute();
        EXPECT_EQ(log.CountContaining("the command is skipped"), 1u) << group;
        EXPECT_EQ(c.real.log, std::vector<std::string>{"SetWireframe 1"}) << group;
    }
}

TEST(GfxDeviceWorkerRecords, JobFilledConstantBuffersUpdateAfterTheirFence)
{
    // The job system may already be running for the process. The test creates one if there is
    // none, and at the end shuts down just what it created.
    const bool ownJobs = GetJobQueue() == nullptr;
    if (ownJobs)
        CreateJobSystem();
    {
        RecordsClient c;
        // The values the job writes reach the buffers: the render thread waits on its fence.
        void* data[2] = {};
        const ConstantBufferKey keys[2] = {70, 71};
        const uint64_t sizes[2] = {16, 4};
        // Fills data with one block per key, sized 16 and 4 bytes here, which the job then writes
        // into. The check on data[1] keeps the job from running on a missing block.
        c.client.AllocateConstantBufferData(data, keys, sizes, 2);
        ASSERT_NE(data[1], nullptr);
        struct Fill
        {
            static void Run(void* user)
            {
                void** blocks = static_cast<void**>(user);
                // The two fill values differ so that swapped blocks would show: 0x11 is logged as
                // 17 for key 70 and 0x22 as 34 for key 71.
                std::memset(blocks[0], 0x11, 16);
                std::memset(blocks[1], 0x22, 4);
            }
        };
        JobFence fence;
        ScheduleJob(fence, &Fill::Run, data);
        // The job reads the local data array through its user pointer, so it is waited for before
        // the array is used again. The emptiness check further down means something only if the
        // fence still carries its job when it is passed to the update.
        SyncFenceNoClear(fence);
        c.client.UpdateConstantBuffers(fence, data, keys, sizes, 2);
        EXPECT_TRUE(fence.IsEmpty()) << "the render thread waits on the jobs now";
        c.Execute();
        EXPECT_EQ(c.real.log, (std::vector<std::string>{"UpdateConstantBuffer 70 16 17", "UpdateConstantBuffer 71 4 34"}));
    }
    // The client went out of scope with the inner block, so it is gone before the job system is
    // taken down.
    if (ownJobs)
    {
        ShutdownJobSystem();
        DestroyJobSystem();
    }
}

TEST(GfxDeviceWorkerRecords, ARenderPassAttachmentWithoutSurfaceBindsTheBackBuffer)
{
    // Created before the capability is changed, since the flag is set through the shared
    // GetGraphicsCaps() object and not on this client.
    ScopedGraphicsCaps caps;
    GetGraphicsCaps().hasNativeRenderPass = true;
    RecordsClient c;
    RenderSurfaceBase* withoutReal = NewClientRenderSurface(true); // a client record that never got a real surface
    RenderPassSetup setup;
    setup.attachments.push_back(RenderPassAttachment{withoutReal});
    setup.subPasses.resize(1);
    // Subpasses refer to attachments by index, so 0 means the surface-less attachment added above.
    setup.subPasses[0].colorAttachments.push_back(0);
    c.client.BeginRenderPass(setup);
    c.client.EndRenderPass();
    LogCapture log;
    c.Execute();
    // The missing surface is reported, yet the pass still runs with the back buffer in its place.
    // Dropping the begin alone would leave the end command without a partner.
    EXPECT_EQ(log.CountContaining("attachment 0 has no surface"), 1u);
    EXPECT_EQ(c.real.log, (std::vector<std::string>{"BeginRenderPass back-buffer", "EndRenderPass"}));
    c.client.CaptureCommandsForTesting(nullptr);
    c.client.DeallocRenderSurface(withoutReal);
}

// Non-threaded client: class-T draws go into an open recording after the state before them.
void FillRecordsBatch(GeometryJobOutput* output)
{
    // A job can be handed no mapped memory, in which case it writes nothing. Otherwise it fills
    // exactly vertexBytes bytes, so the buffer shows how far the write went.
    if (output->mappedVertexData != nullptr)
        std::memset(output->mappedVertexData, 0x6B, output->vertexBytes);
}

TEST(GfxDeviceWorkerRecords, BufferWriteBatchesForwardRealBuffersAndReplayFromARecording)
{
    RecordingGfxDevice real;
    // False gives a client without a render thread, so its calls reach the attached device
    // directly unless a recording is open.
    GfxDeviceClient client(false, kMemGfxDevice);
    client.AttachRealDevice(&real);
    GfxBufferDesc desc;
    desc.size = 32;
    desc.target = kGfxBufferTargetVertex;
    GfxBuffer* buffer = client.CreateBuffer(desc, nullptr, 0);
    GeometryJobOutput out;
    GeometryJobRecord record;
    record.output = &out;
    record.vertexBuffer = buffer;
    record.vertexBytes = 8;
    // Forwarded (no render thread, no recording): the real device maps the real buffer.
    record.handle = client.AllocateGeometryJobHandle();
    // Drops the calls made while creating the buffer, so the counts below belong to the batch
    // alone.
    real.ClearCalls();
    client.ScheduleGeometryJobs(&FillRecordsBatch, &record, 1);
    ASSERT_EQ(real.Count(kGfxSlotBeginBufferWrite), 1u);
    EXPECT_EQ(real.Last(kGfxSlotBeginBufferWrite).pointers[0], GetRealBuffer(buffer));
    client.EndGeometryJob(record.handle);
    EXPECT_EQ(real.Count(kGfxSlotEndBufferWrite), 1u);

    // Recorded: nothing reaches the device until the list runs, and every call runs the batch.
    record.handle = client.AllocateGeometryJobHandle();
    // Twice the forwarded size, so the recorded write can be told apart from the earlier one:
    // bytes 8 to 15 change only if the recorded batch ran.
    record.vertexBytes = 16;
    real.ClearCalls();
    ASSERT_TRUE(client.BeginRecording());
    client.ScheduleGeometryJobs(&FillRecordsBatch, &record, 1);
    client.EndGeometryJob(record.handle);
    EXPECT_TRUE(real.GetCalls().empty()) << "the batch waits in the recording";
    ThreadedDisplayList* list = nullptr;
    ASSERT_TRUE(client.EndRecording(&list, nullptr));
    ASSERT_NE(list, nullptr);
    client.CallDisplayList(*list, nullptr);
    // Two, because EndRecording already runs the list once and CallDisplayList runs it again. The
    // calls are not cleared in between.
    EXPECT_EQ(real.Count(kGfxSlotBeginBufferWrite), 2u);
    ASSERT_EQ(real.Count(kGfxSlotEndBufferWrite), 2u);
    EXPECT_EQ(real.Last(kGfxSlotEndBufferWrite).ints[0], 16);
    const RecordingGfxBuffer* realBuffer = static_cast<const RecordingGfxBuffer*>(GetRealBuffer(buffer));
    // Seventeen bytes are compared: the 16 that were written and one more, which must still be 0
    // to show that the write stopped at vertexBytes.
    EXPECT_EQ(std::vector<uint8_t>(realBuffer->data.begin(), realBuffer->data.begin() + 17),
        (std::vector<uint8_t>{0x6B, 0x6B, 0x6B, 0x6B, 0x6B, 0x6B, 0x6B, 0x6B, 0x6B, 0x6B, 0x6B, 0x6B, 0x6B, 0x6B, 0x6B, 0x6B, 0}));
    list->Release();
    // The buffer is deleted while the real device is still attached, because its real counterpart
    // belongs to that device. Detaching comes last.
    client.DeleteBuffer(buffer);
    client.AttachRealDevice(nullptr);
}

TEST(GfxDeviceWorkerRecords, IndirectDrawsAndBatchesAreRecordedInOrderWithTheirState)
{
    WorkerRecordsDevice real;
    GfxDeviceClient client(false, kMemGfxDevice);
    client.AttachRealDevice(&real);
    GfxBufferDesc desc;
    desc.size = 20;
    desc.target = kGfxBufferTargetIndirectArgs;
    GfxBuffer* arguments = client.CreateBuffer(desc, nullptr, 0);
    real.log.clear();
    ASSERT_TRUE(client.BeginRecording());
    // State set ahead of the draw must come first in the replay. If draws skipped the recording,
    // they would reach the device before this call.
    client.SetWireframe(true);
    client.DrawBuffersIndirect(nullptr, nullptr, 0, nullptr, 5, kPrimitiveLines, arguments, 12);
    // The second argument, 0, is left out of the device's log, so this call appears as
    // "BeginDynamicBatching 3 24 40 60 0".
    client.BeginDynamicBatching(3, 0, 24, nullptr, 40, 60, 0);
    Matrix4x4f transform;
    transform.SetIdentity();
    // Changes one element of the identity matrix, the one the device logs. A transform lost or
    // reset on the way would print 0 instead of 2.5.
    transform.m_Data[12] = 2.5f;
    client.DynamicBatchMesh(nullptr, nullptr, 1, 4, nullptr, 6, 0, transform);
    client.EndDynamicBatching(0);
    EXPECT_TRUE(real.log.empty()) << "the draws wait in the recording with their state";
    ThreadedDisplayList* list = nullptr;
    ASSERT_TRUE(client.EndRecording(&list, nullptr));
    ASSERT_NE(list, nullptr);
    const std::vector<std::string> once = {"SetWireframe 1", "DrawBuffersIndirect 0 5 3 1 12", "BeginDynamicBatching 3 24 40 60 0",
        "DynamicBatchMesh 1 4 6 2.5", "EndDynamicBatching 0"};
    // Nothing has called the list yet, so these lines come from EndRecording, which runs the
    // recorded commands once itself.
    EXPECT_EQ(real.log, once);
    // Cleared so that the comparison after CallDisplayList sees the replay alone and not both runs
    // together.
    real.log.clear();
    client.CallDisplayList(*list, nullptr);
    EXPECT_EQ(real.log, once) << "every replay carries the draws";
    list->Release();
    client.DeleteBuffer(arguments);
    client.AttachRealDevice(nullptr);
}
} // namespace
