// Canvas batching: once per frame a dirty canvas's element list goes through four jobs (flatten
// into render entries, depth sort, batch into batches and sub-batches with one property sheet
// each) and one geometry job that writes every vertex and 16-bit index of the canvas into one
// vertex and one index buffer. CanvasBatchData is what the drawing code reads. Scheduling,
// waiting and releasing run on the main thread; the jobs run on job workers and touch only
// temporary memory, the batch data and the mapped buffers.
#pragma once

#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/Mesh/VertexFormat.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Threads/ThreadSharedObject.h"
#include "Runtime/UI/CanvasElement.h"

class GfxBuffer;
class GfxDevice;
class ShaderPropertySheet;

namespace UI
{
// Sub-batches never hold more vertices than 16-bit indices relative to their base can reach.
constexpr uint32_t kMaxCanvasSubBatchVertices = 65535;
// A canvas whose vertex or index buffer would pass this many bytes draws nothing that frame.
constexpr uint64_t kMaxCanvasGeometryBytes = 256ull * 1024 * 1024;
// A flat entry covering more depth-grid cells than this is sorted as a run (a non-flat entry).
constexpr uint64_t kMaxCanvasDepthGridCells = 4096;

// The canvas's vertex and index buffer, shared with the intermediate renderers that draw them.
// The last release deletes both buffers through the device that made them (main thread).
struct CanvasGeometryBuffers : ThreadSharedObject<CanvasGeometryBuffers>
{
    explicit CanvasGeometryBuffers(MemLabelId label) : ThreadSharedObject(label) {}
    ~CanvasGeometryBuffers() override;

    GfxDevice* device = nullptr;
    GfxBuffer* vertexBuffer = nullptr;
    GfxBuffer* indexBuffer = nullptr;
    uint64_t vertexBytes = 0;
    uint64_t indexBytes = 0;
};

struct CanvasBatch
{
    uint8_t nestedCanvasMarker = 0; // stands for the next nested canvas in drawing order
    int32_t material = 0;
    int32_t firstSubBatch = 0;
    int32_t subBatchCount = 0;
};

struct CanvasSubBatch
{
    ShaderPropertySheet* properties = nullptr; // counted
    DrawBuffersRange range;                     // firstIndexByte, indexCount, baseVertex, vertexCount
};

// What the canvas update hands the scheduler.
struct CanvasUpdateParams
{
    uint8_t notWorldSpace = 0;
    float bucketFactor = 0.1f; // the root's bucket size, 0.1 when that is 0
    int32_t minimumBucket = 120;
    int32_t channelFlags = 0; // AdditionalShaderChannels bits
};

// One canvas's batching results and resources.
struct CanvasBatchData
{
    CanvasBatchData();
    ~CanvasBatchData();
    CanvasBatchData(const CanvasBatchData&) = delete;
    CanvasBatchData& operator=(const CanvasBatchData&) = delete;

    dynamic_array<CanvasBatch> batches;
    dynamic_array<CanvasSubBatch> subBatches;
    CanvasBounds bounds;
    CanvasGeometryBuffers* buffers = nullptr; // counted
    ChannelInfoArray channels = {};
    void* vertexDeclaration = nullptr;
    uint32_t channelMask = 0;
    uint32_t stride = 0;
    JobFence batchFence;
    CPUFence cpuFence = 0;
    GeometryJobHandle geometryJob = 0;
    // Filled by the jobs, read after the batch fence: the first element skipped for more than
    // 65535 vertices, and the first whose submesh record points past its mesh data (-1 none).
    int32_t oversizeElement = -1;
    int32_t badSubMeshElement = -1;
    // Vertices and indices the geometry job writes (after the batch fence).
    uint32_t writtenVertices = 0;
    uint32_t writtenIndices = 0;

    // Waits for the jobs and for the device to be done with the buffers the last job wrote.
    void SyncFences();
    // Drops every sub-batch sheet, waits on the fences, drops the buffers and empties the arrays.
    void Release();
};

// Vertex stride and device channel mask of an AdditionalShaderChannels set.
uint32_t GetCanvasVertexStride(int32_t channelFlags);
ShaderChannelMask GetCanvasChannelMask(int32_t channelFlags);

// One colour channel from gamma to linear space: c ≤ 0.04045 gives c / 12.92, c < 1 the sRGB
// curve, 1 stays 1, above 1 c^2.2.
float CanvasGammaToLinear(float c);

// Schedules the canvas's batching chain; elementCount is 0 when the canvas is not visible. After
// the call the batch fence covers batches, sub-batches and bounds, and the CPU fence the buffers.
void CanvasScheduleGeometryJobs(CanvasBatchData& data, int elementCount, const CanvasElement* elements, uint32_t vertexTotal,
    uint32_t indexTotal, const CanvasUpdateParams& params, float inheritedAlpha);

// A canvas colour's byte alpha: floor(alpha x 255 + 0.5), clamped to a byte.
uint8_t CanvasAlphaByte(float inheritedAlpha);

// The property names of a sub-batch sheet.
struct CanvasPropertyNames
{
    int32_t mainTex, mainTexTexelSize, alphaTex, textureSampleAdd, useClipRect, clipRect;
};
const CanvasPropertyNames& GetCanvasPropertyNames();
} // namespace UI
