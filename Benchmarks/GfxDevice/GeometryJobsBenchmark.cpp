// Geometry jobs writing straight into mapped buffers: 64 jobs each copying 256 KiB into its own
// host-memory buffer of the recording device, from ScheduleGeometryJobs to EndGeometryJobFrame,
// against one thread copying the same 16 MiB with memcpy.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Platform/Threads/ProcessorCount.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
constexpr int kJobCount = 64;
// 64 jobs of 262,144 bytes make 16,777,216 bytes, the same 16 MiB that the baseline copies.
constexpr uint32_t kJobBytes = 256 * 1024;

struct CopyJob
{
    GeometryJobOutput out; // first: the device hands the job this member
    const uint8_t* source = nullptr;
};

// Receives the address of a CopyJob's first member, which is also the address of the CopyJob, so
// the cast recovers the source pointer. Moving out away from the front of the struct would break
// this. A null mapping is skipped without copying.
void CopyIntoMappedRange(GeometryJobOutput* output)
{
    CopyJob* job = reinterpret_cast<CopyJob*>(output);
    if (output->mappedVertexData != nullptr)
        std::memcpy(output->mappedVertexData, job->source, output->vertexBytes);
}

struct JobsEnvironment
{
    JobsEnvironment()
    {
        InitializeMemory();
        // Must come before CreateJobSystem for the worker count to follow from it.
        SetProcessorCountOverride(9); // 8 workers
        CreateJobSystem();
        device = new RecordingGfxDevice();
        source.resize(size_t(kJobCount) * kJobBytes);
        // The product is cut to its low byte: byte 9 is 279 - 256 = 23.
        for (size_t i = 0; i < source.size(); ++i)
            source[i] = static_cast<uint8_t>(i * 31u);
        destination.resize(source.size());
        GfxBufferDesc desc;
        desc.size = kJobBytes;
        desc.target = kGfxBufferTargetVertex;
        // A buffer for each job, so no two jobs write to the same memory.
        for (int i = 0; i < kJobCount; ++i)
            buffers.push_back(device->CreateBuffer(desc, nullptr, 0));
        // Sized once and left alone: the records hold pointers into jobs, and a reallocation would
        // leave them dangling.
        jobs.resize(kJobCount);
        records.resize(kJobCount);
    }

    RecordingGfxDevice* device = nullptr;
    std::vector<uint8_t> source;
    std::vector<uint8_t> destination;
    std::vector<GfxBuffer*> buffers;
    std::vector<CopyJob> jobs;
    std::vector<GeometryJobRecord> records;
};

JobsEnvironment& Environment()
{
    static JobsEnvironment environment;
    return environment;
}

void BM_GeometryJobs16MiB_Engine(benchmark::State& state)
{
    JobsEnvironment& env = Environment();
    for (auto _ : state)
    {
        for (int i = 0; i < kJobCount; ++i)
        {
            // Job i reads its own slice of the source; job 3 starts at byte 786,432.
            env.jobs[i].source = env.source.data() + size_t(i) * kJobBytes;
            GeometryJobRecord& r = env.records[i];
            // Handles are allocated anew in every iteration, so that cost is part of the measured
            // time.
            r.handle = env.device->AllocateGeometryJobHandle();
            r.output = &env.jobs[i].out;
            r.vertexBuffer = env.buffers[i];
            r.vertexOffset = 0;
            r.vertexBytes = kJobBytes;
        }
        env.device->ScheduleGeometryJobs(&CopyIntoMappedRange, env.records.data(), kJobCount);
        env.device->EndGeometryJobFrame();
        // The recording device logs its calls, and without this the log would grow with the
        // iteration count.
        env.device->ClearCalls();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kJobCount) * kJobBytes);
}

void BM_GeometryJobs16MiB_Baseline(benchmark::State& state)
{
    JobsEnvironment& env = Environment();
    for (auto _ : state)
    {
        std::memcpy(env.destination.data(), env.source.data(), env.source.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kJobCount) * kJobBytes);
}
} // namespace

// The copying is done on worker threads, which the calling thread's CPU time would leave out, so
// wall-clock time is used. The baseline does the same to stay comparable.
BENCHMARK(BM_GeometryJobs16MiB_Engine)->UseRealTime();
BENCHMARK(BM_GeometryJobs16MiB_Baseline)->UseRealTime();
