// Byte sources for clips stored inside the application's data files: a region [offset, offset +
// size) of one file, read by position relative to the region's start. The media loader serves
// them to the media framework under the private "ondrelvideo" URL scheme (AnswerVideoLoadingRequest).
#pragma once

#include <cstdint>

#include "Runtime/Core/String.h"

class AVAssetResourceLoadingRequest;
class File;
class SimpleLock;

/// The private URL scheme of clips inside data files (compared case-sensitively).
inline constexpr const char* kVideoDataScheme = "ondrelvideo";
/// The content type answered for every clip served under the scheme.
inline constexpr const char* kVideoDataContentType = "public.mpeg-4";

class VideoDataProvider
{
public:
    virtual ~VideoDataProvider() = default;
    virtual bool Init(const char* path, uint64_t offset, uint64_t size) = 0;
    /// Bytes read at the current position (advancing it).
    virtual uint64_t Read(uint64_t count, void* buffer) = 0;
    /// Bytes read at `position` of the region; the position then follows them.
    virtual uint64_t ReadAt(uint64_t position, uint64_t count, void* buffer) = 0;
    virtual bool Seek(uint64_t position) = 0;
    virtual uint64_t GetSize() = 0;
    virtual uint64_t GetPosition() = 0;
};

class VideoDataFileProvider final : public VideoDataProvider
{
public:
    VideoDataFileProvider() = default;
    ~VideoDataFileProvider() override;
    VideoDataFileProvider(const VideoDataFileProvider&) = delete;
    VideoDataFileProvider& operator=(const VideoDataFileProvider&) = delete;

    /// Opens the file (the path made absolute). A size of 0 means to the end of the file. False, with
    /// an error logged, when it cannot be opened or the region does not lie inside it.
    bool Init(const char* path, uint64_t offset, uint64_t size) override;
    uint64_t Read(uint64_t count, void* buffer) override;
    uint64_t ReadAt(uint64_t position, uint64_t count, void* buffer) override;
    bool Seek(uint64_t position) override;
    uint64_t GetSize() override { return m_Size; }
    uint64_t GetPosition() override;
    const core::string& GetPath() const { return m_Path; }

    /// ReadAt calls made by every provider (tests count reads with it).
    static uint64_t ReadCount();

private:
    void CloseFile();

    File* m_File = nullptr;
    core::string m_Path;
    uint64_t m_Size = 0;
    uint64_t m_Offset = 0;
};

/// Bytes per chunk, and the most bytes one request is served, for a read chunk size (0: not known).
inline uint64_t VideoLoadingChunkBytes(uint64_t readChunkSize)
{
    return readChunkSize != 0 ? readChunkSize : 4194304;
}
inline uint64_t VideoLoadingRequestLimit(uint64_t readChunkSize)
{
    return readChunkSize != 0 ? 8 * readChunkSize : 8388608;
}

/// Answers one loading request of the media framework from the provider: false for a URL whose
/// scheme is not exactly "ondrelvideo" and for a read that delivered nothing; otherwise it fills the
/// content information, serves the data request in pooled chunks (reads under `lock`) up to the
/// per-request limit, finishes the request and answers true.
bool AnswerVideoLoadingRequest(AVAssetResourceLoadingRequest* request, VideoDataProvider& provider, SimpleLock& lock, uint64_t readChunkSize);
