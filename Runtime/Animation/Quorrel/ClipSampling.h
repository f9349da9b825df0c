#pragma once
// The curve store of a muscle clip and its sampling: streamed cubic segments read through a
// cursor, a dense table of uniformly sampled frames and constant values, written into one float
// per curve (streamed, then dense, then constant). The records are blob data, read-only after
// loading and shared by any thread; each evaluator owns its ClipMemory and ClipOutput.
// Sampling allocates nothing and trusts a stream that ValidateStreamedClip accepted at load.
#include "Runtime/Animation/Quorrel/Blob/BlobTransfer.h"
#include "Runtime/Animation/Quorrel/ValueConstant.h"

namespace quorrel
{
/// Frames of (time, key count n, n keys of curve index and c0..c3), 8 + 20·n bytes each.
struct StreamedClip
{
    UInt32 dataSize = 0;
    OffsetPtr<UInt32> data;
    UInt32 curveCount = 0;

    static const char* GetTypeString() { return "StreamedClip"; }
    static constexpr size_t kMinimalStreamedByteSize = 8;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(data, dataSize, "data", transfer);
        transfer.Transfer(curveCount, "curveCount");
    }
};

/// m_FrameCount rows of m_CurveCount values, row after row.
struct DenseClip
{
    SInt32 m_FrameCount = 0;
    UInt32 m_CurveCount = 0;
    float m_SampleRate = 0.0f;
    float m_BeginTime = 0.0f;
    UInt32 m_SampleArraySize = 0;
    OffsetPtr<float> m_SampleArray;

    static const char* GetTypeString() { return "DenseClip"; }
    static constexpr size_t kMinimalStreamedByteSize = 20;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_FrameCount, "m_FrameCount");
        transfer.Transfer(m_CurveCount, "m_CurveCount");
        transfer.Transfer(m_SampleRate, "m_SampleRate");
        transfer.Transfer(m_BeginTime, "m_BeginTime");
        TransferBlobArray(m_SampleArray, m_SampleArraySize, "m_SampleArray", transfer);
    }
};

struct ConstantClip
{
    UInt32 dataSize = 0;
    OffsetPtr<float> data;

    static const char* GetTypeString() { return "ConstantClip"; }
    static constexpr size_t kMinimalStreamedByteSize = 4;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(data, dataSize, "data", transfer);
    }
};

struct Clip
{
    StreamedClip m_StreamedClip;
    DenseClip m_DenseClip;
    ConstantClip m_ConstantClip;
    OffsetPtr<ValueArrayConstant> m_Binding;

    static const char* GetTypeString() { return "Clip"; }
    static constexpr size_t kMinimalStreamedByteSize = 32;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_StreamedClip, "m_StreamedClip");
        transfer.Transfer(m_DenseClip, "m_DenseClip");
        transfer.Transfer(m_ConstantClip, "m_ConstantClip");
        TransferOffsetPtr(m_Binding, "m_Binding", transfer);
    }
};

/// One streamed curve's current segment: v(t) = ((c0·d + c1)·d + c2)·d + c3 with d = t − time.
struct StreamedCurveCache
{
    float time;
    float c0, c1, c2, c3;
};

/// The cursor of one evaluator over a stream: caches per curve, the last seek time and the
/// byte offset of the first frame not yet consumed.
struct StreamedClipMemory
{
    StreamedCurveCache* caches = nullptr;
    UInt32 cacheCount = 0;
    float time = 0.0f;
    SInt32 readOffset = 0;
};

struct ClipMemory
{
    StreamedClipMemory m_StreamedClipCache;
    UInt32 constantCount = 0;
};

struct ClipOutput
{
    float* values = nullptr;
    UInt32 count = 0;
};

/// Checks a stream once when its clip loads: indices below curveCount, key counts of at least
/// one, every frame inside the words, times ascending and a last frame later than stopTime.
/// False names the first fault in reason.
bool ValidateStreamedClip(const StreamedClip& clip, float stopTime, const char** reason);
/// The bytes of stream data a well-formed stream may hold, 64-bit (words · 4).
inline uint64_t StreamedClipByteSize(const StreamedClip& clip)
{
    return static_cast<uint64_t>(clip.dataSize) * 4u;
}

void CreateStreamedClipMemory(const StreamedClip& clip, StreamedClipMemory& memory, memory::Allocator& allocator);
/// Same cache count as source; starts at the beginning of the stream with zeroed caches.
void CloneStreamedClipMemory(const StreamedClipMemory& source, StreamedClipMemory& memory, memory::Allocator& allocator);
void DestroyStreamedClipMemory(StreamedClipMemory& memory, memory::Allocator& allocator);
/// Moves the cursor to t: rewinds when t went back, consumes every frame at or before t.
void SeekStreamedClip(const StreamedClip& clip, StreamedClipMemory& memory, float t);
/// Seeks, then writes cacheCount values in curve-index order.
void SampleStreamedClip(const StreamedClip& clip, StreamedClipMemory& memory, float* output, float t);

struct DenseClipFrameSpan
{
    const float* low;
    const float* high;
    float fraction;
};
/// The rows around time (each clamped to the table) and the signed fraction between them;
/// rows are null for a table without frames.
DenseClipFrameSpan DenseClipFrames(const DenseClip& clip, float time);
void SampleDenseClip(const DenseClip& clip, float* output, float time);

/// totalCurveCount is the clip's streamed + dense + constant curves; null when memory is short.
ClipMemory* CreateClipMemory(const Clip& clip, UInt32 totalCurveCount, memory::Allocator& allocator);
ClipMemory* CloneClipMemory(const ClipMemory& source, memory::Allocator& allocator);
void DestroyClipMemory(ClipMemory* memory, memory::Allocator& allocator);
ClipOutput* CreateClipOutput(const Clip& clip, memory::Allocator& allocator);
/// count zeroed floats (no array for 0).
ClipOutput* CreateClipOutputOfCount(UInt32 count, memory::Allocator& allocator);
void DestroyClipOutput(ClipOutput* output, memory::Allocator& allocator);
/// Fills output at time: streamed curves, then dense, then memory.constantCount constants
/// (never more than the clip holds or the output has room for).
void EvaluateClip(const Clip& clip, float time, ClipMemory& memory, ClipOutput& output);
}
