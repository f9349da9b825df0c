#include "Modules/OndrelWebRequest/DownloadHandler.h"

#include <algorithm>
#include <cstring>

#include "Modules/OndrelWebRequest/WebErrors.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/TimeSinceStartup.h"

DownloadHandler::DownloadHandler() : m_ContentType(kMemWebRequest)
{
}

DownloadHandler::~DownloadHandler()
{
    SetScriptObject(nullptr);
}

void DownloadHandler::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        ONDREL_DELETE(this, kMemWebRequest);
}

void DownloadHandler::SetScriptObject(ScriptingObjectPtr object)
{
    if (m_ScriptObject.HasHandle())
    {
        OnScriptObjectUnbound(m_ScriptObject.Resolve());
        m_ScriptObject.Release();
    }
    if (object != nullptr)
    {
        m_ScriptObject.AcquireWeak(object);
        OnScriptObjectBound(object);
    }
}

void DownloadHandler::SetContentType(const char* type, size_t length)
{
    std::lock_guard<std::mutex> lock(m_ContentTypeMutex);
    m_ContentType.assign(type, length);
}

core::string DownloadHandler::GetContentType() const
{
    std::lock_guard<std::mutex> lock(m_ContentTypeMutex);
    return core::string(m_ContentType.c_str(), m_ContentType.size(), kMemWebRequest);
}

bool DownloadHandler::CopyData(dynamic_array<uint8_t>& out)
{
    const uint8_t* data = GetData();
    const size_t length = data != nullptr ? GetDataLength() : 0;
    out.clear();
    if (length == 0)
        return true;
    if (!out.reserve(length))
        return false;
    out.assign(data, data + length);
    return true;
}

int32_t DownloadHandler::OnStart()
{
    m_StartTime.store(GetTimeSinceStartup(), std::memory_order_relaxed);
    return kWebErrorOK;
}

double DownloadHandler::GetTimeRemaining()
{
    const double received = static_cast<double>(GetReceivedBytes());
    const double elapsed = std::max(GetTimeSinceStartup() - m_StartTime.load(std::memory_order_relaxed), 0.1);
    const double rate = received / elapsed;
    const double length = static_cast<double>(GetDataLength());
    const double left = std::max(length - received, 0.0);
    if (left == 0.0)
        return 0.0;
    return left / rate; // nothing received yet: infinitely far

}

DownloadHandlerBuffer* DownloadHandlerBuffer::Create(ScriptingObjectPtr managed)
{
    DownloadHandlerBuffer* handler = ONDREL_NEW(DownloadHandlerBuffer, kMemWebRequest)();
    handler->SetScriptObject(managed);
    return handler;
}

bool DownloadHandlerBuffer::ReserveLocked(size_t capacity)
{
    return m_Data.reserve(capacity);
}

size_t DownloadHandlerBuffer::ReceiveData(const void* data, size_t length)
{
    if (length == 0)
        return 0;
    std::lock_guard<std::mutex> lock(m_Mutex);
    const size_t needed = m_Data.size() + length;
    if (needed < m_Data.size())
        return 0;
    if (needed > m_Data.capacity())
    {
        const size_t twice = m_Data.capacity() * 2;
        if (!ReserveLocked(std::max(twice, needed)))
        {
            // A failed allocation ends the request: nothing is taken and the request's end reports it.
            int32_t expected = kWebErrorOK;
            m_FinalError.compare_exchange_strong(expected, kWebErrorOutOfMemory);
            return 0;
        }
    }
    const size_t old = m_Data.size();
    m_Data.resize_uninitialized(needed);
    std::memcpy(m_Data.data() + old, data, length);
    AddReceivedBytes(length);
    return length;
}

void DownloadHandlerBuffer::ReceiveContentLength(uint64_t length)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Announced = length;
    // An announced length is a promise from outside: reserve at most kMaxReserve for it.
    const uint64_t reserve = std::min(length, kMaxReserve);
    if (reserve > m_Data.capacity() && !ReserveLocked(static_cast<size_t>(reserve)))
    {
        int32_t expected = kWebErrorOK;
        m_FinalError.compare_exchange_strong(expected, kWebErrorOutOfMemory);
    }
}

const uint8_t* DownloadHandlerBuffer::GetData()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Data.data();
}

size_t DownloadHandlerBuffer::GetCapacity()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Data.capacity();
}

size_t DownloadHandlerBuffer::GetDataLength()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Data.size();
}

bool DownloadHandlerBuffer::CopyData(dynamic_array<uint8_t>& out)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    out.clear();
    if (m_Data.empty())
        return true;
    if (!out.reserve(m_Data.size()))
        return false;
    out.assign(m_Data.begin(), m_Data.end());
    return true;
}

float DownloadHandlerBuffer::GetProgress()
{
    if (IsDone())
        return 1.0f;
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Against the announced length when there was one (the reserve may be smaller), else against
    // the capacity the data has grown to.
    const uint64_t whole = m_Announced > 0 ? m_Announced : m_Data.capacity();
    if (whole == 0)
        return 0.0f;
    return std::min(1.0f, static_cast<float>(static_cast<double>(m_Data.size()) / static_cast<double>(whole)));
}
