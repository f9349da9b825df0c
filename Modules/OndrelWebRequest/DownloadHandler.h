// Download handlers: the sinks of web requests' response bodies. The transports feed them from
// the connection thread or from a request's background step; scripts and the engine read their
// data, progress and content type from the main thread. Reference counted (any thread); a
// managed wrapper may be bound through a weak handle (main thread).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "Modules/OndrelWebRequest/WebRequestHandlerBase.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/String.h"

class DownloadHandler : public WebRequestHandlerBase
{
public:
    /// Takes received bytes; returns how many were taken (fewer means the handler cannot go on).
    virtual size_t ReceiveData(const void* data, size_t length) = 0;
    /// The length the response announced (only called with a length above 0).
    virtual void ReceiveContentLength(uint64_t length) = 0;
    virtual void OnBeforeComplete() {}
    virtual void CompleteContent() = 0;
    /// True: the request completes the handler on the main thread.
    virtual bool CompletesDeferred() { return false; }
    /// The received bytes; stable only once the request is done (use CopyData while it runs).
    virtual const uint8_t* GetData() = 0;
    virtual size_t GetCapacity() = 0;
    virtual size_t GetDataLength() = 0;
    /// Copies the received bytes as they are now into `out` (any thread); false when out of memory.
    virtual bool CopyData(dynamic_array<uint8_t>& out);
    /// Calls visit(data, length, user) with the received bytes held still for the call (any
    /// thread; the visit must not call back into the handler).
    using DataVisitor = void (*)(const uint8_t* data, size_t length, void* user);
    virtual void VisitData(DataVisitor visit, void* user);
    virtual float GetProgress() = 0;
    /// Records the start time; a code other than 0 fails the request.
    virtual int32_t OnStart();
    virtual void OnAbort() {}
    virtual bool IsDone() { return m_Done.load(std::memory_order_acquire); }
    /// A code the request takes as its error at the end (0: none).
    virtual int32_t GetFinalError() { return 0; }
    /// While true the request's finish step waits for the handler.
    virtual bool IsBusy() { return false; }
    /// Seconds left at the rate seen so far (elapsed time at least 0.1 s).
    virtual double GetTimeRemaining();

    /// Set by the transport once the response headers arrived.
    void SetHeadersReceived() { m_HeadersReceived.store(true, std::memory_order_release); }
    bool HasReceivedHeaders() const { return m_HeadersReceived.load(std::memory_order_acquire); }
    uint64_t GetReceivedBytes() const { return m_ReceivedBytes.load(std::memory_order_relaxed); }

protected:
    void SetDone() { m_Done.store(true, std::memory_order_release); }
    void AddReceivedBytes(uint64_t count) { m_ReceivedBytes.fetch_add(count, std::memory_order_relaxed); }

private:
    std::atomic<bool> m_HeadersReceived{false};
    std::atomic<bool> m_Done{false};
    std::atomic<uint64_t> m_ReceivedBytes{0};
    std::atomic<double> m_StartTime{0.0};
};

/// Keeps the whole body in memory. The array is guarded by the handler's mutex: the connection
/// thread appends while the main thread reads progress and copies.
class DownloadHandlerBuffer : public DownloadHandler
{
public:
    /// At most this much is reserved up front for an announced length; the rest grows with the data.
    static constexpr uint64_t kMaxReserve = 16ull * 1024 * 1024;

    /// A new handler (one reference) bound to the managed object (may be null).
    static DownloadHandlerBuffer* Create(ScriptingObjectPtr managed);
    ~DownloadHandlerBuffer() override;

    size_t ReceiveData(const void* data, size_t length) override;
    void ReceiveContentLength(uint64_t length) override;
    void CompleteContent() override { SetDone(); }
    const uint8_t* GetData() override;
    size_t GetCapacity() override;
    size_t GetDataLength() override;
    bool CopyData(dynamic_array<uint8_t>& out) override;
    void VisitData(DataVisitor visit, void* user) override;
    float GetProgress() override;
    int32_t GetFinalError() override { return m_FinalError.load(std::memory_order_acquire); }

private:
    bool ReserveLocked(size_t capacity);
    size_t GrownCapacity(size_t needed) const;
    std::mutex m_Mutex;
    // A plain block grown by reallocation: large blocks then move without copying their bytes.
    uint8_t* m_Bytes = nullptr;
    size_t m_Size = 0;
    size_t m_Capacity = 0;
    uint64_t m_Announced = 0;
    std::atomic<int32_t> m_FinalError{0};
};
