// The asynchronous upload of streamed texture data: a texture whose pixels live in a separate
// stream of its file fills an AsyncUploadRequest on the loading thread and queues it. Each time
// slice (once a frame, and from the object loader's steps) polls the 32 read slots, uploads ready
// requests until the slice's time is used, sizes the staging ring buffer and starts further reads
// into it through the AsyncReadManager. Crunched data is decoded and fallback images are prepared
// in jobs between the read and the upload. A texture needed at once runs slices until its own
// request is retired (SyncAsyncResourceUpload). Requests are reused: a handle is done once the
// request's sequence number differs from the one it kept.
//
// Threads: the loading thread acquires and queues (lock-free pools and queues, an atomic count);
// slices run where the device executes its commands; reads complete on the read manager's thread;
// slot changes by the manager happen under its mutex.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Core/String.h"
#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/UploadRingBuffer.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Threads/AtomicNode.h"
#include "Runtime/Threads/Mutex.h"

class AtomicQueue;
class AtomicStack;
class GfxDevice;
class Object;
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

// Job states of a request.
enum AsyncUploadJobState : uint8_t
{
    kAsyncUploadNoJob = 0,
    kAsyncUploadPrepareJob = 1,
    kAsyncUploadDecodeJob = 2,
};

struct AsyncUploadRequest : AsyncUploadCommand
{
    AtomicNode poolLink; // data 0: the request itself
    TextureID textureID;
    TextureID secondTextureID;
    uint64_t dataSize = 0;   // bytes to read (for crunched data the stream's size, then the decoded size)
    uint64_t faceSize = 0;   // bytes per cube face
    uint64_t sliceSize = 0;  // bytes per slice or per cube of an array texture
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
    // Where the texture's stream lies in the file: reads must stay inside it.
    uint64_t streamOffset = 0;
    uint64_t streamSize = 0;
    uint32_t reservedBytes = 0;
    int32_t callerValue = 0;
    JobFence fence;
    core::string filePath;
    core::string textureName;
    uint8_t jobState = kAsyncUploadNoJob;
    // The read failed; retired in slot order behind the reads before it.
    bool readFailed = false;
    // The texture went away: the request retires without an upload.
    bool cancelled = false;

    static uint32_t PackSettings(int mipCount, int aniso, int dimension, int usageMode, int filter, int wrapU, int wrapV, int wrapW);
    int GetMipCount() const { return static_cast<int>(packedSettings & 0xFFu); }
    int GetDimension() const { return static_cast<int>((packedSettings >> 14) & 0xFu); }
    int GetUsageMode() const { return static_cast<int>((packedSettings >> 18) & 0xFu); }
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
    static constexpr int kSlotCount = 32;
    static constexpr int kPoolPreload = 32;
    static constexpr uint32_t kMiB = 1048576;

    AsyncUploadManager();
    ~AsyncUploadManager();
    AsyncUploadManager(const AsyncUploadManager&) = delete;
    AsyncUploadManager& operator=(const AsyncUploadManager&) = delete;

    /// A free request (reused or new), its sequence number at least 1. Any thread.
    AsyncUploadRequest* AcquireRequest();
    /// Appends the request to the pending queue; the handle a texture keeps. Any thread.
    AsyncUploadHandle QueueRequest(AsyncUploadRequest* request);
    /// Whether the request was retired since the handle was taken.
    static bool IsDone(const AsyncUploadRequest* request, int32_t sequenceNumber);
    /// The upload handle of a texture (an empty one for anything else).
    static AsyncUploadHandle GetUploadHandle(const Object* object);

    /// One slice: polls the reads, uploads ready requests for at most `sliceMs` (ending after the
    /// one for `stopTextureID` when that is not 0), resizes the ring to `bufferSizeMB` and starts
    /// further reads.
    void TimeSlice(GfxDevice& device, int sliceMs, int bufferSizeMB, int stopTextureID);
    /// Blocks until the oldest slot's read has ended, when requests are queued and it is reading.
    void WaitForCurrentRead();
    /// Runs slices until the request is retired (the device's synchronous upload).
    void SyncUpload(GfxDevice& device, AsyncUploadRequest* request, int32_t sequenceNumber, int bufferSizeMB, int textureID);
    /// Forgets the texture of every request not yet uploaded (the texture is going away): its
    /// data is still read and released, nothing is uploaded for it.
    void CancelRequestsOfTexture(const Texture* texture);

    // ---- state, for the device layer's statistics and for tests ----
    uint32_t GetStartedReadCount() const { return m_StartedReads.load(); }
    uint32_t GetFinishedCount() const { return m_Finished.load(); }
    uint32_t GetQueuedCount() const { return m_Queued.load(); }
    int32_t GetBufferSize() const { return m_BufferSize; }
    int32_t GetRequestedBufferSize() const { return m_RequestedBufferSize; }
    int32_t GetPeakBufferSize() const { return m_PeakBufferSize; }
    const UploadRingBuffer& GetRingBuffer() const { return m_Ring; }
    bool HasHeldRequest() const { return m_Held != nullptr; }
    int GetReadingSlotCount();
    int GetTimeSliceCount() const { return m_TimeSlices; }

private:
    struct Slot
    {
        AsyncReadCommand command;
        AsyncUploadRequest* request = nullptr;
    };

    void PollReads();
    void IssueReads();
    void ResizeBuffer(int bufferSizeMB);
    bool Upload(GfxDevice& device, AsyncUploadRequest& request);
    void Retire(AsyncUploadRequest& request);
    void RetireFailedRead(AsyncUploadRequest& request);
    void FreeSlot(Slot& slot);
    void ScheduleUploadJob(AsyncUploadRequest& request);
    AtomicNode* TakeNode(AtomicStack& pool);
    AtomicNode* NewNode();
    AsyncUploadRequest* NewRequest();
    /// Why a request cannot be read (its stream or reservation), or an empty text.
    core::string CheckReadable(const AsyncUploadRequest& request, uint64_t reservation) const;

    std::atomic<uint32_t> m_StartedReads{0};
    std::atomic<uint32_t> m_Finished{0};
    std::atomic<uint32_t> m_Queued{0};
    int32_t m_BufferSize = 0;
    int32_t m_RequestedBufferSize = 0;
    int m_ReadIndex = 0;
    int m_IssueIndex = 0;
    int32_t m_PeakBufferSize = 0;
    AtomicQueue* m_Pending = nullptr;
    AtomicQueue* m_Ready = nullptr;
    AtomicNode* m_Held = nullptr;
    Mutex m_Mutex;
    Slot m_Slots[kSlotCount];
    UploadRingBuffer m_Ring;
    AtomicStack* m_FirstNodes = nullptr;
    AtomicStack* m_SecondNodes = nullptr;
    AtomicStack* m_Requests = nullptr;
    // Every request made, freed at destruction (nodes are freed from their pools).
    Mutex m_AllocationMutex;
    std::vector<AsyncUploadRequest*> m_AllRequests;
    int m_TimeSlices = 0;
};

AsyncUploadManager& GetAsyncUploadManager();

/// The per-frame step: one slice on the current device with the quality level's slice length and
/// buffer size.
void RunAsyncUploadTimeSlice();

/// The colour gamut the display renders in: the first of the player settings' "m_ColorGamuts"
/// the device supports, 0 for none or an empty list; computed at most once a frame.
int GetActiveColorGamut();
/// Tests: forget the cached gamut so that the next query computes it again.
void ResetActiveColorGamutCache();

/// The preparation job: pads or scales every level of the read (or decoded) data into the P and
/// S images of the request.
void PrepareFallbackImagesJob(AsyncUploadRequest* request);
/// Copies one level of one image of the request's source into a prepared image: block rows of
/// the nearest source level for compressed destinations, else an extracted (and filtered) image.
void CopyLevelForUpload(const AsyncUploadRequest& request, const uint8_t* source, AsyncUploadPreparedImage& destination, int image,
    int level, bool compressedCopy, bool filtering);
