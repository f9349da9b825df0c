/*
 * Loads texture data from files in the background and hands it to the graphics device in short
 * time slices. A queued request waits in the pending queue until a read slot and bytes of a shared
 * ring buffer are free, then its file read starts. Completed reads are polled strictly in the
 * order they were issued, pass through a decode or preparation job if they need one, and enter the
 * ready queue. A time slice uploads from that queue and retires each request, which returns its
 * ring bytes, raises its sequence number so that handles count as done, and puts it back in a
 * pool.
 */
#include "Runtime/Graphics/AsyncUploadManager.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <mutex>
#include <new>

#include "PlatformDependent/iPhonePlayer/RenderSurfaceGlue.h"
#include "Platform/Console/Console.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/CrunchDecompression.h"
#include "Runtime/Graphics/GLTextureSettings.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/MipMap.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Graphics/TextureImageExtraction.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Threads/AtomicQueue.h"
#include "Runtime/Threads/AtomicStack.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Utilities/TimeSinceStartup.h"

namespace AsyncUploadManagerDetail
{
// A power of two shares no bit with the number below it: 8 & 7 is 0, while 6 & 5 is 4. Zero and
// negative values are ruled out first, since 0 would pass the bit test.
bool IsPowerOfTwo(int value)
{
    return value > 0 && (value & (value - 1)) == 0;
}

// Data word 0 of a node carries its request, in queue nodes and in a request's own poolLink alike.
// A null node, as an empty stack or queue returns, gives a null request.
AsyncUploadRequest* RequestOf(const AtomicNode* node)
{
    return node != nullptr ? static_cast<AsyncUploadRequest*>(node->GetData(0)) : nullptr;
}

// A path that climbs out of its folder (a ".." component) is refused: a stream names a file
// beside its serialized file, never one elsewhere.
bool ClimbsOut(const core::string& path)
{
    const char* p = path.c_str();
    const size_t n = path.size();
    // The dots must form a whole component: "a/../b" and a bare ".." are refused, "a..b" passes.
    // The bound is written as i + 1 < n because n - 1 would wrap around for an empty path.
    for (size_t i = 0; i + 1 < n; ++i)
        if (p[i] == '.' && p[i + 1] == '.' && (i == 0 || p[i - 1] == '/' || p[i - 1] == '\\') &&
            (i + 2 == n || p[i + 2] == '/' || p[i + 2] == '\\'))
            return true;
    return false;
}

// Unpacks the sampler fields with the shifts and masks of PackSettings, so the two must change
// together. The mip bias has a field of its own in the request, and the filter is clamped last,
// once the format is known.
GLTextureSettings SettingsOf(const AsyncUploadRequest& request)
{
    GLTextureSettings settings;
    const uint32_t packed = request.packedSettings;
    settings.m_FilterMode = static_cast<int>((packed >> 22) & 7u);
    settings.m_Aniso = static_cast<int>((packed >> 8) & 0x3Fu);
    settings.m_MipBias = request.mipBias;
    settings.m_WrapU = static_cast<int>((packed >> 25) & 3u);
    settings.m_WrapV = static_cast<int>((packed >> 27) & 3u);
    settings.m_WrapW = static_cast<int>((packed >> 29) & 3u);
    settings.ClampFilterForTextureFormat(request.format);
    return settings;
}

// Runs on a job thread, or directly inside ScheduleUploadJob when there are none. PollReads sets
// jobState before it schedules, and that value selects the branch here.
void JobEntry(void* userData)
{
    AsyncUploadRequest* request = static_cast<AsyncUploadRequest*>(userData);
    if (request->jobState == kAsyncUploadDecodeJob)
        DoDeCruncherJob(request);
    else
    {
        // Crunched data is a stream: it is decoded before it is padded or scaled as blocks.
        if (IsCrunchedTextureFormat(request->format))
            DoDeCruncherJob(request);
        // Takes the decoded data if the step above produced any, otherwise the bytes as they were
        // read.
        PrepareFallbackImagesJob(request);
    }
}

// INT_MIN equals neither a frame count nor the -1 used without a time manager, so the first call
// works the gamut out.
int g_CachedGamutFrame = INT_MIN;
int g_CachedGamut = 0;
} // namespace AsyncUploadManagerDetail

// Bits from the lowest: mip count 0-7, aniso 8-13, dimension 14-17, usage mode 18-21, filter
// 22-24, wraps 25-26, 27-28 and 29-30. Each value is masked so that an oversized one cannot spill
// into its neighbour; it loses its high bits instead, so a mip count of 256 is stored as 0. Ten
// mips, aniso 1 and dimension 2 with the rest 0 give 10 + 256 + 32768 = 33034.
uint32_t AsyncUploadRequest::PackSettings(int mipCount, int aniso, int dimension, int usageMode, int filter, int wrapU, int wrapV, int wrapW)
{
    return (static_cast<uint32_t>(mipCount) & 0xFFu) | ((static_cast<uint32_t>(aniso) & 0x3Fu) << 8) |
        ((static_cast<uint32_t>(dimension) & 0xFu) << 14) | ((static_cast<uint32_t>(usageMode) & 0xFu) << 18) |
        ((static_cast<uint32_t>(filter) & 0x7u) << 22) | ((static_cast<uint32_t>(wrapU) & 0x3u) << 25) |
        ((static_cast<uint32_t>(wrapV) & 0x3u) << 27) | ((static_cast<uint32_t>(wrapW) & 0x3u) << 29);
}

// ---- construction ----

AsyncUploadManager::AsyncUploadManager()
{
    // The queues' dummy nodes circulate with the pools' nodes (a dequeue hands back the old
    // dummy): all of them share one label.
    m_Pending = CreateAtomicQueue(kMemGfxDevice);
    m_Ready = CreateAtomicQueue(kMemGfxDevice);
    m_FirstNodes = CreateAtomicStack();
    m_SecondNodes = CreateAtomicStack();
    m_Requests = CreateAtomicStack();
    // The preload is no upper limit: TakeNode and AcquireRequest allocate when a pool runs dry.
    for (int i = 0; i < kPoolPreload; ++i)
    {
        m_FirstNodes->Push(NewNode());
        m_SecondNodes->Push(NewNode());
        // A request is pooled through the node embedded in it, so it needs no separate node here.
        m_Requests->Push(&NewRequest()->poolLink);
    }
}

AsyncUploadManager::~AsyncUploadManager()
{
    // Outstanding reads write into ring memory, so they must end before the ring is freed below.
    for (int i = 0; i < kSlotCount; ++i)
        if (m_Slots[i].command.status.load() == kAsyncReadQueued)
            GetAsyncReadManager().WaitForCompletion(m_Slots[i].command);
    while (AtomicNode* node = m_Pending->Dequeue())
        m_FirstNodes->Push(node);
    while (AtomicNode* node = m_Ready->Dequeue())
    {
        if (AsyncUploadRequest* request = AsyncUploadManagerDetail::RequestOf(node))
        {
            // The job works on the request and its decoded data, so it has to finish before that
            // data is freed.
            if (!request->fence.IsEmpty())
                SyncFence(request->fence);
            if (request->decodedData != nullptr)
                ONDREL_FREE(kMemTempJobAlloc, request->decodedData);
            request->decodedData = nullptr;
        }
        m_SecondNodes->Push(node);
    }
    // A held node has left the pending queue but is in no pool yet, so neither drain above finds
    // it.
    if (m_Held != nullptr)
        m_FirstNodes->Push(m_Held);
    m_Held = nullptr;
    // Every node is now in a pool but the queues' current dummies, which the queues free.
    for (AtomicStack* pool : {m_FirstNodes, m_SecondNodes})
        while (AtomicNode* node = pool->Pop())
            ONDREL_FREE(kMemGfxDevice, node);
    DestroyAtomicQueue(m_Pending);
    DestroyAtomicQueue(m_Ready);
    DestroyAtomicStack(m_FirstNodes);
    DestroyAtomicStack(m_SecondNodes);
    DestroyAtomicStack(m_Requests);
    // m_AllRequests owns the requests; the stack only links nodes inside them and is therefore
    // destroyed first.
    for (AsyncUploadRequest* request : m_AllRequests)
        ONDREL_DELETE(request, kMemGfxDevice);
    m_Ring.Free();
}

AtomicNode* AsyncUploadManager::NewNode()
{
    // Nodes are raw zeroed memory, released with ONDREL_FREE in the destructor and not with
    // ONDREL_DELETE.
    AtomicNode* node = static_cast<AtomicNode*>(ONDREL_MALLOC_ALIGNED(kMemGfxDevice, sizeof(AtomicNode), 16));
    std::memset(static_cast<void*>(node), 0, sizeof(AtomicNode));
    return node;
}

AsyncUploadRequest* AsyncUploadManager::NewRequest()
{
    AsyncUploadRequest* request = ONDREL_NEW(AsyncUploadRequest, kMemGfxDevice)();
    // The link points back at its request so that a popped node can be turned into the request by
    // RequestOf.
    request->poolLink.SetData(0, request);
    // CancelRequestsOfTexture walks this list under the same mutex, and an append may move its
    // storage.
    Mutex::AutoLock lock(m_AllocationMutex);
    m_AllRequests.push_back(request);
    return request;
}

AtomicNode* AsyncUploadManager::TakeNode(AtomicStack& pool)
{
    AtomicNode* node = pool.Pop();
    return node != nullptr ? node : NewNode();
}

// Returns a pooled request reset to its defaults, or a new one when the pool is empty. The caller
// fills it in and passes it to QueueRequest.
AsyncUploadRequest* AsyncUploadManager::AcquireRequest()
{
    AsyncUploadRequest* request = AsyncUploadManagerDetail::RequestOf(m_Requests->Pop());
    if (request == nullptr)
        return NewRequest();
    // A reused request starts afresh but for its sequence number, which old handles compare with.
    const int32_t sequence = request->sequenceNumber;
    *request = AsyncUploadRequest();
    // A counter that has wrapped round to 0 goes on from 1, so a reused request does not carry the
    // number 0.
    request->sequenceNumber = sequence == 0 ? 1 : sequence;
    // The reset above also overwrote the embedded link, so its back pointer is written again;
    // without it the next pop would yield no request.
    request->poolLink.SetData(0, request);
    return request;
}

AsyncUploadHandle AsyncUploadManager::QueueRequest(AsyncUploadRequest* request)
{
    if (request == nullptr)
        return AsyncUploadHandle{};
    AtomicNode* node = TakeNode(*m_FirstNodes);
    node->SetData(0, request);
    // The handle is made before the node is queued. Afterwards the request may be uploaded and
    // retired at any moment, and its number would no longer be the one this caller waits for.
    const AsyncUploadHandle handle{request, request->sequenceNumber};
    m_Pending->Enqueue(node);
    m_Queued.fetch_add(1);
    return handle;
}

// A handle is done once the request's number has moved on: one made with 5 is done when Retire
// raises the number to 6, and stays done when the request is reused. Reading through an old handle
// works because requests are freed only with the manager. The acquire load pairs with the release
// in Retire.
bool AsyncUploadManager::IsDone(const AsyncUploadRequest* request, int32_t sequenceNumber)
{
    return request == nullptr || __atomic_load_n(&request->sequenceNumber, __ATOMIC_ACQUIRE) != sequenceNumber;
}

// The fence stored with the pending upload serves as the sequence number of the handle. Without a
// pending record the handle is empty.
AsyncUploadHandle AsyncUploadManager::GetUploadHandle(const Object* object)
{
    const Texture::PendingUpload pending = Texture::GetPendingUpload(object);
    if (pending.record == nullptr)
        return AsyncUploadHandle{};
    const Texture* texture = static_cast<const Texture*>(object);
    return AsyncUploadHandle{texture->GetAsyncUploadRequest(), pending.fence};
}

void AsyncUploadManager::CancelRequestsOfTexture(const Texture* texture)
{
    // The request stays in flight (its ring bytes and slot are released in order); only the
    // upload for a texture that no longer exists is skipped.
    Mutex::AutoLock lock(m_AllocationMutex);
    // The list holds pooled requests too, but Retire has cleared their texture. The null test
    // keeps a null argument from matching all of those.
    for (AsyncUploadRequest* request : m_AllRequests)
        if (request->texture == texture && texture != nullptr)
        {
            request->texture = nullptr;
            request->cancelled = true;
        }
}

// Counts slots whose read has been handed over and has not ended yet. The mutex is the one under
// which IssueReads fills a slot and FreeSlot empties it.
int AsyncUploadManager::GetReadingSlotCount()
{
    Mutex::AutoLock lock(m_Mutex);
    int count = 0;
    for (const Slot& slot : m_Slots)
        count += slot.command.status.load() == kAsyncReadQueued ? 1 : 0;
    return count;
}

// ---- the slice ----

void AsyncUploadManager::TimeSlice(GfxDevice& device, int sliceMs, int bufferSizeMB, int stopTextureID)
{
    ++m_TimeSlices;
    const double start = GetTimeSinceStartup();
    // Polling comes first so that reads which have just ended can be uploaded in this slice. New
    // reads are issued last, after the uploads have given back ring bytes.
    PollReads();
    for (;;)
    {
        // The budget is tested before each request, so one long upload can overrun it. With 0 ms
        // nothing is uploaded, but reads are still polled and issued.
        if ((GetTimeSinceStartup() - start) * 1000.0 >= static_cast<double>(sliceMs))
            break;
        AtomicNode* node = m_Ready->Dequeue();
        if (node == nullptr)
            break;
        AsyncUploadRequest* request = AsyncUploadManagerDetail::RequestOf(node);
        // The request pointer is taken out before the node goes back, because a pooled node can be
        // reused at once.
        m_SecondNodes->Push(node);
        if (request->readFailed)
        {
            RetireFailedRead(*request);
            continue;
        }
        if (!request->fence.IsEmpty())
            SyncFence(request->fence);
        // Copied now because the stop test below runs after Retire, when the request may already
        // belong to another upload.
        const TextureID uploaded = request->textureID;
        // A texture destroyed meanwhile gets nothing; its request still retires in order.
        if (!request->cancelled && !Upload(device, *request))
            ErrorString("AsyncResourceUpload failed.");
        // The decoded copy has served its purpose once Upload returns, since the device does not
        // keep references to staged bytes.
        if (request->decodedData != nullptr)
            ONDREL_FREE(kMemTempJobAlloc, request->decodedData);
        request->decodedData = nullptr;
        if (!request->cancelled && !request->textureName.empty())
            device.SetTextureName(uploaded, request->textureName.c_str());
        // Last use of the request: from here on AcquireRequest may hand it out and reset it.
        Retire(*request);
        // A caller waiting for one texture gets control back as soon as that texture has had its
        // turn; 0 means no such texture. The break still leads to the resize and the new reads
        // below.
        if (stopTextureID != 0 && uploaded.m_ID == static_cast<uint32_t>(stopTextureID))
            break;
    }
    // Must precede IssueReads, which does nothing until a ring exists, and this call is what
    // creates it.
    ResizeBuffer(bufferSizeMB);
    IssueReads();
}

// Creates the texture from the staged bytes and applies its sampler settings. False makes
// TimeSlice log an error, but the request retires either way. A dimension the device does not
// support returns true without uploading, so it is not reported.
bool AsyncUploadManager::Upload(GfxDevice& device, AsyncUploadRequest& request)
{
    using namespace AsyncUploadManagerDetail;
    const GraphicsCaps& caps = GetGraphicsCaps();
    const GLTextureSettings settings = SettingsOf(request);
    const int colorSpace = request.flags & kAsyncUploadColorSpaceMask;
    const bool hasMips = (request.flags & kAsyncUploadHasMipMaps) != 0;
    const int mipCount = request.GetMipCount();
    const uint32_t srgb = colorSpace != 0 ? static_cast<uint32_t>(kUploadTextureSRGB) : 0u;
    // Staged bytes are reused once the request retires: the device copies them now, never keeps
    // a reference to them.
    const uint32_t uploadFlags = request.uploadFlags & ~static_cast<uint32_t>(kUploadTextureDataByReference);
    // Decoded data takes precedence; without a decode job the bytes in the ring are already in
    // their final form.
    const uint8_t* data = request.decodedData != nullptr ? request.decodedData : request.readBuffer;
    auto apply = [&](TextureID id, int dimension, bool mips, bool npot) {
        settings.Apply(&device, id, dimension, mips, colorSpace, kShadowSamplingNone, npot);
    };
    switch (request.GetDimension())
    {
        case kTexDim2D:
        {
            auto upload2D = [&](TextureID id, const uint8_t* bytes, uint64_t size, int width, int height, int mips, int format,
                                bool larger) {
                // The ID is kept while its previous contents are dropped, so existing users of the
                // ID see the new texture.
                device.DeleteTexture(id);
                Texture2D::UploadParameters p;
                p.textureID = id;
                p.data = bytes;
                p.dataSize = size;
                p.width = width;
                p.height = height;
                p.mipCount = mips;
                p.format = format;
                p.forcedFallbackFormat = request.forcedFallbackFormat;
                p.uploadFlags = uploadFlags;
                p.usageMode = request.GetUsageMode();
                p.colorSpace = colorSpace;
                p.globalTextureQuality = Texture::GetGlobalTextureQuality();
                p.device = &device;
                p.largerThanData = larger;
                p.downscaleFallback = (request.flags & kAsyncUploadDownscaleFallback) != 0;
                if (!Texture2D::UploadImageData(p))
                    return false;
                // Mip filtering follows the levels of the image passed in, which for a prepared
                // image can differ from the request's. The last argument is true if either side is
                // not a power of two, as with 256 x 100.
                apply(id, kTexDim2D, mips > 1, !IsPowerOfTwo(width) || !IsPowerOfTwo(height));
                return true;
            };
            const bool second = (request.flags & kAsyncUploadSecondTexture) != 0;
            if ((request.flags & kAsyncUploadPrepareImages) == 0)
            {
                // dataSize covers one image and the images lie back to back; a count of 0 is
                // treated as one.
                const uint64_t size = request.dataSize * static_cast<uint64_t>(std::max(request.imageCount, 1));
                if (!upload2D(request.textureID, data, size, request.width, request.height, mipCount, request.format, false))
                    return false;
                // The second texture receives the same bytes under its own ID.
                if (second && !upload2D(request.secondTextureID, data, size, request.width, request.height, mipCount, request.format, false))
                    return false;
                (void)hasMips;
                return true;
            }
            const AsyncUploadPreparedImage& s = request.preparedS;
            const AsyncUploadPreparedImage& p = request.preparedP;
            // Usage mode 6 uses the S image alone, for the main texture. PrepareFallbackImagesJob
            // does not fill P in that mode, so the two tests must stay in step.
            if (request.GetUsageMode() == 6)
                return upload2D(request.textureID, s.data, s.bytesPerImage, s.width, s.height, s.mipCount, s.format,
                    s.width > request.width || s.height > request.height);
            // In the other modes P goes to the main texture and S to the second one. S counts as
            // larger than the data if either side exceeds the request's, for example 128 against
            // 100.
            if (!upload2D(request.textureID, p.data, p.bytesPerImage, p.width, p.height, p.mipCount, p.format, false))
                return false;
            if (second)
                return upload2D(request.secondTextureID, s.data, s.bytesPerImage, s.width, s.height, s.mipCount, s.format,
                    s.width > request.width || s.height > request.height);
            return true;
        }
        case kTexDim3D:
            if (!caps.has3DTextures)
                return true;
            device.UploadTexture3D(request.textureID, request.readBuffer, static_cast<size_t>(request.dataSize), request.width, request.height,
                request.depth, request.format, mipCount, 0);
            apply(request.textureID, kTexDim3D, hasMips, false);
            return true;
        case kTexDimCUBE:
        {
            device.DeleteTexture(request.textureID);
            // Crunched data reaches here only when its decode job failed: there are no blocks.
            if (IsCrunchedTextureFormat(request.format) || data == nullptr)
                return false;
            // Without an explicit face size the data is split evenly over six faces: 6144 bytes
            // give 1024 each.
            const uint64_t faceSize = request.faceSize != 0 ? request.faceSize : request.dataSize / 6;
            const uint32_t flags = uploadFlags | srgb;
            device.UploadTextureCube(request.textureID, data, static_cast<size_t>(request.dataSize), static_cast<size_t>(faceSize),
                request.width, request.format, mipCount, flags);
            apply(request.textureID, kTexDimCUBE, hasMips, !IsPowerOfTwo(request.width));
            return true;
        }
        case kTexDim2DArray:
            if (!caps.has3DAndArrayTextures)
                return true;
            device.UploadTexture2DArray(request.textureID, request.readBuffer, static_cast<size_t>(request.dataSize),
                static_cast<size_t>(request.sliceSize), request.width, request.height, request.depth, request.format, mipCount, srgb);
            apply(request.textureID, kTexDim2DArray, hasMips, false);
            return true;
        case kTexDimCubeArray:
            if (!caps.hasCubemapArrayTextures)
                return true;
            device.UploadTextureCubeArray(request.textureID, request.readBuffer, static_cast<size_t>(request.dataSize),
                static_cast<size_t>(request.sliceSize), request.width, request.cubemapCount, request.format, mipCount,
                uploadFlags | srgb);
            apply(request.textureID, kTexDimCubeArray, hasMips, false);
            return true;
        // An unknown dimension is a failure, unlike a known one that the device lacks.
        default:
            return false;
    }
}

// Ends a request, whether it was uploaded, cancelled or failed. It must be called in the order the
// ring bytes were reserved, and the caller must not touch the request afterwards.
void AsyncUploadManager::Retire(AsyncUploadRequest& request)
{
    // ResizeBuffer compares this count with m_StartedReads to learn whether anything is still in
    // flight, so each started request must pass here exactly once.
    m_Finished.fetch_add(1);
    // The release names only a number of bytes, not an address, which is why the order matters. A
    // request that was refused before its read holds none.
    if (request.reservedBytes != 0)
        m_Ring.Release(request.reservedBytes);
    request.reservedBytes = 0;
    request.readBuffer = nullptr;
    request.texture = nullptr;
    // This is the moment waiting handles become done. It precedes the push because a pooled
    // request can be taken and reset immediately.
    __atomic_add_fetch(&request.sequenceNumber, 1, __ATOMIC_RELEASE);
    m_Requests->Push(&request.poolLink);
}

void AsyncUploadManager::RetireFailedRead(AsyncUploadRequest& request)
{
    if (!request.fence.IsEmpty())
        SyncFence(request.fence);
    // Logged before Retire, while the name and the path still belong to this request.
    ConsoleWrite(0, "async texture load: failed to load %s from %s\n", request.textureName.c_str(), request.filePath.c_str());
    request.readFailed = false;
    Retire(request);
}

// Empties the slot and moves on to the next one. It must be given the slot at m_ReadIndex, as
// PollReads does, or the read index would part from the slot that was freed.
void AsyncUploadManager::FreeSlot(Slot& slot)
{
    Mutex::AutoLock lock(m_Mutex);
    slot.command.status.store(kAsyncReadNotQueued);
    slot.command.cancelled.store(0);
    slot.command.fileName.clear();
    slot.command.waiting.store(false);
    slot.command.buffer = nullptr;
    slot.command.size = 0;
    slot.request = nullptr;
    m_ReadIndex = (m_ReadIndex + 1) % kSlotCount;
}

// Without job threads the work is done inside this call and the fence is left untouched, so
// PollReads can go on with the request in the same pass.
void AsyncUploadManager::ScheduleUploadJob(AsyncUploadRequest& request)
{
    if (GetJobQueueThreadCount() == 0)
        AsyncUploadManagerDetail::JobEntry(&request);
    else
        ScheduleJob(request.fence, &AsyncUploadManagerDetail::JobEntry, &request);
}

// Looks only at the slot at m_ReadIndex, the oldest read. A later read that ends early waits its
// turn, so that requests reach the ready queue, and later give back ring bytes, in the order they
// were issued. The loop visits each slot at most once.
void AsyncUploadManager::PollReads()
{
    for (int i = 0; i < kSlotCount; ++i)
    {
        Slot& slot = m_Slots[m_ReadIndex];
        const int32_t status = slot.command.status.load(std::memory_order_acquire);
        // Either the oldest read is still running or no slot is in use; both end the pass.
        if (status == kAsyncReadQueued || status == kAsyncReadNotQueued)
            return;
        AsyncUploadRequest* request = slot.request;
        if (status == kAsyncReadCompleted)
        {
            const bool crunched = IsCrunchedTextureFormat(request->format);
            const bool prepare = (request->flags & kAsyncUploadPrepareImages) != 0;
            if (crunched || prepare)
            {
                // A slot is visited again on each poll while its job runs; jobState makes sure the
                // job is scheduled just once.
                if (request->jobState == kAsyncUploadNoJob)
                {
                    // Preparation wins when both apply, because its job also decodes crunched data
                    // first.
                    request->jobState = prepare ? kAsyncUploadPrepareJob : kAsyncUploadDecodeJob;
                    ScheduleUploadJob(*request);
                }
                // The slot stays occupied until the job is done, which also holds back the reads
                // behind it.
                if (!IsFenceDone(request->fence))
                    return;
            }
        }
        else
        {
            request->readFailed = true;
            // With earlier reads still waiting for their upload, the failed one retires behind
            // them, so that ring bytes go back in the order they were taken.
            if (m_Ready->IsEmpty())
            {
                // Nothing is queued ahead, so it can retire here. FreeSlot then advances the read
                // index, and the loop goes on with the next slot.
                RetireFailedRead(*request);
                FreeSlot(slot);
                continue;
            }
        }
        AtomicNode* node = TakeNode(*m_SecondNodes);
        node->SetData(0, request);
        // Failed reads that had to wait come this way too, marked by readFailed, and TimeSlice
        // retires them without an upload.
        m_Ready->Enqueue(node);
        FreeSlot(slot);
    }
}

// Returns an empty string if the read may be issued, otherwise the reason against it. The first
// test exists because the ring takes its sizes as 32-bit values.
core::string AsyncUploadManager::CheckReadable(const AsyncUploadRequest& request, uint64_t reservation) const
{
    if (reservation > 0xFFFFFFFFull)
        return "reservation too large";
    if (request.filePath.empty() || AsyncUploadManagerDetail::ClimbsOut(request.filePath))
        return "path outside its folder";
    // Bytes taken from the file, without format padding. The range test below subtracts instead of
    // adding so that large offsets cannot wrap. With a stream at 1000 of 500 bytes, a read
    // starting at 1200 may take 300 bytes; 301 is refused.
    const uint64_t read = request.dataSize * static_cast<uint64_t>(std::max(request.imageCount, 1));
    // The read stays inside the texture's stream; uncompressed data fills it exactly unless the
    // read starts past skipped levels.
    if (request.fileOffset < request.streamOffset || request.fileOffset - request.streamOffset > request.streamSize ||
        read > request.streamSize - (request.fileOffset - request.streamOffset))
        return "read outside the stream";
    if (!IsCrunchedTextureFormat(request.format) && request.fileOffset == request.streamOffset && read != request.streamSize)
        return "stream size";
    return core::string();
}

void AsyncUploadManager::IssueReads()
{
    // Requests simply stay queued until ResizeBuffer has created the ring.
    if (!m_Ring.IsCreated())
        return;
    for (;;)
    {
        // A node that could not be issued earlier goes before the queue, which keeps requests in
        // their queued order.
        AtomicNode* node = m_Held;
        if (node == nullptr)
            node = m_Pending->Dequeue();
        if (node == nullptr)
            return;
        AsyncUploadRequest* request = AsyncUploadManagerDetail::RequestOf(node);
        Slot& slot = m_Slots[m_IssueIndex];
        // Slots are used in rotation, so an occupied one here means that all of them are in use.
        // The node is held for a later slice.
        if (slot.command.status.load() != kAsyncReadNotQueued)
        {
            m_Held = node;
            return;
        }
        const uint64_t images = static_cast<uint64_t>(std::max(request->imageCount, 1));
        // Room for all images plus the padding of the format; a negative padding counts as 0.
        const uint64_t readSize = images * request->dataSize + static_cast<uint64_t>(std::max(GetTextureFormatPadding(request->format), 0));
        uint64_t total = readSize;
        uint64_t pOffset = 0, sOffset = 0;
        if ((request->flags & kAsyncUploadPrepareImages) != 0)
        {
            auto bytesOf = [](const AsyncUploadPreparedImage& image) {
                return image.bytesPerImage * static_cast<uint64_t>(std::max(image.imageCount, 1)) +
                    static_cast<uint64_t>(std::max(GetTextureFormatPadding(image.format), 0));
            };
            // One reservation holds the read data, then P, then S, each with its padding. With
            // 1000, 400 and 600 bytes and no padding, P starts at 1000, S at 1400, and the total
            // is 2000.
            pOffset = total;
            total += bytesOf(request->preparedP);
            sOffset = total;
            total += bytesOf(request->preparedS);
        }
        // Rounds up to a multiple of four: 1001 becomes 1004, and 1004 stays.
        const uint64_t reservation = (total + 3) & ~uint64_t(3);
        const core::string problem = CheckReadable(*request, reservation);
        if (!problem.empty())
        {
            // Never read: it retires as a failed read, in order behind the reads before it.
            m_Held = nullptr;
            m_FirstNodes->Push(node);
            // Counted as started although no read takes place, because Retire counts it as
            // finished and the two counters must meet again.
            m_StartedReads.fetch_add(1);
            // It holds no ring bytes: it retires at once.
            request->reservedBytes = 0;
            RetireFailedRead(*request);
            continue;
        }
        // Notes the size the ring would need. ResizeBuffer can act on it only once nothing is in
        // flight, so a request too big for the present ring is held until then.
        if (reservation >= static_cast<uint64_t>(m_BufferSize))
            m_RequestedBufferSize = static_cast<int32_t>(std::min<uint64_t>(reservation, 0x7FFFFFFF));
        uint8_t* memory = m_Ring.Reserve(static_cast<uint32_t>(reservation));
        // Not enough free bytes at the moment: the node is held and tried again in a later slice,
        // after retiring requests have released some.
        if (memory == nullptr)
        {
            m_Held = node;
            return;
        }
        {
            Mutex::AutoLock lock(m_Mutex);
            request->reservedBytes = static_cast<uint32_t>(reservation);
            request->readBuffer = memory;
            if ((request->flags & kAsyncUploadPrepareImages) != 0)
            {
                // The prepared images get their addresses only now, since the place in the ring
                // was unknown until the reservation.
                request->preparedP.data = memory + pOffset;
                request->preparedS.data = memory + sOffset;
            }
            slot.command.buffer = memory;
            // The padding belongs to the reservation but not to the file, so it is left out of the
            // read.
            slot.command.size = readSize - static_cast<uint64_t>(std::max(GetTextureFormatPadding(request->format), 0));
            slot.command.offset = request->fileOffset;
            slot.command.fileName = request->filePath;
            slot.request = request;
            // The spare pixel after the data stays zero.
            std::memset(memory + slot.command.size, 0, static_cast<size_t>(readSize - slot.command.size));
            // The read may begin at once, so the command, the request and the cleared padding must
            // all be complete before this call.
            GetAsyncReadManager().Request(slot.command);
            m_StartedReads.fetch_add(1);
            m_IssueIndex = (m_IssueIndex + 1) % kSlotCount;
        }
        m_FirstNodes->Push(node);
        m_Held = nullptr;
    }
}

void AsyncUploadManager::ResizeBuffer(int bufferSizeMB)
{
    const uint32_t started = m_StartedReads.load(), finished = m_Finished.load();
    // Started but unfinished requests hold addresses inside the ring, so it must not be replaced
    // now.
    if (started != finished)
        return;
    // If everything queued has also finished, the manager is idle: it frees the ring and restarts
    // the counters. With 7 queued, started and finished the exchange succeeds; with 8 queued the
    // ring is kept for the eighth. The atomic exchange fails if a request is counted in between.
    uint32_t queued = started;
    if (m_Queued.compare_exchange_strong(queued, 0))
    {
        m_Ring.Free();
        m_BufferSize = 0;
        m_RequestedBufferSize = 0;
        m_StartedReads.store(0);
        m_Finished.store(0);
        return;
    }
    const int64_t wanted = static_cast<int64_t>(std::max(bufferSizeMB, 0)) * kMiB;
    // The largest of the configured size and any size noted by IssueReads wins, capped at the
    // int32 range. While requests remain the ring only grows.
    m_RequestedBufferSize = static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(m_RequestedBufferSize, wanted), 0x7FFFFFFF));
    if (m_RequestedBufferSize > m_BufferSize || !m_Ring.IsCreated())
    {
        // Nothing is in flight here, so the old contents need not be carried over.
        m_Ring.Free();
        if (!m_Ring.Create(static_cast<uint32_t>(std::max(m_RequestedBufferSize, 1)), kMemGfxDevice))
        {
            // Size 0 records that there is no usable buffer; later slices try again.
            m_BufferSize = 0;
            return;
        }
        m_BufferSize = m_RequestedBufferSize;
        m_PeakBufferSize = std::max(m_PeakBufferSize, m_BufferSize);
    }
}

// Waits for the oldest read only, because PollReads cannot get past it whatever the others do.
void AsyncUploadManager::WaitForCurrentRead()
{
    if (m_Queued.load() == 0)
        return;
    Slot& slot = m_Slots[m_ReadIndex];
    if (slot.command.status.load() == kAsyncReadQueued)
        GetAsyncReadManager().WaitForCompletion(slot.command);
}

// Blocks until the handle is done by running time slices itself, so requests ahead of the wanted
// one are uploaded on the way.
void AsyncUploadManager::SyncUpload(GfxDevice& device, AsyncUploadRequest* request, int32_t sequenceNumber, int bufferSizeMB,
    int textureID)
{
    // Every round either finishes something, starts a read or waits for one: a round that does
    // none of these can never lead to the upload, and the wait ends with an error instead.
    int idleRounds = 0;
    while (!IsDone(request, sequenceNumber))
    {
        // Folds both counters into one value, so that a start or a finish during the round shows
        // up as a difference.
        const uint32_t before = m_StartedReads.load() + m_Finished.load() * 7919u;
        const bool reading = GetReadingSlotCount() != 0;
        // Passing the texture makes the slice stop right after its upload instead of using up its
        // time on others.
        TimeSlice(device, 2, bufferSizeMB, textureID);
        WaitForCurrentRead();
        const uint32_t after = m_StartedReads.load() + m_Finished.load() * 7919u;
        // Any progress, a read that was running before the slice, or a filled ready queue sets the
        // count back to 0. Only 101 idle rounds in a row end the wait.
        idleRounds = before == after && !reading && m_Ready->IsEmpty() ? idleRounds + 1 : 0;
        if (idleRounds > 100)
        {
            ErrorString("AsyncResourceUpload failed.");
            return;
        }
    }
}

namespace AsyncUploadManagerDetail
{
// Made on first use (from the loading or the main thread) and destroyed with the runtime's
// clean-ups, so that a player's shutdown frees its pools and its request list.
std::atomic<AsyncUploadManager*> g_Manager{nullptr};
// Held while the manager is created, so that two threads calling for the first time do not make
// two.
std::mutex g_ManagerCreation;

void DestroyManager(void*)
{
    // The pointer is swapped for null before the deletion, so a later caller does not receive the
    // deleted manager and only one caller can delete it.
    if (AsyncUploadManager* manager = g_Manager.exchange(nullptr, std::memory_order_acq_rel))
        ONDREL_DELETE(manager, kMemManager);
}

RegisterRuntimeInitializeAndCleanup s_ManagerCleanup(nullptr, &DestroyManager, 0);
} // namespace AsyncUploadManagerDetail

AsyncUploadManager& GetAsyncUploadManager()
{
    using namespace AsyncUploadManagerDetail;
    // Fast path without the mutex. The acquire pairs with the release store below, so a thread
    // that sees the pointer also sees the finished object.
    if (AsyncUploadManager* manager = g_Manager.load(std::memory_order_acquire))
        return *manager;
    std::lock_guard<std::mutex> lock(g_ManagerCreation);
    // Checked again because another thread may have created it while this one waited. Relaxed is
    // enough, as the mutex already orders the two.
    AsyncUploadManager* manager = g_Manager.load(std::memory_order_relaxed);
    if (manager == nullptr)
    {
        manager = ONDREL_NEW(AsyncUploadManager, kMemManager)();
        g_Manager.store(manager, std::memory_order_release);
    }
    return *manager;
}

void RunAsyncUploadTimeSlice()
{
    // Does nothing while there is no device. The final 0 names no texture to stop at.
    if (GfxDevice* device = GetUncheckedGfxDevice())
        device->AsyncResourceUpload(GetQualitySettingsAsyncUploadTimeSlice(), GetQualitySettingsAsyncUploadBufferSize(), 0);
}

// ---- preparation ----

void CopyLevelForUpload(const AsyncUploadRequest& request, const uint8_t* source, AsyncUploadPreparedImage& destination, int image,
    int level, bool compressedCopy, bool filtering)
{
    // Empty sizes or missing memory leave the destination as it is.
    if (request.width == 0 || request.height == 0 || source == nullptr || destination.data == nullptr)
        return;
    // Sides halve per level but never drop below 1: level 7 of 256 x 64 is 2 x 1.
    const int dw = std::max(1, destination.width >> level), dh = std::max(1, destination.height >> level);
    // Skips the images before this one, then the levels before this one within its image.
    uint8_t* at = destination.data + CalculateMipMapChainSize(destination.width, destination.height, destination.format, level) +
        static_cast<size_t>(image) * destination.bytesPerImage;
    if (level >= destination.mipCount || image >= std::max(destination.imageCount, 1))
        return;
    TextureImageSource from;
    from.data = source;
    from.bytesPerImage = static_cast<size_t>(request.dataSize);
    from.width = request.width;
    from.height = request.height;
    from.imageCount = std::max(request.imageCount, 1);
    from.format = request.format;
    from.mipCount = std::max(request.GetMipCount(), 1);
    if (compressedCopy && IsCompressedTextureFormat(destination.format))
    {
        // Chooses the stored level that corresponds to the wanted size, but not beyond the last
        // one present: with three levels the index is at most 2.
        const int sourceLevel = std::min(Texture2D::CountMipLevelsBetween(from.width, from.height, dw, dh), from.mipCount - 1);
        const size_t offset = CalculateMipMapChainSize(from.width, from.height, from.format, sourceLevel);
        // The level must lie wholly within the bytes of one image; otherwise the copy would run
        // into the next image or past the data.
        if (offset + CalculateMipLevelSize(from.width, from.height, from.format, sourceLevel) > from.bytesPerImage)
            return;
        // Works on the compressed data directly and fills the destination size where the source
        // level is smaller.
        PadCompressedImage(destination.format, source + static_cast<size_t>(image) * from.bytesPerImage + offset,
            std::max(1, from.width >> sourceLevel), std::max(1, from.height >> sourceLevel), at, dw, dh, true);
        return;
    }
    // The view wraps the destination memory itself, so the extraction writes straight into the
    // staged image without a second copy.
    ImageRef view(dw, dh, static_cast<int32_t>(GetRowBytesFromWidthAndFormat(dw, destination.format)), destination.format, at);
    ExtractImageFromSource(from, view, filtering ? kBlitBilinear : kBlitCopy, true, image);
}

void PrepareFallbackImagesJob(AsyncUploadRequest* request)
{
    // Same choice of source as in Upload: decoded data if there is any, else the bytes read.
    const uint8_t* source = request->decodedData != nullptr ? request->decodedData : request->readBuffer;
    const int images = std::max(request->imageCount, 1);
    const bool usageSix = request->GetUsageMode() == 6;
    for (int image = 0; image < images; ++image)
        for (int level = 0; level < std::max(request->preparedS.mipCount, request->preparedP.mipCount); ++level)
        {
            // P is converted with filtering. S below takes the compressed path if its format is
            // compressed, and an unfiltered copy otherwise. The loop runs to the longer mip chain,
            // so each image checks its own level count.
            if (!usageSix && level < request->preparedP.mipCount)
                CopyLevelForUpload(*request, source, request->preparedP, image, level, false, true);
            if (level < request->preparedS.mipCount)
                CopyLevelForUpload(*request, source, request->preparedS, image, level, true, false);
        }
}

// ---- colour gamut ----

int GetActiveColorGamut()
{
    using namespace AsyncUploadManagerDetail;
    TimeManager* time = GetTimeManagerIfExists();
    // The result is kept for one frame. Without a time manager the frame is -1, so repeated calls
    // share one result until frames are counted or the cache is reset.
    const int frame = time != nullptr ? time->GetFrameCount() : -1;
    if (frame == g_CachedGamutFrame)
        return g_CachedGamut;
    int gamut = 0;
    // The order of the player's list is the order of preference: with {3, 1} and only 1 supported
    // the result is 1. Missing settings or no supported entry give 0.
    if (PlayerSettings* settings = GetPlayerSettingsIfExists())
        for (int32_t candidate : settings->m_ColorGamuts)
            if (IsColorGamutSupported(candidate))
            {
                gamut = candidate;
                break;
            }
    g_CachedGamutFrame = frame;
    g_CachedGamut = gamut;
    return gamut;
}

void ResetActiveColorGamutCache()
{
    // Only the frame needs resetting: the next call finds a mismatch and replaces the stored gamut
    // before using it.
    AsyncUploadManagerDetail::g_CachedGamutFrame = INT_MIN;
}
