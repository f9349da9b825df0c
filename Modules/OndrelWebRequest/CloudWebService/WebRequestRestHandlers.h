// The body sink and source of the cloud REST client's web requests. The download handler hands
// every byte to its RestDownloader until the client detaches it; after that late data is
// refused and nothing reaches the downloader. Fed from the connection thread or a request's
// background step; detached from the client's thread. Reference counted as every handler.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "Modules/OndrelWebRequest/DownloadHandler.h"
#include "Modules/OndrelWebRequest/UploadHandler.h"

namespace OndrelEngine::CloudWebService
{
class RestDownloader;

class WebRequestDownloadHandler final : public DownloadHandler
{
public:
    /// A new handler with one reference (label "WebRequest").
    static WebRequestDownloadHandler* Create(RestDownloader* listener);

    size_t ReceiveData(const void* data, size_t length) override;
    void ReceiveContentLength(uint64_t length) override;
    void CompleteContent() override;
    void OnAbort() override;
    const uint8_t* GetData() override { return nullptr; }
    size_t GetCapacity() override { return static_cast<size_t>(GetReceivedBytes()); }
    size_t GetDataLength() override { return static_cast<size_t>(GetReceivedBytes()); }
    /// 1 when done, received / announced when a length was announced, else 0.5.
    float GetProgress() override;

    /// From now on data is refused and the listener is never called; returns once a call that
    /// is under way has ended.
    void Detach();
    bool IsDetached() const { return m_Detached.load(std::memory_order_acquire); }

private:
    explicit WebRequestDownloadHandler(RestDownloader* listener) : m_Listener(listener) {}
    ~WebRequestDownloadHandler() override;

    std::mutex m_Mutex; // held while the listener is called
    RestDownloader* m_Listener;
    std::atomic<uint64_t> m_Announced{0};
    std::atomic<bool> m_Detached{false};
};

/// A private copy of the request body.
class WebRequestUploadHandler final : public UploadHandler
{
public:
    /// A handler with one reference and a copy of the bytes; null when the copy cannot be made.
    static WebRequestUploadHandler* Create(const void* data, size_t length);
    ~WebRequestUploadHandler() override;

    void Rewind() override { m_Position.store(0, std::memory_order_relaxed); }
    size_t Read(void* destination, size_t size, size_t count) override;
    const void* Peek(size_t* length) override;
    void AdvancePosition(size_t count) override { m_Position.fetch_add(count, std::memory_order_relaxed); }
    size_t GetRemaining() override;
    const void* GetData() override { return m_Data; }
    size_t GetBytesSent() override { return static_cast<size_t>(m_Position.load(std::memory_order_relaxed)); }
    float GetProgress() override;

private:
    WebRequestUploadHandler() = default;

    uint8_t* m_Data = nullptr; // label "Default", 16-byte aligned
    uint64_t m_Length = 0;
    std::atomic<uint64_t> m_Position{0};
};
} // namespace OndrelEngine::CloudWebService
