#include "Runtime/Graphics/AsyncUploadManager.h"

void AsyncUploadManager::RunTimeSlice(GfxDevice&, int, int, int)
{
    // Nothing is queued before the loaders hand over texture and mesh uploads.
    ++m_TimeSlices;
}

bool AsyncUploadManager::WaitStep()
{
    return false;
}

bool AsyncUploadManager::CommandHasState(const AsyncUploadCommand*, int) const
{
    return false;
}

AsyncUploadManager& GetAsyncUploadManager()
{
    static AsyncUploadManager manager;
    return manager;
}
