#include "Modules/OndrelWebRequest/CloudWebService/WebRequestRestHandlers.h"

#include <algorithm>
#include <cstring>

#include "Modules/OndrelWebRequest/CloudWebService/RestDownloader.h"
#include "Platform/Threads/ThreadSanitizer.h"
#if defined(ONDREL_THREAD_SANITIZER)
#include <sanitizer/tsan_interface.h>
#endif
#include "Runtime/Memory/MemoryManager.h"

namespace OndrelEngine::CloudWebService
{
WebRequestDownloadHandler* WebRequestDownloadHandler::Create(RestDownloader* listener)
{
    return ONDREL_NEW(WebRequestDownloadHandler, kMemWebRequest)(listener);
}

WebRequestDownloadHandler::~WebRequestDownloadHandler()
{
#if defined(ONDREL_THREAD_SANITIZER)
    // The engine's allocator hands this memory out again without the sanitizer seeing a free:
    // without this its lock-order graph would tie the next mutex here to this one's history.
    __tsan_mutex_destroy(&m_Mutex, 0);
#endif
}

size_t WebRequestDownloadHandler::ReceiveData(const void* data, size_t length)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (IsDetached())
        return 0;
    AddReceivedBytes(length);
    return m_Listener != nullptr ? m_Listener->OnData(data, length) : length;
}

void WebRequestDownloadHandler::ReceiveContentLength(uint64_t length)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (IsDetached())
        return;
    m_Announced.store(length, std::memory_order_relaxed);
    if (m_Listener != nullptr)
        m_Listener->OnContentLength(length);
}

void WebRequestDownloadHandler::CompleteContent()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (IsDetached())
        return;
    SetDone();
    if (m_Listener != nullptr)
        m_Listener->OnComplete();
}

void WebRequestDownloadHandler::OnAbort()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (IsDetached())
        return;
    if (m_Listener != nullptr)
        m_Listener->OnAbort();
}

float WebRequestDownloadHandler::GetProgress()
{
    if (IsDone())
        return 1.0f;
    const uint64_t announced = m_Announced.load(std::memory_order_relaxed);
    if (announced != 0)
        return static_cast<float>(static_cast<double>(GetReceivedBytes()) / static_cast<double>(announced));
    return 0.5f;
}

void WebRequestDownloadHandler::Detach()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Detached.store(true, std::memory_order_release);
}

WebRequestUploadHandler* WebRequestUploadHandler::Create(const void* data, size_t length)
{
    WebRequestUploadHandler* handler = ONDREL_NEW(WebRequestUploadHandler, kMemWebRequest)();
    if (data != nullptr && length != 0)
    {
        handler->m_Data = static_cast<uint8_t*>(ONDREL_MALLOC_ALIGNED_NULL(kMemDefault, length, 16));
        if (handler->m_Data == nullptr)
        {
            handler->Release();
            return nullptr;
        }
        std::memcpy(handler->m_Data, data, length);
        handler->m_Length = length;
    }
    return handler;
}

WebRequestUploadHandler::~WebRequestUploadHandler()
{
    if (m_Data != nullptr)
        ONDREL_FREE(kMemDefault, m_Data);
}

size_t WebRequestUploadHandler::Read(void* destination, size_t size, size_t count)
{
    if (m_Data == nullptr || m_Length == 0)
        return kReadError;
    if (size != 0 && count > SIZE_MAX / size)
        count = SIZE_MAX / size;
    const size_t n = std::min(GetRemaining(), size * count);
    if (n == 0)
        return 0;
    const uint64_t position = m_Position.load(std::memory_order_relaxed);
    std::memcpy(destination, m_Data + position, n);
    m_Position.store(position + n, std::memory_order_relaxed);
    return n;
}

const void* WebRequestUploadHandler::Peek(size_t* length)
{
    const size_t remaining = GetRemaining();
    *length = remaining;
    return remaining == 0 ? nullptr : m_Data + m_Position.load(std::memory_order_relaxed);
}

size_t WebRequestUploadHandler::GetRemaining()
{
    const uint64_t position = m_Position.load(std::memory_order_relaxed);
    return position >= m_Length ? 0 : static_cast<size_t>(m_Length - position);
}

float WebRequestUploadHandler::GetProgress()
{
    if (m_Length == 0)
        return 1.0f;
    const uint64_t position = std::min<uint64_t>(m_Position.load(std::memory_order_relaxed), m_Length);
    return static_cast<float>(static_cast<double>(position) / static_cast<double>(m_Length));
}
} // namespace OndrelEngine::CloudWebService
