// Animation blobs: streamed reading of a controller-shaped blob of about 1 MB whose size member
// is correct (counting the blocks its arena allocates) beside a plain copy of its bytes;
// packing a state blob of about 100 kB with CopyBlob beside memcpy of the packed bytes (and the
// floor of that copy: its blocks moved by a plan made outside the loop); and
// small-record allocation from a chained arena beside a plain bump pointer over the same bytes.
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "Runtime/Animation/Quorrel/Blob/CopyBlob.h"
#include "Runtime/Animation/Quorrel/Memory/InPlaceAllocator.h"
#include "Runtime/Animation/Quorrel/RuntimeStateBlobs.h"
#include "Runtime/Serialize/MemoryCacher.h"

namespace
{
using namespace quorrel;

// Owns a controller blob for one transfer, in either direction: ControllerStream writes through it
// and BM_ControllerRead_Engine reads through it. The controller lives in the allocator's memory,
// so the raw pointer is good only as long as the owner.
struct BenchmarkControllerOwner
{
    memory::ChainedAllocator allocator{kMemAnimation};
    UInt32 m_ControllerSize = 0;
    ControllerMemory* m_Controller = nullptr;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobRoot(transfer, m_ControllerSize, "m_ControllerSize", m_Controller, "m_Controller", allocator, "Benchmark");
    }
};

// A controller memory with machines state machines of motionSets weights each and a value array.
void BuildBenchmarkController(ControllerMemory& memory, memory::Allocator& allocator, UInt32 machines, UInt32 motionSets)
{
    // Each count is set together with its array and must equal the array's length, since
    // PlanStateCopy sizes its copies from these counts.
    memory.m_StateMachineCount = machines;
    memory.m_StateMachineMemory.Set(AllocateBlobElements<OffsetPtr<StateMachineMemory>>(&allocator, machines));
    for (UInt32 i = 0; i < machines; ++i)
    {
        // Every machine is a record of its own with a weight array of its own, so the blob
        // consists of many small blocks rather than a few large ones.
        StateMachineMemory* machine = AllocateBlobRecord<StateMachineMemory>(&allocator);
        machine->m_MotionSetCount = motionSets;
        machine->m_MotionSetAutoWeightArray.Set(AllocateBlobElements<float>(&allocator, motionSets));
        machine->m_CurrentStateIndex = i;
        memory.m_StateMachineMemory[i].Set(machine);
    }
    memory.m_LayerCount = 4;
    memory.m_LayerWeights.Set(AllocateBlobElements<float>(&allocator, 4));
    ValueArray* values = AllocateBlobRecord<ValueArray>(&allocator);
    values->m_FloatCount = 256;
    values->m_FloatValues.Set(AllocateBlobElements<float>(&allocator, 256));
    values->m_PositionCount = 64;
    values->m_PositionValues.Set(AllocateBlobElements<float3>(&allocator, 64));
    memory.m_Values.Set(values);
}

// Follows the arena's chain from its head; an arena without blocks gives 0.
size_t CountBlocks(const memory::ChainedAllocator& allocator)
{
    size_t blocks = 0;
    for (const memory::ChainedAllocator::Block* block = allocator.GetHead(); block != nullptr; block = block->next)
        ++blocks;
    return blocks;
}

// Produces the serialized bytes that both read benchmarks use. It builds a controller with 6000
// machines, measures its packed size, writes it through the owner's Transfer and joins the
// writer's cache blocks into one contiguous vector.
struct ControllerStream
{
    std::vector<uint8_t> bytes;
    ControllerStream()
    {
        BenchmarkControllerOwner owner;
        owner.m_Controller = AllocateBlobRecord<ControllerMemory>(&owner.allocator);
        BuildBenchmarkController(*owner.m_Controller, owner.allocator, 6000, 16);
        // This copy is made only to learn the packed size; its contents are not used afterwards.
        memory::ChainedAllocator packed(kMemAnimation);
        size_t size = 0;
        CopyBlob(*owner.m_Controller, packed, size);
        // Must be set before the Transfer below, which writes this member along with the
        // controller.
        owner.m_ControllerSize = static_cast<UInt32>(size); // the blob's real size
        BlockMemoryCacheWriter memory(kMemTempAlloc);
        BinaryWriteTransfer write;
        write.SetupWrite(memory, 0);
        owner.Transfer(write);
        // Writing is completed before the file length is taken, since that length sizes the vector
        // and bounds the read.
        write.CompleteWriting();
        bytes.resize(memory.GetFileLength());
        MemoryCacherReadBlocks reader(memory.GetCacheBlocks(), memory.GetFileLength(), 256);
        reader.DirectRead(bytes.data(), 0, bytes.size());
    }
};

const ControllerStream& GetControllerStream()
{
    static const ControllerStream stream;
    return stream;
}

// The cacher, owner and transfer are created anew in each iteration, so the time includes filling
// a fresh arena and releasing it.
void BM_ControllerRead_Engine(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = GetControllerStream().bytes;
    // The stream is const while the block table needs mutable pointers, hence this private copy.
    // It is presented as a single block as long as the whole stream.
    std::vector<uint8_t> block(bytes);
    uint8_t* blocks[] = {block.data()};
    size_t lastBlocks = 0;
    for (auto _ : state)
    {
        MemoryCacherReadBlocks cacher(blocks, bytes.size(), bytes.size());
        BenchmarkControllerOwner owner;
        BinaryReadTransfer read;
        read.SetupRead(0).InitRead(cacher, 0, bytes.size());
        owner.Transfer(read);
        read.GetCache().End();
        benchmark::DoNotOptimize(owner.m_Controller);
        // Counted inside the loop because the owner and its arena are destroyed at the end of each
        // iteration.
        lastBlocks = CountBlocks(owner.allocator);
    }
    state.counters["allocations"] = static_cast<double>(lastBlocks);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ControllerRead_Engine)->Unit(benchmark::kMicrosecond);

// Allocates and frees in each iteration, as the engine case does with its arena. ClobberMemory
// makes the copied bytes count as observed, so the compiler cannot drop the memcpy.
void BM_ControllerRead_Baseline(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = GetControllerStream().bytes;
    for (auto _ : state)
    {
        uint8_t* copy = static_cast<uint8_t*>(std::malloc(bytes.size()));
        std::memcpy(copy, bytes.data(), bytes.size());
        benchmark::DoNotOptimize(copy);
        benchmark::ClobberMemory();
        std::free(copy);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ControllerRead_Baseline)->Unit(benchmark::kMicrosecond);

// Holds the unpacked source of the state copies: 400 machines with 16 weights each. The root is a
// member while its children lie in the allocator, and offset pointers store distances, so the
// object must stay where it was built. A trial CopyBlob in the constructor supplies packedSize.
struct StateBlob
{
    memory::ChainedAllocator allocator{kMemAnimation};
    ControllerMemory memory;
    size_t packedSize = 0;
    StateBlob()
    {
        BuildBenchmarkController(memory, allocator, 400, 16);
        memory::ChainedAllocator packed(kMemAnimation);
        CopyBlob(memory, packed, packedSize);
    }
};

// The static instance is built once at a fixed address, which the offsets between its root and the
// arena depend on.
StateBlob& GetStateBlob()
{
    static StateBlob blob;
    return blob;
}

void BM_StateCopy_Engine(benchmark::State& state)
{
    StateBlob& blob = GetStateBlob();
    std::vector<uint8_t> target(blob.packedSize + 16);
    // Rounds the address up to a multiple of 16: 0x1009 becomes 0x1010. At most 15 bytes are
    // skipped, which the 16 extra bytes of the vector cover.
    uint8_t* aligned = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(target.data()) + 15) & ~uintptr_t(15));
    for (auto _ : state)
    {
        // A new allocator per iteration starts again at the front of the same buffer. Its capacity
        // is exactly the packed size, so the copy has no room to spare.
        memory::InPlaceAllocator allocator(aligned, blob.packedSize);
        size_t size = 0;
        benchmark::DoNotOptimize(CopyBlob(blob.memory, allocator, size));
    }
    state.counters["bytes"] = static_cast<double>(blob.packedSize);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * blob.packedSize));
}
BENCHMARK(BM_StateCopy_Engine)->Unit(benchmark::kMicrosecond);

void BM_StateCopy_Baseline(benchmark::State& state)
{
    StateBlob& blob = GetStateBlob();
    // The source is a filled buffer of the packed size, not the blob itself; only the number of
    // bytes matters to this memcpy.
    std::vector<uint8_t> source(blob.packedSize, 1);
    std::vector<uint8_t> target(blob.packedSize);
    for (auto _ : state)
    {
        std::memcpy(target.data(), source.data(), blob.packedSize);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * blob.packedSize));
}
BENCHMARK(BM_StateCopy_Baseline)->Unit(benchmark::kMicrosecond);

// The floor of the state copy: only the data movement any packer of this blob must do, with
// the blocks (their sources, places and sizes) and the offsets planned once outside the loop:
// one copy per block and one store per offset pointer into one block from the same allocator.
struct StateCopyPlan
{
    // The target is a byte offset from the start of the packed output, so the plan works for any
    // suitably aligned buffer.
    struct Block
    {
        const void* source;
        size_t target;
        size_t size;
    };
    // The position is where the pointer lies in the packed output, and the value is the distance
    // from there to the data it refers to.
    struct Offset
    {
        size_t position;
        int64_t value;
    };
    std::vector<Block> blocks;
    std::vector<Offset> offsets;
    size_t size = 0;

    // Reserves room for a block at the next aligned offset and returns that offset. The mask needs
    // a power of two: with size 20 and align 8, a block of 12 bytes goes to 24 and size becomes
    // 36.
    size_t Place(const void* source, size_t bytes, size_t align)
    {
        const size_t at = (size + align - 1) & ~(align - 1);
        blocks.push_back({source, at, bytes});
        size = at + bytes;
        return at;
    }
    // Offsets are relative to the pointer itself: a pointer at 40 whose data lies at 96 stores 56.
    void Link(size_t position, size_t target) { offsets.push_back({position, static_cast<int64_t>(target) - static_cast<int64_t>(position)}); }
    // Places an array and links the pointer at the given position to it. An empty or null array
    // gets neither a block nor an offset.
    template<class E>
    void Array(size_t position, const OffsetPtr<E>& data, UInt32 count)
    {
        if (count != 0 && !data.IsNull())
            Link(position, Place(data.Get(), count * sizeof(E), alignof(E)));
    }
};

// Walks the live blob and lays out its blocks as one packed image. For the 400 machines of
// StateBlob this gives 806 blocks: the root, the entry table, two per machine, the layer weights,
// the value record and its two arrays. Every block but the root has one pointer to it, so there
// are 805 offsets.
StateCopyPlan PlanStateCopy(const ControllerMemory& memory)
{
    StateCopyPlan plan;
    plan.Place(&memory, sizeof(ControllerMemory), alignof(ControllerMemory));
    // The entry table holds one 8-byte offset pointer per machine, 3200 bytes for 400 machines.
    // Its own offset is kept so that each entry can be linked once its machine is placed.
    const size_t entries = plan.Place(memory.m_StateMachineMemory.Get(), memory.m_StateMachineCount * 8, 8);
    plan.Link(offsetof(ControllerMemory, m_StateMachineMemory), entries);
    for (UInt32 i = 0; i < memory.m_StateMachineCount; ++i)
    {
        const StateMachineMemory* machine = memory.m_StateMachineMemory[i].Get();
        const size_t at = plan.Place(machine, sizeof(StateMachineMemory), alignof(StateMachineMemory));
        plan.Link(entries + 8 * i, at);
        plan.Array(at + offsetof(StateMachineMemory, m_MotionSetAutoWeightArray), machine->m_MotionSetAutoWeightArray, machine->m_MotionSetCount);
    }
    // The root was placed first, at offset 0, so its members' positions are plain offsetof values.
    // Members of other records need the offset of their record added.
    plan.Array(offsetof(ControllerMemory, m_LayerWeights), memory.m_LayerWeights, memory.m_LayerCount);
    const ValueArray* values = memory.m_Values.Get();
    const size_t at = plan.Place(values, sizeof(ValueArray), alignof(ValueArray));
    plan.Link(offsetof(ControllerMemory, m_Values), at);
    // The order of the Place calls affects the padding between blocks, and so the total size that
    // BM_StateCopy_Floor compares.
    plan.Array(at + offsetof(ValueArray, m_PositionValues), values->m_PositionValues, values->m_PositionCount);
    plan.Array(at + offsetof(ValueArray, m_FloatValues), values->m_FloatValues, values->m_FloatCount);
    return plan;
}

void BM_StateCopy_Floor(benchmark::State& state)
{
    StateBlob& blob = GetStateBlob();
    const StateCopyPlan plan = PlanStateCopy(blob.memory);
    // The timed loop allocates plan.size bytes from a buffer made for packedSize. A plan of
    // another size would not be a comparable copy, so the benchmark reports an error and returns
    // before timing anything.
    if (plan.size != blob.packedSize)
    {
        state.SkipWithError("the plan does not lay out the packed blob");
        return;
    }
    std::vector<uint8_t> target(blob.packedSize + 16);
    uint8_t* aligned = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(target.data()) + 15) & ~uintptr_t(15));
    for (auto _ : state)
    {
        memory::InPlaceAllocator allocator(aligned, blob.packedSize);
        uint8_t* out = static_cast<uint8_t*>(allocator.Allocate(plan.size, 16));
        for (const StateCopyPlan::Block& block : plan.blocks)
            std::memcpy(out + block.target, block.source, block.size);
        // The offsets go in after the blocks, because the copied records still carry the distances
        // of the unpacked source. Storing them first would let the block copies overwrite them.
        for (const StateCopyPlan::Offset& offset : plan.offsets)
            std::memcpy(out + offset.position, &offset.value, sizeof(offset.value));
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * blob.packedSize));
}
BENCHMARK(BM_StateCopy_Floor)->Unit(benchmark::kMicrosecond);

constexpr int kSmallRecordCount = 10000;
// At an alignment of 8, a record of 20 bytes takes up 24, which is the factor used when memory is
// set aside below.
constexpr uint64_t kSmallRecordSize = 20;

// Creating, reserving and releasing the arena all happen inside the loop, so their cost is spread
// over the 10000 records of an iteration.
void BM_SmallRecords_Engine(benchmark::State& state)
{
    for (auto _ : state)
    {
        memory::ChainedAllocator allocator(kMemAnimation);
        allocator.Reserve(kSmallRecordCount * 24);
        for (int i = 0; i < kSmallRecordCount; ++i)
            benchmark::DoNotOptimize(allocator.Allocate(kSmallRecordSize, 8));
    }
    state.SetItemsProcessed(state.iterations() * kSmallRecordCount);
}
BENCHMARK(BM_SmallRecords_Engine)->Unit(benchmark::kMicrosecond);

// Like the engine case, it acquires and frees its memory in each iteration and only hands out
// addresses, without writing to the records.
void BM_SmallRecords_Baseline(benchmark::State& state)
{
    for (auto _ : state)
    {
        // One buffer of the same size, and a cursor aligned and advanced per record.
        void* buffer = std::malloc(kSmallRecordCount * 24 + 32);
        uintptr_t cursor = reinterpret_cast<uintptr_t>(buffer);
        for (int i = 0; i < kSmallRecordCount; ++i)
        {
            // Rounds up to a multiple of 8: after a record at 1000 the cursor stands at 1020, and
            // the next record starts at 1024.
            cursor = (cursor + 7) & ~uintptr_t(7);
            benchmark::DoNotOptimize(reinterpret_cast<void*>(cursor));
            cursor += kSmallRecordSize;
        }
        std::free(buffer);
    }
    state.SetItemsProcessed(state.iterations() * kSmallRecordCount);
}
BENCHMARK(BM_SmallRecords_Baseline)->Unit(benchmark::kMicrosecond);
}
