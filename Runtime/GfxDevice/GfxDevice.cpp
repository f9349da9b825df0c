#include "Runtime/GfxDevice/GfxDevice.h"

#include "Runtime/Jobs/JobSystem.h"

namespace
{
GfxDevice* g_GfxDevice = nullptr;

size_t AlignUp(size_t value, size_t stride)
{
    return stride > 1 ? (value + stride - 1) / stride * stride : value;
}
} // namespace

GfxDevice* GetGfxDevice()
{
    return g_GfxDevice;
}

GfxDevice* SetGfxDevice(GfxDevice* device)
{
    GfxDevice* previous = g_GfxDevice;
    g_GfxDevice = device;
    return previous;
}

GfxDevice::GfxDevice() : m_DynamicVBO(kMemGfxDevice), m_Draws(kMemGfxDevice)
{
    m_WorldMatrix.SetIdentity();
}

GfxDevice::~GfxDevice()
{
    SyncGeometryJobs();
}

void GfxDevice::ScheduleGeometryJobs(GeometryJobFunc job, GeometryJobFreeFunc freeFunc, void* userData,
    GeometryJobInstruction* instructions, int count, int primitiveType, DynamicVBOChunkHandle& outChunk)
{
    outChunk = DynamicVBOChunkHandle();
    if (count <= 0)
    {
        if (freeFunc != nullptr)
            freeFunc(userData);
        return;
    }
    // 64-bit sums: many large instructions must not wrap around.
    uint64_t vertexBytes = 0, indexBytes = 0;
    for (int i = 0; i < count; ++i)
    {
        const GeometryJobInstruction& in = instructions[i];
        vertexBytes = AlignUp(vertexBytes, in.vertexStride) + uint64_t(in.vertexStride) * in.vertexCount;
        indexBytes = AlignUp(indexBytes, in.indexStride) + uint64_t(in.indexStride) * in.indexCount;
    }
    const bool haveChunk = vertexBytes <= DynamicVBO::kMaxChunkBytes && indexBytes <= DynamicVBO::kMaxChunkBytes &&
        m_DynamicVBO.GetChunk(static_cast<size_t>(vertexBytes), static_cast<size_t>(indexBytes), primitiveType, outChunk);
    uint64_t vertexOffset = 0, indexOffset = 0;
    for (int i = 0; i < count; ++i)
    {
        GeometryJobInstruction& in = instructions[i];
        vertexOffset = AlignUp(vertexOffset, in.vertexStride);
        indexOffset = AlignUp(indexOffset, in.indexStride);
        in.vertexDestination = haveChunk && in.vertexCount > 0 && outChunk.vertexPointer != nullptr
            ? static_cast<uint8_t*>(outChunk.vertexPointer) + vertexOffset : nullptr;
        in.indexDestination = haveChunk && in.indexCount > 0 && outChunk.indexPointer != nullptr
            ? static_cast<uint8_t*>(outChunk.indexPointer) + indexOffset : nullptr;
        vertexOffset += uint64_t(in.vertexStride) * in.vertexCount;
        indexOffset += uint64_t(in.indexStride) * in.indexCount;
    }
    JobFence fence;
    ScheduleJobForEach(fence, job, userData, count, freeFunc);
    if (haveChunk)
        m_DynamicVBO.SetChunkFence(outChunk, fence);
    else
        SyncFence(fence); // nothing will wait for these jobs later
}

void GfxDevice::SyncGeometryJobs()
{
    // Chunk fences are synced when the chunks are read or the frame ends.
    m_DynamicVBO.AdvanceFrame();
}

void GfxDevice::SetWorldMatrix(const Matrix4x4f& matrix, uint32_t transformType)
{
    m_WorldMatrix = matrix;
    m_TransformType = transformType;
}

void GfxDevice::ApplyCustomProperties(const void* sheet)
{
    if (sheet != nullptr)
        ++m_PendingSheets;
}

void GfxDevice::DrawBuffersRanges(const DynamicVBOChunkHandle& chunk, int vertexLayout, const DrawBuffersRange* ranges, int count)
{
    // Drawing reads the chunk, so it waits for the chunk's jobs.
    m_DynamicVBO.GetChunkVertices(chunk);
    m_Draws.emplace_back();
    RecordedDraw& draw = m_Draws.back();
    draw.chunk = chunk;
    draw.vertexLayout = vertexLayout;
    draw.worldMatrix = m_WorldMatrix;
    draw.transformType = m_TransformType;
    draw.propertySheetsApplied = m_PendingSheets;
    m_PendingSheets = 0;
    draw.ranges.assign(ranges, ranges + count);
}

bool GfxDevice::HandleInvalidState()
{
    ++m_FrameCounts.recoveries;
    if (m_Recoverable)
        m_ValidState = true;
    return m_ValidState;
}

void GfxDevice::BeginFrame()
{
    m_InsideFrame = true;
    ++m_FrameCounts.beginFrames;
}

void GfxDevice::EndFrame()
{
    m_InsideFrame = false;
    ++m_FrameCounts.endFrames;
}

uint32_t GfxDevice::InsertCPUFence()
{
    ++m_FrameCounts.fences;
    return 0;
}

void GfxDevice::PresentFrame()
{
    ++m_FrameCounts.presents;
}

void GfxDevice::QueuePresentFrame(int)
{
    PresentFrame();
}

int GfxDevice::SetActiveDisplay(int displayIndex)
{
    m_ActiveDisplay = displayIndex;
    return 0;
}

void GfxDevice::ResetFrameStats()
{
    ++m_FrameCounts.statisticsResets;
}

void GfxDevice::AsyncResourceUpload(int timeSliceMs, int bufferSizeMB, int)
{
    ++m_FrameCounts.uploadSlices;
    m_FrameCounts.lastUploadTimeSlice = timeSliceMs;
    m_FrameCounts.lastUploadBufferSize = bufferSizeMB;
}
