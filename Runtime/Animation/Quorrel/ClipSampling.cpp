/*
 * Checks a packed key stream once, then samples a clip's three curve stores into one float array.
 * ValidateStreamedClip has to accept a stream before SeekStreamedClip walks it, because the seek
 * uses key counts and curve indices unchecked. Each evaluator's ClipMemory holds the stream
 * cursor, which moves forward cheaply and restarts from the first frame when time goes back.
 * EvaluateClip runs the streamed, dense and constant stages in that order, passing along the write
 * position and the room left. Memory and output must be destroyed with the allocator that created
 * them.
 */
#include "Runtime/Animation/Quorrel/ClipSampling.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace quorrel
{
namespace
{
// A header is a float time and an int key count; a key is an int curve index and four float
// coefficients.
constexpr uint64_t kStreamedFrameHeaderBytes = 8;
constexpr uint64_t kStreamedKeyBytes = 20;

// Copied whole from the stream, so the field order and the 20-byte size must match a packed key.
struct StreamedKeyWords
{
    SInt32 curveIndex;
    float c[4];
};

inline float LoadStreamedFloat(const uint8_t* bytes)
{
    // Copying the bytes avoids reading the word array through a pointer of another type.
    float value;
    std::memcpy(&value, bytes, 4);
    return value;
}

inline SInt32 LoadStreamedInt(const uint8_t* bytes)
{
    SInt32 value;
    std::memcpy(&value, bytes, 4);
    return value;
}
}

bool ValidateStreamedClip(const StreamedClip& clip, float stopTime, const char** reason)
{
    const char* unused = nullptr;
    // Lets each failure below assign a reason without testing for null. On success the caller's
    // pointer is left untouched.
    const char*& why = reason != nullptr ? *reason : unused;
    const uint64_t size = StreamedClipByteSize(clip);
    if (size == 0)
        return true; // nothing to sample: every streamed curve stays 0
    if (clip.data.IsNull())
    {
        why = "the stream has no words";
        return false;
    }
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(clip.data.Get());
    uint64_t offset = 0;
    // Lets the first frame have any time, negative ones included.
    float previous = -std::numeric_limits<float>::infinity();
    float last = previous;
    while (offset < size)
    {
        // offset never exceeds size, so this subtraction can't wrap.
        if (size - offset < kStreamedFrameHeaderBytes)
        {
            why = "a frame header runs past the end of the stream";
            return false;
        }
        const float time = LoadStreamedFloat(bytes + offset);
        const SInt32 count = LoadStreamedInt(bytes + offset + 4);
        // NaN needs its own test because time < previous is false for it. Equal times are
        // accepted.
        if (std::isnan(time) || time < previous)
        {
            why = "frame times are not ascending";
            return false;
        }
        if (count < 1)
        {
            why = "a frame holds no keys";
            return false;
        }
        // Dividing the room avoids a large product: with 48 bytes left, (48 - 8) / 20 allows 2
        // keys.
        if (static_cast<uint64_t>(count) > (size - offset - kStreamedFrameHeaderBytes) / kStreamedKeyBytes)
        {
            why = "a frame's keys run past the end of the stream";
            return false;
        }
        const uint8_t* key = bytes + offset + kStreamedFrameHeaderBytes;
        for (SInt32 k = 0; k < count; ++k, key += kStreamedKeyBytes)
        {
            const SInt32 curve = LoadStreamedInt(key);
            // SeekStreamedClip uses this index directly on an array of curveCount caches.
            if (curve < 0 || static_cast<UInt32>(curve) >= clip.curveCount)
            {
                why = "a key names a curve outside the stream";
                return false;
            }
        }
        previous = time;
        last = time;
        offset += kStreamedFrameHeaderBytes + static_cast<uint64_t>(count) * kStreamedKeyBytes;
    }
    // Guarantees that a seek up to stopTime stops before the last frame. The negated form also
    // rejects a NaN stop time.
    if (!(last > stopTime))
    {
        why = "the last frame is not later than the clip's stop time";
        return false;
    }
    return true;
}

void CreateStreamedClipMemory(const StreamedClip& clip, StreamedClipMemory& memory, memory::Allocator& allocator)
{
    // Set first so that a failed allocation leaves a count of 0, for which EvaluateClip skips the
    // stream and never reaches the null caches.
    memory.caches = nullptr;
    memory.cacheCount = 0;
    if (clip.curveCount != 0)
    {
        void* block = allocator.Allocate(static_cast<uint64_t>(clip.curveCount) * sizeof(StreamedCurveCache), 4);
        if (block != nullptr)
        {
            // A curve without a key so far has four zero coefficients and samples as 0.
            std::memset(block, 0, static_cast<size_t>(clip.curveCount) * sizeof(StreamedCurveCache));
            memory.caches = static_cast<StreamedCurveCache*>(block);
            memory.cacheCount = clip.curveCount;
        }
    }
    // Earlier than any finite time, so the first seek goes forward from offset 0.
    memory.time = -std::numeric_limits<float>::infinity();
    memory.readOffset = 0;
}

void CloneStreamedClipMemory(const StreamedClipMemory& source, StreamedClipMemory& memory, memory::Allocator& allocator)
{
    // Only curveCount is read by the call below, so a temporary clip with that one field is
    // enough.
    StreamedClip shape;
    shape.curveCount = source.cacheCount;
    CreateStreamedClipMemory(shape, memory, allocator);
}

void DestroyStreamedClipMemory(StreamedClipMemory& memory, memory::Allocator& allocator)
{
    if (memory.caches != nullptr)
        allocator.Deallocate(memory.caches);
    // Cleared so that a second destroy does nothing.
    memory.caches = nullptr;
    memory.cacheCount = 0;
}

void SeekStreamedClip(const StreamedClip& clip, StreamedClipMemory& memory, float t)
{
    if (t == memory.time)
        return;
    if (t < memory.time)
    {
        // Frames can't be walked backwards, so going back means reading again from the first one;
        // the caches are overwritten as keys are consumed.
        memory.time = -std::numeric_limits<float>::infinity();
        memory.readOffset = 0;
    }
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(clip.data.Get());
    // A null stream counts as empty, which keeps the loop from running.
    const uint64_t size = bytes == nullptr ? 0 : StreamedClipByteSize(clip);
    uint64_t offset = static_cast<uint64_t>(memory.readOffset);
    StreamedCurveCache* caches = memory.caches;
    // The stream was validated at load; the bound on the words is the one check kept here.
    while (offset + kStreamedFrameHeaderBytes <= size)
    {
        const uint8_t* frame = bytes + offset;
        const float frameTime = LoadStreamedFloat(frame);
        // With frames at 0, 0.5 and 1, t = 0.6 consumes the first two and leaves readOffset at the
        // third, where the next forward seek resumes.
        if (!(frameTime <= t))
            break;
        const SInt32 count = LoadStreamedInt(frame + 4);
        const uint8_t* key = frame + kStreamedFrameHeaderBytes;
        for (SInt32 k = 0; k < count; ++k, key += kStreamedKeyBytes)
        {
            StreamedKeyWords words;
            std::memcpy(&words, key, sizeof(words));
            // Later frames overwrite earlier ones, so each cache ends with its curve's latest key
            // at or before t.
            StreamedCurveCache& cache = caches[words.curveIndex];
            cache.time = frameTime;
            cache.c0 = words.c[0];
            cache.c1 = words.c[1];
            cache.c2 = words.c[2];
            cache.c3 = words.c[3];
        }
        offset += kStreamedFrameHeaderBytes + static_cast<uint64_t>(count) * kStreamedKeyBytes;
        // Only a hint to the processor, harmless even when offset has reached the end.
        __builtin_prefetch(bytes + offset);
    }
    memory.time = t;
    memory.readOffset = static_cast<SInt32>(offset);
}

void SampleStreamedClip(const StreamedClip& clip, StreamedClipMemory& memory, float* output, float t)
{
    SeekStreamedClip(clip, memory, t);
    const StreamedCurveCache* __restrict caches = memory.caches;
    float* __restrict out = output;
    const UInt32 count = memory.cacheCount;
    for (UInt32 i = 0; i < count; ++i)
    {
        const StreamedCurveCache& c = caches[i];
        const float d = t - c.time;
        // With c2 = 2, c3 = 1, the other two 0 and a key at 0.5, t = 0.75 gives d = 0.25 and a
        // value of 1.5.
        out[i] = ((c.c0 * d + c.c1) * d + c.c2) * d + c.c3;
    }
}

DenseClipFrameSpan DenseClipFrames(const DenseClip& clip, float time)
{
    DenseClipFrameSpan span{nullptr, nullptr, 0.0f};
    if (clip.m_FrameCount <= 0 || clip.m_SampleArray.IsNull())
        return span;
    // Position in frames: at 30 samples a second from begin time 0, time 0.05 gives 1.5, so rows 1
    // and 2 with fraction 0.5.
    const float u = (time - clip.m_BeginTime) * clip.m_SampleRate;
    const SInt32 last = clip.m_FrameCount - 1;
    // The whole part rounded toward zero and the fraction with the same sign; far outside the
    // table (or not a number) the clamp decides, and the conversion must not overflow.
    SInt32 i;
    float fraction;
    // The limits lie inside the range of SInt32, and NaN fails both comparisons.
    if (u > -2.0e9f && u < 2.0e9f)
    {
        i = static_cast<SInt32>(u);
        fraction = u - static_cast<float>(i);
    }
    else
    {
        // NaN also takes -1, which selects row 0 twice.
        i = u > 0.0f ? last : -1;
        fraction = 0.0f;
    }
    const SInt32 lowRow = i < 0 ? 0 : (i > last ? last : i);
    // From the last row on, and from -1 down, both rows are the same, so the fraction has no
    // effect there. Between -1 and 0 the index is 0 and the fraction negative, which extends the
    // first segment backwards.
    const SInt32 next = i >= last ? last : i + 1;
    const SInt32 highRow = next < 0 ? 0 : next;
    const float* rows = clip.m_SampleArray.Get();
    // Widened before multiplying so that a large table doesn't overflow 32 bits.
    span.low = rows + static_cast<size_t>(lowRow) * clip.m_CurveCount;
    span.high = rows + static_cast<size_t>(highRow) * clip.m_CurveCount;
    span.fraction = fraction;
    return span;
}

void SampleDenseClip(const DenseClip& clip, float* output, float time)
{
    const DenseClipFrameSpan span = DenseClipFrames(clip, time);
    const UInt32 count = clip.m_CurveCount;
    if (span.low == nullptr)
    {
        // Without frames the curves still own their slots, so these are zeroed instead of keeping
        // old values.
        std::memset(output, 0, static_cast<size_t>(count) * sizeof(float));
        return;
    }
    // The output never overlaps the table: telling the compiler lets it vectorise without checks.
    const float* __restrict low = span.low;
    const float* __restrict high = span.high;
    float* __restrict out = output;
    const float f = span.fraction;
    for (UInt32 c = 0; c < count; ++c)
        out[c] = low[c] + f * (high[c] - low[c]);
}

ClipMemory* CreateClipMemory(const Clip& clip, UInt32 totalCurveCount, memory::Allocator& allocator)
{
    ClipMemory* memory = AllocateBlobRecord<ClipMemory>(&allocator);
    if (memory == nullptr)
        return nullptr;
    const uint64_t sampled = static_cast<uint64_t>(clip.m_StreamedClip.curveCount) + clip.m_DenseClip.m_CurveCount;
    // With 10 curves in all, 4 streamed and 3 dense, 3 are constant. A total below the sampled
    // count gives 0 instead of wrapping.
    memory->constantCount = totalCurveCount > sampled ? static_cast<UInt32>(totalCurveCount - sampled) : 0;
    CreateStreamedClipMemory(clip.m_StreamedClip, memory->m_StreamedClipCache, allocator);
    return memory;
}

ClipMemory* CloneClipMemory(const ClipMemory& source, memory::Allocator& allocator)
{
    ClipMemory* memory = AllocateBlobRecord<ClipMemory>(&allocator);
    if (memory == nullptr)
        return nullptr;
    memory->constantCount = source.constantCount;
    // Copies the size of the cursor, not its position, so the clone reads its stream from the
    // start.
    CloneStreamedClipMemory(source.m_StreamedClipCache, memory->m_StreamedClipCache, allocator);
    return memory;
}

void DestroyClipMemory(ClipMemory* memory, memory::Allocator& allocator)
{
    if (memory == nullptr)
        return;
    // The caches go first, since the pointer to them lives in the record.
    DestroyStreamedClipMemory(memory->m_StreamedClipCache, allocator);
    allocator.Deallocate(memory);
}

ClipOutput* CreateClipOutputOfCount(UInt32 count, memory::Allocator& allocator)
{
    ClipOutput* output = AllocateBlobRecord<ClipOutput>(&allocator);
    if (output == nullptr || count == 0)
        return output;
    void* values = allocator.Allocate(static_cast<uint64_t>(count) * sizeof(float), alignof(float));
    // The record is returned without an array; EvaluateClip treats null values as no room and
    // writes nothing.
    if (values == nullptr)
        return output;
    std::memset(values, 0, static_cast<size_t>(count) * sizeof(float));
    output->values = static_cast<float*>(values);
    output->count = count;
    return output;
}

ClipOutput* CreateClipOutput(const Clip& clip, memory::Allocator& allocator)
{
    const uint64_t total = static_cast<uint64_t>(clip.m_StreamedClip.curveCount) + clip.m_DenseClip.m_CurveCount + clip.m_ConstantClip.dataSize;
    // Summed in 64 bits and capped, so a huge total can't wrap to a small array.
    return CreateClipOutputOfCount(total > UINT32_MAX ? UINT32_MAX : static_cast<UInt32>(total), allocator);
}

void DestroyClipOutput(ClipOutput* output, memory::Allocator& allocator)
{
    if (output == nullptr)
        return;
    if (output->values != nullptr)
        allocator.Deallocate(output->values);
    allocator.Deallocate(output);
}

void EvaluateClip(const Clip& clip, float time, ClipMemory& memory, ClipOutput& output)
{
    float* destination = output.values;
    uint64_t room = destination == nullptr ? 0 : output.count;
    const UInt32 streamed = memory.m_StreamedClipCache.cacheCount;
    // The streamed and dense blocks are written whole or not at all, and destination moves only
    // after a write.
    if (streamed != 0 && streamed <= room)
    {
        SampleStreamedClip(clip.m_StreamedClip, memory.m_StreamedClipCache, destination, time);
        destination += streamed;
        room -= streamed;
    }
    const UInt32 dense = clip.m_DenseClip.m_CurveCount;
    if (dense != 0 && dense <= room)
    {
        SampleDenseClip(clip.m_DenseClip, destination, time);
        destination += dense;
        room -= dense;
    }
    // Constants, unlike the blocks above, may be cut short: the smallest of the expected count,
    // the stored count and the room left is copied.
    uint64_t constants = memory.constantCount;
    if (constants > clip.m_ConstantClip.dataSize)
        constants = clip.m_ConstantClip.dataSize;
    if (constants > room)
        constants = room;
    // A count above 0 implies room, and so a destination that is not null.
    if (constants != 0)
        std::memcpy(destination, clip.m_ConstantClip.data.Get(), static_cast<size_t>(constants) * sizeof(float));
}
}
