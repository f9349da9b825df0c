// Clip sampling: (a) a 10 s streamed clip of 300 curves (one key per curve every 0.5 s, the
// curves' keys staggered) sampled forward at 60 Hz, beside a plain loop evaluating 300 cubic
// segments from caches found beforehand; (b) a backward jump (end, then the middle) beside
// sampling the middle from a fresh cursor; (c) dense sampling of 300 curves beside a plain
// two-row lerp; (d) reading a muscle clip of about 1 MB (its size member correct) with the
// allocations of its label counted, beside a plain copy of its bytes.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Animation/Quorrel/ClipMuscleConstant.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Tests/Runtime/Animation/ClipFileWriter.h"

namespace
{
using namespace quorrel;

constexpr UInt32 kCurves = 300;
constexpr float kLength = 10.0f;
// Written out by hand, so it must change together with kLength. Frames run from 0 to 599, so the
// last streamed sample falls at 599 / 60 = 9.983 s, just inside the clip.
constexpr int kSamples = 600; // 10 s at 60 Hz

class ClipMallocAllocator final : public memory::Allocator
{
public:
    // std::aligned_alloc expects a size that is a multiple of the alignment, so the size is
    // rounded up first: 20 bytes at alignment 16 become 35 / 16 * 16 = 32. The alignment must not
    // be zero, as it is the divisor.
    void* Allocate(uint64_t size, uint64_t align) override { return std::aligned_alloc(align, (size + align - 1) / align * align); }
    void Deallocate(void* p) override { std::free(p); }
};

struct StreamedFixture
{
    // The clip is given the address of this buffer, so the vector must be complete before that and
    // must not grow afterwards.
    std::vector<UInt32> words;
    StreamedClip clip;
    ClipMallocAllocator allocator;
    StreamedClipMemory memory;
    std::vector<float> output = std::vector<float>(kCurves);

    StreamedFixture()
    {
        std::vector<std::vector<ClipFileWriter::HermiteKey>> curves(kCurves);
        for (UInt32 c = 0; c < kCurves; ++c)
        {
            // Spreads the keys over the half second between them: curve 0 has offset 0 and curve
            // 150 has 0.25, giving keys at 0, 0.75, 1.25 and so on up to 9.75. Offsets stay below
            // 0.5, so every curve gets 20 keys.
            const float offset = 0.5f * static_cast<float>(c) / kCurves;
            // Every curve starts with a key at time 0, whatever its offset, so that each has a
            // value from the first sample on. The slope is 0 here; the later keys use the cosine,
            // which is the derivative of their sine.
            curves[c].push_back({0.0f, std::sin(float(c)), 0.0f});
            for (float t = offset + 0.5f; t < kLength; t += 0.5f)
                curves[c].push_back({t, std::sin(t + float(c)), std::cos(t + float(c))});
        }
        words = ClipFileWriter::BuildStreamWords(curves, kLength * 2.0f);
        // Counted in 32-bit words, not bytes.
        clip.dataSize = static_cast<UInt32>(words.size());
        clip.data.Set(words.data());
        clip.curveCount = kCurves;
        // Comes last because the memory is created from the clip, whose data and curve count must
        // be set by then. The destructor gives it back through the same allocator.
        CreateStreamedClipMemory(clip, memory, allocator);
    }
    ~StreamedFixture() { DestroyStreamedClipMemory(memory, allocator); }
};

void BM_StreamedForward_Engine(benchmark::State& state)
{
    StreamedFixture f;
    int frame = 0;
    for (auto _ : state)
    {
        SampleStreamedClip(f.clip, f.memory, f.output.data(), static_cast<float>(frame) / 60.0f);
        benchmark::DoNotOptimize(f.output.data());
        // After frame 599 the time returns to 0, so one iteration in 600 is a jump back and its
        // cost is part of the average.
        frame = frame + 1 == kSamples ? 0 : frame + 1;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kCurves);
}
BENCHMARK(BM_StreamedForward_Engine);

void BM_StreamedForward_Baseline(benchmark::State& state)
{
    // The same segments found beforehand: evaluation only, no cursor.
    StreamedFixture f;
    std::vector<StreamedCurveCache> caches(kCurves);
    // The coefficients are simple made-up values that differ by curve, so the output is not the
    // engine's; only the amount of arithmetic matters here.
    for (UInt32 c = 0; c < kCurves; ++c)
        caches[c] = StreamedCurveCache{0.0f, 0.01f * c, -0.02f, 0.5f, std::sin(float(c))};
    int frame = 0;
    for (auto _ : state)
    {
        const float t = static_cast<float>(frame) / 60.0f;
        for (UInt32 i = 0; i < kCurves; ++i)
        {
            const StreamedCurveCache& c = caches[i];
            const float d = t - c.time;
            // Horner's form of the cubic, three multiplications and three additions. With
            // coefficients 1, 2, 3, 4 and d = 2: ((1 * 2 + 2) * 2 + 3) * 2 + 4 = 26.
            f.output[i] = ((c.c0 * d + c.c1) * d + c.c2) * d + c.c3;
        }
        benchmark::DoNotOptimize(f.output.data());
        frame = frame + 1 == kSamples ? 0 : frame + 1;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kCurves);
}
BENCHMARK(BM_StreamedForward_Baseline);

void BM_StreamedBackwardJump_Engine(benchmark::State& state)
{
    StreamedFixture f;
    for (auto _ : state)
    {
        state.PauseTiming();
        // Puts the cursor near the end again, outside the timed part. Without it, every iteration
        // after the first would ask for the time just sampled and no jump would be measured.
        SampleStreamedClip(f.clip, f.memory, f.output.data(), kLength - 0.01f);
        state.ResumeTiming();
        SampleStreamedClip(f.clip, f.memory, f.output.data(), kLength * 0.5f);
        benchmark::DoNotOptimize(f.output.data());
    }
}
BENCHMARK(BM_StreamedBackwardJump_Engine)->Unit(benchmark::kMicrosecond);

void BM_StreamedBackwardJump_Baseline(benchmark::State& state)
{
    // One sample of the middle from a cursor at the start: what a jump may cost at most.
    StreamedFixture f;
    for (auto _ : state)
    {
        // Both fields are reset in each iteration, since the previous sample left the cursor at
        // the middle. Minus infinity lies before any sample time, so the next call always moves
        // forward. The two stores are timed but tiny beside the sample.
        f.memory.time = -INFINITY;
        f.memory.readOffset = 0;
        SampleStreamedClip(f.clip, f.memory, f.output.data(), kLength * 0.5f);
        benchmark::DoNotOptimize(f.output.data());
    }
}
BENCHMARK(BM_StreamedBackwardJump_Baseline)->Unit(benchmark::kMicrosecond);

struct DenseFixture
{
    // Row after row, one row per frame: curve c of frame r is at r * 300 + c, 180,000 values in
    // all.
    std::vector<float> rows = std::vector<float>(static_cast<size_t>(kSamples) * kCurves);
    DenseClip clip;
    std::vector<float> output = std::vector<float>(kCurves);
    DenseFixture()
    {
        for (size_t i = 0; i < rows.size(); ++i)
            rows[i] = std::sin(0.001f * static_cast<float>(i));
        clip.m_FrameCount = kSamples;
        clip.m_CurveCount = kCurves;
        clip.m_SampleRate = 60.0f;
        clip.m_SampleArraySize = static_cast<UInt32>(rows.size());
        clip.m_SampleArray.Set(rows.data());
    }
};

void BM_DenseSampling_Engine(benchmark::State& state)
{
    DenseFixture f;
    // The times come with the frames, as the baseline's rows and weight do.
    std::vector<float> times(kSamples);
    for (int k = 0; k < kSamples; ++k)
        times[k] = (static_cast<float>(k) + 0.37f) / 60.0f;
    int frame = 0;
    for (auto _ : state)
    {
        SampleDenseClip(f.clip, f.output.data(), times[frame]);
        benchmark::DoNotOptimize(f.output.data());
        frame = frame + 1 == kSamples - 1 ? 0 : frame + 1;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kCurves);
}
BENCHMARK(BM_DenseSampling_Engine);

void BM_DenseSampling_Baseline(benchmark::State& state)
{
    DenseFixture f;
    int frame = 0;
    for (auto _ : state)
    {
        // Frame 2 starts at element 600 and its upper row at 900.
        const float* low = f.rows.data() + static_cast<size_t>(frame) * kCurves;
        const float* high = low + kCurves;
        const float w = 0.37f;
        for (UInt32 c = 0; c < kCurves; ++c)
            f.output[c] = low[c] + w * (high[c] - low[c]);
        benchmark::DoNotOptimize(f.output.data());
        // Wraps one frame early, because each frame also reads the row after it: the last frame is
        // 598, whose upper row is 599, the final one.
        frame = frame + 1 == kSamples - 1 ? 0 : frame + 1;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kCurves);
}
BENCHMARK(BM_DenseSampling_Baseline);

struct MuscleClipOwner
{
    memory::ChainedAllocator allocator{kMemAnimation};
    UInt32 m_MuscleClipSize = 0;
    ClipMuscleConstant* m_MuscleClip = nullptr;

    // Writing and reading both go through this one function, so the names and their order cannot
    // differ between them. Before a write, m_MuscleClipSize must already hold the size of the
    // records.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobRoot(transfer, m_MuscleClipSize, "m_MuscleClipSize", m_MuscleClip, "m_MuscleClip", allocator, "Benchmark");
    }
};

// About 1 MB: 200,000 stream words, a dense table of 50,000 values and 1,000 constants.
struct MuscleClipStream
{
    std::vector<uint8_t> bytes;
    MuscleClipStream()
    {
        MuscleClipOwner owner;
        owner.m_MuscleClip = AllocateBlobRecord<ClipMuscleConstant>(&owner.allocator);
        Clip* store = AllocateBlobRecord<Clip>(&owner.allocator);
        owner.m_MuscleClip->m_Clip.Set(store);
        store->m_Binding.Set(AllocateBlobRecord<ValueArrayConstant>(&owner.allocator));
        // An element count that must match the allocation on the next line. The three arrays take
        // 800,000 + 200,000 + 4,000 bytes.
        store->m_StreamedClip.dataSize = 200000;
        store->m_StreamedClip.data.Set(AllocateBlobElements<UInt32>(&owner.allocator, 200000));
        store->m_DenseClip.m_SampleArraySize = 50000;
        store->m_DenseClip.m_SampleArray.Set(AllocateBlobElements<float>(&owner.allocator, 50000));
        store->m_ConstantClip.dataSize = 1000;
        store->m_ConstantClip.data.Set(AllocateBlobElements<float>(&owner.allocator, 1000));
        uint64_t used = 0;
        for (const memory::ChainedAllocator::Block* b = owner.allocator.GetHead(); b != nullptr; b = b->next)
            used += b == owner.allocator.GetTail() ? owner.allocator.GetCursor() - b->dataStart : b->capacity;
        owner.m_MuscleClipSize = static_cast<UInt32>(used);
        BlockMemoryCacheWriter memory(kMemTempAlloc);
        BinaryWriteTransfer write;
        write.SetupWrite(memory, 0);
        owner.Transfer(write);
        write.CompleteWriting();
        // The length is taken only after CompleteWriting, and the cached blocks are then joined
        // into one contiguous array.
        bytes.resize(memory.GetFileLength());
        MemoryCacherReadBlocks reader(memory.GetCacheBlocks(), memory.GetFileLength(), 256);
        reader.DirectRead(bytes.data(), 0, bytes.size());
    }
};

void BM_MuscleClipRead_Engine(benchmark::State& state)
{
    // Static, because the library may call this function several times while it settles the
    // iteration count; the stream is built only once.
    static const MuscleClipStream stream;
    // A copy, since the cacher takes pointers to non-const bytes and the stream is const. It is
    // passed as a single block as long as the whole data.
    std::vector<uint8_t> block(stream.bytes);
    uint8_t* blocks[] = {block.data()};
    BaseAllocator* label = GetMemoryManager().GetAllocator(kMemAnimation);
    int allocations = 0;
    for (auto _ : state)
    {
        MemoryCacherReadBlocks cacher(blocks, block.size(), block.size());
        MuscleClipOwner owner;
        // Taken after the owner is constructed, and compared before it is destroyed, so the
        // difference covers the read alone. The reported counter is that of the last iteration.
        const int before = label->GetNumberOfAllocations();
        BinaryReadTransfer read;
        read.SetupRead(0).InitRead(cacher, 0, block.size());
        owner.Transfer(read);
        read.GetCache().End();
        allocations = label->GetNumberOfAllocations() - before;
        benchmark::DoNotOptimize(owner.m_MuscleClip);
    }
    state.counters["allocations"] = static_cast<double>(allocations);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * block.size()));
}
BENCHMARK(BM_MuscleClipRead_Engine)->Unit(benchmark::kMicrosecond);

void BM_MuscleClipRead_Baseline(benchmark::State& state)
{
    static const MuscleClipStream stream;
    for (auto _ : state)
    {
        // Allocation and release are timed with the copy, as the engine's loop also creates and
        // destroys its owner in every iteration.
        uint8_t* copy = static_cast<uint8_t*>(std::malloc(stream.bytes.size()));
        std::memcpy(copy, stream.bytes.data(), stream.bytes.size());
        benchmark::DoNotOptimize(copy);
        benchmark::ClobberMemory();
        std::free(copy);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.bytes.size()));
}
BENCHMARK(BM_MuscleClipRead_Baseline)->Unit(benchmark::kMicrosecond);
}
