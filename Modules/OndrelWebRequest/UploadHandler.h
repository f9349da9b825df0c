// Upload handlers: the sources of web requests' request bodies. The transport reads them from a
// request's background step or from the connection thread; the main thread reads progress.
// Reference counted (any thread); a managed wrapper may be bound through a weak handle.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "Modules/OndrelWebRequest/WebRequestHandlerBase.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/String.h"

class UploadHandler : public WebRequestHandlerBase
{
public:
    /// What Read gives when the handler holds no data at all.
    static constexpr size_t kReadError = static_cast<size_t>(-1);

    /// Back to the first byte.
    virtual void Rewind() = 0;
    /// Copies up to size × count bytes from the read position; 0 at the end, kReadError without data.
    virtual size_t Read(void* destination, size_t size, size_t count) = 0;
    /// The unread bytes and their count; null and 0 when nothing is left.
    virtual const void* Peek(size_t* length) = 0;
    virtual void AdvancePosition(size_t count) = 0;
    virtual size_t GetRemaining() = 0;
    virtual const void* GetData() = 0;
    virtual size_t GetBytesSent() = 0;
    virtual float GetProgress() = 0;
    /// The running total the connection reported as sent.
    virtual void OnBytesSent(int64_t) {}

};

/// A private copy of a byte array, sent as it is.
class UploadHandlerRaw : public UploadHandler
{
public:
    /// A handler (one reference) with a copy of the bytes, bound to the managed object (may be
    /// null); null when the copy cannot be allocated.
    static UploadHandlerRaw* Create(ScriptingObjectPtr managed, const void* data, size_t length);

    void Rewind() override { m_Position.store(0, std::memory_order_relaxed); }
    size_t Read(void* destination, size_t size, size_t count) override;
    const void* Peek(size_t* length) override;
    void AdvancePosition(size_t count) override;
    size_t GetRemaining() override;
    const void* GetData() override { return m_Data.empty() ? nullptr : m_Data.data(); }
    size_t GetBytesSent() override { return static_cast<size_t>(m_Position.load(std::memory_order_relaxed)); }
    float GetProgress() override;

private:
    dynamic_array<uint8_t> m_Data{kMemWebRequest};
    std::atomic<uint64_t> m_Position{0};
};
