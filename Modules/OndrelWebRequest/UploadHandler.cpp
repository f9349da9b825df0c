/*
 * Serves a request body from one in-memory copy, with a single atomic read position behind every
 * call. Read copies bytes out and moves the position itself; Peek lends a pointer and leaves the
 * move to AdvancePosition, so those two go together. What remains and the progress are worked out
 * from the position on each call.
 */
#include "Modules/OndrelWebRequest/UploadHandler.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Memory/MemoryManager.h"

UploadHandlerRaw* UploadHandlerRaw::Create(ScriptingObjectPtr managed, const void* data, size_t length)
{
    UploadHandlerRaw* handler = ONDREL_NEW(UploadHandlerRaw, kMemWebRequest)();
    if (length > 0 && data != nullptr)
    {
        // Reserving first lets a failed allocation be caught here; releasing the only reference
        // then destroys the handler, before anything is bound to it.
        if (!handler->m_Data.reserve(length))
        {
            handler->Release();
            return nullptr;
        }
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        handler->m_Data.assign(bytes, bytes + length);
    }
    handler->SetScriptObject(managed);
    return handler;
}

size_t UploadHandlerRaw::Read(void* destination, size_t size, size_t count)
{
    if (m_Data.empty())
        return kReadError;
    // A product over SIZE_MAX would wrap round to a small number.
    if (size != 0 && count > SIZE_MAX / size)
        count = SIZE_MAX / size;
    const size_t remaining = GetRemaining();
    const size_t n = std::min(remaining, size * count);
    if (n == 0)
        return 0;
    const uint64_t position = m_Position.load(std::memory_order_relaxed);
    std::memcpy(destination, m_Data.data() + position, n);
    m_Position.store(position + n, std::memory_order_relaxed);
    return n;
}

const void* UploadHandlerRaw::Peek(size_t* length)
{
    const size_t remaining = GetRemaining();
    *length = remaining;
    if (remaining == 0)
        return nullptr;
    return m_Data.data() + m_Position.load(std::memory_order_relaxed);
}

void UploadHandlerRaw::AdvancePosition(size_t count)
{
    m_Position.fetch_add(count, std::memory_order_relaxed);
}

size_t UploadHandlerRaw::GetRemaining()
{
    const uint64_t position = m_Position.load(std::memory_order_relaxed);
    // A position of 12 in 10 bytes gives 0, not a wrapped difference.
    return position >= m_Data.size() ? 0 : static_cast<size_t>(m_Data.size() - position);
}

float UploadHandlerRaw::GetProgress()
{
    if (m_Data.empty())
        return 1.0f;
    const uint64_t position = std::min<uint64_t>(m_Position.load(std::memory_order_relaxed), m_Data.size());
    return static_cast<float>(static_cast<double>(position) / static_cast<double>(m_Data.size()));
}
