/*
 * Stores the answers to a loading request and passes requests on to the registered delegate. Load
 * calls the delegate under the loader's mutex; the delegate answers through RespondWithData and
 * marks the request finished, and ReceivedBytes joins the stored blocks. A request guards its
 * answers with a mutex of its own, so answering inside the delegate call does not deadlock.
 */
#include "Platform/AVFoundation/AVAssetResourceLoader.h"

#include <algorithm>

AVAssetResourceLoadingRequest::AVAssetResourceLoadingRequest(NSRef<NSURL> url, bool wantsContentInformation, int64_t offset, int64_t length)
    : m_URL(std::move(url))
{
    if (wantsContentInformation)
        m_Information = MakeNSRef<AVAssetResourceLoadingContentInformationRequest>();
    // A length of zero or less leaves the data part null, and RespondWithData then ignores
    // answers.
    if (length > 0)
        m_Data = MakeNSRef<AVAssetResourceLoadingDataRequest>(offset, length);
}

void AVAssetResourceLoadingRequest::RespondWithData(NSRef<NSData> data)
{
    if (!data || !m_Data || m_Finished.load())
        return;
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Only the offset is capped here: with 100 bytes asked from offset 50 and 80 answered, a block
    // of 30 moves it by 20 to 150. The whole block is stored, and ReceivedBytes makes the cut.
    const int64_t room = m_Data->m_Offset + m_Data->m_Length - m_Data->m_Current;
    m_Data->m_Current += std::min<int64_t>(room, static_cast<int64_t>(data->Length()));
    m_Responses.push_back(std::move(data));
}

void AVAssetResourceLoadingRequest::FinishLoading()
{
    m_Finished.store(true);
}

void AVAssetResourceLoadingRequest::FinishLoadingWithError(NSError* error)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Set before the flag, so a thread that sees IsFinished also finds the error.
    m_Error = NSRef<NSError>(error);
    m_Finished.store(true);
}

std::string AVAssetResourceLoadingRequest::ReceivedBytes() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::string bytes;
    const size_t limit = m_Data ? static_cast<size_t>(m_Data->m_Length) : 0;
    for (const NSRef<NSData>& data : m_Responses)
    {
        const size_t take = std::min(limit - bytes.size(), data->Length());
        bytes.append(static_cast<const char*>(data->Bytes()), take);
    }
    return bytes;
}

size_t AVAssetResourceLoadingRequest::ResponseCount() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Responses.size();
}

void AVAssetResourceLoader::SetDelegate(AVAssetResourceLoaderDelegate* delegate, const char* queueLabel)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Delegate = delegate;
    m_QueueLabel = queueLabel ? queueLabel : "";
}

AVAssetResourceLoaderDelegate* AVAssetResourceLoader::Delegate() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Delegate;
}

bool AVAssetResourceLoader::Load(AVAssetResourceLoadingRequest* request)
{
    // Held through the call: a delegate that is being detached is not asked any more, and
    // SetDelegate returns only once no call into the old delegate is under way.
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Delegate == nullptr || request == nullptr)
        return false;
    // The mutex is not recursive: the delegate must not call SetDelegate, Delegate or Load on this
    // loader from here.
    return m_Delegate->ResourceLoaderShouldWaitForLoadingOfRequestedResource(this, request);
}
