/*
 * Drives the device's geometry jobs, pending job fences, constant buffer blocks, scratch buffers
 * and statistics on a recording device, and the frame timing manager by itself. Scheduling maps
 * buffer ranges or takes a dynamic VBO chunk, hands the pointers to jobs on the job system, and a
 * later end call waits for them and gives the memory back. The tests read the recorded calls and
 * the buffer bytes to see when each step happened. Job outputs, records and user data live in the
 * tests and have to outlast the jobs that use them.
 */
#include <atomic>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/DeferredReleaseQueue.h"
#include "Runtime/GfxDevice/FrameTimingManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSlots.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
// The real job system for the test (when the program has none running), gone after it.
class GeometryJobsTest : public ::testing::Test
{
protected:
    // A job system that is already running is used as it is and left running. m_OwnJobs remembers
    // which case applies, so that only a system created here is destroyed.
    void SetUp() override
    {
        m_OwnJobs = GetJobQueue() == nullptr;
        if (m_OwnJobs)
            CreateJobSystem();
    }
    // The device is a member of the fixture, so it is destroyed after TearDown, when a job system
    // made here no longer exists. A test must therefore not leave it holding unfinished work.
    void TearDown() override
    {
        if (m_OwnJobs)
        {
            ShutdownJobSystem();
            DestroyJobSystem();
        }
    }
    RecordingGfxBuffer* MakeBuffer(uint64_t size)
    {
        GfxBufferDesc desc;
        desc.size = size;
        desc.target = kGfxBufferTargetVertex;
        return static_cast<RecordingGfxBuffer*>(device.CreateBuffer(desc, nullptr, 0));
    }
    // Gives the byte count of each recorded end of a buffer write, in call order, so a test can
    // check both how many ranges were unmapped and with what sizes.
    std::vector<int64_t> EndedByteCounts() const
    {
        std::vector<int64_t> out;
        for (const RecordedGfxCall& call : device.GetCalls())
            if (call.slot == kGfxSlotEndBufferWrite)
                out.push_back(call.ints[0]);
        return out;
    }

    RecordingGfxDevice device;
    bool m_OwnJobs = false;
};

// What a job sees: the device fills `out`, the job writes `seed + i` into every mapped byte.
struct PatternJob
{
    // This has to stay the first member: WritePattern receives the address of out and casts it
    // back to the whole PatternJob.
    GeometryJobOutput out;
    uint8_t seed = 0;
};
// Runs as the job and takes its sizes from the output that the device filled. A null pointer means
// that range was not mapped and is skipped. The sums wrap at 256, so byte 255 of a job with seed 1
// is 0, and index bytes start 100 higher to tell them from vertex bytes.
void WritePattern(GeometryJobOutput* output)
{
    PatternJob* job = reinterpret_cast<PatternJob*>(output);
    auto* vertices = static_cast<uint8_t*>(output->mappedVertexData);
    for (uint32_t i = 0; vertices != nullptr && i < output->vertexBytes; ++i)
        vertices[i] = static_cast<uint8_t>(job->seed + i);
    auto* indices = static_cast<uint8_t*>(output->mappedIndexData);
    for (uint32_t i = 0; indices != nullptr && i < output->indexBytes; ++i)
        indices[i] = static_cast<uint8_t>(job->seed + 100 + i);
}

TEST_F(GeometryJobsTest, JobsWriteIntoMappedRangesAndEndingUnmapsWithTheRecordedCounts)
{
    RecordingGfxBuffer* vertices = MakeBuffer(4096);
    RecordingGfxBuffer* indices = MakeBuffer(1024);
    // Jobs 0 and 1 share the 4096 byte buffer, and job 0 also has an index range. Jobs 2 to 129
    // each get a 16 byte buffer of their own.
    constexpr int kJobs = 130; // past one kick of 64 and the 128 slots made at first
    std::vector<PatternJob> jobs(kJobs);
    std::vector<GeometryJobRecord> records(kJobs);
    std::vector<RecordingGfxBuffer*> perJob;
    for (int i = 0; i < kJobs; ++i)
    {
        jobs[i].seed = static_cast<uint8_t>(i);
        records[i].handle = device.AllocateGeometryJobHandle();
        records[i].output = &jobs[i].out;
        // The two null entries keep perJob[i] in step with job i.
        perJob.push_back(i < 2 ? nullptr : MakeBuffer(16));
        records[i].vertexBuffer = i < 2 ? vertices : perJob.back();
        records[i].vertexOffset = i == 1 ? 2048 : 0;
        records[i].vertexBytes = i < 2 ? 1000 : 16;
        if (i == 0)
        {
            records[i].indexBuffer = indices;
            records[i].indexOffset = 512;
            records[i].indexBytes = 12;
        }
    }
    // The range would end at 2048 + 4000 = 6048 in a buffer of 4096 bytes. The job then gets a
    // null pointer and a count of 0 instead of a shortened range.
    records[1].vertexBytes = 4000; // past the end of the buffer: no mapping
    device.ClearCalls();
    device.ScheduleGeometryJobs(&WritePattern, records.data(), kJobs);

    // The device fills the outputs before the schedule call returns, so they can be read here
    // without waiting for the jobs.
    EXPECT_EQ(jobs[1].out.mappedVertexData, nullptr);
    EXPECT_EQ(jobs[1].out.vertexBytes, 0u);
    EXPECT_EQ(jobs[0].out.mappedVertexData, vertices->data.data());
    EXPECT_EQ(jobs[0].out.mappedIndexData, indices->data.data() + 512);
    EXPECT_EQ(jobs[0].out.indexBytes, 12u);

    // Ending one job waits for it and unmaps both its ranges with the recorded byte counts.
    device.ClearCalls();
    // The bytes may be compared only after this call, since the job could still be writing before
    // it.
    device.EndGeometryJob(records[0].handle);
    EXPECT_EQ(EndedByteCounts(), (std::vector<int64_t>{1000, 12}));
    for (uint32_t i = 0; i < 1000; ++i)
        ASSERT_EQ(vertices->data[i], static_cast<uint8_t>(i)) << i;
    for (uint32_t i = 0; i < 12; ++i)
        ASSERT_EQ(indices->data[512 + i], static_cast<uint8_t>(100 + i)) << i;

    // Ended, stale, 0 and garbage handles do nothing.
    device.ClearCalls();
    device.EndGeometryJob(records[0].handle);
    device.EndGeometryJob(0);
    // The low 24 bits of a handle are its index and the high 8 bits its version, so this one names
    // index 0xFFFF12, far past the slots in use.
    device.EndGeometryJob(0xFFFFFF12u);
    device.EndGeometryJob(records[1].handle); // never mapped: nothing to unmap
    EXPECT_TRUE(EndedByteCounts().empty());

    // The frame's end finishes every remaining job.
    device.EndGeometryJobFrame();
    // 130 jobs, less job 0, which was already ended, and job 1, which had no mapping, leave 128
    // ranges with one end call each.
    EXPECT_EQ(EndedByteCounts().size(), size_t(kJobs - 2));
    for (int i = 2; i < kJobs; ++i)
        for (uint32_t b = 0; b < 16; ++b)
            ASSERT_EQ(perJob[i]->data[b], static_cast<uint8_t>(i + b)) << i;
    device.ClearCalls();
    device.EndGeometryJobFrame();
    EXPECT_TRUE(EndedByteCounts().empty()) << "nothing left after the frame";
    // Slots remain after their jobs have ended: 130 for the jobs and one for the reserved index 0.
    EXPECT_EQ(device.GetGeometryJobSlotCount(), size_t(kJobs + 1));
}

// A handle is checked before its index is used. Growing the table to fit 0x00FFFFF0 would mean
// more than 16 million slots, hence the limit of 128 in the loop.
TEST_F(GeometryJobsTest, AGarbageOrStaleHandleIsRefusedWithoutGrowingTheSlots)
{
    RecordingGfxBuffer* vertices = MakeBuffer(64);
    PatternJob job;
    GeometryJobRecord record;
    record.output = &job.out;
    record.vertexBuffer = vertices;
    record.vertexBytes = 64;
    for (GeometryJobHandle bad : {0u, 0x00FFFFF0u, 0xABCDEF01u})
    {
        LogCapture log;
        record.handle = bad;
        // Starts from a pointer that is not null, so the null found afterwards can only come from
        // the refused schedule. Left in place, it would let the job write through an old address.
        job.out.mappedVertexData = vertices; // must be cleared
        device.ClearCalls();
        device.ScheduleGeometryJobs(&WritePattern, &record, 1);
        EXPECT_EQ(log.Count("ScheduleGeometryJobs: invalid geometry job handle"), 1u) << bad;
        EXPECT_EQ(job.out.mappedVertexData, nullptr);
        EXPECT_EQ(device.Count(kGfxSlotBeginBufferWrite), 0u);
        EXPECT_LE(device.GetGeometryJobSlotCount(), 128u);
    }
    // A handle freed by ending its job is stale for the next schedule.
    record.handle = device.AllocateGeometryJobHandle();
    // Ending frees the handle even though no job was scheduled with it.
    device.EndGeometryJob(record.handle);
    LogCapture log;
    device.ScheduleGeometryJobs(&WritePattern, &record, 1);
    EXPECT_EQ(log.Count("ScheduleGeometryJobs: invalid geometry job handle"), 1u);
}

// These batches are found by the index part of the handle alone. The version is not compared with
// the device's own table, which is why a handle it calls invalid still works here.
TEST_F(GeometryJobsTest, BatchesByIndexServeHandlesThatAnotherTableHandedOut)
{
    // The device client's handles: this device's own table never saw them.
    RecordingGfxBuffer* vertices = MakeBuffer(64);
    PatternJob job;
    job.seed = 7;
    GeometryJobRecord record;
    record.handle = 0x05000003u; // version 5, index 3
    record.output = &job.out;
    record.vertexBuffer = vertices;
    record.vertexOffset = 8;
    record.vertexBytes = 16;
    EXPECT_FALSE(device.IsGeometryJobHandleValid(record.handle));
    device.ClearCalls();
    device.BeginBufferWriteBatches(&WritePattern, &record, 1);
    EXPECT_EQ(job.out.mappedVertexData, vertices->data.data() + 8);
    // The end call takes the plain index, not the handle: 3 for the handle 0x05000003.
    device.EndBufferWriteBatch(99); // past the slots: nothing
    device.EndBufferWriteBatch(0);
    EXPECT_TRUE(EndedByteCounts().empty());
    device.EndBufferWriteBatch(3);
    EXPECT_EQ(EndedByteCounts(), (std::vector<int64_t>{16}));
    // The range covers bytes 8 to 23 of the buffer, so its first byte holds the seed 7 and its
    // last one 7 + 15 = 22.
    EXPECT_EQ(vertices->data[8], 7);
    EXPECT_EQ(vertices->data[23], 7 + 15);
    device.EndBufferWriteBatch(3);
    EXPECT_EQ(EndedByteCounts().size(), 1u) << "an ended batch ends once";

    // Index 0 is reserved: refused like an invalid handle, the job's output cleared.
    LogCapture log;
    record.handle = 0x07000000u;
    device.BeginBufferWriteBatches(&WritePattern, &record, 1);
    EXPECT_EQ(log.Count("BeginBufferWriteBatches: batch index 0 names no batch"), 1u);
    EXPECT_EQ(job.out.mappedVertexData, nullptr);
    // The single begin belongs to the valid record above, as the calls have not been cleared
    // since; the refused one mapped nothing.
    EXPECT_EQ(device.Count(kGfxSlotBeginBufferWrite), 1u);
}

// User data shared by the three callbacks of a batch. The counters are atomic because jobs raise
// them on worker threads, while completions is a plain int, read as soon as the schedule call
// returns.
struct ChunkJobs
{
    DynamicVBOJobRecord* records;
    std::atomic<int> ran{0};
    std::atomic<int> combined{0};
    JobFence completionFence;
    int completions = 0;
};
// Runs once per record and fills vertexCount * vertexStride bytes with 0xA0 + index, so a byte in
// the chunk tells which record wrote it. The write pointer has to be set before the job starts.
void FillChunkRecord(void* userData, unsigned index)
{
    ChunkJobs* jobs = static_cast<ChunkJobs*>(userData);
    DynamicVBOJobRecord& r = jobs->records[index];
    auto* out = static_cast<uint8_t*>(r.vertexWritePointer);
    for (uint32_t i = 0; i < r.vertexCount * r.vertexStride; ++i)
        out[i] = static_cast<uint8_t>(0xA0 + index);
    jobs->ran.fetch_add(1);
}
void CombineChunk(void* userData)
{
    static_cast<ChunkJobs*>(userData)->combined.fetch_add(1);
}
// Called while the batch is being scheduled, so the fence it is given may still be open; it keeps
// the fence and does not wait.
void CompleteChunk(void* userData, const JobFence& fence)
{
    ChunkJobs* jobs = static_cast<ChunkJobs*>(userData);
    jobs->completionFence = fence;
    ++jobs->completions;
}

TEST_F(GeometryJobsTest, DynamicBufferJobsShareOneChunkAtStrideAlignedOffsets)
{
    DynamicVBOJobRecord records[2];
    records[0].vertexCount = 3;
    records[0].vertexStride = 12;
    records[1].vertexCount = 3;
    records[1].vertexStride = 16;
    ChunkJobs jobs;
    jobs.records = records;
    DynamicVBOChunkHandle chunk;
    device.ScheduleDynamicVBOGeometryJobs(&FillChunkRecord, &CombineChunk, &CompleteChunk, &jobs, records, 2, kPrimitiveTriangles, &chunk);
    ASSERT_FALSE(chunk.IsEmpty());
    EXPECT_EQ(jobs.completions, 1);
    EXPECT_FALSE(jobs.completionFence.IsEmpty()) << "the completion function receives the jobs' fence";
    EXPECT_EQ(records[0].vertexWritePointer, chunk.vertexPointer);
    // Record 0 takes 3 * 12 = 36 bytes. Record 1 has to start at a multiple of its stride, 16, so
    // it begins at 48 and ends at 48 + 3 * 16 = 96.
    EXPECT_EQ(static_cast<uint8_t*>(records[1].vertexWritePointer) - static_cast<uint8_t*>(chunk.vertexPointer), 48)
        << "36 rounded up to a multiple of 16";
    EXPECT_EQ(records[0].indexWritePointer, nullptr);
    RecordingDynamicVBO& vbo = device.GetRecordingDynamicVBO();
    EXPECT_EQ(vbo.GetChunkVertexBytes(chunk), 96u) << "6 vertices of stride 16";
    const uint8_t* bytes = vbo.GetChunkVertices(chunk); // waits for the jobs
    EXPECT_EQ(bytes[0], 0xA0);
    EXPECT_EQ(bytes[35], 0xA0);
    EXPECT_EQ(bytes[48], 0xA1);
    EXPECT_EQ(bytes[95], 0xA1);
    // -1 stands for a chunk not yet released; on release it becomes the number of vertices, 6.
    EXPECT_EQ(vbo.GetChunkReleasedVertices(chunk), -1);

    // The next batch finishes this one first: the chunk is released with its counts.
    DynamicVBOChunkHandle second;
    ChunkJobs more;
    // The records can be used again because GetChunkVertices has waited for the first jobs. The
    // next schedule rewrites the write pointers that those jobs were reading.
    more.records = records;
    device.ScheduleDynamicVBOGeometryJobs(&FillChunkRecord, &CombineChunk, &CompleteChunk, &more, records, 2, kPrimitiveTriangles, &second);
    EXPECT_EQ(vbo.GetChunkReleasedVertices(chunk), 6);
    device.EndGeometryJobFrame();
    EXPECT_EQ(vbo.GetChunkReleasedVertices(second), 6);
    // Two batches of two records make four fill jobs, while the combine function runs once per
    // batch.
    EXPECT_EQ(jobs.ran.load() + more.ran.load(), 4);
    EXPECT_EQ(jobs.combined.load() + more.combined.load(), 2);

    // A chunk of a past frame is not released again.
    DynamicVBOChunkHandle third;
    ChunkJobs last;
    last.records = records;
    // The combine and completion functions are optional and may be null.
    device.ScheduleDynamicVBOGeometryJobs(&FillChunkRecord, nullptr, nullptr, &last, records, 2, kPrimitiveTriangles, &third);
    // Moves the device on a frame while the batch is still open. The end of the frame must still
    // wait for the jobs, as the count of 2 shows, but has to leave the old chunk alone without
    // logging anything.
    device.AdvanceDynamicVBOFrame(DynamicVBO::AdvanceMainThreadFrame());
    LogCapture log;
    device.EndGeometryJobFrame();
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(last.ran.load(), 2);
}

void CountingJob(void* userData)
{
    static_cast<std::atomic<int>*>(userData)->fetch_add(1);
}
int g_DeferredReleases = 0;
void CountDeferredRelease(void*)
{
    ++g_DeferredReleases;
}

TEST_F(GeometryJobsTest, PendingFencesAreWaitedForClearedAndTheDeferredQueueRuns)
{
    std::atomic<int> done{0};
    for (int i = 0; i < 5; ++i)
    {
        // The local fence ends with each pass of the loop, so from here on it is the device that
        // has to wait for the job.
        JobFence fence;
        ScheduleJob(fence, &CountingJob, &done);
        device.AddPendingJobFence(fence);
    }
    // A queue that already exists is used and kept; only one created here is destroyed at the end.
    const bool ownQueue = GetDeferredReleaseQueue() == nullptr;
    if (ownQueue)
        CreateDeferredReleaseQueue();
    g_DeferredReleases = 0;
    GetDeferredReleaseQueue()->Add(&done, &CountDeferredRelease, 0);
    // One call does both: it waits for the five jobs and then leaves the deferred queue empty,
    // with the release function called once.
    device.SyncPendingJobFences();
    EXPECT_EQ(done.load(), 5);
    EXPECT_EQ(g_DeferredReleases, 1);
    device.SyncPendingJobFences(); // an empty list
    EXPECT_EQ(GetDeferredReleaseQueue()->GetCount(), 0u);
    if (ownQueue)
        DestroyDeferredReleaseQueue();
}

// The dynamic VBO keeps the fence of the jobs that filled its fenced chunk. The engine's release
// waits for the device's pending fences and then destroys the job system, before the device and
// its VBO: the VBO's fence goes with the pending fences, or the VBO's own release waits on a fence
// of the freed job system (the address sanitizer reports the read).
TEST_F(GeometryJobsTest, TheVBOsChunkFenceGoesWithThePendingFencesBeforeTheJobSystem)
{
    // The test destroys the job system itself, which it may do only if the fixture created it.
    if (!m_OwnJobs)
        GTEST_SKIP() << "the program's own job system stays";
    // Kept on the heap so that its destruction can be placed after DestroyJobSystem.
    auto* own = new RecordingGfxDevice();
    DynamicVBOJobRecord records[1];
    records[0].vertexCount = 3;
    records[0].vertexStride = 12;
    ChunkJobs jobs;
    jobs.records = records;
    DynamicVBOChunkHandle chunk;
    own->ScheduleDynamicVBOGeometryJobs(&FillChunkRecord, &CombineChunk, &CompleteChunk, &jobs, records, 1, kPrimitiveTriangles, &chunk);
    ASSERT_FALSE(chunk.IsEmpty());
    // Shows that there is a fence to give up in the first place; without this the check after the
    // sync would prove nothing.
    EXPECT_TRUE(own->GetRecordingDynamicVBO().HasChunkFence());
    own->SyncPendingJobFences();
    EXPECT_EQ(jobs.ran.load(), 1);
    if (own->GetRecordingDynamicVBO().HasChunkFence())
    {
        // The device goes while the job system still stands, so that the failure does not hang.
        ADD_FAILURE() << "the chunk's fence is still held after the pending fences";
        delete own;
        return;
    }
    // The device's own record of the job is finished while the job system stands, as a frame's end
    // does; then the engine's order: the job system first, then the device.
    own->EndGeometryJobFrame();
    ShutdownJobSystem();
    DestroyJobSystem();
    // Tells TearDown that the job system is already gone, so it is not shut down a second time.
    m_OwnJobs = false;
    delete own;
}

// Records the constant-buffer uploads.
class ConstantBufferSpy final : public RecordingGfxDevice
{
public:
    // Records the upload instead of passing it on. Entry i of the three vectors belongs to call i,
    // and the data is not read when the size is 0.
    void UpdateConstantBuffer(ConstantBufferKey key, const void* data, size_t size) override
    {
        keys.push_back(key);
        firstBytes.push_back(size > 0 ? *static_cast<const uint8_t*>(data) : 0);
        sizes.push_back(size);
    }
    std::vector<ConstantBufferKey> keys;
    std::vector<uint8_t> firstBytes;
    std::vector<size_t> sizes;
};

// The sizes written here have to match those requested in the test, 48 and 16 bytes, or the job
// writes past its blocks.
void FillBlocks(void* userData)
{
    void** blocks = static_cast<void**>(userData);
    std::memset(blocks[0], 0x11, 48);
    std::memset(blocks[1], 0x22, 16);
}

TEST_F(GeometryJobsTest, ConstantBufferBlocksAreAlignedFilledByAJobAndUploadedAfterIt)
{
    ConstantBufferSpy spy;
    const ConstantBufferKey keys[2] = {MakeConstantBufferKey(5, 48), MakeConstantBufferKey(6, 16)};
    const uint64_t sizes[2] = {48, 16};
    void* blocks[2] = {};
    spy.AllocateConstantBufferData(blocks, keys, sizes, 2);
    ASSERT_NE(blocks[0], nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(blocks[0]) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(blocks[1]) % 16, 0u);
    JobFence fence;
    // The job gets the blocks array itself, so the array has to stay in scope until the wait in
    // UpdateConstantBuffers.
    ScheduleJob(fence, &FillBlocks, blocks);
    spy.UpdateConstantBuffers(fence, blocks, keys, sizes, 2);
    // The empty fence shows that the wait took place, and the first bytes 0x11 and 0x22 that the
    // uploads came after it.
    EXPECT_TRUE(fence.IsEmpty());
    EXPECT_EQ(spy.keys, (std::vector<ConstantBufferKey>{keys[0], keys[1]}));
    EXPECT_EQ(spy.firstBytes, (std::vector<uint8_t>{0x11, 0x22}));
    EXPECT_EQ(spy.sizes, (std::vector<size_t>{48, 16}));
}

TEST_F(GeometryJobsTest, ScratchBuffersGrowByPowersOfTwoWithTheirDefaultElements)
{
    ScopedGraphicsCaps caps;
    GetGraphicsCaps().hasZeroStrideVertexStreams = false;
    uint32_t stride = 0;
    // The count is rounded up to a power of two: 5 becomes 8, which also serves the request for 8,
    // while 9 needs a new buffer of 16. The stride comes back through the last argument.
    GfxBuffer* first = device.GetGrowableScratchBuffer(1, 5, stride);
    EXPECT_EQ(stride, 28u);
    EXPECT_EQ(first->GetDesc().size, 224u) << "8 elements of 28 bytes";
    EXPECT_EQ(device.GetGrowableScratchBuffer(1, 8, stride), first);
    GfxBuffer* grown = device.GetGrowableScratchBuffer(1, 9, stride);
    EXPECT_EQ(grown->GetDesc().size, 16u * 28u);
    const std::vector<uint8_t>& normals = static_cast<RecordingGfxBuffer*>(grown)->data;
    const float expected[7] = {0.0f, 0.0f, -1.0f, 1.0f, 0.0f, 0.0f, -1.0f};
    // Checks the whole capacity and not just the 9 elements asked for, so the defaults must also
    // fill the spare ones.
    for (int e = 0; e < 16; ++e)
        ASSERT_EQ(std::memcmp(normals.data() + e * 28, expected, 28), 0) << e;

    GfxBuffer* colors = device.GetGrowableScratchBuffer(0, 0, stride);
    EXPECT_EQ(stride, 16u);
    EXPECT_GE(colors->GetDesc().size, 16u) << "0 elements count as 1";
    const uint8_t element[16] = {0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(std::memcmp(static_cast<RecordingGfxBuffer*>(colors)->data.data(), element, 16), 0);

    GetGraphicsCaps().hasZeroStrideVertexStreams = true;
    // With zero stride streams one element serves any number of vertices, so the buffer of 16 is
    // enough for 1000 and the stride comes back as 0.
    EXPECT_EQ(device.GetGrowableScratchBuffer(1, 1000, stride), grown);
    EXPECT_EQ(stride, 0u);
}

TEST(GfxDeviceStats, ResetSaveRestoreAndTheStandaloneRecord)
{
    RecordingGfxDevice device;
    GfxDeviceStats& stats = device.GetFrameStats();
    device.RecordSetPassCall();
    device.RecordSetPassCall();
    EXPECT_EQ(stats.GetDrawStats().setPassCalls, 2u);
    stats.GetDrawStats().batches = 7;
    stats.GetFrameFigures().counter1 = 9;
    device.BeginFrameStats();
    EXPECT_TRUE(stats.IsTimingActive());
    device.EndFrameStats();
    EXPECT_FALSE(stats.IsTimingActive());
    const float frameTime = stats.GetFrameTime();
    EXPECT_GE(frameTime, 0.0f);

    device.SaveDrawStats();
    stats.GetDrawStats().batches = 100;
    stats.GetFrameFigures().counter1 = 100;
    // Overwrites the frame time between save and restore, so the comparison below shows that the
    // timing is saved along with the counters.
    device.BeginFrameStats();
    device.EndFrameStats();
    device.RestoreDrawStats();
    EXPECT_EQ(stats.GetDrawStats().batches, 7u);
    EXPECT_EQ(stats.GetDrawStats().setPassCalls, 2u);
    EXPECT_EQ(stats.GetFrameFigures().counter1, 9u);
    EXPECT_EQ(stats.GetFrameTime(), frameTime);

    // The reset clears the counters but not the timing, unlike ClearAll further down.
    device.ResetFrameStats();
    EXPECT_EQ(stats.GetDrawStats().batches, 0u);
    EXPECT_EQ(stats.GetDrawStats().setPassCalls, 0u);
    EXPECT_EQ(stats.GetFrameFigures().counter1, 0u);
    EXPECT_EQ(stats.GetFrameTime(), frameTime) << "timing survives the reset";
    // The defaults agree with each other: 64 * 64 pixels of 4 + 4 + 4 bytes make 49152.
    const GfxDeviceScreenStats& screen = stats.GetScreenStats();
    EXPECT_EQ(std::vector<int32_t>({screen.width, screen.height, screen.colorBytesPerPixel, screen.depthBytesPerPixel, screen.other,
                  screen.screenBytes, screen.reserved}),
        std::vector<int32_t>({64, 64, 4, 4, 4, 49152, 0}));

    // The record a render thread fills: its draw part and its frame part are copied apart.
    GfxDeviceStats renderThread;
    renderThread.GetDrawStats().calls = 12;
    renderThread.GetFrameFigures().counter0 = 3;
    // The times are chosen to be exact in binary, 1.5 - 1.0 = 0.5 and 2.25 - 2.0 = 0.25, so the
    // results can be compared for equality.
    renderThread.BeginRenderThreadTiming(1.0);
    renderThread.EndRenderThreadTiming(1.5);
    renderThread.BeginTiming(2.0);
    renderThread.EndTiming(2.25);
    EXPECT_EQ(renderThread.GetRenderThreadTime(), 0.5f);
    GfxDeviceStats client;
    // The draw part brings the render thread time with it, the frame part the frame time. Each
    // copy has to leave the other part untouched, which is why the frame values are still 0 after
    // this one.
    client.CopyDrawStatsFrom(renderThread);
    EXPECT_EQ(client.GetDrawStats().calls, 12u);
    EXPECT_EQ(client.GetRenderThreadTime(), 0.5f);
    EXPECT_EQ(client.GetFrameFigures().counter0, 0u);
    EXPECT_EQ(client.GetFrameTime(), 0.0f);
    client.CopyFrameStatsFrom(renderThread);
    EXPECT_EQ(client.GetFrameFigures().counter0, 3u);
    EXPECT_EQ(client.GetFrameTime(), 0.25f);
    client.ClearFrameStats();
    EXPECT_EQ(client.GetFrameFigures().counter0, 0u);
    renderThread.ClearAll();
    EXPECT_EQ(renderThread.GetDrawStats().calls, 0u);
    EXPECT_EQ(renderThread.GetRenderThreadTime(), 0.0f);
    renderThread.SetScreenDefaults();
    EXPECT_EQ(renderThread.GetScreenStats().screenBytes, 49152);
}

TEST(FrameTimingManager, AnswersNothingAndLivesFromCreationToDestruction)
{
    FrameTimingManager* previous = GetFrameTimingManager();
    // An existing manager is taken down first so that creation can be tested. The one put back at
    // the end is a new object, so pointers to the old one are no longer valid.
    if (previous != nullptr)
        DestroyFrameTimingManager();
    CreateFrameTimingManager();
    FrameTimingManager* manager = GetFrameTimingManager();
    ASSERT_NE(manager, nullptr);
    manager->CaptureFrameTimings();
    manager->BeginFrame();
    const FrameTimingValue value = manager->GetLatestTiming();
    EXPECT_EQ(value.first, 0u);
    EXPECT_EQ(value.second, 0u);
    // The frequencies are 0, so a caller must not divide by them.
    EXPECT_EQ(manager->GetCpuTimerFrequency(), 0u);
    EXPECT_EQ(manager->GetGpuTimerFrequency(), 0u);
    DestroyFrameTimingManager();
    EXPECT_EQ(GetFrameTimingManager(), nullptr);
    if (previous != nullptr)
        CreateFrameTimingManager();
}
} // namespace
