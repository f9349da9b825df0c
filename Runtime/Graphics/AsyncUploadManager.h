// The asynchronous upload of streamed texture data: a texture whose pixels live in a separate
// stream of its file fills an AsyncUploadRequest on the loading thread and queues it; the device
// runs one time slice of the uploads per frame and, when a texture is needed at once, runs
// slices until that request is done. This is the least the texture classes call: requests are
// acquired, filled, queued and told done by their sequence numbers. No reader stages the streamed
// bytes yet, so a time slice retires every queued request as failed, with an error naming the
// texture (the texture stays without device data). Acquire and queue: the loading thread; the
// rest: the main thread (or the render thread that runs the device).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Core/String.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Threads/Mutex.h"

class GfxDevice;
class Texture;

// What the device's synchronous upload waits on: a command whose state is its sequence number.
struct AsyncUploadCommand
{
    // Starts at 1 and grows each time the request is retired: an upload is done once the number
    // differs from its value when the upload was queued.
    volatile int32_t sequenceNumber = 1;
};

// An image the uploader prepares for one of the texture's two identifiers.
struct AsyncUploadPreparedImage
{
    uint8_t* data = nullptr;
    uint64_t bytesPerImage = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t imageCount = 0;
    int32_t format = 0;
    int32_t mipCount = 0;
};

// Bits of AsyncUploadRequest::flags.
enum AsyncUploadRequestFlags : uint8_t
{
    kAsyncUploadColorSpaceMask = 0x03, // the colour space the device receives
    kAsyncUploadPrepareImages = 0x04,  // the P and S images must be prepared (padding or scaling)
    kAsyncUploadSecondTexture = 0x08,  // also upload into the second identifier
    kAsyncUploadHasMipMaps = 0x10,
    kAsyncUploadDownscaleFallback = 0x20,
};

struct AsyncUploadRequest : AsyncUploadCommand
{
    TextureID textureID;
    TextureID secondTextureID;
    uint64_t dataSize = 0;   // bytes to read (for crunched data the stream's size)
    uint64_t faceSize = 0;   // bytes per cube face
    uint64_t sliceSize = 0;  // bytes per slice of an array texture
    int32_t imageCount = 1;
    int32_t cubemapCount = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 0;
    int32_t dataWidth = 0;   // the texture's stored data size
    int32_t dataHeight = 0;
    uint32_t uploadFlags = 0;
    float mipBias = 0.0f;
    int32_t format = 0;
    int32_t forcedFallbackFormat = 0;
    // Bits 0-7 mip count, 8-13 anisotropy, 14-17 dimension, 18-21 usage mode, 22-24 filter,
    // 25-26 wrap U, 27-28 wrap V, 29-30 wrap W.
    uint32_t packedSettings = 0;
    uint8_t flags = 0; // AsyncUploadRequestFlags
    uint8_t* readBuffer = nullptr;
    uint8_t* decodedData = nullptr;
    AsyncUploadPreparedImage preparedS;
    AsyncUploadPreparedImage preparedP;
    Texture* texture = nullptr;
    uint64_t fileOffset = 0;
    int32_t callerValue = 0;
    core::string filePath;
    core::string textureName;
    uint8_t jobState = 0;

    static uint32_t PackSettings(int mipCount, int aniso, int dimension, int usageMode, int filter, int wrapU, int wrapV, int wrapW);
    int GetMipCount() const { return static_cast<int>(packedSettings & 0xFFu); }
    int GetDimension() const { return static_cast<int>((packedSettings >> 14) & 0xFu); }
};

// {request, its sequence number when it was queued}.
struct AsyncUploadHandle
{
    AsyncUploadRequest* request = nullptr;
    int32_t sequenceNumber = 0;
};

class AsyncUploadManager
{
public:
    AsyncUploadManager() = default;
    ~AsyncUploadManager();
    AsyncUploadManager(const AsyncUploadManager&) = delete;
    AsyncUploadManager& operator=(const AsyncUploadManager&) = delete;

    /// A free request (reused or new), its sequence number at least 1.
    AsyncUploadRequest* AcquireRequest();
    /// Appends the request to the pending queue; the handle a texture keeps.
    AsyncUploadHandle QueueRequest(AsyncUploadRequest* request);
    /// Whether the request was retired since the handle was taken.
    static bool IsDone(const AsyncUploadRequest* request, int32_t sequenceNumber);
    /// Runs uploads for at most `timeSliceMs` with `device`.
    void RunTimeSlice(GfxDevice& device, int timeSliceMs, int bufferSizeMB, int setting);
    /// One step of waiting for uploads in flight; false when nothing is pending.
    bool WaitStep();
    /// Whether the command is still in `state` (its sequence number; false for null).
    bool CommandHasState(const AsyncUploadCommand* command, int state) const;
    /// Forgets the texture of every queued request (the texture is going away).
    void CancelRequestsOfTexture(const Texture* texture);

    int GetTimeSliceCount() const { return m_TimeSlices; }
    size_t GetPendingCount();

private:
    void Retire(AsyncUploadRequest* request);

    Mutex m_Mutex;
    std::vector<AsyncUploadRequest*> m_Pending;
    std::vector<AsyncUploadRequest*> m_Free;
    std::vector<AsyncUploadRequest*> m_All;
    int m_TimeSlices = 0;
};

AsyncUploadManager& GetAsyncUploadManager();
