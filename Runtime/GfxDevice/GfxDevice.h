// The graphics device interface as the engine's renderers see it: geometry jobs that fill
// dynamic vertex buffer chunks, and drawing ranges of those chunks. This device draws nothing: it
// keeps the chunks in CPU memory and records each draw so that callers can be checked. Main thread.
#pragma once

#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/Math/Matrix4x4.h"

enum GfxPrimitiveType : int
{
    kPrimitiveTriangles = 0,
    kPrimitiveTriangleStrip = 1,
    kPrimitiveQuads = 2,
    kPrimitiveLines = 3,
};

// One geometry job's room in the shared chunk; the device fills in the two destinations.
struct GeometryJobInstruction
{
    void* vertexDestination = nullptr;
    void* indexDestination = nullptr;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    uint32_t vertexStride = 0;
    uint32_t indexStride = 0;
};

// Called once per instruction (index = instruction index) on a job worker.
using GeometryJobFunc = void (*)(void* userData, unsigned index);
// Called once after every job of the batch finished.
using GeometryJobFreeFunc = void (*)(void* userData);

// One range of a chunk drawn by one call.
struct DrawBuffersRange
{
    uint32_t vertexStride = 0;
    uint32_t firstVertexByteOffset = 0;
    uint32_t vertexCount = 0;
    int topology = kPrimitiveTriangleStrip;
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
};

// Vertex layouts the trail and line renderers declare.
enum GfxVertexLayout : int
{
    kVertexLayoutPositionColorUV = 0,                  // 24 bytes
    kVertexLayoutPositionNormalColorUVTangent = 1,     // 52 bytes
};

// What a draw call recorded: the state it was made with and its ranges.
struct RecordedDraw
{
    DynamicVBOChunkHandle chunk;
    int vertexLayout = 0;
    Matrix4x4f worldMatrix;
    uint32_t transformType = 0;
    int propertySheetsApplied = 0;
    dynamic_array<DrawBuffersRange> ranges;
};

class GfxDevice
{
public:
    GfxDevice();
    ~GfxDevice();
    GfxDevice(const GfxDevice&) = delete;
    GfxDevice& operator=(const GfxDevice&) = delete;

    DynamicVBO& GetDynamicVBO() { return m_DynamicVBO; }

    // Reserves one chunk for all instructions (each range aligned up to its own stride), writes
    // each instruction's destinations (null where its count is 0, all null without a chunk), runs
    // `job` once per instruction in the job system with `freeFunc` after them, makes the chunk's
    // later use wait for the jobs, and stores the chunk's handle in `outChunk`.
    void ScheduleGeometryJobs(GeometryJobFunc job, GeometryJobFreeFunc freeFunc, void* userData,
        GeometryJobInstruction* instructions, int count, int primitiveType, DynamicVBOChunkHandle& outChunk);
    // Waits for every geometry job scheduled so far.
    void SyncGeometryJobs();

    void SetWorldMatrix(const Matrix4x4f& matrix, uint32_t transformType);
    // Counts property sheets applied since the last draw (the shader side is not part of this device).
    void ApplyCustomProperties(const void* sheet);
    // Draws ranges of a chunk with one call (recorded).
    void DrawBuffersRanges(const DynamicVBOChunkHandle& chunk, int vertexLayout, const DrawBuffersRange* ranges, int count);

    const dynamic_array<RecordedDraw>& GetRecordedDraws() const { return m_Draws; }
    void ClearRecordedDraws() { m_Draws.clear(); }

private:
    DynamicVBO m_DynamicVBO;
    Matrix4x4f m_WorldMatrix;
    uint32_t m_TransformType = 0;
    int m_PendingSheets = 0;
    dynamic_array<RecordedDraw> m_Draws;
};

// The device of the current thread's rendering; null before graphics start. Tests install their own.
GfxDevice* GetGfxDevice();
GfxDevice* SetGfxDevice(GfxDevice* device);
