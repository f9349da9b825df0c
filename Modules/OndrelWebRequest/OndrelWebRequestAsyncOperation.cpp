/*
 * Ties an engine async operation to a web request by holding one reference from construction until
 * completion or destruction, whichever comes first.
 */
#include "Modules/OndrelWebRequest/OndrelWebRequestAsyncOperation.h"

#include <algorithm>

#include "Modules/OndrelWebRequest/OndrelWebRequest.h"

OndrelWebRequestAsyncOperation::OndrelWebRequestAsyncOperation(OndrelWebRequest* request)
    : AsyncOperation(kMemWebRequest), m_Request(request)
{
    if (m_Request != nullptr)
        m_Request->Retain();
}

OndrelWebRequestAsyncOperation::~OndrelWebRequestAsyncOperation()
{
    if (m_Request != nullptr)
        m_Request->Release();
}

bool OndrelWebRequestAsyncOperation::IsDone()
{
    return m_Request == nullptr || m_Request->IsDone();
}

float OndrelWebRequestAsyncOperation::GetProgress()
{
    if (IsDone())
        return 1.0f;
    const int parts = (m_Request->GetUploadHandler() != nullptr ? 1 : 0) + (m_Request->GetDownloadHandler() != nullptr ? 1 : 0);
    if (parts == 0)
        return 0.0f;
    // With both handlers present, an upload at 1.0 and a download at 0.5 give 1.5 / 2 = 0.75.
    const float progress = (m_Request->GetUploadProgress() + m_Request->GetDownloadProgress()) / static_cast<float>(parts);
    return std::clamp(progress, 0.0f, 1.0f);
}

void OndrelWebRequestAsyncOperation::InvokeCoroutine()
{
    AsyncOperation::InvokeCoroutine();
    OndrelWebRequest* request = m_Request;
    // Clearing the member before the release keeps the destructor from releasing a second time;
    // from here on IsDone is true.
    m_Request = nullptr;
    if (request != nullptr)
        request->Release();
}
