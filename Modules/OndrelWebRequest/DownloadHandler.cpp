#include "Modules/OndrelWebRequest/DownloadHandler.h"

#include <algorithm>
#include <cstring>

#include "Modules/OndrelWebRequest/WebErrors.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/TimeSinceStartup.h"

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

void DownloadHandler::VisitData(DataVisitor visit, void* user)
{
    const uint8_t* data = GetData();
    visit(data, data != nullptr ? GetDataLength() : 0, user);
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

DownloadHandlerBuffer::~DownloadHandlerBuffer()
{
    if (m_Bytes != nullptr)
        ONDREL_FREE(kMemWebRequest, m_Bytes);
}

size_t DownloadHandlerBuffer::GrownCapacity(size_t needed) const
{
    // Twice the capacity, or what is needed. While the data keeps to an announced length it
    // grows faster towards it (at most eight times what has arrived), so a long body moves its
    // bytes once or twice instead of at every doubling.
    size_t next = std::max(m_Capacity * 2, needed);
    if (m_Announced > m_Capacity && needed <= m_Announced)
        next = std::max(next, static_cast<size_t>(std::min<uint64_t>(m_Announced, static_cast<uint64_t>(m_Capacity) * 8)));
    return next;
}

bool DownloadHandlerBuffer::ReserveLocked(size_t capacity)
{
    if (capacity <= m_Capacity)
        return true;
    void* grown = ReallocateMemory(m_Bytes, capacity, 16, kMemWebRequest, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (grown == nullptr)
        return false;
    m_Bytes = static_cast<uint8_t*>(grown);
    m_Capacity = capacity;
    return true;
}

size_t DownloadHandlerBuffer::ReceiveData(const void* data, size_t length)
{
    if (length == 0)
        return 0;
    std::lock_guard<std::mutex> lock(m_Mutex);
    const size_t needed = m_Size + length;
    if (needed < m_Size)
        return 0;
    if (needed > m_Capacity && !ReserveLocked(GrownCapacity(needed)))
    {
        // A failed allocation ends the request: nothing is taken and the request's end reports it.
        int32_t expected = kWebErrorOK;
        m_FinalError.compare_exchange_strong(expected, kWebErrorOutOfMemory);
        return 0;
    }
    std::memcpy(m_Bytes + m_Size, data, length);
    m_Size = needed;
    AddReceivedBytes(length);
    return length;
}

void DownloadHandlerBuffer::ReceiveContentLength(uint64_t length)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Announced = length;
    // An announced length is a promise from outside: reserve at most kMaxReserve for it.
    const uint64_t reserve = std::min(length, kMaxReserve);
    if (!ReserveLocked(static_cast<size_t>(reserve)))
    {
        int32_t expected = kWebErrorOK;
        m_FinalError.compare_exchange_strong(expected, kWebErrorOutOfMemory);
    }
}

const uint8_t* DownloadHandlerBuffer::GetData()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Bytes;
}

size_t DownloadHandlerBuffer::GetCapacity()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Capacity;
}

size_t DownloadHandlerBuffer::GetDataLength()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Size;
}

bool DownloadHandlerBuffer::CopyData(dynamic_array<uint8_t>& out)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    out.clear();
    if (m_Size == 0)
        return true;
    if (!out.reserve(m_Size))
        return false;
    out.assign(m_Bytes, m_Bytes + m_Size);
    return true;
}

void DownloadHandlerBuffer::VisitData(DataVisitor visit, void* user)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    visit(m_Bytes, m_Size, user);
}

float DownloadHandlerBuffer::GetProgress()
{
    if (IsDone())
        return 1.0f;
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Against the announced length when there was one (the reserve may be smaller), else against
    // the capacity the data has grown to.
    const uint64_t whole = m_Announced > 0 ? m_Announced : m_Capacity;
    if (whole == 0)
        return 0.0f;
    return std::min(1.0f, static_cast<float>(static_cast<double>(m_Size) / static_cast<double>(whole)));
}
