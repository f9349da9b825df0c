// Trail rendering: per camera, ages the visible trails' points, sizes each ribbon, and has the
// device run one geometry job per trail into one shared chunk; the culling then turns each trail
// into a render node that draws its range of that chunk.
#include <cstddef>
#include <cstring>

#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RenderNodeQueuePreparation.h"
#include "Runtime/Core/AllocationLayout.h"
#include "Runtime/Core/TempMemoryScope.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/LineBuilder.h"
#include "Runtime/Graphics/LineParameters.h"
#include "Runtime/Graphics/TrailRenderer.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// What one geometry job needs, copied while preparing so that the job never reads the renderer
// itself. The two pointers are counted references, which the job gives back.
struct TrailGeometryJobData
{
    LineParameters* parameters;
    Matrix4x4f worldToView;
    Matrix4x4f viewToWorld;
    int32_t positionCount; // point count + 1
    int32_t oldest;
    TrailPointBuffer* points;
    // The renderer's own position at preparation time. It becomes the first ribbon position, so
    // the ribbon starts at the object and not at the newest recorded point.
    Vector3f head;
};

// Header of a single allocation that also holds both arrays. Entry i of one array and entry i of
// the other belong to the same trail.
struct TrailGeometryJobBlock
{
    DynamicVBOJobRecord* instructions;
    TrailGeometryJobData* jobData;
};

uint32_t StrideFor(bool lighting)
{
    return lighting ? kLineVertexStrideWithLighting : kLineVertexStride;
}

// The casts check nothing. AddRenderNodesImpl tests the renderer type first;
// TrailRendererPrepareGeometry relies on being handed trails alone.
TrailRenderer& TrailOf(BaseRenderer* renderer)
{
    return *static_cast<TrailRenderer*>(static_cast<Renderer*>(renderer));
}

// The ribbon space of a transform-aligned trail: the renderer's axes, moved back along Z past
// the points so that every point lies in front of it.
void AlignedViewMatrices(const TrailRenderer& trail, Matrix4x4f& worldToView, Matrix4x4f& viewToWorld)
{
    const Matrix4x4f& world = trail.GetTransformInfoInternal().worldMatrix;
    const Vector3f x = world.GetAxisX(), y = world.GetAxisY(), z = world.GetAxisZ();
    const Vector3f size = trail.GetPointBoundsMax() - trail.GetPointBoundsMin();
    // Ends as the largest half extent of the point bounds: a size of (4, 2, 6) gives 3, and the
    // view origin becomes z * 4.
    float h = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        const float half = size[i] * 0.5f;
        if (half > h) // NaN and -inf (empty bounds) leave h as it is
            h = half;
    }
    viewToWorld.SetPositionAndBasis(z * (1.0f + h), x, y, z);
    // The view maps p to R * p + t, so its inverse maps p to R^-1 * p - R^-1 * t. That is why the
    // product below goes negated into the fourth column.
    const Matrix3x3f inverse = InvertMatrix3x3Tolerant(Matrix3x3f(viewToWorld));
    const Vector3f t = inverse.MultiplyVector3(viewToWorld.GetPosition());
    worldToView = Matrix4x4f(inverse);
    worldToView.Get(0, 3) = -t.x;
    worldToView.Get(1, 3) = -t.y;
    worldToView.Get(2, 3) = -t.z;
}

// Shared by the single and the batch path. The draw data copies what TrailRendererPrepareGeometry
// left in the renderer, so that step must come first for the node to get the current chunk and
// offset.
void CompleteTrailNode(RenderNode& node, TrailDrawData* drawData, const TrailRenderer& trail)
{
    trail.FillDrawData(*drawData, trail.GetPointCount() + 1);
    node.customData = drawData;
    node.drawCallback = &DrawTrailNode;
    node.drawMultipleCallback = &DrawTrailNodes;
    node.batchingKey = 1;
    // Trails with lighting data have another vertex stride, so they get a different key from those
    // without.
    node.batchingKey2 = drawData->lightingData ? 13 : 12;
}

void AddRenderNodesImpl(RenderNodePrepareContext& context, bool onWorker)
{
    for (; context.position < static_cast<int32_t>(context.end); ++context.position)
    {
        BaseRenderer* renderer = context.Renderer();
        if (renderer == nullptr || renderer->GetRendererType() != kRendererTrail)
            break;
        if (context.IsRemoved())
            continue;
        const TrailRenderer& trail = TrailOf(renderer);
        // Preparation skips a trail without points, so its draw data would still describe an
        // earlier chunk.
        if (trail.GetPointCount() == 0)
            continue;
        RenderNode& node = context.nodes[context.writeIndex];
        std::memset(static_cast<void*>(&node), 0, sizeof(RenderNode));
        // On refusal the write index stays, and the next trail clears and fills this same slot.
        if (!context.FlattenRendererData(trail, node, onWorker))
            continue;
        CompleteTrailNode(node, static_cast<TrailDrawData*>(context.pageBuffer->Allocate(sizeof(TrailDrawData))), trail);
        ++context.writeIndex;
    }
}
} // namespace

// The vertex count is computed anew from positionCount, while the offset comes from preparation.
// The two agree only if the trail's points have not changed in between.
void TrailRenderer::FillDrawData(TrailDrawData& out, int positionCount) const
{
    out.chunk = m_DrawData.chunk;
    out.firstVertexByteOffset = m_DrawData.firstVertexByteOffset;
    out.lightingData = m_DrawData.lightingData;
    out.vertexCount = static_cast<int32_t>(CalculateLineVertexCount(*m_Parameters, positionCount));
}

int TrailRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeContext& context)
{
    if (m_Count == 0)
        return -1;
    const int index = BaseRenderer::AddAsRenderNode(queue, context);
    if (index == -1)
        return -1;
    // The draw data goes into the caller's page buffer if there is one, else into the queue's own.
    LinearBlockBuffer& pageBuffer = context.materialPageBuffer != nullptr ? *context.materialPageBuffer : queue.GetLinearBuffer();
    CompleteTrailNode(queue.GetNode(index), static_cast<TrailDrawData*>(pageBuffer.Allocate(sizeof(TrailDrawData))), *this);
    return index;
}

void TrailRendererAddRenderNodes(RenderNodePrepareContext& context)
{
    AddRenderNodesImpl(context, false);
}

void TrailRendererAddRenderNodesThreaded(RenderNodePrepareContext& context)
{
    AddRenderNodesImpl(context, true);
}

// The loop fills one job per trail that has points and works out its offset in the chunk. The
// chunk handle exists only after scheduling, so a second loop stores it in the draw data.
void TrailRendererPrepareGeometry(BaseRenderer** renderers, int count, const CameraCullingParameters*, const Matrix4x4f& worldToView)
{
    if (renderers == nullptr || count <= 0)
        return;
    TempMemoryScope slotScope;
    // Kept apart from the job block, because the block is handed over on scheduling and must not
    // be read afterwards, while these pointers are still needed then.
    const size_t slotBytes = sizeof(TrailRendererDrawData*) * size_t(count);
    TrailRendererDrawData** slots = static_cast<TrailRendererDrawData**>(TEMP_MEMORY_SCOPE_ALLOC(slotScope, slotBytes));

    AllocationLayout layout;
    TrailGeometryJobBlock* block = nullptr;
    layout.Add(&block, 1);
    // The block has no address yet, so the two array pointers are named by their offsets inside
    // it. Both arrays are sized for count, the upper limit, since the loop below finds out which
    // trails have points.
    layout.Add(reinterpret_cast<void*>(offsetof(TrailGeometryJobBlock, instructions)), 0, count, sizeof(DynamicVBOJobRecord), 8);
    layout.Add(reinterpret_cast<void*>(offsetof(TrailGeometryJobBlock, jobData)), 0, count, sizeof(TrailGeometryJobData), 16);
    if (layout.Allocate(kMemTempJobAlloc) == nullptr)
        return;

    Matrix4x4f viewToWorldCamera;
    InvertMatrix4x4Affine(worldToView, viewToWorldCamera);

    int prepared = 0;
    uint64_t runningOffset = 0;
    for (int i = 0; i < count; ++i)
    {
        TrailRenderer& trail = TrailOf(renderers[i]);
        // Expiry comes before counting: the number of points left decides whether the trail is
        // skipped and how many vertices it asks for.
        trail.ExpirePoints(true);
        if (trail.GetPointCount() == 0)
            continue;
        LineParameters* parameters = trail.GetParametersInternal();
        TrailPointBuffer* points = trail.GetPointBufferInternal();
        // These references keep points and parameters alive until the job has run. The releases at
        // the end of TrailRendererGeometryJob balance them, so each prepared entry must run
        // exactly once.
        TrailPointBuffer::Retain(points);
        LineParameters::Retain(parameters);

        const int positionCount = trail.GetPointCount() + 1;
        const uint32_t vertexCount = CalculateLineVertexCount(*parameters, positionCount);
        // Indexed by prepared and not by i, so skipped trails leave no gaps in the job range.
        TrailGeometryJobData& job = block->jobData[prepared];
        job.parameters = parameters;
        job.positionCount = positionCount;
        job.oldest = trail.GetOldest();
        job.points = points;
        job.head = trail.GetTransformInfoInternal().worldMatrix.GetPosition();
        if (parameters->alignment == 0)
        {
            job.worldToView = worldToView;
            job.viewToWorld = viewToWorldCamera;
        }
        else
            AlignedViewMatrices(trail, job.worldToView, job.viewToWorld);

        const bool lighting = parameters->generateLightingData;
        const uint32_t stride = StrideFor(lighting);
        DynamicVBOJobRecord& instruction = block->instructions[prepared];
        instruction = DynamicVBOJobRecord();
        instruction.vertexCount = vertexCount;
        instruction.indexCount = 0;
        instruction.vertexStride = stride;
        instruction.indexStride = 2;

        TrailRendererDrawData& drawData = trail.GetDrawData();
        // Rounds up to a multiple of this trail's stride, so the offset is a whole number of
        // vertices. With a running offset of 100 and a stride of 24, 123 / 24 = 5 gives 120. The
        // device must pack the jobs in the same order and with the same rounding.
        const uint64_t offset = (runningOffset + stride - 1) / stride * stride;
        drawData.firstVertexByteOffset = static_cast<int32_t>(offset);
        drawData.lightingData = lighting;
        runningOffset = offset + uint64_t(stride) * vertexCount;
        slots[prepared] = &drawData;
        ++prepared;
    }

    GfxDevice* device = GetGfxDevice();
    // Nothing gets scheduled on this path, so nothing else would free the block; it is freed here
    // by hand, even with no trail prepared.
    if (prepared == 0 || device == nullptr)
    {
        if (prepared > 0)
            ErrorString("Trail geometry needs a graphics device");
        // Without a device every job still drops the references it was given.
        for (int i = 0; i < prepared; ++i)
        {
            block->instructions[i].vertexWritePointer = nullptr;
            TrailRendererGeometryJob(block, static_cast<unsigned>(i));
        }
        TrailRendererFreeGeometryJobData(block);
        return;
    }
    DynamicVBOChunkHandle chunk;
    // From here on the block belongs to the scheduled jobs, which end by calling the free function
    // passed along.
    device->ScheduleDynamicVBOGeometryJobs(&TrailRendererGeometryJob, &TrailRendererFreeGeometryJobData, nullptr, block,
        block->instructions, prepared, kPrimitiveTriangleStrip, &chunk);
    for (int i = 0; i < prepared; ++i)
        slots[i]->chunk = chunk;
}

// Builds the ribbon of one trail from the block and the retained objects, writing straight into
// the vertex memory the device has put into the record.
void TrailRendererGeometryJob(void* jobBlock, unsigned index)
{
    TrailGeometryJobBlock& block = *static_cast<TrailGeometryJobBlock*>(jobBlock);
    const TrailGeometryJobData& job = block.jobData[index];
    const DynamicVBOJobRecord& instruction = block.instructions[index];
    if (instruction.vertexWritePointer != nullptr)
    {
        const int n = job.positionCount;
        TempMemoryScope scope;
        const size_t positionBytes = sizeof(Vector3f) * size_t(n);
        Vector3f* positions = static_cast<Vector3f*>(TEMP_MEMORY_SCOPE_ALLOC(scope, positionBytes));
        positions[0] = job.head;
        const dynamic_array<TrailPoint>& ring = job.points->points;
        const int length = static_cast<int>(ring.size());
        // With a ring of 8, oldest 6 and 4 points, the loop reads indices 1, 0, 7 and 6. The
        // modulo carries it across the end of the ring.
        const int count = n - 1;
        // Newest first: ring indices oldest + count - 1 down to oldest.
        for (int j = 1; j < n; ++j)
            positions[j] = ring[(job.oldest + count - j) % length].position;
        uint8_t* begin = static_cast<uint8_t*>(instruction.vertexWritePointer);
        BuildLineGeometry(begin, begin + size_t(instruction.vertexCount) * instruction.vertexStride, *job.parameters, job.worldToView,
            job.viewToWorld, positions, n, false);
    }
    // Outside the condition, so the references are dropped even when there was no memory to write
    // to.
    TrailPointBuffer::Release(job.points);
    LineParameters::Release(job.parameters);
}

void TrailRendererFreeGeometryJobData(void* jobBlock)
{
    // One call frees the header and both arrays. The label must match the one given to
    // layout.Allocate.
    FreeMemory(jobBlock, kMemTempJobAlloc);
}

// Trail nodes draw as line geometry.
void DrawTrailNode(const RenderNodeQueue& queue, uint32_t nodeIndex, const void* passResult, int subMeshIndex)
{
    DrawLineRenderNode(queue, nodeIndex, passResult, subMeshIndex);
}

void DrawTrailNodes(const RenderNodeQueue& queue, const RenderNodeBatch& batch, const void* passResult)
{
    DrawLineRenderNodes(queue, batch, passResult);
}
