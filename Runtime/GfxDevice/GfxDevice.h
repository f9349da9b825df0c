// The graphics device interface as the engine's renderers see it: geometry jobs that fill
// dynamic vertex buffer chunks, drawing ranges of those chunks, and the frame life cycle the
// player loop drives (validity, frames, fences, presents, statistics, upload slices). This device
// draws nothing: it keeps the chunks in CPU memory and records each draw and counts each frame
// operation so that callers can be checked. Main thread.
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

    // Frame life cycle.
    // False while the device cannot render (a lost context).
    bool IsValidState() const { return m_ValidState; }
    // Tries to recover a device in an invalid state; true when it is valid again.
    bool HandleInvalidState();
    void BeginFrame();
    void EndFrame();
    bool IsInsideFrame() const { return m_InsideFrame; }
    // A CPU-side fence after the frame's commands; 0 here, as nothing runs behind this device.
    uint32_t InsertCPUFence();
    // Whether the frame may be presented now; this device always answers true.
    bool QueryFrameReady() const { return true; }
    void PresentFrame();
    // A present with an argument; -1 is the plain PresentFrame.
    void QueuePresentFrame(int presentArgument);
    void SetInvertProjectionMatrix(bool invert) { m_InvertProjection = invert; }
    bool GetInvertProjectionMatrix() const { return m_InvertProjection; }
    void SetSRGBWrite(bool on) { m_SRGBWrite = on; }
    bool GetSRGBWrite() const { return m_SRGBWrite; }
    // Makes the display the one rendered to; returns 0.
    int SetActiveDisplay(int displayIndex);
    int GetActiveDisplay() const { return m_ActiveDisplay; }
    // The eye (0 or 1) the next draws of a stereo display go to.
    void SetStereoTarget(int eye) { m_StereoTarget = eye; }
    int GetStereoTarget() const { return m_StereoTarget; }
    void ResetFrameStats();
    // Runs one slice of the asynchronous texture and mesh uploads (nothing is ever pending here).
    void AsyncResourceUpload(int timeSliceMs, int bufferSizeMB, int stopTextureID);

    // What the frame operations did, for checks.
    struct FrameCounts
    {
        int beginFrames = 0;
        int endFrames = 0;
        int presents = 0;
        int fences = 0;
        int statisticsResets = 0;
        int recoveries = 0;
        int uploadSlices = 0;
        int lastUploadTimeSlice = 0;
        int lastUploadBufferSize = 0;
    };
    const FrameCounts& GetFrameCounts() const { return m_FrameCounts; }
    // Simulates a lost device; `recoverable` says whether HandleInvalidState brings it back.
    void SimulateDeviceLoss(bool recoverable)
    {
        m_ValidState = false;
        m_Recoverable = recoverable;
    }

private:
    DynamicVBO m_DynamicVBO;
    Matrix4x4f m_WorldMatrix;
    uint32_t m_TransformType = 0;
    int m_PendingSheets = 0;
    dynamic_array<RecordedDraw> m_Draws;
    FrameCounts m_FrameCounts;
    bool m_ValidState = true;
    bool m_Recoverable = true;
    bool m_InsideFrame = false;
    bool m_InvertProjection = false;
    bool m_SRGBWrite = false;
    int m_ActiveDisplay = 0;
    int m_StereoTarget = 0;
};

// The device of the current thread's rendering; null before graphics start. Tests install their own.
GfxDevice* GetGfxDevice();
GfxDevice* SetGfxDevice(GfxDevice* device);
