// The render-thread end of the threaded device: owns the real device on its own thread (or, in
// the non-threaded client mode, exists without one), reads the client's commands one by one and
// calls the real device, answering through semaphores and memory named in the commands. Built,
// started and destroyed on the main thread; RunCommands runs on the render thread (or on the
// caller's thread for a worker without thread).
#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Semaphore.h"

class AtomicQueue;
class GfxDevice;
class Thread;
class ThreadedStreamBuffer;
struct GpuProgramCreationRequest;
struct GpuProgramCreateInfo;
class GpuProgram;
struct RenderSurfaceBase;
class GfxBuffer;
class ThreadedDisplayList;

class GfxDeviceWorker
{
public:
    static constexpr const char* kThreadName = "OndrelGfxDeviceWorker";
    static constexpr size_t kThreadTempBlockSize = 0x40000;
    // Commands between two publications of the read position.
    static constexpr int kCommandsPerPublish = 64;

    // `commandStream` is the client's ring (null without a render thread).
    explicit GfxDeviceWorker(ThreadedStreamBuffer* commandStream);
    virtual ~GfxDeviceWorker();
    GfxDeviceWorker(const GfxDeviceWorker&) = delete;
    GfxDeviceWorker& operator=(const GfxDeviceWorker&) = delete;

    // Runs commands from the stream until one ends the run (quit, end of list, 10188).
    virtual void RunCommands(ThreadedStreamBuffer& stream);
    // Logs "Gfx command not handled: %d (Last command: %d)".
    virtual void ReportUnhandledCommand(uint32_t id, ThreadedStreamBuffer& stream);
    virtual int GetThreadProcessor() const { return -1; }
    virtual int GetThreadPriority() const { return 5; }

    // Main thread: the main thread releases the real device and the render thread starts.
    void StartThread();
    bool HasThread() const { return m_Thread != nullptr; }
    Thread* GetThread() const { return m_Thread; }

    void SetRealDevice(GfxDevice* device) { m_Device = device; }
    GfxDevice* GetRealDevice() const { return m_Device; }

    // What the client waits on.
    PlatformSemaphore& GetPresentDoneSemaphore() { return m_PresentDoneSemaphore; }
    PlatformSemaphore& GetCPUFenceSemaphore() { return m_CPUFenceSemaphore; }
    PlatformSemaphore& GetCallDoneSemaphore() { return m_CallDoneSemaphore; }
    // Fence commands executed so far (never 0 once one has passed).
    uint32_t GetExecutedCPUFence() const { return m_ExecutedCPUFence.load(std::memory_order_acquire); }
    AtomicQueue* GetProgramRequests() const { return m_ProgramRequests; }
    // The frame statistics copied by the last statistics synchronisation (under the mutex).
    void GetFrameStats(GfxDeviceStats& out);
    uint32_t GetLastCommand() const { return m_LastCommand; }
    // Read positions published by the command loop and the data blocks (render thread's count).
    uint64_t GetPublishCount() const { return m_PublishCount.load(std::memory_order_acquire); }

    // Replays the list's bytes (patched by the caller) on the calling thread: the render thread
    // for command 10128, the client's thread when it does not write to one.
    void RunDisplayList(ThreadedDisplayList& list);
    // Display lists being replayed at this moment (render thread's view).
    int GetDisplayListDepth() const { return m_DisplayListDepth; }

    // Data blocks: `size` bytes in one of the three forms; valid until ReleaseDataBlock.
    const void* ReadDataBlock(ThreadedStreamBuffer& stream, uint64_t size, bool byPointer);
    void ReleaseDataBlock(ThreadedStreamBuffer& stream);
    // Bytes of the block assembled from chunks (0 once released); for tests.
    size_t GetTempBufferCapacity() const { return m_TempBuffer.capacity(); }

    // Process-wide idle time of the render thread (time blocked waiting for commands), seconds.
    static double GetIdleTime();
    static void ResetIdleTime();

private:
    static void* ThreadMain(void* self);
    static void IdleHook(int sleeping);
    // Reads and performs one command; true when the run ends.
    bool RunCommand(ThreadedStreamBuffer& stream);
    // The commands with work beyond the plain call (display lists, the dynamic vertex buffer,
    // shaders, reference drops); false when `id` is not one of them.
    bool RunSpecialCommand(uint32_t id, ThreadedStreamBuffer& stream);
    // Answers a waiting client; a synchronous command met while replaying a list has no waiter.
    void SignalCallDone();
    // The streamed bytes of a dynamic-VBO chunk into `destination` (`capacity` bytes; null or
    // short: the rest is read and dropped), keeping the stream in step.
    void ReadStreamedBlock(ThreadedStreamBuffer& stream, void* destination, size_t capacity);
    void Publish(ThreadedStreamBuffer& stream);
    void RunProgramRequests();

    // Proxies to real objects (the render thread fills slots it finds empty).
    RenderSurfaceBase* RealSurface(RenderSurfaceBase* clientSurface);
    GfxBuffer* RealBuffer(GfxBuffer* clientBuffer);
    void* RealVertexDeclaration(void* clientDeclaration);

    dynamic_array<uint8_t> m_TempBuffer;
    PlatformSemaphore m_PresentDoneSemaphore;
    PlatformSemaphore m_IdleSemaphore; // signalled once when construction ends; never waited on
    PlatformSemaphore m_CPUFenceSemaphore;
    PlatformSemaphore m_SecondCallDoneSemaphore; // never waited on
    PlatformSemaphore m_CallDoneSemaphore;
    Mutex m_StatsMutex;
    GfxDeviceStats m_FrameStats;
    uint32_t m_LastCommand = 0;
    GfxDevice* m_Device = nullptr;
    Thread* m_Thread = nullptr;
    ThreadedStreamBuffer* m_CommandStream = nullptr;
    ThreadedStreamBuffer* m_ActiveStream = nullptr;
    std::atomic<uint32_t> m_ExecutedCPUFence{0};
    uint32_t m_PresentedFrame = 0;
    AtomicQueue* m_ProgramRequests = nullptr;
    std::atomic<uint64_t> m_PublishCount{0};
    int m_DisplayListDepth = 0;
    // The real device's chunk behind each recent client chunk, filled by 10125, drawn by 10126.
    struct ChunkMapping
    {
        int32_t clientChunk = -1;
        uint32_t clientFrame = 0;
        DynamicVBOChunkHandle realChunk;
    };
    static constexpr int kChunkMappingCount = 64;
    ChunkMapping m_ChunkMappings[kChunkMappingCount];
    // The requests of 10045 with their real buffers.
    dynamic_array<GeometryJobRecord> m_BatchRecords;
    // Per-stage parameter values of 10037, copied out of the stream.
    dynamic_array<uint8_t> m_ShaderValues[6];
};

// The worker of a new client, on the client's command stream (null without a render thread).
GfxDeviceWorker* NewGfxDeviceWorker(ThreadedStreamBuffer* commandStream);
// Queues a program build for the worker: the request (label "TempJobAlloc") in a queue node
// (label "Thread"); the worker builds it when it runs command 10189 and signals `done`.
GpuProgramCreationRequest* NewGpuProgramRequest(AtomicQueue* queue, int programType, const dynamic_array<uint8_t>& source,
    GpuProgramCreateInfo* parameters, GpuProgram** resultAddress);
void DeleteGpuProgramRequest(GpuProgramCreationRequest* request);
