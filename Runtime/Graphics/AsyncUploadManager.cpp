#include "Runtime/Graphics/AsyncUploadManager.h"

#include <algorithm>

#include "Runtime/Graphics/Texture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Format.h"

uint32_t AsyncUploadRequest::PackSettings(int mipCount, int aniso, int dimension, int usageMode, int filter, int wrapU, int wrapV, int wrapW)
{
    return (static_cast<uint32_t>(mipCount) & 0xFFu) | ((static_cast<uint32_t>(aniso) & 0x3Fu) << 8) |
        ((static_cast<uint32_t>(dimension) & 0xFu) << 14) | ((static_cast<uint32_t>(usageMode) & 0xFu) << 18) |
        ((static_cast<uint32_t>(filter) & 0x7u) << 22) | ((static_cast<uint32_t>(wrapU) & 0x3u) << 25) |
        ((static_cast<uint32_t>(wrapV) & 0x3u) << 27) | ((static_cast<uint32_t>(wrapW) & 0x3u) << 29);
}

AsyncUploadManager::~AsyncUploadManager()
{
    for (AsyncUploadRequest* request : m_All)
        delete request;
}

AsyncUploadRequest* AsyncUploadManager::AcquireRequest()
{
    Mutex::AutoLock lock(m_Mutex);
    AsyncUploadRequest* request = nullptr;
    if (!m_Free.empty())
    {
        request = m_Free.back();
        m_Free.pop_back();
        const int32_t sequence = request->sequenceNumber;
        *request = AsyncUploadRequest();
        request->sequenceNumber = sequence == 0 ? 1 : sequence;
    }
    else
    {
        request = new AsyncUploadRequest();
        m_All.push_back(request);
    }
    return request;
}

AsyncUploadHandle AsyncUploadManager::QueueRequest(AsyncUploadRequest* request)
{
    if (request == nullptr)
        return AsyncUploadHandle{};
    Mutex::AutoLock lock(m_Mutex);
    m_Pending.push_back(request);
    return AsyncUploadHandle{request, request->sequenceNumber};
}

bool AsyncUploadManager::IsDone(const AsyncUploadRequest* request, int32_t sequenceNumber)
{
    return request == nullptr || request->sequenceNumber != sequenceNumber;
}

void AsyncUploadManager::Retire(AsyncUploadRequest* request)
{
    request->sequenceNumber = request->sequenceNumber + 1;
    request->texture = nullptr;
    m_Free.push_back(request);
}

void AsyncUploadManager::RunTimeSlice(GfxDevice&, int, int, int)
{
    ++m_TimeSlices;
    std::vector<AsyncUploadRequest*> failed;
    {
        Mutex::AutoLock lock(m_Mutex);
        failed.swap(m_Pending);
    }
    for (AsyncUploadRequest* request : failed)
    {
        // Nothing reads streamed texture data yet: the request fails instead of waiting forever.
        ErrorString(Format("Streamed texture data of '%s' could not be uploaded: no reader for streamed texture data (%s)",
            request->textureName.c_str(), request->filePath.c_str()));
        Mutex::AutoLock lock(m_Mutex);
        Retire(request);
    }
}

bool AsyncUploadManager::WaitStep()
{
    Mutex::AutoLock lock(m_Mutex);
    return !m_Pending.empty();
}

bool AsyncUploadManager::CommandHasState(const AsyncUploadCommand* command, int state) const
{
    return command != nullptr && command->sequenceNumber == state;
}

void AsyncUploadManager::CancelRequestsOfTexture(const Texture* texture)
{
    Mutex::AutoLock lock(m_Mutex);
    for (AsyncUploadRequest* request : m_Pending)
        if (request->texture == texture)
            request->texture = nullptr;
}

size_t AsyncUploadManager::GetPendingCount()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Pending.size();
}

AsyncUploadManager& GetAsyncUploadManager()
{
    static AsyncUploadManager manager;
    return manager;
}
