/*
 * Runs graphics commands from a stream against the real device, normally on a dedicated render
 * thread. StartThread gives up device ownership, ThreadMain takes it over on the new thread, and
 * RunCommands then loops until a command reports that it is done. Publish hands consumed stream
 * space back to the writer, so the data block helpers and the loop must call it only once the
 * bytes are no longer needed. GPU program creation travels separately, through an atomic queue of
 * requests that each carry a semaphore for the requester. Idle time is summed in a process-wide
 * counter, not per worker.
 */
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"

#include <cstring>

#include "Platform/Metal/MTLAutoreleasePool.h"
#include "Platform/Threads/PlatformThreads.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxThreadableDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/Threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/Threaded/ThreadedProxies.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Threads/AtomicQueue.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"
#include "Runtime/Utilities/Format.h"

namespace GfxDeviceWorkerDetail
{
std::atomic<uint64_t> g_IdleTicks{0};
// Thread-local because a sleep and its wake-up happen on the same thread; zero means no sleep has
// been recorded yet.
thread_local uint64_t t_IdleStart = 0;

} // namespace GfxDeviceWorkerDetail

GfxDeviceWorker::GfxDeviceWorker(ThreadedStreamBuffer* commandStream)
    : m_TempBuffer(kMemTempAlloc), m_CommandStream(commandStream), m_BatchRecords(kMemGfxThread),
      m_ShaderValues{dynamic_array<uint8_t>(kMemGfxThread), dynamic_array<uint8_t>(kMemGfxThread), dynamic_array<uint8_t>(kMemGfxThread),
          dynamic_array<uint8_t>(kMemGfxThread), dynamic_array<uint8_t>(kMemGfxThread), dynamic_array<uint8_t>(kMemGfxThread)}
{
    m_FrameStats = GfxDeviceStats();
    m_ProgramRequests = CreateAtomicQueue(kMemThread);
    // Starts signalled, so the first wait on it passes without any earlier work.
    m_IdleSemaphore.Signal();
}

GfxDeviceWorker::~GfxDeviceWorker()
{
    // The join must come first: the render thread uses the device, the queue and the temp buffer
    // released below. It returns only once RunCommands has seen a finishing command.
    if (m_Thread != nullptr)
    {
        m_Thread->WaitForExit(true);
        delete m_Thread;
        m_Thread = nullptr;
    }
    // The real device goes on the thread that destroys the worker, after the render thread ended.
    SetRealGfxDeviceThreadOwnership(GetCurrentThreadID());
    // A device that is not the process's real device belongs to whoever gave it (tests).
    if (m_Device != nullptr && GetBackendGfxDevice() == m_Device)
        DestroyRealGfxDevice();
    m_Device = nullptr;
    // Requests still queued are never run; the request and its node come from different allocators
    // and are freed separately.
    while (AtomicNode* node = m_ProgramRequests->Dequeue())
    {
        DeleteGpuProgramRequest(static_cast<GpuProgramCreationRequest*>(node->GetData(0)));
        ONDREL_FREE(kMemThread, node);
    }
    DestroyAtomicQueue(m_ProgramRequests);
    m_ProgramRequests = nullptr;
    m_TempBuffer.clear_and_free();
}

GfxDeviceWorker* NewGfxDeviceWorker(ThreadedStreamBuffer* commandStream)
{
    return new GfxDeviceWorker(commandStream);
}

void GfxDeviceWorker::StartThread()
{
    m_Thread = new Thread();
    m_Thread->SetTempBlockSize(kThreadTempBlockSize);
    m_Thread->SetName(kThreadName);
    // Ownership has to be released on this thread before Run, because ThreadMain acquires it
    // straight away. The device must therefore be set before this call to be handed over.
    if (m_Device != nullptr)
        m_Device->ReleaseThreadOwnership();
    m_Thread->SetPriority(GetThreadPriority());
    m_Thread->Run(&GfxDeviceWorker::ThreadMain, this, 0, GetThreadProcessor());
}

void* GfxDeviceWorker::ThreadMain(void* selfPointer)
{
    GfxDeviceWorker* self = static_cast<GfxDeviceWorker*>(selfPointer);
    if (self->m_Device != nullptr)
    {
        self->m_Device->AcquireThreadOwnership();
        SetRealGfxDeviceThreadOwnership(GetCurrentThreadID());
        static_cast<GfxThreadableDevice*>(self->m_Device)->OnDeviceCreated(true);
    }
    if (self->m_CommandStream != nullptr)
    {
        // Installed before the first read so that an initial wait for commands already counts as
        // idle.
        self->m_CommandStream->SetReaderSleepNotification(&GfxDeviceWorker::IdleHook);
        self->RunCommands(*self->m_CommandStream);
    }
    return nullptr;
}

// Called with nonzero just before sleeping and zero on waking. A sleep is added only at wake-up,
// so one still in progress is missing from GetIdleTime, and one that spans ResetIdleTime is later
// added in full.
void GfxDeviceWorker::IdleHook(int sleeping)
{
    using namespace GfxDeviceWorkerDetail;
    const uint64_t now = platform::MonotonicTicks();
    if (sleeping != 0)
        t_IdleStart = now;
    else if (t_IdleStart != 0)
        g_IdleTicks.fetch_add(now - t_IdleStart, std::memory_order_relaxed);
}

double GfxDeviceWorker::GetIdleTime()
{
    // Ticks become nanoseconds, then seconds: 2,500,000 ns gives 0.0025.
    return double(TicksToNanoseconds(GfxDeviceWorkerDetail::g_IdleTicks.load(std::memory_order_relaxed))) * 1e-9;
}

void GfxDeviceWorker::ResetIdleTime()
{
    GfxDeviceWorkerDetail::g_IdleTicks.store(0, std::memory_order_relaxed);
}

void GfxDeviceWorker::GetFrameStats(GfxDeviceStats& out)
{
    m_StatsMutex.Lock();
    out.RestoreFrom(m_FrameStats);
    m_StatsMutex.Unlock();
}

void GfxDeviceWorker::Publish(ThreadedStreamBuffer& stream)
{
    // Space is released before the counter rises, so a thread that reads the new count with
    // acquire ordering also sees the release.
    stream.ReleaseRead();
    m_PublishCount.fetch_add(1, std::memory_order_release);
}

void GfxDeviceWorker::RunCommands(ThreadedStreamBuffer& stream)
{
    // Saved and restored so that a nested call on another stream leaves the outer one active
    // again.
    ThreadedStreamBuffer* previous = m_ActiveStream;
    m_ActiveStream = &stream;
    const bool pools = m_Device != nullptr && m_Device->GetRenderer() == kGfxRendererMetal;
    int sincePublish = 0;
    for (bool done = false; !done;)
    {
        if (pools)
        {
            // One pool per command drains Metal's autoreleased objects as the loop goes; this
            // thread's loop may run for the whole session and would otherwise pile them up.
            MTLAutoreleasePoolScope pool;
            (void)pool;
            done = RunCommand(stream);
        }
        else
            done = RunCommand(stream);
        // Batching saves a release per command while still giving the writer space back regularly.
        if (++sincePublish == kCommandsPerPublish)
        {
            Publish(stream);
            sincePublish = 0;
        }
    }
    m_ActiveStream = previous;
}

void GfxDeviceWorker::ReportUnhandledCommand(uint32_t id, ThreadedStreamBuffer&)
{
    ErrorString(Format("Gfx command not handled: %d (Last command: %d)", int(id), int(m_LastCommand)));
}

// Returns the payload by one of three routes: a pointer carried in the stream, a copy gathered in
// m_TempBuffer, or a direct pointer into the stream. Null means an empty block or a size beyond 32
// bits. The caller must finish with the data before ReleaseDataBlock, which invalidates the last
// two.
const void* GfxDeviceWorker::ReadDataBlock(ThreadedStreamBuffer& stream, uint64_t size, bool byPointer)
{
    if (byPointer)
    {
        const void* data = GfxCommandStream::ReadValue<const void*>(stream);
        Publish(stream);
        return data;
    }
    if (size > 0xFFFFFFFFull)
        return nullptr;
    const uint32_t bytes = static_cast<uint32_t>(size);
    if (stream.GetMode() == ThreadedStreamBuffer::kModeThreaded && bytes > stream.GetLargestChunk())
    {
        GfxCommandStream::ReadValue<uint32_t>(stream);
        m_TempBuffer.resize_uninitialized(bytes);
        // A block larger than the stream can hold contiguously arrives in pieces. Each is copied
        // out and published at once, letting the writer make room for the next. Reads are rounded
        // up to 4 bytes, so a 5-byte tail consumes 8 but copies 5.
        for (uint32_t offset = 0; offset < bytes; offset += GfxCommandStream::kStreamChunkSize)
        {
            const uint32_t piece = bytes - offset < GfxCommandStream::kStreamChunkSize ? bytes - offset : GfxCommandStream::kStreamChunkSize;
            if (const void* p = stream.ReserveRead((piece + 3u) & ~3u, 4))
                std::memcpy(m_TempBuffer.data() + offset, p, piece);
            Publish(stream);
        }
        return m_TempBuffer.data();
    }
    // Frees what was read before the block; the block itself stays unpublished while the caller
    // uses it.
    Publish(stream);
    if (bytes == 0)
        return nullptr;
    return stream.ReserveRead((bytes + 3u) & ~3u, 4);
}

void GfxDeviceWorker::ReleaseDataBlock(ThreadedStreamBuffer& stream)
{
    Publish(stream);
    m_TempBuffer.clear_and_free();
}

GpuProgramCreationRequest::GpuProgramCreationRequest(int type) : programType(type), source(kMemDynamicArray)
{
    semaphore = ONDREL_NEW(PlatformSemaphore, kMemTempJobAlloc)();
}

GpuProgramCreationRequest::~GpuProgramCreationRequest()
{
    ONDREL_DELETE(semaphore, kMemTempJobAlloc);
}

// The source bytes are copied, but parameters and resultAddress are kept as pointers and must stay
// valid until the request's semaphore is signalled.
GpuProgramCreationRequest* NewGpuProgramRequest(AtomicQueue* queue, int programType, const dynamic_array<uint8_t>& source,
    GpuProgramCreateInfo* parameters, GpuProgram** resultAddress)
{
    GpuProgramCreationRequest* request = ONDREL_NEW_ALIGNED(GpuProgramCreationRequest, kMemTempJobAlloc, 16)(programType);
    request->source.assign(source.begin(), source.end());
    request->parameters = parameters;
    request->result = resultAddress;
    AtomicNode* node = static_cast<AtomicNode*>(ONDREL_MALLOC_ALIGNED(kMemThread, sizeof(AtomicNode), 16));
    node->SetNext(nullptr);
    node->SetData(0, request);
    queue->Enqueue(node);
    return request;
}

void DeleteGpuProgramRequest(GpuProgramCreationRequest* request)
{
    ONDREL_DELETE(request, kMemTempJobAlloc);
}

void GfxDeviceWorker::RunProgramRequests()
{
    while (AtomicNode* node = m_ProgramRequests->Dequeue())
    {
        GpuProgramCreationRequest* request = static_cast<GpuProgramCreationRequest*>(node->GetData(0));
        ONDREL_FREE(kMemThread, node);
        GpuProgram* program = nullptr;
        if (m_Device != nullptr && request->parameters != nullptr)
            program = m_Device->CreateGpuProgram(request->programType, request->source, *request->parameters);
        // Stored before the signal, so a woken requester finds the result. Without a device or
        // parameters it is null, and the signal still comes so nobody waits forever.
        if (request->result != nullptr)
            __atomic_store_n(request->result, program, __ATOMIC_RELEASE);
        // Must be the last use of the request, since the requester may delete it as soon as it
        // wakes.
        request->semaphore->Signal();
    }
}

RenderSurfaceBase* GfxDeviceWorker::RealSurface(RenderSurfaceBase* clientSurface)
{
    return GetRealSurface(clientSurface);
}

GfxBuffer* GfxDeviceWorker::RealBuffer(GfxBuffer* clientBuffer)
{
    return GetRealBuffer(clientBuffer);
}

void* GfxDeviceWorker::RealVertexDeclaration(void* clientDeclaration)
{
    return m_Device != nullptr ? GetRealVertexDeclaration(*m_Device, clientDeclaration) : nullptr;
}
