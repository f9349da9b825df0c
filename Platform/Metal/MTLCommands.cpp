/*
 * Records Metal commands and imitates the effects that matter in memory, without running shaders.
 * Clears, store actions, resolves and blits are carried out at once on the encoding thread, while
 * draws and dispatches are only checked and logged with a snapshot of their bindings. A command
 * buffer gives out one open encoder at a time; once committed, it joins a shared list from which a
 * single background thread completes buffers in each queue's enqueue order. Completion runs the
 * handlers, then presents the drawables, then wakes waiters. Misuse is reported as a validation
 * error, and the offending command is usually dropped.
 */
#include "Platform/Metal/MTLCommands.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <thread>
#include <vector>

#include "Platform/Foundation/NSLog.h"

// ---- memory operations of passes and blits -------------------------------------------------------
namespace MTLCommandsDetail
{
// Converts by moving the bit fields and cutting the mantissa from 23 to 10 bits without rounding.
// 1.0 has a stored exponent of 127, which becomes 15 and gives 0x3C00.
uint16_t FloatToHalf(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    const uint32_t sign = (bits >> 16) & 0x8000u;
    const int32_t exponent = int32_t((bits >> 23) & 0xFF) - 127 + 15;
    const uint32_t mantissa = bits & 0x7FFFFFu;
    // Values below the smallest normal half, 2^-14, become a zero that keeps its sign; no
    // denormals are produced.
    if (exponent <= 0)
        return uint16_t(sign);
    // Anything from 65536 upwards becomes infinity: its exponent 16 + 15 reaches 31. NaN takes
    // this path too and also comes out as infinity.
    if (exponent >= 31)
        return uint16_t(sign | 0x7C00u);
    return uint16_t(sign | (uint32_t(exponent) << 10) | (mantissa >> 13));
}

double LinearToSRGB(double v)
{
    v = std::clamp(v, 0.0, 1.0);
    return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
}

uint8_t Unorm8(double v)
{
    // Rounds to nearest, with halves going up: 0.5 * 255 is 127.5 and becomes 128.
    return uint8_t(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

// The bytes of one texel of `format` holding the colour; false for formats the stand-in cannot clear.
bool EncodeColor(uint32_t format, const double color[4], uint8_t out[16])
{
    // Bytes beyond the format's own size stay zero, so all 16 are defined whatever the format.
    std::memset(out, 0, 16);
    const double r = color[0], g = color[1], b = color[2], a = color[3];
    auto putFloats = [&](int count) {
        const float values[4] = {float(r), float(g), float(b), float(a)};
        std::memcpy(out, values, size_t(count) * 4);
    };
    auto putHalfs = [&](int count) {
        const uint16_t values[4] = {FloatToHalf(float(r)), FloatToHalf(float(g)), FloatToHalf(float(b)), FloatToHalf(float(a))};
        std::memcpy(out, values, size_t(count) * 2);
    };
    switch (format)
    {
        case MTLPixelFormatA8Unorm: out[0] = Unorm8(a); return true;
        case MTLPixelFormatR8Unorm: out[0] = Unorm8(r); return true;
        case MTLPixelFormatRG8Unorm: out[0] = Unorm8(r); out[1] = Unorm8(g); return true;
        case MTLPixelFormatRGBA8Unorm: out[0] = Unorm8(r); out[1] = Unorm8(g); out[2] = Unorm8(b); out[3] = Unorm8(a); return true;
        case MTLPixelFormatRGBA8Unorm_sRGB:
            // Only the colour channels go through the sRGB curve; alpha is stored linearly.
            out[0] = Unorm8(LinearToSRGB(r)); out[1] = Unorm8(LinearToSRGB(g)); out[2] = Unorm8(LinearToSRGB(b)); out[3] = Unorm8(a);
            return true;
        case MTLPixelFormatBGRA8Unorm: out[0] = Unorm8(b); out[1] = Unorm8(g); out[2] = Unorm8(r); out[3] = Unorm8(a); return true;
        case MTLPixelFormatBGRA8Unorm_sRGB:
            out[0] = Unorm8(LinearToSRGB(b)); out[1] = Unorm8(LinearToSRGB(g)); out[2] = Unorm8(LinearToSRGB(r)); out[3] = Unorm8(a);
            return true;
        case MTLPixelFormatR32Float: putFloats(1); return true;
        case MTLPixelFormatRG32Float: putFloats(2); return true;
        case MTLPixelFormatRGBA32Float: putFloats(4); return true;
        case MTLPixelFormatR16Float: putHalfs(1); return true;
        case MTLPixelFormatRG16Float: putHalfs(2); return true;
        case MTLPixelFormatRGBA16Float: putHalfs(4); return true;
        default: return false;
    }
}

// Every sample of every plane (or the one depth plane) of an attachment's level and slice.
void FillAttachment(MTLTexture* texture, uint32_t level, uint32_t slice, int32_t depthPlane, const uint8_t* texel, uint32_t texelBytes,
    uint32_t texelOffset, uint32_t writeBytes)
{
    uint8_t* image = texture->SliceBytes(level, slice);
    if (image == nullptr)
        return;
    // The walk advances by the full texel size even when fewer bytes are written. That lets a
    // depth or stencil clear touch its own part of a combined texel and leave the rest alone.
    const uint32_t stride = MTLGetPixelFormatInfo(texture->PixelFormat()).bytesPerBlock;
    // A slice holds its samples one after another, each with all of its depth planes. Dividing by
    // both counts gives one plane, so with 4 samples and depth 1, sample 2 starts at 2 *
    // planeBytes.
    const size_t planeBytes = texture->LevelSliceBytes(level) / texture->SampleCount() / texture->LevelDepth(level);
    const uint32_t planes = texture->LevelDepth(level);
    for (uint32_t s = 0; s < texture->SampleCount(); ++s)
        for (uint32_t z = 0; z < planes; ++z)
        {
            // A negative depthPlane selects every plane; otherwise only the one that matches is
            // filled, in each sample.
            if (depthPlane >= 0 && z != uint32_t(depthPlane))
                continue;
            uint8_t* plane = image + (size_t(s) * planes + z) * planeBytes;
            for (size_t p = 0; p + stride <= planeBytes; p += stride)
                std::memcpy(plane + p + texelOffset, texel, std::min(writeBytes, texelBytes));
        }
}

void ClearColor(const MTLRenderPassColorAttachmentDescriptor& a)
{
    uint8_t texel[16];
    if (!EncodeColor(a.texture->PixelFormat(), a.clearColor, texel))
    {
        MTLReportValidationError("clear of colour format %u is not supported by the stand-in", a.texture->PixelFormat());
        return;
    }
    const uint32_t bytes = MTLGetPixelFormatInfo(a.texture->PixelFormat()).bytesPerBlock;
    // A pass renders to one plane of a 3D texture, so only that plane is cleared. For other types
    // -1 fills the slice.
    FillAttachment(a.texture.Get(), a.level, a.slice, a.texture->TextureType() == MTLTextureType3D ? int32_t(a.depthPlane) : -1, texel,
        bytes, 0, bytes);
}

void ClearDepth(MTLTexture* texture, const MTLRenderPassDepthAttachmentDescriptor& a)
{
    const uint32_t format = texture->PixelFormat();
    uint8_t texel[4];
    uint32_t size = 4;
    if (format == MTLPixelFormatDepth32Float || format == MTLPixelFormatDepth32Float_Stencil8)
    {
        // Float depth is stored as given, while the normalised formats below clamp to 0..1 first.
        const float depth = float(a.clearDepth);
        std::memcpy(texel, &depth, 4);
    }
    else if (format == MTLPixelFormatDepth16Unorm)
    {
        // Scales to the full 16-bit range and rounds: 0.5 * 65535 is 32767.5 and becomes 32768.
        const uint16_t depth = uint16_t(std::lround(std::clamp(a.clearDepth, 0.0, 1.0) * 65535.0));
        std::memcpy(texel, &depth, 2);
        size = 2;
    }
    else if (format == MTLPixelFormatDepth24Unorm_Stencil8)
    {
        // Depth takes the low three bytes of the texel on a little-endian machine. Copying only 3
        // leaves the fourth byte, the stencil, untouched.
        const uint32_t depth = uint32_t(std::lround(std::clamp(a.clearDepth, 0.0, 1.0) * 16777215.0));
        std::memcpy(texel, &depth, 3);
        size = 3;
    }
    else
    {
        MTLReportValidationError("depth attachment of format %u is not a depth format", format);
        return;
    }
    FillAttachment(texture, a.level, a.slice, -1, texel, size, 0, size);
}

void ClearStencil(MTLTexture* texture, const MTLRenderPassStencilAttachmentDescriptor& a)
{
    const uint32_t format = texture->PixelFormat();
    // Only the low 8 bits of the clear value count: 0x1FF clears to 0xFF.
    const uint8_t stencil = uint8_t(a.clearStencil);
    // The stencil byte sits right behind the depth that ClearDepth writes: after 4 bytes in the
    // float format, after 3 in the 24-bit one, and at the start in a stencil-only format. The two
    // functions must agree on this layout.
    const uint32_t offset = format == MTLPixelFormatDepth32Float_Stencil8 ? 4 : (format == MTLPixelFormatDepth24Unorm_Stencil8 ? 3 : 0);
    if (!MTLGetPixelFormatInfo(format).stencil)
    {
        MTLReportValidationError("stencil attachment of format %u has no stencil", format);
        return;
    }
    FillAttachment(texture, a.level, a.slice, -1, &stencil, 1, offset, 1);
}

// Overwrites discarded contents with a repeating four-byte pattern, so code that reads an
// attachment after its pass gave it up gets the pattern and not the old pixels.
void Poison(MTLTexture* texture, uint32_t level, uint32_t slice)
{
    uint8_t* image = texture->SliceBytes(level, slice);
    if (image == nullptr)
        return;
    const size_t bytes = texture->LevelSliceBytes(level);
    for (size_t i = 0; i < bytes; ++i)
        image[i] = kMTLPoisonPattern[i % 4];
}

// Averages the samples of each texel into the single-sample resolve level (depth and formats
// that cannot be averaged take sample 0).
void Resolve(const MTLRenderPassAttachmentDescriptor& a, bool average)
{
    MTLTexture* source = a.texture.Get();
    MTLTexture* target = a.resolveTexture.Get();
    uint8_t* from = source->SliceBytes(a.level, a.slice);
    uint8_t* to = target->SliceBytes(a.resolveLevel, a.resolveSlice);
    // The size of one sample's worth of the slice. Samples lie one after another, so sample s of
    // the byte at i is found at s * sampleBytes + i.
    const size_t sampleBytes = source->LevelSliceBytes(a.level) / source->SampleCount();
    // Source and target must have the same format and the same bytes per sample, because the loops
    // below copy or average position by position with no conversion or scaling.
    if (from == nullptr || to == nullptr || sampleBytes != target->LevelSliceBytes(a.resolveLevel) / target->SampleCount() ||
        target->SampleCount() != 1 || source->PixelFormat() != target->PixelFormat())
    {
        MTLReportValidationError("resolve texture \"%s\" does not match attachment \"%s\"", target->Label().c_str(), source->Label().c_str());
        return;
    }
    const uint32_t samples = source->SampleCount();
    const uint8_t kind = MTLGetPixelFormatInfo(source->PixelFormat()).componentKind;
    // Sample 0 comes first in memory, so taking it alone is a copy of the first sampleBytes.
    if (!average || kind == 2)
        std::memcpy(to, from, sampleBytes);
    else if (kind == 0)
        for (size_t i = 0; i < sampleBytes; ++i)
        {
            // Averages byte by byte and adds half the sample count to round to nearest. Four
            // samples of 0, 0, 255 and 255 sum to 510, and (510 + 2) / 4 gives 128.
            uint32_t sum = 0;
            for (uint32_t s = 0; s < samples; ++s)
                sum += from[s * sampleBytes + i];
            to[i] = uint8_t((sum + samples / 2) / samples);
        }
    else
        for (size_t i = 0; i + 4 <= sampleBytes; i += 4)
        {
            float sum = 0.0f;
            for (uint32_t s = 0; s < samples; ++s)
            {
                float v;
                // Floats go through memcpy because the slice is plain bytes and must not be read
                // through a float pointer.
                std::memcpy(&v, from + s * sampleBytes + i, 4);
                sum += v;
            }
            sum /= float(samples);
            std::memcpy(to + i, &sum, 4);
        }
    // The target inherits the drawn mark, so a resolve of a pass that was only cleared does not
    // count as drawn.
    target->SetDrawn(source->IsDrawn());
}

void StoreAttachment(const MTLRenderPassAttachmentDescriptor& a, bool average)
{
    MTLTexture* texture = a.texture.Get();
    // The plain store action needs no work, since clears have already written to the texture's own
    // memory.
    switch (a.storeAction)
    {
        case MTLStoreActionDontCare: Poison(texture, a.level, a.slice); break;
        case MTLStoreActionMultisampleResolve:
            // The resolve must run before the poisoning, which wipes the samples it reads. This
            // action keeps only the resolved result.
            if (a.resolveTexture)
                Resolve(a, average);
            Poison(texture, a.level, a.slice);
            break;
        case MTLStoreActionStoreAndMultisampleResolve:
            if (a.resolveTexture)
                Resolve(a, average);
            break;
        default: break;
    }
}

// Expects an attachment that has a texture. It goes through all the checks without stopping at the
// first failure, so one call can report several problems; `which` and `index` serve only the
// messages.
bool CheckAttachment(const MTLRenderPassAttachmentDescriptor& a, const char* which, uint32_t index)
{
    MTLTexture* t = a.texture.Get();
    bool ok = true;
    // Unknown usage (a system without the usage property) permits every use.
    if (t->Usage() != MTLTextureUsageUnknown && (t->Usage() & MTLTextureUsageRenderTarget) == 0)
    {
        MTLReportValidationError("%s attachment %u (\"%s\") lacks render-target usage", which, index, t->Label().c_str());
        ok = false;
    }
    // The order of the tests matters: a level beyond the last one ends the expression before
    // LevelDepth is asked about it.
    if (a.level >= t->MipmapLevelCount() || a.slice >= t->SliceCount() || a.depthPlane >= t->LevelDepth(a.level))
    {
        MTLReportValidationError("%s attachment %u: level %u, slice %u or depth plane %u outside texture \"%s\"", which, index, a.level,
            a.slice, a.depthPlane, t->Label().c_str());
        ok = false;
    }
    if (a.storeAction == MTLStoreActionMultisampleResolve || a.storeAction == MTLStoreActionStoreAndMultisampleResolve)
    {
        // A resolve needs somewhere to write and at least two samples to read; a single-sampled
        // texture is refused here.
        if (!a.resolveTexture || t->SampleCount() < 2)
        {
            MTLReportValidationError("%s attachment %u: a resolve store action needs a multisampled texture and a resolve texture", which, index);
            ok = false;
        }
    }
    return ok;
}
} // namespace MTLCommandsDetail

// ---- the stand-in GPU ----------------------------------------------------------------------------
struct MTLStandInGPU
{
    // Guards the list, the counters and the flags below. Everything that changes what the thread
    // may do next is followed by a notify on `changed`.
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<MTLCommandBuffer*> enqueued; // enqueue order; committed ones hold a reference
    // Buffers committed but not yet fully completed. The one being completed still counts,
    // although it has left the list.
    int pendingCommitted = 0;
    bool held = false;
    // How many completions may still pass while `held` is set. Without a hold the count is neither
    // tested nor spent.
    int credits = 0;
    bool stopping = false;
    bool processing = false; // a popped buffer is completing outside the lock
    std::thread thread;

    static MTLStandInGPU& Get()
    {
        static MTLStandInGPU gpu;
        return gpu;
    }

    ~MTLStandInGPU()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Set under the mutex so that the thread cannot miss it between testing its condition
            // and going to sleep. The thread leaves at its next check, even if committed buffers
            // are still listed.
            stopping = true;
        }
        changed.notify_all();
        if (thread.joinable())
            thread.join();
    }

    // The first committed buffer whose queue has no earlier buffer still waiting for its commit:
    // each queue completes in its own enqueue order, and one queue's open buffer never holds up
    // another queue. Ignores the completion hold.
    std::deque<MTLCommandBuffer*>::iterator NextCommitted()
    {
        // Queues seen so far whose earliest listed buffer is still open. With A1 open, B1
        // committed and A2 committed, A1 puts queue A here and B1 is returned; A2 has to wait for
        // A1 to be committed or released.
        std::vector<MTLCommandQueue*> waitingQueues;
        for (auto it = enqueued.begin(); it != enqueued.end(); ++it)
        {
            MTLCommandQueue* queue = (*it)->Queue();
            if (std::find(waitingQueues.begin(), waitingQueues.end(), queue) != waitingQueues.end())
                continue;
            if ((*it)->Status() == MTLCommandBufferStatusCommitted)
                return it;
            waitingQueues.push_back(queue);
        }
        return enqueued.end();
    }

    bool NextReady() { return (!held || credits > 0) && NextCommitted() != enqueued.end(); }

    // Caller holds the mutex.
    void StartLocked()
    {
        // The thread starts with the first commit and then serves all queues until the process
        // ends.
        if (!thread.joinable())
            thread = std::thread([this] { Run(); });
    }

    void Run()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;)
        {
            changed.wait(lock, [this] { return stopping || NextReady(); });
            if (stopping)
                return;
            // Each completion under a hold uses up one credit, so releasing 2 with three buffers
            // waiting completes two and leaves the third pending.
            if (held)
                --credits;
            auto next = NextCommitted();
            MTLCommandBuffer* buffer = *next;
            // The buffer leaves the list while the lock is still held, so the iterator is valid.
            // It must be gone before the last reference can go.
            enqueued.erase(next);
            processing = true;
            // The lock must be open from here to lock.lock(). Handlers may commit further buffers,
            // and the destructor that Release can trigger takes this same mutex, which is not
            // recursive.
            lock.unlock();
            buffer->Complete();
            // Balances the Retain made in Commit and may destroy the buffer, so it must not be
            // used after this.
            buffer->Release();
            lock.lock();
            // Counted down only after handlers and presentation are done, so a waiter in
            // MTLStandInWaitIdle that sees zero also sees their effects.
            --pendingCommitted;
            processing = false;
            changed.notify_all();
        }
    }
};

void MTLStandInHoldCompletion(bool hold)
{
    MTLStandInGPU& gpu = MTLStandInGPU::Get();
    {
        std::lock_guard<std::mutex> lock(gpu.mutex);
        gpu.held = hold;
        // Both starting and ending a hold discard leftover credits, so credits granted earlier do
        // not leak into a new hold.
        gpu.credits = 0;
    }
    gpu.changed.notify_all();
}

void MTLStandInReleaseCompletions(int count)
{
    MTLStandInGPU& gpu = MTLStandInGPU::Get();
    {
        std::lock_guard<std::mutex> lock(gpu.mutex);
        // Credits add up: releasing 1 and then 2 lets three completions through. Call it after the
        // hold begins, since setting the hold resets the count.
        gpu.credits += count;
    }
    gpu.changed.notify_all();
}

void MTLStandInWaitIdle()
{
    MTLStandInGPU& gpu = MTLStandInGPU::Get();
    std::unique_lock<std::mutex> lock(gpu.mutex);
    // Waits until nothing is pending or nothing more can complete, so it does not hang on a held
    // GPU. It must not be called from a completion handler: `processing` stays set until that
    // handler returns, and the wait would not end.
    gpu.changed.wait(lock, [&] {
        if (gpu.pendingCommitted == 0)
            return true;
        if (gpu.processing)
            return false;
        // Blocked for good: held without credits, or every committed buffer waits behind an
        // earlier buffer of its queue that was never committed.
        return !gpu.NextReady();
    });
}

int MTLStandInPendingCompletions()
{
    MTLStandInGPU& gpu = MTLStandInGPU::Get();
    std::lock_guard<std::mutex> lock(gpu.mutex);
    return gpu.pendingCommitted;
}

// ---- queue and command buffer --------------------------------------------------------------------
NSRef<MTLCommandBuffer> MTLCommandQueue::CommandBuffer()
{
    // The profile can make the queue refuse buffers, so callers must be ready for null.
    if (GetMTLStandInProfile().refuseCommandBuffers)
        return nullptr;
    return NSRef<MTLCommandBuffer>::Adopt(new MTLCommandBuffer(this));
}

MTLCommandBuffer::MTLCommandBuffer(MTLCommandQueue* queue) : MTLObject("MTLCommandBuffer"), m_Queue(queue)
{
}

MTLCommandBuffer::~MTLCommandBuffer()
{
    MTLStandInGPU& gpu = MTLStandInGPU::Get();
    std::lock_guard<std::mutex> lock(gpu.mutex);
    // The list holds plain pointers, and a buffer that was enqueued but not committed has no
    // reference from it. Its entry must be taken out here, or the thread would later read a
    // destroyed object.
    auto it = std::find(gpu.enqueued.begin(), gpu.enqueued.end(), this);
    if (it != gpu.enqueued.end())
    {
        // Released without commit: later buffers no longer wait for it.
        gpu.enqueued.erase(it);
        gpu.changed.notify_all();
    }
}

void MTLCommandBuffer::Enqueue()
{
    MTLStandInGPU& gpu = MTLStandInGPU::Get();
    std::lock_guard<std::mutex> lock(gpu.mutex);
    // Tested under the lock, so a second call keeps the first position. Enqueueing A, then
    // committing B and then A on one queue still completes A before B.
    if (Status() != MTLCommandBufferStatusNotEnqueued)
        return;
    gpu.enqueued.push_back(this);
    m_Status.store(MTLCommandBufferStatusEnqueued, std::memory_order_release);
}

void MTLCommandBuffer::Commit()
{
    // This and the later comparisons rely on the status values rising through the life of a
    // buffer: everything from Committed on counts as closed for changes.
    if (Status() >= MTLCommandBufferStatusCommitted)
    {
        MTLReportValidationError("commit of command buffer \"%s\" that was already committed", Label().c_str());
        return;
    }
    if (m_OpenEncoder != nullptr)
    {
        MTLReportValidationError("commit of command buffer \"%s\" with an encoder still open", Label().c_str());
        // The commit goes ahead after the report. The forgotten encoder is detached, and CheckOpen
        // turns down its later commands because the buffer is committed.
        m_OpenEncoder = nullptr;
    }
    // Must run before the lock below, because it takes the same mutex. It does nothing if the
    // buffer was enqueued earlier.
    Enqueue();
    MTLStandInGPU& gpu = MTLStandInGPU::Get();
    {
        std::lock_guard<std::mutex> lock(gpu.mutex);
        // Lets the caller drop its own reference straight after the commit; the thread gives this
        // one back once the buffer has completed.
        Retain(); // held until completion
        ++gpu.pendingCommitted;
        // The status changes under the mutex together with the counter, as the thread reads it
        // while choosing the next buffer.
        m_Status.store(MTLCommandBufferStatusCommitted, std::memory_order_release);
        gpu.StartLocked();
    }
    gpu.changed.notify_all();
}

void MTLCommandBuffer::Complete()
{
    // The recorded commands are not executed here: their memory effects took place during
    // encoding, so the buffer passes straight through both states.
    m_Status.store(MTLCommandBufferStatusScheduled, std::memory_order_release);
    m_Status.store(MTLCommandBufferStatusCompleted, std::memory_order_release);
    // The status already reads Completed when the handlers run, but waiters are still asleep. A
    // handler that calls WaitUntilCompleted on its own buffer would therefore block for good.
    for (auto& handler : m_Handlers)
        handler(this);
    for (NSRef<MTLDrawable>& drawable : m_Drawables)
    {
        // The presented mark is set before the callback, which may return the drawable to its
        // layer. From then on the drawable can be handed out again with its marks cleared.
        drawable->m_Presented.store(true, std::memory_order_release);
        if (drawable->m_OnPresented)
            drawable->m_OnPresented(drawable.Get());
    }
    {
        std::lock_guard<std::mutex> lock(m_WaitMutex);
        // Set last and under the wait mutex, so anyone woken by it finds handlers and presentation
        // finished.
        m_Done = true;
    }
    m_WaitCondition.notify_all();
}

void MTLCommandBuffer::WaitUntilCompleted()
{
    // Without a commit nothing would ever set m_Done, so the call reports and returns. For a
    // committed buffer whose completion is held, it blocks until the hold lets it through.
    if (Status() < MTLCommandBufferStatusCommitted)
    {
        MTLReportValidationError("waitUntilCompleted on command buffer \"%s\" that was never committed", Label().c_str());
        return;
    }
    std::unique_lock<std::mutex> lock(m_WaitMutex);
    m_WaitCondition.wait(lock, [this] { return m_Done; });
}

void MTLCommandBuffer::AddCompletedHandler(std::function<void(MTLCommandBuffer*)> handler)
{
    // The completing thread walks the handler list without a lock, so the list must not change
    // once the buffer is committed.
    if (Status() >= MTLCommandBufferStatusCommitted)
    {
        MTLReportValidationError("addCompletedHandler: on command buffer \"%s\" after commit", Label().c_str());
        return;
    }
    m_Handlers.push_back(std::move(handler));
}

void MTLCommandBuffer::PresentDrawable(MTLDrawable* drawable)
{
    if (drawable == nullptr)
        return;
    if (Status() >= MTLCommandBufferStatusCommitted)
    {
        MTLReportValidationError("presentDrawable: on command buffer \"%s\" after commit", Label().c_str());
        return;
    }
    // The exchange claims the drawable in one step, so of two competing calls only one goes on.
    // The claim stands even if the buffer is not committed afterwards.
    if (drawable->m_Scheduled.exchange(true) || drawable->IsPresented())
    {
        MTLReportValidationError("presentDrawable: drawable presented twice");
        return;
    }
    // The reference keeps the drawable alive until completion presents it; the log entry below
    // stores only its address.
    m_Drawables.push_back(NSRef<MTLDrawable>(drawable));
    m_Log.push_back(MTLCommandRecord{"presentDrawable", {}, {drawable}, nullptr});
}

// The shared gate for all three encoder kinds. It must pass before an encoder is built, because
// the encoder's constructor registers itself as the open one without checking.
bool MTLCommandBuffer::BeginEncoder(const char* kind)
{
    if (Status() >= MTLCommandBufferStatusCommitted)
    {
        MTLReportValidationError("%s encoder on command buffer \"%s\" after commit", kind, Label().c_str());
        return false;
    }
    if (m_OpenEncoder != nullptr)
    {
        MTLReportValidationError("%s encoder while another encoder of command buffer \"%s\" is open", kind, Label().c_str());
        return false;
    }
    // A refusal set in the profile is silent: the caller gets a null encoder and no validation
    // error.
    return !GetMTLStandInProfile().refuseEncoders;
}

NSRef<MTLRenderCommandEncoder> MTLCommandBuffer::RenderCommandEncoderWithDescriptor(const MTLRenderPassDescriptor* descriptor)
{
    if (descriptor == nullptr || !BeginEncoder("render"))
        return nullptr;
    return NSRef<MTLRenderCommandEncoder>::Adopt(new MTLRenderCommandEncoder(this, *descriptor));
}

NSRef<MTLBlitCommandEncoder> MTLCommandBuffer::BlitCommandEncoder()
{
    if (!BeginEncoder("blit"))
        return nullptr;
    return NSRef<MTLBlitCommandEncoder>::Adopt(new MTLBlitCommandEncoder(this));
}

NSRef<MTLComputeCommandEncoder> MTLCommandBuffer::ComputeCommandEncoder()
{
    if (!BeginEncoder("compute"))
        return nullptr;
    return NSRef<MTLComputeCommandEncoder>::Adopt(new MTLComputeCommandEncoder(this));
}

// ---- encoders ------------------------------------------------------------------------------------
MTLCommandEncoder::MTLCommandEncoder(const char* className, MTLCommandBuffer* commandBuffer)
    : MTLObject(className), m_CommandBuffer(commandBuffer)
{
    // The encoder holds the command buffer, so its checks and its log stay usable even if the
    // caller releases the buffer first.
    m_CommandBuffer->Retain();
    m_CommandBuffer->m_OpenEncoder = this;
    ++m_CommandBuffer->m_EncoderCount;
    // The class name becomes the log entry that marks where this encoder's commands begin.
    Record(className);
}

MTLCommandEncoder::~MTLCommandEncoder()
{
    if (!m_Ended)
    {
        MTLReportValidationError("%s released without endEncoding", ClassName());
        // Clears the slot only if it still points here, since a commit may already have detached
        // this encoder. OnEnd does not run on this path, so no store action is applied.
        if (m_CommandBuffer->m_OpenEncoder == this)
            m_CommandBuffer->m_OpenEncoder = nullptr;
    }
    m_CommandBuffer->Release();
}

// Every command calls this first. The second test catches an encoder that was left open when its
// buffer was committed.
bool MTLCommandEncoder::CheckOpen(const char* command)
{
    if (m_Ended)
    {
        MTLReportValidationError("%s on %s after endEncoding", command, ClassName());
        return false;
    }
    if (m_CommandBuffer->Status() >= MTLCommandBufferStatusCommitted)
    {
        MTLReportValidationError("%s on %s of a committed command buffer", command, ClassName());
        return false;
    }
    return true;
}

void MTLCommandEncoder::Record(const char* name, std::vector<int64_t> args, std::vector<const void*> objects,
    std::shared_ptr<const MTLBoundState> state)
{
    // All encoders of a buffer append to the same log, so it holds their commands in encoding
    // order.
    m_CommandBuffer->m_Log.push_back(MTLCommandRecord{name, std::move(args), std::move(objects), std::move(state)});
}

void MTLCommandEncoder::BindTexture(int stage, MTLTexture* texture, uint32_t index, const char* command)
{
    if (!CheckOpen(command))
        return;
    if (index >= kMTLMaxTextureBindings)
        return MTLReportValidationError("%s: texture index %u is not below %u", command, index, kMTLMaxTextureBindings);
    // `stage` is 0 for vertex, 1 for fragment and 2 for compute. A null texture is accepted and
    // clears the slot, and it is logged like any other binding.
    m_State.textures[stage][index] = texture;
    Record(command, {index}, {texture});
}

void MTLCommandEncoder::BindSampler(int stage, NSObject* sampler, uint32_t index, const char* command)
{
    if (!CheckOpen(command))
        return;
    // An index out of range is reported and leaves the earlier bindings alone, as it would
    // otherwise write past the array.
    if (index >= kMTLMaxSamplerBindings)
        return MTLReportValidationError("%s: sampler index %u is not below %u", command, index, kMTLMaxSamplerBindings);
    m_State.samplers[stage][index] = sampler;
    Record(command, {index}, {sampler});
}

void MTLCommandEncoder::EndEncoding()
{
    if (!CheckOpen("endEncoding"))
        return;
    // The store actions run while the encoder still counts as open. After m_Ended is set, a second
    // endEncoding is reported and cannot apply them again.
    OnEnd();
    Record("endEncoding");
    m_Ended = true;
    if (m_CommandBuffer->m_OpenEncoder == this)
        m_CommandBuffer->m_OpenEncoder = nullptr;
}

MTLRenderCommandEncoder::MTLRenderCommandEncoder(MTLCommandBuffer* commandBuffer, const MTLRenderPassDescriptor& d)
    : MTLCommandEncoder("MTLRenderCommandEncoder", commandBuffer), m_Descriptor(MakeNSRef<MTLRenderPassDescriptor>())
{
    using namespace MTLCommandsDetail;
    // The encoder keeps the attachments as they were when it began.
    for (uint32_t i = 0; i < kMTLMaxColorAttachments; ++i)
        if (d.colorAttachments[i] && d.colorAttachments[i]->texture)
        {
            // A copy of its own, so the caller may change or reuse its descriptor while this pass
            // is still being encoded. Attachments without a texture are left out, which lets the
            // rest of the encoder take the texture for granted.
            auto copy = MakeNSRef<MTLRenderPassColorAttachmentDescriptor>();
            const MTLRenderPassColorAttachmentDescriptor& a = *d.colorAttachments[i];
            static_cast<MTLRenderPassAttachmentDescriptor&>(*copy).texture = a.texture;
            copy->level = a.level, copy->slice = a.slice, copy->depthPlane = a.depthPlane;
            copy->loadAction = a.loadAction, copy->storeAction = a.storeAction, copy->resolveTexture = a.resolveTexture;
            copy->resolveLevel = a.resolveLevel, copy->resolveSlice = a.resolveSlice, copy->resolveDepthPlane = a.resolveDepthPlane;
            std::copy(a.clearColor, a.clearColor + 4, copy->clearColor);
            m_Descriptor->colorAttachments[i] = copy;
        }
    // Copies the fields that depth and stencil attachments share; each one's clear value is added
    // separately.
    auto copyBase = [](MTLRenderPassAttachmentDescriptor& to, const MTLRenderPassAttachmentDescriptor& from) {
        to.texture = from.texture, to.level = from.level, to.slice = from.slice, to.depthPlane = from.depthPlane;
        to.loadAction = from.loadAction, to.storeAction = from.storeAction, to.resolveTexture = from.resolveTexture;
        to.resolveLevel = from.resolveLevel, to.resolveSlice = from.resolveSlice, to.resolveDepthPlane = from.resolveDepthPlane;
    };
    if (d.depthAttachment && d.depthAttachment->texture)
    {
        m_Descriptor->depthAttachment = MakeNSRef<MTLRenderPassDepthAttachmentDescriptor>();
        copyBase(*m_Descriptor->depthAttachment, *d.depthAttachment);
        m_Descriptor->depthAttachment->clearDepth = d.depthAttachment->clearDepth;
    }
    if (d.stencilAttachment && d.stencilAttachment->texture)
    {
        m_Descriptor->stencilAttachment = MakeNSRef<MTLRenderPassStencilAttachmentDescriptor>();
        copyBase(*m_Descriptor->stencilAttachment, *d.stencilAttachment);
        m_Descriptor->stencilAttachment->clearStencil = d.stencilAttachment->clearStencil;
    }

    // Validation, then the load actions.
    bool any = false;
    // Load actions are applied right here, when the encoder is created, and not at commit. A clear
    // is visible in the texture's memory as soon as the constructor returns.
    for (uint32_t i = 0; i < kMTLMaxColorAttachments; ++i)
        if (const auto& a = m_Descriptor->colorAttachments[i])
        {
            if (!CheckAttachment(*a, "colour", i))
            {
                // A rejected attachment is dropped, so later checks and store actions see only
                // valid ones. `a` refers to this same slot and is null from here on, hence the
                // continue.
                m_Descriptor->colorAttachments[i] = nullptr;
                continue;
            }
            // The first valid colour attachment, or else the depth attachment, sets the pass size
            // at its mip level. SetScissorRect checks against it.
            if (!any)
                m_Width = a->texture->LevelWidth(a->level), m_Height = a->texture->LevelHeight(a->level);
            any = true;
            if (a->loadAction == MTLLoadActionClear)
            {
                ClearColor(*a);
                // A clear resets the drawn mark, and the first accepted draw sets it again, which
                // tells a texture that was only cleared from one with content.
                a->texture->SetDrawn(false);
            }
        }
    if (auto& a = m_Descriptor->depthAttachment)
    {
        if (!CheckAttachment(*a, "depth", 0))
            a = nullptr;
        else
        {
            if (!any)
                m_Width = a->texture->LevelWidth(a->level), m_Height = a->texture->LevelHeight(a->level);
            any = true;
            if (a->loadAction == MTLLoadActionClear)
            {
                ClearDepth(a->texture.Get(), *a);
                a->texture->SetDrawn(false);
            }
        }
    }
    if (auto& a = m_Descriptor->stencilAttachment)
    {
        if (!CheckAttachment(*a, "stencil", 0))
            a = nullptr;
        else if (a->loadAction == MTLLoadActionClear)
            ClearStencil(a->texture.Get(), *a);
    }
    // Stencil does not set `any`, so a pass with nothing but a stencil attachment is reported as
    // well.
    if (!any)
        MTLReportValidationError("render pass without colour or depth attachments");
}

void MTLRenderCommandEncoder::OnEnd()
{
    using namespace MTLCommandsDetail;
    for (const auto& a : m_Descriptor->colorAttachments)
        if (a)
            StoreAttachment(*a, true);
    if (m_Descriptor->depthAttachment)
        StoreAttachment(*m_Descriptor->depthAttachment, false);
    const auto& depth = m_Descriptor->depthAttachment;
    // A combined depth-stencil texture is stored once, under the depth attachment's action. A
    // second pass over it would resolve from samples that the first may just have poisoned.
    if (m_Descriptor->stencilAttachment && (!depth || m_Descriptor->stencilAttachment->texture != depth->texture))
        StoreAttachment(*m_Descriptor->stencilAttachment, false);
}

void MTLRenderCommandEncoder::SetRenderPipelineState(MTLRenderPipelineState* state)
{
    if (!CheckOpen("setRenderPipelineState"))
        return;
    m_Pipeline = state;
    // The reference keeps the pipeline alive for the checks of later draws, which go through the
    // plain pointer. m_State carries it into each draw's snapshot.
    m_PipelineRef = NSRef<MTLRenderPipelineState>(state);
    m_State.pipeline = state;
    Record("setRenderPipelineState", {}, {state});
}

void MTLRenderCommandEncoder::SetDepthStencilState(NSObject* state)
{
    if (!CheckOpen("setDepthStencilState"))
        return;
    m_State.depthStencil = state;
    Record("setDepthStencilState", {}, {state});
}

// Binds for stage 0 (vertex) or 1 (fragment). A rejected call changes nothing, so the slot keeps
// its earlier buffer and offset.
void MTLRenderCommandEncoder::BindBuffer(int stage, MTLBuffer* buffer, uint64_t offset, uint32_t index, const char* command)
{
    if (!CheckOpen(command))
        return;
    if (index >= kMTLMaxBufferBindings)
    {
        MTLReportValidationError("%s: buffer index %u is not below %u", command, index, kMTLMaxBufferBindings);
        return;
    }
    // The offset must lie inside the buffer: with 256 bytes, 255 is accepted and 256 is reported.
    // A null buffer skips the test and unbinds the slot.
    if (buffer != nullptr && offset >= buffer->Length())
    {
        MTLReportValidationError("%s: offset %llu outside buffer \"%s\" of %zu bytes", command, (unsigned long long)offset,
            buffer->Label().c_str(), buffer->Length());
        return;
    }
    m_State.buffers[stage][index] = buffer;
    m_State.bufferOffsets[stage][index] = offset;
    Record(command, {int64_t(offset), index}, {buffer});
}

void MTLRenderCommandEncoder::SetVertexBuffer(MTLBuffer* buffer, uint64_t offset, uint32_t index)
{
    BindBuffer(0, buffer, offset, index, "setVertexBuffer");
}

void MTLRenderCommandEncoder::SetFragmentBuffer(MTLBuffer* buffer, uint64_t offset, uint32_t index)
{
    BindBuffer(1, buffer, offset, index, "setFragmentBuffer");
}

void MTLRenderCommandEncoder::SetVertexBufferOffset(uint64_t offset, uint32_t index)
{
    // Tested here although BindBuffer tests it too, because the bound buffer is looked up with
    // this index before BindBuffer is called.
    if (index >= kMTLMaxBufferBindings)
    {
        MTLReportValidationError("setVertexBufferOffset: buffer index %u is not below %u", index, kMTLMaxBufferBindings);
        return;
    }
    // Rebinds the buffer already in the slot with the new offset, so the same range check applies.
    // With nothing bound, null is passed on and only the offset is recorded.
    BindBuffer(0, static_cast<MTLBuffer*>(const_cast<void*>(m_State.buffers[0][index])), offset, index, "setVertexBufferOffset");
}

void MTLRenderCommandEncoder::SetFragmentBufferOffset(uint64_t offset, uint32_t index)
{
    // The same early test as for the vertex stage: the index is used for the lookup before
    // BindBuffer can check it.
    if (index >= kMTLMaxBufferBindings)
    {
        MTLReportValidationError("setFragmentBufferOffset: buffer index %u is not below %u", index, kMTLMaxBufferBindings);
        return;
    }
    BindBuffer(1, static_cast<MTLBuffer*>(const_cast<void*>(m_State.buffers[1][index])), offset, index, "setFragmentBufferOffset");
}

void MTLRenderCommandEncoder::SetVertexTexture(MTLTexture* texture, uint32_t index)
{
    BindTexture(0, texture, index, "setVertexTexture");
}

void MTLRenderCommandEncoder::SetFragmentTexture(MTLTexture* texture, uint32_t index)
{
    BindTexture(1, texture, index, "setFragmentTexture");
}

void MTLRenderCommandEncoder::SetVertexSamplerState(NSObject* sampler, uint32_t index)
{
    BindSampler(0, sampler, index, "setVertexSamplerState");
}

void MTLRenderCommandEncoder::SetFragmentSamplerState(NSObject* sampler, uint32_t index)
{
    BindSampler(1, sampler, index, "setFragmentSamplerState");
}

void MTLRenderCommandEncoder::SetViewport(double x, double y, double width, double height, double znear, double zfar)
{
    if (!CheckOpen("setViewport"))
        return;
    // Log arguments are integers, so the rectangle is rounded to whole pixels and the depth range
    // is kept in thousandths: a znear of 0.5 is logged as 500.
    Record("setViewport", {std::llround(x), std::llround(y), std::llround(width), std::llround(height), std::llround(znear * 1000),
                              std::llround(zfar * 1000)});
}

void MTLRenderCommandEncoder::SetScissorRect(uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    if (!CheckOpen("setScissorRect"))
        return;
    // The sums are made in 64 bits, since x = 4294967295 with width 2 would wrap to 1 in 32 bits
    // and pass. A rectangle that ends exactly on the edge of the pass is allowed.
    if (uint64_t(x) + width > m_Width || uint64_t(y) + height > m_Height)
        return MTLReportValidationError("setScissorRect: (%u, %u, %u, %u) outside the %ux%u pass", x, y, width, height, m_Width, m_Height);
    Record("setScissorRect", {x, y, width, height});
}

void MTLRenderCommandEncoder::SetStencilReferenceValue(uint32_t value)
{
    if (CheckOpen("setStencilReferenceValue"))
        Record("setStencilReferenceValue", {value});
}

void MTLRenderCommandEncoder::SetCullMode(uint32_t mode)
{
    if (CheckOpen("setCullMode"))
        Record("setCullMode", {mode});
}

void MTLRenderCommandEncoder::SetFrontFacingWinding(uint32_t winding)
{
    if (CheckOpen("setFrontFacingWinding"))
        Record("setFrontFacingWinding", {winding});
}

void MTLRenderCommandEncoder::SetDepthBias(float bias, float slope, float clamp)
{
    // Logged in thousandths, as with the viewport depths: a bias of 1.25 becomes 1250, and
    // differences below 0.0005 can be lost.
    if (CheckOpen("setDepthBias"))
        Record("setDepthBias", {std::llround(bias * 1000), std::llround(slope * 1000), std::llround(clamp * 1000)});
}

void MTLRenderCommandEncoder::SetTriangleFillMode(uint32_t mode)
{
    if (CheckOpen("setTriangleFillMode"))
        Record("setTriangleFillMode", {mode});
}

bool MTLRenderCommandEncoder::RespondsToSelector(const char* name) const
{
    // Answers for the one selector that depends on the profile, so callers can probe before using
    // SetDepthClipMode; other names go to the base class.
    if (name != nullptr && std::strcmp(name, "setDepthClipMode:") == 0)
        return GetMTLStandInProfile().hasDepthClipMode;
    return MTLCommandEncoder::RespondsToSelector(name);
}

void MTLRenderCommandEncoder::SetDepthClipMode(uint32_t mode)
{
    // Calling this without support is reported the way a missing selector would be, and nothing is
    // logged.
    if (!GetMTLStandInProfile().hasDepthClipMode)
        return MTLReportValidationError("setDepthClipMode: unrecognized selector sent to the render encoder");
    if (CheckOpen("setDepthClipMode"))
        Record("setDepthClipMode", {mode});
}

// Decides whether a draw may be recorded. Once a pipeline is known, every mismatch is reported
// before the answer, so one failed draw can give several messages.
bool MTLRenderCommandEncoder::CheckDraw(const char* command)
{
    if (!CheckOpen(command))
        return false;
    if (m_Pipeline == nullptr)
    {
        MTLReportValidationError("%s without a render pipeline state", command);
        return false;
    }
    bool ok = true;
    for (uint32_t i = 0; i < kMTLMaxColorAttachments; ++i)
    {
        const auto& a = m_Descriptor->colorAttachments[i];
        // An empty slot counts as the invalid format, so the comparison works both ways: it
        // catches an attachment the pipeline does not expect as well as one it expects but does
        // not get.
        const uint32_t format = a ? a->texture->PixelFormat() : uint32_t(MTLPixelFormatInvalid);
        if (format != m_Pipeline->colorFormats[i])
        {
            MTLReportValidationError("%s: colour attachment %u has format %u, the pipeline was built for %u", command, i, format,
                m_Pipeline->colorFormats[i]);
            ok = false;
        }
        if (a && a->texture->SampleCount() != m_Pipeline->sampleCount)
        {
            MTLReportValidationError("%s: colour attachment %u has %u samples, the pipeline %u", command, i, a->texture->SampleCount(),
                m_Pipeline->sampleCount);
            ok = false;
        }
    }
    // The formats must match exactly, so a combined depth-stencil texture has to be attached on
    // both sides if the pipeline was built with both.
    const uint32_t depth = m_Descriptor->depthAttachment ? m_Descriptor->depthAttachment->texture->PixelFormat() : uint32_t(MTLPixelFormatInvalid);
    const uint32_t stencil = m_Descriptor->stencilAttachment ? m_Descriptor->stencilAttachment->texture->PixelFormat() : uint32_t(MTLPixelFormatInvalid);
    if (depth != m_Pipeline->depthFormat || stencil != m_Pipeline->stencilFormat)
    {
        MTLReportValidationError("%s: depth/stencil formats %u/%u, the pipeline was built for %u/%u", command, depth, stencil,
            m_Pipeline->depthFormat, m_Pipeline->stencilFormat);
        ok = false;
    }
    // Only vertex-stage slots that the pipeline's vertex layout uses are required; other empty
    // slots are no error.
    for (uint32_t i = 0; i < kMTLMaxBufferBindings; ++i)
        if (m_Pipeline->layouts[i].used && m_State.buffers[0][i] == nullptr)
        {
            MTLReportValidationError("%s: the pipeline reads vertex buffer %u, which is not bound", command, i);
            ok = false;
        }
    return ok;
}

// Called after a draw has been accepted and logged, so a rejected draw leaves the marks as they
// were.
void MTLRenderCommandEncoder::MarkAttachmentsDrawn()
{
    for (const auto& a : m_Descriptor->colorAttachments)
        if (a)
            a->texture->SetDrawn(true);
    if (m_Descriptor->depthAttachment)
        m_Descriptor->depthAttachment->texture->SetDrawn(true);
}

void MTLRenderCommandEncoder::DrawPrimitives(uint32_t primitive, uint32_t vertexStart, uint32_t vertexCount, uint32_t instanceCount,
    uint32_t baseInstance)
{
    if (!CheckDraw("drawPrimitives"))
        return;
    // The bindings are copied for each draw, so binding something else afterwards does not alter
    // what this entry shows.
    Record("drawPrimitives", {primitive, vertexStart, vertexCount, instanceCount, baseInstance}, {}, std::make_shared<MTLBoundState>(m_State));
    MarkAttachmentsDrawn();
}

void MTLRenderCommandEncoder::DrawIndexedPrimitives(uint32_t primitive, uint32_t indexCount, uint32_t indexType, MTLBuffer* indexBuffer,
    uint64_t indexBufferOffset, uint32_t instanceCount, int32_t baseVertex, uint32_t baseInstance)
{
    if (!CheckDraw("drawIndexedPrimitives"))
        return;
    // Index type 1 means 32-bit indices and anything else 16-bit.
    const uint64_t indexSize = indexType == 1 ? 4 : 2;
    // The offset must be a multiple of the index size and the whole range must fit: 6 indices of 2
    // bytes at offset 12 need a buffer of at least 24 bytes. The product is made in 64 bits so
    // that a large count cannot wrap it.
    if (indexBuffer == nullptr || indexBufferOffset % indexSize != 0 ||
        indexBufferOffset + uint64_t(indexCount) * indexSize > indexBuffer->Length())
    {
        MTLReportValidationError("drawIndexedPrimitives: %u indices at offset %llu outside the index buffer (%zu bytes)", indexCount,
            (unsigned long long)indexBufferOffset, indexBuffer != nullptr ? indexBuffer->Length() : size_t(0));
        return;
    }
    Record("drawIndexedPrimitives", {primitive, indexCount, indexType, int64_t(indexBufferOffset), instanceCount, baseVertex, baseInstance},
        {indexBuffer}, std::make_shared<MTLBoundState>(m_State));
    MarkAttachmentsDrawn();
}

void MTLRenderCommandEncoder::DrawPrimitivesIndirect(uint32_t primitive, MTLBuffer* argumentBuffer, uint64_t argumentOffset)
{
    if (!CheckDraw("drawPrimitivesIndirect"))
        return;
    // The 16 bytes are the four 32-bit arguments of an indirect draw. Only their place is checked;
    // their values are not read.
    if (argumentBuffer == nullptr || argumentOffset + 16 > argumentBuffer->Length())
        return MTLReportValidationError("drawPrimitivesIndirect: arguments at offset %llu outside their buffer", (unsigned long long)argumentOffset);
    Record("drawPrimitivesIndirect", {primitive, int64_t(argumentOffset)}, {argumentBuffer}, std::make_shared<MTLBoundState>(m_State));
    MarkAttachmentsDrawn();
}

void MTLRenderCommandEncoder::DrawIndexedPrimitivesIndirect(uint32_t primitive, uint32_t indexType, MTLBuffer* indexBuffer,
    uint64_t indexBufferOffset, MTLBuffer* argumentBuffer, uint64_t argumentOffset)
{
    if (!CheckDraw("drawIndexedPrimitivesIndirect"))
        return;
    // The index count lies in the argument buffer, which is not read, so only the start of the
    // indices can be checked. An indexed draw takes five 32-bit arguments, hence 20 bytes.
    if (indexBuffer == nullptr || indexBufferOffset >= indexBuffer->Length() || argumentBuffer == nullptr ||
        argumentOffset + 20 > argumentBuffer->Length())
        return MTLReportValidationError("drawIndexedPrimitivesIndirect: index or argument offset outside its buffer");
    Record("drawIndexedPrimitivesIndirect", {primitive, indexType, int64_t(indexBufferOffset), int64_t(argumentOffset)},
        {indexBuffer, argumentBuffer}, std::make_shared<MTLBoundState>(m_State));
    MarkAttachmentsDrawn();
}

void MTLBlitCommandEncoder::CopyFromTexture(MTLTexture* source, uint32_t sourceSlice, uint32_t sourceLevel, const MTLRegion& region,
    MTLTexture* destination, uint32_t destinationSlice, uint32_t destinationLevel, uint32_t dx, uint32_t dy, uint32_t dz)
{
    if (!CheckOpen("copyFromTexture"))
        return;
    // A missing texture and a missing level or slice both end up as null here. The condition below
    // tests for null first, so the size calls after it are reached only with both textures
    // present.
    const uint8_t* from = source != nullptr ? source->SliceBytes(sourceLevel, sourceSlice) : nullptr;
    uint8_t* to = destination != nullptr ? destination->SliceBytes(destinationLevel, destinationSlice) : nullptr;
    // Sizes are compared in blocks: a copy of a level smaller than one block covers the whole block.
    const MTLPixelFormatInfo blocks = source != nullptr ? MTLGetPixelFormatInfo(source->PixelFormat()) : MTLPixelFormatInfo();
    // Rounds up to whole blocks. In a format with 4x4 blocks, a 2x2 level and a 2x2 region both
    // count as one block, so the copy is accepted. A block size of 0 falls back to comparing
    // pixels.
    auto inBlocks = [](uint64_t pixels, uint32_t block) { return block != 0 ? (pixels + block - 1) / block : pixels; };
    if (from == nullptr || to == nullptr ||
        inBlocks(uint64_t(region.x) + region.width, blocks.blockWidth) > inBlocks(source->LevelWidth(sourceLevel), blocks.blockWidth) ||
        inBlocks(uint64_t(region.y) + region.height, blocks.blockHeight) > inBlocks(source->LevelHeight(sourceLevel), blocks.blockHeight) ||
        uint64_t(region.z) + region.depth > source->LevelDepth(sourceLevel) ||
        inBlocks(uint64_t(dx) + region.width, blocks.blockWidth) > inBlocks(destination->LevelWidth(destinationLevel), blocks.blockWidth) ||
        inBlocks(uint64_t(dy) + region.height, blocks.blockHeight) > inBlocks(destination->LevelHeight(destinationLevel), blocks.blockHeight) ||
        uint64_t(dz) + region.depth > destination->LevelDepth(destinationLevel) ||
        MTLGetPixelFormatInfo(source->PixelFormat()).bytesPerBlock != MTLGetPixelFormatInfo(destination->PixelFormat()).bytesPerBlock ||
        source->SampleCount() != destination->SampleCount())
    {
        MTLReportValidationError("copyFromTexture: region (%u, %u, %u) %ux%ux%u does not fit the source or the destination", region.x,
            region.y, region.z, region.width, region.height, region.depth);
        return;
    }
    const MTLPixelFormatInfo info = MTLGetPixelFormatInfo(source->PixelFormat());
    const size_t fromRow = source->LevelRowBytes(sourceLevel), toRow = destination->LevelRowBytes(destinationLevel);
    // The height is rounded up to block rows: a level 10 pixels high with 4-pixel blocks has 3
    // rows, and the next depth plane starts after them.
    const size_t fromPlane = fromRow * ((source->LevelHeight(sourceLevel) + info.blockHeight - 1) / info.blockHeight);
    const size_t toPlane = toRow * ((destination->LevelHeight(destinationLevel) + info.blockHeight - 1) / info.blockHeight);
    const size_t bytes = size_t((region.width + info.blockWidth - 1) / info.blockWidth) * info.bytesPerBlock;
    const uint32_t rows = (region.height + info.blockHeight - 1) / info.blockHeight;
    // Origins are turned into block positions by division, so they should lie on block borders: x
    // = 8 with 4-pixel blocks of 16 bytes starts 32 bytes into the row. memmove is used because a
    // row may overlap its own target inside one texture.
    for (uint32_t z = 0; z < region.depth; ++z)
        for (uint32_t r = 0; r < rows; ++r)
            std::memmove(to + (dz + z) * toPlane + (dy / info.blockHeight + r) * toRow + (dx / info.blockWidth) * info.bytesPerBlock,
                from + (region.z + z) * fromPlane + (region.y / info.blockHeight + r) * fromRow + (region.x / info.blockWidth) * info.bytesPerBlock,
                bytes);
    // The drawn mark travels with the content, even when the copied region covers only a part of
    // the destination.
    destination->SetDrawn(source->IsDrawn());
    Record("copyFromTexture", {sourceSlice, sourceLevel, region.x, region.y, region.width, region.height, destinationSlice, destinationLevel, dx, dy},
        {source, destination});
}

void MTLBlitCommandEncoder::CopyFromBuffer(MTLBuffer* source, uint64_t sourceOffset, MTLBuffer* destination, uint64_t destinationOffset,
    uint64_t size)
{
    if (!CheckOpen("copyFromBuffer"))
        return;
    // Each offset is tested before it is subtracted, so the remaining length cannot wrap. With 100
    // bytes and offset 80, a size of 20 fits and 30 is refused.
    if (source == nullptr || destination == nullptr || sourceOffset > source->Length() || size > source->Length() - sourceOffset ||
        destinationOffset > destination->Length() || size > destination->Length() - destinationOffset)
        return MTLReportValidationError("copyFromBuffer: %llu bytes do not fit the source or the destination", (unsigned long long)size);
    // Runs immediately, so the destination holds the bytes before the command buffer is committed.
    // memmove allows overlapping ranges within one buffer.
    std::memmove(static_cast<uint8_t*>(destination->Contents()) + destinationOffset, static_cast<uint8_t*>(source->Contents()) + sourceOffset, size);
    Record("copyFromBuffer", {int64_t(sourceOffset), int64_t(destinationOffset), int64_t(size)}, {source, destination});
}

void MTLBlitCommandEncoder::CopyFromTextureToBuffer(MTLTexture* source, uint32_t sourceSlice, uint32_t sourceLevel, const MTLRegion& region,
    MTLBuffer* destination, uint64_t destinationOffset, uint64_t bytesPerRow, uint64_t bytesPerImage)
{
    if (!CheckOpen("copyFromTextureToBuffer"))
        return;
    const MTLPixelFormatInfo info = source != nullptr ? MTLGetPixelFormatInfo(source->PixelFormat()) : MTLPixelFormatInfo();
    const uint64_t rows = info.blockHeight != 0 ? (region.height + info.blockHeight - 1) / info.blockHeight : 0;
    const uint64_t rowBytes = info.blockWidth != 0 ? uint64_t((region.width + info.blockWidth - 1) / info.blockWidth) * info.bytesPerBlock : 0;
    // The last row needs only its own bytes, not the full stride. For 60x4 pixels of 4 bytes with
    // 256 bytes per row, that is 3 * 256 + 240 = 1008 and not 1024. Zero depth or rows are handled
    // apart, as the subtractions would wrap.
    const uint64_t need = region.depth == 0 || rows == 0 ? 0 : (region.depth - 1) * bytesPerImage + (rows - 1) * bytesPerRow + rowBytes;
    // A null source leaves the sizes above at zero and is refused by the first test, before any
    // call on it. A row stride shorter than the row itself is refused too, since the rows would
    // overwrite each other.
    if (source == nullptr || destination == nullptr || source->SliceBytes(sourceLevel, sourceSlice) == nullptr || source->SampleCount() != 1 ||
        uint64_t(region.x) + region.width > source->LevelWidth(sourceLevel) || uint64_t(region.y) + region.height > source->LevelHeight(sourceLevel) ||
        uint64_t(region.z) + region.depth > source->LevelDepth(sourceLevel) || bytesPerRow < rowBytes || destinationOffset > destination->Length() ||
        need > destination->Length() - destinationOffset)
        return MTLReportValidationError("copyFromTexture:toBuffer: region %ux%u does not fit the texture or the buffer", region.width, region.height);
    source->GetBytes(static_cast<uint8_t*>(destination->Contents()) + destinationOffset, bytesPerRow, bytesPerImage, region, sourceLevel, sourceSlice);
    Record("copyFromTextureToBuffer", {sourceSlice, sourceLevel, region.x, region.y, region.width, region.height, int64_t(destinationOffset)},
        {source, destination});
}

void MTLBlitCommandEncoder::GenerateMipmapsForTexture(MTLTexture* texture)
{
    if (!CheckOpen("generateMipmapsForTexture"))
        return;
    const MTLPixelFormatInfo info = texture != nullptr ? MTLGetPixelFormatInfo(texture->PixelFormat()) : MTLPixelFormatInfo();
    // The filter below addresses single texels, so formats stored in larger blocks are turned
    // away, and so are multisampled, depth and stencil textures.
    if (texture == nullptr || info.blockWidth != 1 || info.blockHeight != 1 || texture->SampleCount() != 1 || info.depth || info.stencil)
        return MTLReportValidationError("generateMipmapsForTexture: needs a single-sample uncompressed colour texture");
    const uint32_t bpp = info.bytesPerBlock;
    for (uint32_t slice = 0; slice < texture->SliceCount(); ++slice)
        for (uint32_t level = 1; level < texture->MipmapLevelCount(); ++level)
        {
            // Each level is made from the one just above it, so the levels have to be filled in
            // ascending order. Level 0 is the input and is not changed.
            const uint8_t* from = texture->SliceBytes(level - 1, slice);
            uint8_t* to = texture->SliceBytes(level, slice);
            const uint32_t fw = texture->LevelWidth(level - 1), fh = texture->LevelHeight(level - 1), fd = texture->LevelDepth(level - 1);
            const uint32_t w = texture->LevelWidth(level), h = texture->LevelHeight(level), d = texture->LevelDepth(level);
            for (uint32_t z = 0; z < d; ++z)
                for (uint32_t y = 0; y < h; ++y)
                    for (uint32_t x = 0; x < w; ++x)
                    {
                        // The 2x2 (2x2x2 in 3D) parents, clamped at odd edges.
                        const uint8_t* parents[8];
                        // Counts the parents actually used: two per dimension that shrinks and one
                        // per dimension that does not. Going from 4x1 to 2x1 gives 2 parents, a
                        // normal 2D step 4, and a 3D step up to 8, the size of the array.
                        int count = 0;
                        for (uint32_t pz = 0; pz < (fd > d ? 2u : 1u); ++pz)
                            for (uint32_t py = 0; py < (fh > h ? 2u : 1u); ++py)
                                for (uint32_t px = 0; px < (fw > w ? 2u : 1u); ++px)
                                {
                                    const uint32_t sx = std::min(x * (fw > w ? 2 : 1) + px, fw - 1);
                                    const uint32_t sy = std::min(y * (fh > h ? 2 : 1) + py, fh - 1);
                                    const uint32_t sz = std::min(z * (fd > d ? 2 : 1) + pz, fd - 1);
                                    // Texels are addressed as tightly packed, with no padding
                                    // between rows or planes.
                                    parents[count++] = from + ((size_t(sz) * fh + sy) * fw + sx) * bpp;
                                }
                        uint8_t* out = to + ((size_t(z) * h + y) * w + x) * bpp;
                        if (info.componentKind == 0)
                            for (uint32_t c = 0; c < bpp; ++c)
                            {
                                // A per-byte average, rounded by adding half the count: 10, 11, 11
                                // and 11 sum to 43, and (43 + 2) / 4 gives 11.
                                uint32_t sum = 0;
                                for (int i = 0; i < count; ++i)
                                    sum += parents[i][c];
                                out[c] = uint8_t((sum + uint32_t(count) / 2) / uint32_t(count));
                            }
                        else if (info.componentKind == 1)
                            for (uint32_t c = 0; c + 4 <= bpp; c += 4)
                            {
                                // This kind is averaged as 32-bit floats, one component every 4
                                // bytes, so it needs no rounding term.
                                float sum = 0.0f;
                                for (int i = 0; i < count; ++i)
                                {
                                    float v;
                                    std::memcpy(&v, parents[i] + c, 4);
                                    sum += v;
                                }
                                sum /= float(count);
                                std::memcpy(out + c, &sum, 4);
                            }
                        else
                            std::memcpy(out, parents[0], bpp);
                    }
        }
    Record("generateMipmapsForTexture", {}, {texture});
}

void MTLComputeCommandEncoder::SetComputePipelineState(MTLComputePipelineState* state)
{
    if (!CheckOpen("setComputePipelineState"))
        return;
    m_Pipeline = state;
    // Holds the pipeline for as long as it is set; dispatches read its thread limit through the
    // plain pointer.
    m_PipelineRef = NSRef<MTLComputePipelineState>(state);
    m_State.pipeline = state;
    Record("setComputePipelineState", {}, {state});
}

void MTLComputeCommandEncoder::SetBuffer(MTLBuffer* buffer, uint64_t offset, uint32_t index)
{
    if (!CheckOpen("setBuffer"))
        return;
    // Both checks come before the state is touched, so a refused call keeps the earlier binding.
    // Compute bindings live in stage 2 of the bound state, apart from the vertex and fragment
    // ones.
    if (index >= kMTLMaxBufferBindings)
        return MTLReportValidationError("setBuffer: buffer index %u is not below %u", index, kMTLMaxBufferBindings);
    if (buffer != nullptr && offset >= buffer->Length())
        return MTLReportValidationError("setBuffer: offset %llu outside buffer \"%s\"", (unsigned long long)offset, buffer->Label().c_str());
    m_State.buffers[2][index] = buffer;
    m_State.bufferOffsets[2][index] = offset;
    Record("setBuffer", {int64_t(offset), index}, {buffer});
}

void MTLComputeCommandEncoder::SetTexture(MTLTexture* texture, uint32_t index)
{
    BindTexture(2, texture, index, "setTexture");
}

void MTLComputeCommandEncoder::SetSamplerState(NSObject* sampler, uint32_t index)
{
    BindSampler(2, sampler, index, "setSamplerState");
}

void MTLComputeCommandEncoder::DispatchThreadgroups(uint32_t groupsX, uint32_t groupsY, uint32_t groupsZ, uint32_t threadsX,
    uint32_t threadsY, uint32_t threadsZ)
{
    if (!CheckOpen("dispatchThreadgroups"))
        return;
    if (m_Pipeline == nullptr)
        return MTLReportValidationError("dispatchThreadgroups without a compute pipeline state");
    // Widened to 64 bits before multiplying, so 65536 x 65536 x 1 does not wrap to 0 in 32 bits.
    const uint64_t threads = uint64_t(threadsX) * threadsY * threadsZ;
    // The group size must satisfy both the pipeline's own limit and the one in the profile: 8 x 8
    // x 1 is 64 threads and needs both to be at least 64. A zero in any dimension is refused.
    if (threads == 0 || threads > m_Pipeline->maxTotalThreadsPerThreadgroup ||
        threads > uint64_t(GetMTLStandInProfile().maxThreadsPerThreadgroup))
        return MTLReportValidationError("dispatchThreadgroups: %llu threads per threadgroup", (unsigned long long)threads);
    Record("dispatchThreadgroups", {groupsX, groupsY, groupsZ, threadsX, threadsY, threadsZ}, {}, std::make_shared<MTLBoundState>(m_State));
}

void MTLComputeCommandEncoder::DispatchThreadgroupsWithIndirectBuffer(MTLBuffer* buffer, uint64_t offset, uint32_t threadsX,
    uint32_t threadsY, uint32_t threadsZ)
{
    if (!CheckOpen("dispatchThreadgroupsWithIndirectBuffer"))
        return;
    if (m_Pipeline == nullptr)
        return MTLReportValidationError("dispatchThreadgroupsWithIndirectBuffer without a compute pipeline state");
    // Three 32-bit group counts take 12 bytes. The offset is compared with the length first, so
    // the subtraction cannot wrap: in a 16-byte buffer, offset 4 leaves exactly 12 and passes,
    // while 8 is refused.
    if (buffer == nullptr || offset > buffer->Length() || buffer->Length() - offset < 12 || offset % 4 != 0)
        return MTLReportValidationError("dispatchThreadgroupsWithIndirectBuffer: offset %llu does not leave 12 bytes in the buffer",
            (unsigned long long)offset);
    // Only the position of the group counts is logged, next to a copy of the bindings; the counts
    // themselves are not read from the buffer.
    Record("dispatchThreadgroupsWithIndirectBuffer", {int64_t(offset), threadsX, threadsY, threadsZ}, {buffer},
        std::make_shared<MTLBoundState>(m_State));
}
