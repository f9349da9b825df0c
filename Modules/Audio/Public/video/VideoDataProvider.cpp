/*
 * Serves a region of a file as if it were a whole file and answers the media framework's loading
 * requests from it. Positions passed in and out count from the start of the region, and reads are
 * cut off at its end. AnswerVideoLoadingRequest checks the scheme, fills in the content
 * information and then sends the bytes chunk by chunk through ReadAt, holding the caller's lock
 * around each read. Init has to succeed before reads yield bytes.
 */
#include "Modules/Audio/Public/video/VideoDataProvider.h"

#include <algorithm>
#include <atomic>

#include "Modules/Audio/Public/video/VideoReadBufferPool.h"
#include "Platform/AVFoundation/AVAssetResourceLoader.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/Format.h"

namespace
{
// Shared by all providers and raised by each ReadAt call, even one that returns nothing. Relaxed
// order is enough because no other data depends on the count.
std::atomic<uint64_t> g_ProviderReads{0};
// The open behaviour the provider asks of the file system.
constexpr uint32_t kVideoFileOpenFlags = 1;
} // namespace

VideoDataFileProvider::~VideoDataFileProvider()
{
    CloseFile();
}

void VideoDataFileProvider::CloseFile()
{
    if (m_File == nullptr)
        return;
    m_File->Close();
    ONDREL_DELETE(m_File, kMemVideo);
    m_File = nullptr;
}

bool VideoDataFileProvider::Init(const char* path, uint64_t offset, uint64_t size)
{
    // A provider can be initialised again: the former file is closed first, and a size of 0 stays
    // behind if the new one fails.
    CloseFile();
    m_Size = 0;
    if (path == nullptr || *path == '\0')
        return false;
    m_File = ONDREL_NEW(File, kMemVideo)();
    const core::string absolute = PathToAbsolutePath(core::string(path));
    if (!m_File->Open(absolute, kFileOpenRead, kVideoFileOpenFlags))
    {
        CloseFile();
        return false;
    }
    const uint64_t length = m_File->GetFileLength();
    // The region must lie inside the file; both checks are free of overflow.
    if (offset > length || (size != 0 && size > length - offset))
    {
        ErrorString(Format("Video region at %llu of %llu bytes lies outside the file %s (%llu bytes).",
            static_cast<unsigned long long>(offset), static_cast<unsigned long long>(size), absolute.c_str(), static_cast<unsigned long long>(length)));
        CloseFile();
        return false;
    }
    // A size of 0 means up to the end of the file: offset 200 in a file of 1000 bytes gives a
    // region of 800.
    m_Size = size == 0 ? length - offset : size;
    m_Offset = offset;
    m_Path = absolute;
    // Puts the file at the start of the region, where the first sequential Read begins.
    Seek(0);
    return true;
}

uint64_t VideoDataFileProvider::Read(uint64_t count, void* buffer)
{
    if (m_File == nullptr)
        return 0;
    const uint64_t position = GetPosition();
    if (position >= m_Size)
        return 0;
    // In a region of 1000 bytes, a request for 200 at position 900 is cut to 100, so bytes behind
    // the region are not handed out.
    return m_File->Read(buffer, std::min(m_Size - position, count));
}

uint64_t VideoDataFileProvider::ReadAt(uint64_t position, uint64_t count, void* buffer)
{
    g_ProviderReads.fetch_add(1, std::memory_order_relaxed);
    if (m_File == nullptr || position >= m_Size)
        return 0;
    return m_File->Read(m_Offset + position, buffer, std::min(m_Size - position, count));
}

bool VideoDataFileProvider::Seek(uint64_t position)
{
    if (m_File == nullptr)
        return false;
    char none = 0;
    // A positioned read of no bytes serves to move the file's position. The target is not compared
    // with the region's size here; Read does that.
    m_File->Read(m_Offset + position, &none, 0);
    return true;
}

uint64_t VideoDataFileProvider::GetPosition()
{
    if (m_File == nullptr)
        return 0;
    return m_File->GetPosition() - m_Offset;
}

uint64_t VideoDataFileProvider::ReadCount()
{
    return g_ProviderReads.load(std::memory_order_relaxed);
}

bool AnswerVideoLoadingRequest(AVAssetResourceLoadingRequest* request, VideoDataProvider& provider, SimpleLock& lock, uint64_t readChunkSize)
{
    if (request == nullptr || request->URL() == nullptr)
        return false;
    // The scheme as written, letters in their own case.
    const std::string& text = request->URLString();
    const size_t colon = text.find(':');
    if (colon == std::string::npos || text.compare(0, colon, kVideoDataScheme) != 0)
        return false;
    if (AVAssetResourceLoadingContentInformationRequest* information = request->ContentInformationRequest())
    {
        information->contentType = kVideoDataContentType;
        // The length reported is that of the region, not of the file around it.
        information->contentLength = static_cast<int64_t>(provider.GetSize());
        information->byteRangeAccessSupported = true;
    }
    AVAssetResourceLoadingDataRequest* data = request->DataRequest();
    if (data == nullptr)
        return true;
    // Refusing these values first keeps the unsigned conversions below from turning a negative
    // number into a huge one.
    if (data->RequestedOffset() < 0 || data->RequestedLength() <= 0)
        return false;
    const uint64_t requested = static_cast<uint64_t>(data->RequestedLength());
    const uint64_t chunk = VideoLoadingChunkBytes(readChunkSize);
    const uint64_t limit = VideoLoadingRequestLimit(readChunkSize);
    uint64_t remaining = requested;
    uint64_t position = static_cast<uint64_t>(data->RequestedOffset());
    while (true)
    {
        const uint64_t n = std::min(chunk, remaining);
        uint8_t* buffer = VideoReadBufferPool::Acquire(n);
        if (buffer == nullptr)
            return false;
        // The lock covers only the file read, so another user of the provider waits for one chunk
        // at most and not for the whole request.
        lock.Lock();
        const uint64_t got = provider.ReadAt(position, n, buffer);
        lock.Unlock();
        // The buffer is wrapped before the result is tested, so that the early return below also
        // gives it back through ReleaseData.
        NSRef<NSData> bytes = NSData::DataWithBytesNoCopy(buffer, static_cast<size_t>(got), &VideoReadBufferPool::ReleaseData);
        if (got == 0 && n != 0)
            return false;
        request->RespondWithData(bytes);
        if (got == remaining || request->IsCancelled())
            break;
        // A short read is not an error: the next pass goes on from where it ended.
        remaining -= got;
        position += got;
        // One request is served only up to the limit. With chunks of 1 MB and a limit of 4 MB, a
        // request for 10 MB ends after four full chunks.
        if (requested - remaining >= limit)
            break;
    }
    request->FinishLoading();
    return true;
}
