// Particle render preparation for one camera, with the registered classes, a particle manager, a
// recording device and the job system's workers:
// - PrepareRenderBatches over 200 visible billboard renderers of 64 particles each (every fourth
//   with a ribbon trail): each renderer sized, placed in the shared chunks and handed to the
//   device, beside the device work alone: the same job records planned by a plain loop and
//   scheduled through the same call with a job that writes nothing. The counters give the device
//   calls per preparation (one scheduling call and one chunk per batch: two with trails).
// The jobs run on the workers and are waited for outside the timing; the timing is the calling
// thread's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "Benchmarks/Support/RendererWorld.h"
#include "Platform/Threads/ProcessorCount.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/ParticleSystem/Modules/TrailModule.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemManager.h"
#include "Runtime/ParticleSystem/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Threads/Thread.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace particle_render_preparation_benchmark
{
constexpr int kRenderers = 200;
constexpr size_t kParticles = 64;

// The recording device, counting the batches handed to it.
class CountingDevice : public RecordingGfxDevice
{
public:
    void ScheduleDynamicVBOGeometryJobs(DynamicVBOGeometryJobFunc job, GeometryJobCombineFunc combine, GeometryJobCompletionFunc completion,
        void* userData, DynamicVBOJobRecord* records, int count, int topology, DynamicVBOChunkHandle* chunkOut) override
    {
        ++schedules;
        RecordingGfxDevice::ScheduleDynamicVBOGeometryJobs(job, combine, completion, userData, records, count, topology, chunkOut);
    }
    size_t schedules = 0;
};

template<class T>
T* MakeObject(const TypeRecord& type)
{
    return static_cast<T*>(Object::Produce(&type, &type, 0, kMemBaseObject, kCreateObjectDefault));
}

struct PreparationWorld
{
    CountingDevice device;
    ParticleSystemManager manager;
    std::vector<BaseRenderer*> renderers;

    PreparationWorld()
    {
        InitializeMemory();
        SetMainThreadID();
        SetProcessorCountOverride(5); // 4 workers
        CreateJobSystem();
        InitializeRendererWorld();
        ParticleSystem::InitializeClass();
        ParticleSystemRenderer::InitializeClass();
        GetMessageHandler().ResolveCallbacks();
        SetGfxDevice(&device);
        SetParticleSystemManager(&manager);
        SetIsWorldPlaying(true);
        for (int k = 0; k < kRenderers; ++k)
        {
            GameObject* go = MakeObject<GameObject>(ClassType::GameObject);
            go->AddComponentInternal(MakeObject<Transform>(ClassType::Transform));
            ParticleSystem* system = MakeObject<ParticleSystem>(ClassType::ParticleSystem);
            system->GetMainSettings().playOnAwake = false;
            go->AddComponentInternal(system);
            ParticleSystemRenderer* renderer = MakeObject<ParticleSystemRenderer>(ClassType::ParticleSystemRenderer);
            go->AddComponentInternal(renderer);
            renderer->SetRenderMode(kParticleRenderBillboard);
            ParticleSystemParticles& p = system->GetParticles();
            p.Reserve(kParticles);
            p.Resize(kParticles);
            for (size_t i = 0; i < kParticles; ++i)
            {
                for (int axis = 0; axis < 3; ++axis)
                    p.position[axis][i] = p.velocity[axis][i] = p.animatedVelocity[axis][i] = 0.0f;
                p.position[0][i] = 0.1f * float(i);
                p.position[2][i] = -5.0f - float(k);
                p.rotation[2][i] = 0.0f;
                p.startSize[0][i] = 0.2f;
                p.color[i] = 0xFFFFFFFFu;
                p.randomSeed[i] = uint32_t(i + 1);
                p.agePercent[i] = float(i);
                p.invStartLifetime[i] = 1.0f;
            }
            if (k % 4 == 0)
            {
                TrailModule& trail = system->GetModules().trail;
                trail.enabled = true;
                trail.mode = TrailModule::kModeRibbon;
            }
            renderers.push_back(renderer);
        }
    }

    // The distinct chunks the renderers were placed in by the last preparation.
    size_t ChunksInUse() const
    {
        std::vector<int32_t> ids;
        for (BaseRenderer* each : renderers)
        {
            const ParticleRenderData& rd = static_cast<ParticleSystemRenderer*>(static_cast<Renderer*>(each))->GetRenderData();
            for (const DynamicVBOChunkHandle* chunk : {&rd.chunk, &rd.trailChunk})
                if (!chunk->IsEmpty() && std::find(ids.begin(), ids.end(), chunk->chunkId) == ids.end())
                    ids.push_back(chunk->chunkId);
        }
        return ids.size();
    }

    // Waits for the jobs of the last preparation and frees their chunks.
    void FinishFrame()
    {
        device.EndGeometryJobFrame();
        manager.SyncRenderJobs();
    }
};

PreparationWorld& World()
{
    static PreparationWorld* world = new PreparationWorld(); // kept for the whole run
    return *world;
}

void BM_Preparation200_Engine(benchmark::State& state)
{
    PreparationWorld& w = World();
    const Matrix4x4f camera = MathConstants::Identity4x4();
    const size_t schedulesBefore = w.device.schedules;
    size_t chunks = 0;
    for (auto _ : state)
    {
        ParticleSystemRenderer::PrepareRenderBatches(w.renderers.data(), kRenderers, nullptr, camera);
        state.PauseTiming();
        chunks = w.ChunksInUse();
        w.FinishFrame();
        state.ResumeTiming();
    }
    state.counters["schedules"] = double(w.device.schedules - schedulesBefore) / double(state.iterations());
    state.counters["chunks"] = double(chunks);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kRenderers));
}

void WriteNothing(void*, unsigned) {}
void NoCompletion(void*, const JobFence&) {}

// The same two batches' records (200 billboard ranges and the shared quad indices; 50 trail
// ranges), planned by a plain loop from counts known in advance, then one scheduling call and
// one fence per batch.
void BM_Preparation200_Baseline(benchmark::State& state)
{
    PreparationWorld& w = World();
    std::vector<DynamicVBOJobRecord> geometry(kRenderers + 1), trails(kRenderers);
    std::vector<uint32_t> offsets(kRenderers), trailOffsets(kRenderers);
    const size_t schedulesBefore = w.device.schedules;
    size_t chunks = 0;
    for (auto _ : state)
    {
        uint64_t vertexBytes = 0, trailBytes = 0;
        int t = 0;
        for (int k = 0; k < kRenderers; ++k)
        {
            DynamicVBOJobRecord& e = geometry[size_t(k)];
            e = DynamicVBOJobRecord();
            e.vertexCount = 4 * kParticles;
            e.vertexStride = 36;
            e.indexStride = 2;
            offsets[size_t(k)] = uint32_t(vertexBytes);
            vertexBytes += uint64_t(e.vertexCount) * 36;
            if (k % 4 == 0)
            {
                DynamicVBOJobRecord& r = trails[size_t(t)];
                r = DynamicVBOJobRecord();
                r.vertexCount = 2 * (kParticles + 1);
                r.vertexStride = 24;
                r.indexStride = 2;
                trailOffsets[size_t(t++)] = uint32_t(trailBytes);
                trailBytes += uint64_t(r.vertexCount) * 24;
            }
        }
        DynamicVBOJobRecord& quads = geometry[kRenderers];
        quads = DynamicVBOJobRecord();
        quads.indexCount = 6 * kParticles;
        quads.vertexStride = 1;
        quads.indexStride = 2;
        DynamicVBOChunkHandle chunk, trailChunk;
        w.device.ScheduleDynamicVBOGeometryJobs(&WriteNothing, nullptr, &NoCompletion, nullptr, geometry.data(), kRenderers + 1,
            kPrimitiveTriangles, &chunk);
        w.device.InsertCPUFence();
        w.device.ScheduleDynamicVBOGeometryJobs(&WriteNothing, nullptr, &NoCompletion, nullptr, trails.data(), t, kPrimitiveTriangleStrip,
            &trailChunk);
        w.device.InsertCPUFence();
        benchmark::DoNotOptimize(offsets.data());
        benchmark::DoNotOptimize(trailOffsets.data());
        state.PauseTiming();
        chunks = size_t(!chunk.IsEmpty()) + size_t(!trailChunk.IsEmpty());
        w.FinishFrame();
        state.ResumeTiming();
    }
    state.counters["schedules"] = double(w.device.schedules - schedulesBefore) / double(state.iterations());
    state.counters["chunks"] = double(chunks);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kRenderers));
}

BENCHMARK(BM_Preparation200_Engine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Preparation200_Baseline)->Unit(benchmark::kMicrosecond);
} // namespace particle_render_preparation_benchmark
