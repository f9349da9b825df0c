/*
 * Checks what client operations write, what they keep on the client's side and what reaches the
 * real device. Some tests capture the commands, inspect the bytes and then execute them by hand on
 * a recording device; others use the fixture, with or without a render thread, and look at the
 * recorded calls. Handles, frame state and mirrored values change on the client at once, while
 * buffers and chunks get their real counterparts when the commands run. For that reason the
 * threaded tests call Finish or settle the calls before they look at the real device.
 */
#include <atomic>
#include <cstring>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/DynamicResolution.h"
#include "Runtime/GfxDevice/Threaded/ThreadedProxies.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"
#include "Runtime/Graphics/GPUResourceUse.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"
#include "Tests/Runtime/Core/LabelAllocationCounter.h"
#include "Tests/Runtime/GfxDevice/Threaded/ThreadedDeviceTest.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

namespace
{
TEST(GfxDeviceClientOps, WhatEachFamilyWrites)
{
    struct Case
    {
        const char* what;
        std::function<void(GfxDeviceClient&)> call;
        // An empty list means that the call must not write a single byte.
        std::vector<uint32_t> words; // the captured stream, word by word
    };
    const Case cases[] = {
        {"SetDefaultStencilRef mirrors only", [](GfxDeviceClient& c) { c.SetDefaultStencilRef(5); }, {}},
        {"DestroyComputeProgram of null",
            [](GfxDeviceClient& c) {
                ComputeProgramHandle none = nullptr;
                c.DestroyComputeProgram(none);
            },
            {}},
        {"EndFrame twice ends one frame",
            [](GfxDeviceClient& c) {
                // The first EndFrame takes the client out of the frame, so the second finds none
                // open and is dropped. Two words are expected for three calls.
                c.BeginFrame();
                c.EndFrame();
                c.EndFrame();
            },
            {kGfxCmd_BeginFrame, kGfxCmd_EndFrame}},
        {"EndFrame outside a frame", [](GfxDeviceClient& c) { c.EndFrame(); }, {}},
        {"an empty sheet", [](GfxDeviceClient& c) { c.ApplyShaderProperties(ShaderPropertySheet(kMemTempAlloc)); }, {}},
        {"EndGeometryJob of a handle the client never handed out", [](GfxDeviceClient& c) { c.EndGeometryJob(0x01000001u); }, {}},
        {"ScheduleGeometryJobs whose only handle is stale",
            [](GfxDeviceClient& c) {
                GeometryJobOutput out;
                // Preset to a non-null address, so that the null found later proves the refused
                // schedule cleared it.
                out.mappedVertexData = &out;
                GeometryJobRecord record;
                record.handle = c.AllocateGeometryJobHandle();
                record.output = &out;
                // Ending the handle makes it stale before the schedule. The empty word list also
                // covers this allocation and this end: a handle whose batch was never scheduled
                // leaves no command.
                c.EndGeometryJob(record.handle);
                LogCapture log;
                c.ScheduleGeometryJobs([](GeometryJobOutput*) {}, &record, 1);
                EXPECT_EQ(log.Count("ScheduleGeometryJobs: invalid geometry job handle"), 1u);
                EXPECT_EQ(out.mappedVertexData, nullptr) << "the job's output is cleared";
            },
            {}},
    };
    for (const Case& c : cases)
    {
        CapturingClient capturing;
        c.call(capturing.client);
        const std::vector<uint8_t> bytes = CapturedBytes(capturing.capture);
        // Stops the test on a wrong length, because the word loop below reads as many words as the
        // table lists.
        ASSERT_EQ(bytes.size(), c.words.size() * 4) << c.what;
        for (size_t i = 0; i < c.words.size(); ++i)
            EXPECT_EQ(ValueAt<uint32_t>(bytes, i * 4), c.words[i]) << c.what << " word " << i;
        // A real device is attached, but while capturing the calls must end up in the stream, so
        // its record stays empty until an execute.
        EXPECT_TRUE(capturing.real.GetCalls().empty()) << c.what << ": nothing is forwarded";
    }
    // The table showed that the stencil reference writes nothing; this shows that the value is
    // still kept, both in the getter and in the current context.
    CapturingClient capturing;
    capturing.client.SetDefaultStencilRef(5);
    EXPECT_EQ(capturing.client.GetDefaultStencilRef(), 5);
    EXPECT_EQ(capturing.client.GetCurrentContext().stencilRefBits, 5u);
}

TEST(GfxDeviceClientOps, BufferWritesStageTheWholeBufferAndFreeTheBlockAlways)
{
    CapturingClient capturing;
    GfxBufferDesc desc;
    desc.size = 256;
    desc.target = kGfxBufferTargetVertex;
    GfxBuffer* buffer = capturing.client.CreateBuffer(desc, nullptr, 0);
    // Marks where the creation record ends, and so where the record of the buffer write begins.
    const uint32_t afterCreate = capturing.capture.GetAllocatedSize();
    {
        LabelAllocationCounter staging(kMemGfxThread);
        // A requested size of 0 stands for the whole buffer from the offset on, here 256 bytes, as
        // the fill below relies on.
        void* p = capturing.client.BeginBufferWrite(buffer, 0, 0);
        ASSERT_NE(p, nullptr);
        std::memset(p, 0x5A, 256);
        EXPECT_EQ(capturing.client.GetCurrentContext().invalid, false);
        capturing.client.EndBufferWrite(buffer, 256);
        EXPECT_EQ(staging.Live(), 0);
        // This write asks for 8 bytes at offset 16 but ends with 0 written. Its staging block has
        // to be freed although no command is sent that could carry it.
        ASSERT_NE(capturing.client.BeginBufferWrite(buffer, 16, 8), nullptr);
        capturing.client.EndBufferWrite(buffer, 0);
        EXPECT_EQ(staging.Live(), 0) << "a write of nothing frees its block";
    }
    const std::vector<uint8_t> bytes = CapturedBytes(capturing.capture);
    // 10121 {proxy, offset, size}, then the bytes inline; the write of nothing left no trace.
    ASSERT_EQ(bytes.size(), afterCreate + 4 + 4 + 24 + 256);
    EXPECT_EQ(ValueAt<uint32_t>(bytes, afterCreate), uint32_t(kGfxCmd_EndBufferWrite));
    EXPECT_EQ(ValueAt<uint64_t>(bytes, afterCreate + 16), 0u) << "offset";
    EXPECT_EQ(ValueAt<uint64_t>(bytes, afterCreate + 24), 256u) << "size";
    // Creation has only been recorded so far, so the real device gains its buffer during the
    // execute and not before.
    const size_t before = capturing.real.GetLiveBufferCount();
    capturing.Execute();
    ASSERT_EQ(capturing.real.GetLiveBufferCount(), before + 1);
    // The proxy has a real buffer only once the creation command has run, so this lookup has to
    // follow the execute.
    const RecordingGfxBuffer* real = static_cast<const RecordingGfxBuffer*>(GetRealBuffer(buffer));
    ASSERT_NE(real, nullptr);
    EXPECT_EQ(real->data, std::vector<uint8_t>(256, 0x5A)) << "the whole buffer was written";
    capturing.client.CaptureCommandsForTesting(nullptr);
    capturing.client.DeleteBuffer(buffer);
}

TEST_F(ThreadedDeviceTest, ActiveTargetSizeComesFromTheRealSurfaceAndFollowsTheScale)
{
    ASSERT_NE(Create(1), nullptr);
    GfxDevice& d = *m_Device;
    RenderSurfaceBase* color = d.CreateRenderColorSurface(TextureID(40), 65, 33, 1, 1, 4, 0, 0);
    ASSERT_NE(color, nullptr);
    ASSERT_NE(d.GetRealRenderSurface(color), nullptr);
    // With the sizes on the client's surface wiped, 65 and 33 can only come from the real surface.
    color->width = 0;
    color->height = 0;
    RenderTargetSetup setup;
    setup.color[0] = color;
    setup.colorCount = 1;
    d.SetRenderTargets(setup);
    EXPECT_EQ(d.GetActiveRenderTargetWidth(), 65);
    EXPECT_EQ(d.GetActiveRenderTargetHeight(), 33);
    // The targets are not bound again after this, so the flag and the scale must be looked up when
    // the size is asked for. 65 x 1.5 is 97.5 and 33 x 0.5 is 16.5, and both go up to the next
    // whole number.
    color->flags |= kSurfaceCreateDynamicScale;
    GetDynamicResolutionState().SetScalesForTesting(1.5f, 0.5f);
    EXPECT_EQ(d.GetActiveRenderTargetWidth(), 98) << "65 x 1.5 rounded up";
    EXPECT_EQ(d.GetActiveRenderTargetHeight(), 17) << "33 x 0.5 rounded up";
    // The scale is shared global state; left at 1.5 and 0.5 it would change the sizes later tests
    // see.
    GetDynamicResolutionState().SetScalesForTesting(1.0f, 1.0f);
    setup.colorCount = 0;
    setup.color[0] = nullptr;
    d.SetRenderTargets(setup);
    EXPECT_EQ(d.GetActiveRenderTargetWidth(), 0) << "no colour surface";
    d.DestroyRenderSurface(color);
}

// A batch job: the device fills `out`, the job writes `seed + i` into every mapped byte.
struct ClientBatchJob
{
    // Must stay the first member: FillClientBatch receives a pointer to it and casts that back to
    // the whole job.
    GeometryJobOutput out;
    uint8_t seed = 0;
};
void FillClientBatch(GeometryJobOutput* output)
{
    const ClientBatchJob* job = reinterpret_cast<const ClientBatchJob*>(output);
    // Without mapped memory the loop does not run at all, so a job whose buffer could not be
    // mapped writes nothing.
    for (uint32_t i = 0; output->mappedVertexData != nullptr && i < output->vertexBytes; ++i)
        static_cast<uint8_t*>(output->mappedVertexData)[i] = static_cast<uint8_t>(job->seed + i);
}
struct ClientChunkJobs
{
    DynamicVBOJobRecord records[2];
    // Atomic, because the jobs and completions run away from the main thread, which reads the
    // counts after Finish.
    std::atomic<int> ran{0};
    std::atomic<int> completions{0};
};
// The index picks the record and also colours the bytes: 0xC0 for record 0, 0xC1 for record 1.
// That shows later which job filled which part of the chunk.
void FillClientChunk(void* userData, unsigned index)
{
    ClientChunkJobs* jobs = static_cast<ClientChunkJobs*>(userData);
    const DynamicVBOJobRecord& r = jobs->records[index];
    if (r.vertexWritePointer != nullptr)
        std::memset(r.vertexWritePointer, 0xC0 + static_cast<int>(index), size_t(r.vertexStride) * r.vertexCount);
    jobs->ran.fetch_add(1);
}
void CompleteClientChunk(void* userData, const JobFence&)
{
    static_cast<ClientChunkJobs*>(userData)->completions.fetch_add(1);
}

TEST_F(ThreadedDeviceTest, BufferWriteBatchesRunOnTheRenderThreadUnderTheClientsHandles)
{
    ASSERT_NE(Create(2), nullptr);
    GfxDeviceClient& client = Client();
    GfxBufferDesc desc;
    desc.size = 64;
    desc.target = kGfxBufferTargetVertex;
    GfxBuffer* buffer = client.CreateBuffer(desc, nullptr, 0);
    // Stays alive past Finish, because the render thread fills in the output and the job reads the
    // seed through it.
    ClientBatchJob job;
    job.seed = 3;
    GeometryJobRecord record;
    record.handle = client.AllocateGeometryJobHandle();
    record.output = &job.out;
    record.vertexBuffer = buffer;
    // The batch covers bytes 16 to 47. With a seed of 3 the first becomes 3 and the last 3 + 31 =
    // 34, while byte 15 must keep its 0.
    record.vertexOffset = 16;
    record.vertexBytes = 32;
    client.ScheduleGeometryJobs(&FillClientBatch, &record, 1);
    client.EndGeometryJob(record.handle);
    EXPECT_FALSE(client.IsGeometryJobHandleValid(record.handle)) << "the client's table is updated first";
    client.EndGeometryJob(record.handle); // ended: nothing goes
    // Waits for the render thread; before that neither the real buffer nor the recorded calls can
    // be relied on.
    m_Device->Finish();
    const RecordingGfxBuffer* real = static_cast<const RecordingGfxBuffer*>(GetRealBuffer(buffer));
    ASSERT_NE(real, nullptr);
    ASSERT_EQ(Real().Count(kGfxSlotBeginBufferWrite), 1u);
    EXPECT_EQ(Real().Last(kGfxSlotBeginBufferWrite).pointers[0], real) << "the real buffer is mapped";
    EXPECT_EQ(Real().Last(kGfxSlotBeginBufferWrite).ints, (std::vector<int64_t>{16, 32}));
    ASSERT_EQ(Real().Count(kGfxSlotEndBufferWrite), 1u);
    EXPECT_EQ(Real().Last(kGfxSlotEndBufferWrite).ints[0], 32);
    EXPECT_EQ(real->data[15], 0);
    EXPECT_EQ(real->data[16], 3);
    EXPECT_EQ(real->data[47], 3 + 31);

    // Dynamic-VBO jobs: the chunk is the client's at once, filled and drawn on the render thread.
    ClientChunkJobs jobs;
    // The first record needs 3 x 12 = 36 bytes and the second has a stride of 16, so the second
    // starts at 48. Together they hold the 6 vertices that are drawn and later released.
    jobs.records[0].vertexCount = 3;
    jobs.records[0].vertexStride = 12;
    jobs.records[1].vertexCount = 3;
    jobs.records[1].vertexStride = 16;
    DynamicVBOChunkHandle chunk;
    client.ScheduleDynamicVBOGeometryJobs(&FillClientChunk, nullptr, &CompleteClientChunk, &jobs, jobs.records, 2, kPrimitiveTriangles, &chunk);
    EXPECT_FALSE(chunk.IsEmpty());
    EXPECT_EQ(chunk.vertexPointer, nullptr) << "no memory on the main thread";
    DynamicVBOChunkRange range;
    range.vertexStride = 16;
    range.vertexCount = 6;
    client.GetDynamicVBO().DrawChunk(chunk, 1, 0, nullptr, &range, 1);
    DynamicVBOChunkHandle none;
    // Scheduling nothing still has two effects checked below: the previous chunk is released, and
    // the completion callback runs again.
    client.ScheduleDynamicVBOGeometryJobs(&FillClientChunk, nullptr, &CompleteClientChunk, &jobs, nullptr, 0, kPrimitiveTriangles, &none);
    EXPECT_TRUE(none.IsEmpty()) << "no records, no chunk";
    client.EndGeometryJobFrame();
    m_Device->Finish();
    // Two jobs ran, one per record of the first schedule. The two completions are one per
    // schedule, with the empty one included.
    EXPECT_EQ(jobs.ran.load(), 2);
    EXPECT_EQ(jobs.completions.load(), 2);
    RecordingDynamicVBO& vbo = Real().GetRecordingDynamicVBO();
    ASSERT_EQ(vbo.GetDraws().size(), 1u);
    // The chunk is taken from the recorded draw, since the client's handle does not name the real
    // device's memory.
    const DynamicVBOChunkHandle drawn = vbo.GetDraws()[0].chunk;
    const uint8_t* bytes = vbo.GetChunkVertices(drawn);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes[0], 0xC0);
    EXPECT_EQ(bytes[48], 0xC1) << "the second record starts at 36 rounded up to 16";
    EXPECT_EQ(vbo.GetChunkReleasedVertices(drawn), 6) << "the next schedule released it with its counts";
    EXPECT_EQ(Real().Count(kGfxSlotEndGeometryJobFrame), 1u);
    client.DeleteBuffer(buffer);
}

TEST_F(ThreadedDeviceTest, RecoveryEndsTheBatchesAndTheFrameFirst)
{
    ASSERT_NE(Create(2), nullptr);
    GfxDeviceClient& client = Client();
    EXPECT_TRUE(client.HandleInvalidState()) << "a valid device needs nothing";
    // The recoverable loss comes first, because it leaves a working device for the second pass.
    for (const bool recoverable : {true, false})
    {
        client.BeginFrame();
        const GeometryJobHandle handle = client.AllocateGeometryJobHandle();
        // Lets the render thread finish the frame start before the record is cleared, so that what
        // follows holds the recovery's calls and not leftovers.
        m_Device->Finish();
        Real().ClearCalls();
        Real().SimulateDeviceLoss(recoverable);
        EXPECT_EQ(client.HandleInvalidState(), recoverable);
        EXPECT_FALSE(client.IsGeometryJobHandleValid(handle));
        EXPECT_EQ(client.IsInsideFrame(), recoverable) << "the frame opens again only after a recovery";
        std::vector<int> order;
        // Other calls may lie in between; the order of these four is what counts. Batches and
        // frame must be closed before the device is asked to recover, and a new frame is opened
        // last.
        for (const RecordedGfxCall& call : SettledCalls())
            if (call.slot == kGfxSlotEndGeometryJobFrame || call.slot == kGfxSlotEndFrame || call.slot == kGfxSlotHandleInvalidState ||
                call.slot == kGfxSlotBeginFrame)
                order.push_back(call.slot);
        std::vector<int> expected = {kGfxSlotEndGeometryJobFrame, kGfxSlotEndFrame, kGfxSlotHandleInvalidState};
        if (recoverable)
            expected.push_back(kGfxSlotBeginFrame);
        EXPECT_EQ(order, expected) << recoverable;
        // After a failed recovery no frame is open, so there is nothing to end.
        if (recoverable)
            client.EndFrame();
    }
}

TEST(GfxDeviceClientOps, ResourceUsesTravelWithTheCommandAndDropAfterTheCall)
{
    int released = 0;
    // The use starts with a count of 1, held by the caller. The callback gets the pointer given
    // here and counts how often the resource is released.
    GPUResourceUse* use = AcquireGPUResourceUse(&released, [](void* counter) { ++*static_cast<int*>(counter); });
    {
        CapturingClient capturing;
        capturing.client.AddGPUResourceUse(use, 3);
        EXPECT_EQ(use->useCount.load(), 2) << "raised before the command is written";
        capturing.client.RemoveGPUResourceUse(use, 4);
        EXPECT_EQ(use->useCount.load(), 2) << "the caller's use is dropped by the render thread";
        // The add command drops the use it carried and the removal drops the caller's, so the
        // count goes from 2 to 0 and the callback runs once.
        capturing.Execute();
        EXPECT_EQ(capturing.real.Count(kGfxSlotAddGPUResourceUse), 1u);
        EXPECT_EQ(capturing.real.Count(kGfxSlotRemoveGPUResourceUse), 1u);
    }
    EXPECT_EQ(released, 1) << "the last use released the resource on the worker, after the calls";
    // Forwarding adds nothing to count; the removal drops the caller's use at once.
    RecordingGfxDevice real;
    // Without a capture or a thread this client passes calls straight to the attached device. No
    // command has to keep the resource alive, so the count stays at 1.
    GfxDeviceClient client(false, kMemGfxDevice);
    client.AttachRealDevice(&real);
    GPUResourceUse* second = AcquireGPUResourceUse(&released, [](void* counter) { ++*static_cast<int*>(counter); });
    client.AddGPUResourceUse(second, 1);
    EXPECT_EQ(second->useCount.load(), 1);
    client.RemoveGPUResourceUse(second, 1);
    EXPECT_EQ(released, 2);
    client.AttachRealDevice(nullptr);
    PurgeFreeGPUResourceUses();
}
} // namespace
