// A download handler whose managed object takes the body: the connection thread queues the
// received chunks, and the manager's per-frame pump hands them to the managed "ReceiveData"
// (and the announced length to "ReceiveContentLength") on the main thread. A producer that
// finds the queue full waits until the pump drained a chunk or the handler was aborted.
#pragma once

#include <atomic>
#include <mutex>

#include "Modules/OndrelWebRequest/DownloadHandler.h"
#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/Threads/Semaphore.h"

class DownloadHandlerScript : public DownloadHandler
{
public:
    /// Chunks queued before the producer waits.
    static constexpr size_t kQueueCapacity = 16;

    /// A handler bound to the managed object; `preallocated` (may be null) is the managed byte
    /// array reused for every chunk, which then holds at most its length.
    static DownloadHandlerScript* Create(ScriptingObjectPtr managed, ScriptingArrayPtr preallocated);
    ~DownloadHandlerScript() override;

    size_t ReceiveData(const void* data, size_t length) override;
    void ReceiveContentLength(uint64_t length) override;
    void CompleteContent() override;
    bool CompletesDeferred() override { return true; }
    const uint8_t* GetData() override { return nullptr; }
    size_t GetCapacity() override { return 0; }
    size_t GetDataLength() override { return 0; }
    float GetProgress() override;
    /// Also joins the manager's pump list.
    int32_t OnStart() override;
    void OnAbort() override;
    /// Queued bytes the pump has not handed over yet.
    bool IsBusy() override { return m_Pending.load(std::memory_order_acquire) > 0 && !IsStopped(); }

    /// One pump (main thread): true when the handler is done and leaves the list.
    bool Pump();

private:
    struct Chunk
    {
        Chunk* next;
        size_t size;
        size_t read;
        uint8_t bytes[1];
    };

    DownloadHandlerScript() = default;
    bool IsStopped() const { return m_Finished.load(std::memory_order_acquire) || m_Destroyed.load(std::memory_order_acquire); }
    void Stop();

    ScriptingObjectHandle m_Preallocated;
    size_t m_PreallocatedLength = 0;
    std::mutex m_QueueMutex;
    Chunk* m_Head = nullptr;
    Chunk* m_Tail = nullptr;
    size_t m_ChunkCount = 0;
    std::atomic<uint64_t> m_Pending{0};
    std::atomic<uint64_t> m_PendingContentLength{0};
    std::atomic<uint64_t> m_AnnouncedLength{0};
    Semaphore m_Semaphore;
    std::atomic<bool> m_Destroyed{false};
    std::atomic<bool> m_Finished{false};
};
