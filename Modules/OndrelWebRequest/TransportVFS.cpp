/*
 * Serves a local file as one complete request leg inside Send: the URL becomes a path, the file is
 * read in blocks and each block goes to the download handler. m_Aborted may be set from another
 * thread and is checked on entry and after each successful read; once set it stays set, so later
 * sends on this transport fail too.
 */
#include "Modules/OndrelWebRequest/TransportVFS.h"

#include <algorithm>

#include "Modules/OndrelWebRequest/DownloadHandler.h"
#include "Modules/OndrelWebRequest/OndrelWebRequest.h"
#include "Modules/OndrelWebRequest/WebErrors.h"
#include "Modules/OndrelWebRequest/WebRequestUrl.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"

int32_t TransportVFS::GetError()
{
    return m_Aborted.load(std::memory_order_acquire) ? kWebErrorAborted : kWebErrorOK;
}

int32_t TransportVFS::Send(const WebRequestSendParameters& parameters)
{
    if (m_Aborted.load(std::memory_order_acquire))
        return kWebErrorAborted;
    if (parameters.method != OndrelWebRequest::kMethodGet)
        return kWebErrorInvalidMethod;
    const core::string path = LocalFilePathOfUrl(std::string_view(parameters.url->c_str(), parameters.url->size()));
    FileAccessor file;
    // A URL that yields no path and a file that cannot be opened look the same to the caller:
    // status 404 and a generic HTTP error.
    if (path.empty() || !file.Open(path.c_str(), kFileOpenRead))
    {
        m_ResponseCode.store(404, std::memory_order_release);
        return kWebErrorGenericHttpError;
    }
    m_ResponseCode.store(200, std::memory_order_release);
    DownloadHandler* download = parameters.downloadHandler;
    uint64_t remaining = file.Size();
    if (download != nullptr && remaining > 0)
        download->ReceiveContentLength(remaining);
    // One block is reused for the whole file: 70000 bytes arrive as 32768, 32768 and 4464 when
    // every read is full.
    uint8_t* block = static_cast<uint8_t*>(ONDREL_MALLOC_NULL(kMemWebRequest, kBlockSize));
    if (block == nullptr)
    {
        file.Close();
        return kWebErrorOutOfMemory;
    }
    int32_t result = kWebErrorOK;
    while (remaining > 0)
    {
        uint64_t read = 0;
        // A failed or empty read leaves remaining above zero, which the last line turns into
        // kWebErrorReadError.
        if (!file.Read(std::min<uint64_t>(kBlockSize, remaining), block, read) || read == 0)
            break;
        if (m_Aborted.load(std::memory_order_acquire))
        {
            result = kWebErrorAborted;
            break;
        }
        remaining -= read;
        // A block the handler did not take whole is lost data: the request fails rather than
        // reporting a truncated body as complete.
        if (download != nullptr && download->ReceiveData(block, static_cast<size_t>(read)) < read)
        {
            m_Aborted.store(true, std::memory_order_release);
            result = kWebErrorWriteError;
            break;
        }
    }
    ONDREL_FREE(kMemWebRequest, block);
    file.Close();
    if (result != kWebErrorOK)
        return result;
    return remaining > 0 ? kWebErrorReadError : kWebErrorOK;
}
