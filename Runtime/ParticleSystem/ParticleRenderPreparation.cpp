// Particle render preparation: once per camera render, every visible particle renderer's
// geometry and trails are sized, given their places in two shared chunks (particles and trails)
// and handed to the device as two job batches; each renderer's render data learns where its
// vertices and indices will be. Main thread; the jobs run on workers and this never waits for them.
#include <cstring>
#include <new>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/CameraCullingParameters.h"
#include "Runtime/Core/AllocationLayout.h"
#include "Runtime/Core/TempMemoryScope.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/ParticleSystem/Modules/TrailModule.h"
#include "Runtime/ParticleSystem/ParticleGeometryJob.h"
#include "Runtime/ParticleSystem/ParticleRenderPreparation.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemManager.h"
#include "Runtime/ParticleSystem/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"

namespace ParticleRenderPreparationDetail
{
// Must match the quads per range used by the draw code: each range there reads the shared index
// list from its start, so a shorter list would be overrun.
constexpr uint32_t kMaxSharedQuads = 16384;
constexpr uint32_t kTrailVertexBytes = 24;
constexpr uint32_t kTrailVertexBytesLit = 52;

// Works for multiples that are not powers of two, such as strides of 24 and 52: 100 rounded to 24
// is 120. A multiple of 0 or 1 returns the value unchanged, which also avoids dividing by zero.
inline uint64_t RoundUp(uint64_t value, uint64_t multiple)
{
    return multiple > 1 ? (value + multiple - 1) / multiple * multiple : value;
}

// The block of one batch: header, job records (8-aligned) and per-job data, freed as a whole
// after the batch's last job.
template<class Data>
ParticleGeometryJobBatchT<Data>* AllocateBatch(int count, size_t dataAlign)
{
    AllocationLayout layout;
    ParticleGeometryJobBatchT<Data>* block = nullptr;
    layout.Add(&block, 1);
    // The records and data pointers are named by their offsets inside the header, so the layout
    // can set them once the block's address is known. They are usable after Allocate succeeds.
    layout.Add(reinterpret_cast<void*>(offsetof(ParticleGeometryJobBatchT<Data>, records)), 0, static_cast<size_t>(count),
        sizeof(DynamicVBOJobRecord), 8);
    layout.Add(reinterpret_cast<void*>(offsetof(ParticleGeometryJobBatchT<Data>, data)), 0, static_cast<size_t>(count), sizeof(Data),
        dataAlign > alignof(Data) ? dataAlign : alignof(Data));
    if (layout.Allocate(kMemTempJobAlloc) == nullptr)
        return nullptr;
    // The count stays 0 until the caller knows how many jobs were filled, while all slots are
    // constructed now because the caller assigns into them.
    block->count = 0;
    for (int i = 0; i < count; ++i)
    {
        new (&block->records[i]) DynamicVBOJobRecord();
        new (&block->data[i]) Data();
    }
    return block;
}

// The camera facts the geometry setup needs, from the culling parameters when there are any.
ParticleCameraRecord CameraRecord(const CameraCullingParameters* culling, const Matrix4x4f& cameraMatrix, float& viewWidth)
{
    ParticleCameraRecord camera;
    camera.worldToCamera = cameraMatrix;
    viewWidth = 0.0f;
    if (culling == nullptr)
        return camera;
    // A far clip of 0 or less keeps the record's default.
    camera.farClip = culling->farClip > 0.0f ? culling->farClip : camera.farClip;
    camera.orthographic = culling->lodOrthographic;
    // The first projection element is the inverse of the half width: directly for an orthographic
    // camera, per unit of depth for a perspective one. Orthographic 0.2 gives a view width of 10;
    // perspective 1 with far clip 1000 gives 2000 at the far plane. An element of 0 leaves the
    // width at 0.
    const float p00 = culling->standardProjection[0];
    if (p00 != 0.0f)
        viewWidth = camera.orthographic ? 2.0f / p00 : 2.0f * camera.farClip / p00;
    return camera;
}

// Handed to the scheduling call to receive the fence of the geometry jobs. The previous fence is
// dropped without waiting for it, and without a manager the new one is not kept.
void StoreGeometryFence(void* userData, const JobFence& fence)
{
    (void)userData;
    if (ParticleSystemManager* manager = GetParticleSystemManager())
    {
        ClearFenceWithoutSync(manager->geometryJobFence);
        manager->geometryJobFence = fence;
    }
}

// Trails keep a fence of their own, as they are scheduled as a separate batch.
void StoreTrailFence(void* userData, const JobFence& fence)
{
    (void)userData;
    if (ParticleSystemManager* manager = GetParticleSystemManager())
    {
        ClearFenceWithoutSync(manager->trailJobFence);
        manager->trailJobFence = fence;
    }
}

// Calls each job directly on this thread when there is no device. It relies on batch.count, which
// must be set before the call.
template<class Data>
void RunWithoutDevice(ParticleGeometryJobBatchT<Data>& batch, DynamicVBOGeometryJobFunc job)
{
    // Nothing is written, but every job still drops the references it was given.
    for (int i = 0; i < batch.count; ++i)
    {
        batch.records[i].vertexWritePointer = nullptr;
        batch.records[i].indexWritePointer = nullptr;
        job(&batch, static_cast<unsigned>(i));
    }
}
} // namespace ParticleRenderPreparationDetail

using namespace ParticleRenderPreparationDetail;

// Strip vertices needed for the trails. Ribbons take two per particle plus two more for each
// ribbon in use: 10 particles in 3 ribbons give 2 × (10 + 3) = 26, or 52 when split for
// sub-emitters; 2 particles in 3 ribbons give 8.
uint32_t ParticleTrailVertexCount(const TrailModule& trails, const ParticleSystemParticles& particles)
{
    const uint64_t c = particles.GetParticleCount();
    if (trails.mode == TrailModule::kModeRibbon)
    {
        // A ribbon count of 0 or less is treated as one ribbon.
        const uint64_t ribbons = trails.ribbonCount > 0 ? static_cast<uint64_t>(trails.ribbonCount) : 1u;
        const uint64_t n = 2 * (c + (c < ribbons ? c : ribbons));
        return static_cast<uint32_t>(trails.splitSubEmitterRibbons ? 2 * n : n);
    }
    // Per-particle trails use the total already stored with the particles.
    return static_cast<uint32_t>(particles.trailVertexCount);
}

void FreeParticleGeometryBatch(void* userData)
{
    FreeMemory(userData, kMemTempJobAlloc);
}

// One pass over the renderers fills job slots and running offsets, then the quad index list is
// added, then both batches are scheduled. The chunk handles are known only after scheduling, so
// the slot arrays remember which render data must receive them.
void ParticleSystemRenderer::PrepareRenderBatches(BaseRenderer** renderers, int count, const CameraCullingParameters* culling,
    const Matrix4x4f& cameraMatrix)
{
    if (renderers == nullptr || count <= 0)
        return;
    const int n = count;
    TempMemoryScope geometryScope, trailScope;
    // One more than the renderers, for the job that writes the shared quad indices; trails need no
    // such job.
    const size_t geometrySlotBytes = sizeof(ParticleRenderData*) * size_t(n + 1);
    const size_t trailSlotBytes = sizeof(ParticleRenderData*) * size_t(n);
    ParticleRenderData** geometrySlots = static_cast<ParticleRenderData**>(TEMP_MEMORY_SCOPE_ALLOC(geometryScope, geometrySlotBytes));
    ParticleRenderData** trailSlots = static_cast<ParticleRenderData**>(TEMP_MEMORY_SCOPE_ALLOC(trailScope, trailSlotBytes));

    ParticleGeometryJobBatch* geometry = AllocateBatch<ParticleRenderJobData>(n + 1, 8);
    ParticleTrailJobBatch* trails = AllocateBatch<ParticleTrailJobData>(n, 16);
    // Both blocks are needed, so if either allocation fails the other is freed and nothing is
    // prepared.
    if (geometry == nullptr || trails == nullptr)
    {
        if (geometry != nullptr)
            FreeParticleGeometryBatch(geometry);
        if (trails != nullptr)
            FreeParticleGeometryBatch(trails);
        return;
    }

    GfxDevice* device = GetGfxDevice();
    const bool supports32BitIndices = GetGraphicsCaps().has32BitIndexBuffer;
    float viewWidth = 0.0f;
    const ParticleCameraRecord camera = CameraRecord(culling, cameraMatrix, viewWidth);
    int b = 0, i = 0;
    uint64_t V = 0, I = 0, T = 0;
    uint32_t M = 0;

    for (int k = 0; k < n; ++k)
    {
        if (renderers[k] == nullptr || renderers[k]->GetRendererType() != kRendererParticleSystem)
            continue;
        ParticleSystemRenderer& r = *static_cast<ParticleSystemRenderer*>(static_cast<Renderer*>(renderers[k]));
        ParticleRenderData& rd = r.m_RenderData;
        ParticleSystem* system = r.GetParticleSystem();
        uint32_t c = 0;
        if (system != nullptr)
        {
            // The system's jobs are synced before the count is read, since that count sizes
            // everything below.
            system->SyncJobs(false);
            c = static_cast<uint32_t>(system->GetParticleCount());
        }
        // Stored even when it is 0, because the draw code skips nodes by this count.
        rd.particleCount = c;
        if (c != 0 || r.m_LayoutHash == 0)
            r.UpdateVertexLayout();
        rd.vertexStride = r.m_VertexStride;
        // Stays 0 for billboards, which is how the loop after this one finds the renderers that
        // use the shared quad list.
        rd.meshData.meshCount = 0;
        const TrailModule* trail = system != nullptr ? &system->GetModules().trail : nullptr;
        // Enters the node's batching key in CompleteRenderNode, so it has to be set before the
        // nodes are built.
        r.m_BatchKeyWord = trail != nullptr && trail->enabled && trail->generateLightingData ? 0xFFFFFFFFu : 0u;
        rd.trailVertexCount = 0;

        const bool meshMode = r.m_RenderMode == kParticleRenderMesh;
        const Mesh* firstMesh = r.m_Meshes[0];
        // Mesh mode without usable data in its first mesh is dropped before the trail step, so
        // such a renderer gets neither particles nor trails. The zero index total makes the draw
        // code skip it.
        if (meshMode && (firstMesh == nullptr || firstMesh->GetSharedData().GetVertexCount() == 0 ||
                            firstMesh->GetSharedData().m_VertexData.GetDataSize() == 0))
        {
            rd.meshData.indexTotal = 0;
            continue;
        }
        if (c == 0)
            continue;

        // The slot is filled before it is certain to be used; b advances at the end of the loop
        // body, and the early exits below reset the slot.
        ParticleRenderJobData& job = geometry->data[b];
        ParticleSystemParticles* particles = &system->GetParticles();
        job.particles = particles;
        job.modules = &system->GetModules();
        job.label = system->GetMemoryLabel();
        // Has to run before the trail setup, which copies its matrices from job.params.
        SetupParticleGeometryParams(r, *system, camera, cameraMatrix, job.params, job.settings, viewWidth);
        job.meshData.meshCount = 0;

        if (trail->enabled)
        {
            const uint32_t vertices = ParticleTrailVertexCount(*trail, *particles);
            rd.trailVertexCount = vertices;
            if (vertices != 0)
            {
                ParticleTrailJobData& t = trails->data[i];
                t.label = job.label;
                t.particles = particles;
                t.modules = job.modules;
                t.meshMode = meshMode;
                t.emitterScale = system->GetState().emitterScale;
                t.headTransform = trail->worldSpace && trail->mode == TrailModule::kModePerParticle &&
                    system->GetMainSettings().moveWithTransform != 1;
                // With headTransform set, the trail points go through the world-to-camera matrix
                // alone instead of the particle-to-camera one.
                t.pointMatrix = t.headTransform ? job.params.worldToCamera : job.params.particleToCamera;
                t.cameraToWorld = job.params.cameraToWorld;
                t.localToWorld = system->GetState().localToWorld;
                const uint32_t s = trail->generateLightingData ? kTrailVertexBytesLit : kTrailVertexBytes;
                // Lit and plain trails share the chunk, so each start is moved up to a multiple of
                // its own stride. After 4 lit vertices (208 bytes) a plain trail starts at 216,
                // which is vertex 9 of 24 bytes.
                T = RoundUp(T, s);
                DynamicVBOJobRecord& e = trails->records[i];
                e.vertexCount = vertices;
                e.indexCount = 0;
                e.vertexStride = s;
                e.indexStride = 2;
                trailSlots[i] = &rd;
                rd.trailVertexByteOffset = static_cast<uint32_t>(T);
                rd.trailLighting = trail->generateLightingData ? 1 : 0;
                // Each job drops one reference when it runs, so trail and geometry jobs take one
                // each. A renderer with both holds two.
                particles->AddReference();
                T += uint64_t(vertices) * s;
                ++i;
            }
        }
        // Trails were queued above, so they still draw without particles. The slot is reset
        // because the next renderer, or the quad index job, will reuse it.
        if (r.m_RenderMode == kParticleRenderNone)
        {
            job = ParticleRenderJobData();
            continue;
        }

        const uint32_t s = r.m_VertexStride;
        V = RoundUp(V, s);
        rd.vertexByteOffset = static_cast<uint32_t>(V);
        uint64_t vertexBytes = 0;
        DynamicVBOJobRecord& e = geometry->records[b];
        if (meshMode)
        {
            // The record is written and the reference taken after this check, so a refused
            // renderer leaves no job behind. Trails it already queued remain.
            if (!CheckParticleMeshes(r, job.meshData, *system, supports32BitIndices))
            {
                ReportLogMessage("Trying to render a mesh with 32 bit indices, but only 16 bit indices are supported on this platform.", 0,
                    __FILE__, __LINE__, kLogModeError, r.GetInstanceID(), 0, nullptr);
                rd.meshData.indexTotal = 0;
                job = ParticleRenderJobData();
                continue;
            }
            const uint32_t t = job.meshData.indexFormat == 1 ? 4 : 2;
            e.vertexCount = job.meshData.vertexTotal;
            e.indexCount = job.meshData.indexTotal;
            e.vertexStride = s;
            e.indexStride = t;
            // 16-bit and 32-bit mesh indices share one buffer, so the offset is aligned to the
            // index size: after three 16-bit indices (6 bytes) a 32-bit list starts at 8.
            I = RoundUp(I, t);
            rd.indexByteOffset = static_cast<uint32_t>(I);
            rd.meshData = job.meshData;
            I += uint64_t(job.meshData.indexTotal) * t;
            vertexBytes = uint64_t(job.meshData.vertexTotal) * s;
        }
        else
        {
            // Rounded up to a multiple of four, so 5 particles reserve 8 quads, or 32 vertices.
            // Billboards request no indices of their own; M records how long the shared list must
            // be.
            const uint32_t c4 = (c + 3) & ~3u;
            M = c4 > M ? c4 : M;
            e.vertexCount = 4 * c4;
            e.indexCount = 0;
            e.vertexStride = s;
            e.indexStride = 2;
            rd.indexByteOffset = 0;
            vertexBytes = uint64_t(4) * c4 * s;
        }
        particles->AddReference();
        V += vertexBytes;
        geometrySlots[b] = &rd;
        ++b;
    }

    // All billboard renderers share one quad index list placed after every mesh index.
    if (M > 0)
    {
        for (int k = 0; k < b; ++k)
            if (geometrySlots[k]->meshData.meshCount == 0)
                geometrySlots[k]->indexByteOffset = static_cast<uint32_t>(I);
        DynamicVBOJobRecord& e = geometry->records[b];
        e.vertexCount = 0;
        // Capped at 16384 quads, whose 65536 vertices are all a 16-bit index can reach. Larger
        // systems reuse the list in several ranges: 20000 particles need a list of 98304 indices,
        // not 120000.
        e.indexCount = 6 * (M < kMaxSharedQuads ? M : kMaxSharedQuads);
        e.vertexStride = 1;
        e.indexStride = 2;
        // This job belongs to no renderer; the null slot is skipped when the chunk handles are
        // handed out.
        geometrySlots[b] = nullptr;
        ++b;
    }
    // The counts are set before either path below, as RunWithoutDevice loops over them.
    geometry->count = b;
    trails->count = i;

    ParticleSystemManager* manager = GetParticleSystemManager();
    if (b > 0 && device != nullptr)
    {
        DynamicVBOChunkHandle chunk;
        // From here the block belongs to the device, which gets FreeParticleGeometryBatch as its
        // release callback. The slot arrays are separate memory and stay usable for storing the
        // handle.
        device->ScheduleDynamicVBOGeometryJobs(&ParticleGeometryJob, &FreeParticleGeometryBatch, &StoreGeometryFence, geometry,
            geometry->records, b, kPrimitiveTriangles, &chunk);
        for (int k = 0; k < b; ++k)
            if (geometrySlots[k] != nullptr)
                geometrySlots[k]->chunk = chunk;
        // Inserted after scheduling so that it comes behind this batch; the manager keeps it apart
        // from the trail batch's fence.
        const CPUFence fence = device->InsertCPUFence();
        if (manager != nullptr)
            manager->geometryCPUFence = fence;
    }
    else
    {
        // Without a device the jobs run here to drop their references, and then the block is freed
        // directly. With no jobs at all it is simply freed.
        if (b > 0)
            RunWithoutDevice(*geometry, &ParticleGeometryJob);
        FreeParticleGeometryBatch(geometry);
    }
    if (i > 0 && device != nullptr)
    {
        DynamicVBOChunkHandle chunk;
        // Trails are drawn as triangle strips, which is why their records ask for no indices and
        // why they cannot share the particles' triangle-list chunk.
        device->ScheduleDynamicVBOGeometryJobs(&ParticleTrailGeometryJob, &FreeParticleGeometryBatch, &StoreTrailFence, trails, trails->records,
            i, kPrimitiveTriangleStrip, &chunk);
        for (int k = 0; k < i; ++k)
            trailSlots[k]->trailChunk = chunk;
        const CPUFence fence = device->InsertCPUFence();
        if (manager != nullptr)
            manager->trailCPUFence = fence;
    }
    else
    {
        if (i > 0)
            RunWithoutDevice(*trails, &ParticleTrailGeometryJob);
        FreeParticleGeometryBatch(trails);
    }
}
