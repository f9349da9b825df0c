// Script-field serialization beside hand-written transfers: writing then reading a script of 200
// scalar fields through its cached command lists against a function making the same transfer
// calls in the same order; reading an Int32[1,000,000] field against the two plain copies of the
// same bytes (block to temporary, temporary to array); and a first transfer, which builds the
// class's command set, against later ones.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstring>
#include <vector>

#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Tests/Support/ScriptFields/ScriptFieldTestSupport.h"

namespace
{
namespace F = ScriptFieldFixture;
using namespace ScriptFieldTestSupport;

constexpr int kFieldArrayLength = 1000000;

ScriptFieldWorld& World()
{
    // Created once and never deleted, so script objects made by one benchmark are not left behind
    // by a world that has gone away.
    static ScriptFieldWorld* world = new ScriptFieldWorld();
    return *world;
}

F::Scalars200* Filled()
{
    // Called only for its effect: the script world must exist before New creates an object in it.
    World();
    F::Scalars200* script = New<F::Scalars200>();
    // 100 pairs of one integer and one float make up the 200 fields. Pair 3, for example, holds 21
    // and 1.5.
    for (int i = 0; i < 100; ++i)
    {
        script->pairs[i].i = i * 7;
        script->pairs[i].f = static_cast<float>(i) * 0.5f;
    }
    return script;
}

// Writes the script into memory and reads it back, with `write` and `read` doing the fields.
template <class Write, class Read>
void WriteThenRead(Write write, Read read)
{
    BlockMemoryCacheWriter memory(kMemTempAlloc);
    BinaryWriteTransfer writer;
    writer.SetupWrite(memory, 0);
    write(writer);
    // Writing must be completed before the length is taken, because the length sets both the size
    // of the cacher and the end of the read.
    writer.CompleteWriting();
    const size_t length = memory.GetFileLength();
    // Reads directly from the writer's blocks without joining them, so memory has to stay alive
    // until the read is done. The block size must be the writer's own, or positions would map to
    // the wrong block.
    MemoryCacherReadBlocks cacher(memory.GetCacheBlocks(), length, BlockMemoryCacheWriter::kBlockSize);
    BinaryReadTransfer reader;
    reader.SetupRead(0).InitRead(cacher, 0, length);
    read(reader);
    // Using the final read position gives the round trip a result the compiler cannot discard.
    benchmark::DoNotOptimize(reader.GetCache().GetPosition());
}

void BM_ScriptFields200_Engine(benchmark::State& state)
{
    F::Scalars200* script = Filled();
    ScriptingClassPtr klass = mr::ClassOf<F::Scalars200>();
    // Empty at first, so the first pass builds the commands and later passes find them here.
    std::atomic<ScriptFieldCommandSet*> slot{nullptr};
    bool warning = false;
    const ScriptFieldInstance instance{true, script, klass, -1};
    for (auto _ : state)
    {
        // Fetched on every pass, so the cache lookup is part of the measured time. The read and
        // write lists have different keys but share the one slot.
        const ScriptFieldCommandList* write = GetCachedScriptFieldCommands(slot, klass, ScriptFieldCommandKey{kScriptFieldBinaryWrite, 0}, warning);
        const ScriptFieldCommandList* read = GetCachedScriptFieldCommands(slot, klass, ScriptFieldCommandKey{kScriptFieldBinaryRead, 0}, warning);
        WriteThenRead([&](BinaryWriteTransfer& t) { ExecuteScriptFieldCommands(write->commands.begin(), write->commands.end(), instance, &t); },
            [&](BinaryReadTransfer& t) { ExecuteScriptFieldCommands(read->commands.begin(), read->commands.end(), instance, &t); });
    }
    // The command lists are reached through this set, so it is freed only after the last pass has
    // used them.
    FreeScriptFieldCommandSetNow(slot.load());
}
BENCHMARK(BM_ScriptFields200_Engine);

void BM_ScriptFields200_Baseline(benchmark::State& state)
{
    F::Scalars200* script = Filled();
    for (auto _ : state)
    {
        WriteThenRead(
            [&](BinaryWriteTransfer& t) {
                for (int i = 0; i < 100; ++i)
                {
                    t.TransferBasicData(script->pairs[i].i);
                    t.TransferBasicData(script->pairs[i].f);
                }
            },
            [&](BinaryReadTransfer& t) {
                // Reads in exactly the order of the writes, since the stream is consumed by
                // position. The values return to the same script, so the next pass writes the same
                // data again.
                for (int i = 0; i < 100; ++i)
                {
                    t.TransferBasicData(script->pairs[i].i);
                    t.TransferBasicData(script->pairs[i].f);
                }
            });
        benchmark::DoNotOptimize(script->pairs);
    }
}
BENCHMARK(BM_ScriptFields200_Baseline);

// The stored form of an Int32[1,000,000] field: count, then the values.
std::vector<uint8_t>& StoredArray()
{
    static std::vector<uint8_t> bytes = [] {
        // Four bytes of count, 4,000,000 bytes of values and 16 spare bytes: 4,000,020 in total.
        std::vector<uint8_t> out(4 + static_cast<size_t>(kFieldArrayLength) * 4 + 16);
        const int32_t count = kFieldArrayLength;
        std::memcpy(out.data(), &count, 4);
        for (int i = 0; i < kFieldArrayLength; ++i)
            std::memcpy(out.data() + 4 + static_cast<size_t>(i) * 4, &i, 4);
        return out;
    }();
    return bytes;
}

void BM_IntArrayRead_Engine(benchmark::State& state)
{
    World();
    F::IntArray* script = New<F::IntArray>();
    // Allocated at the stored length up front, so the field already holds an array of the right
    // size when reading starts.
    script->a = mr::Array<int32_t>::New(kFieldArrayLength);
    std::vector<uint8_t>& bytes = StoredArray();
    // Leaves out the 16 spare bytes, so the reader sees 4,000,004 bytes: the count and the values.
    const size_t length = bytes.size() - 16;
    uint8_t* block = bytes.data();
    ScriptingClassPtr klass = mr::ClassOf<F::IntArray>();
    // Built once before the loop, so only running the commands is timed.
    const ScriptFieldCommandList list = BuildList(klass);
    const ScriptFieldInstance instance{true, script, klass, -1};
    for (auto _ : state)
    {
        // The block size is that of the whole buffer, so the data lies in one block and no read
        // crosses a block boundary.
        MemoryCacherReadBlocks cacher(&block, length, bytes.size());
        BinaryReadTransfer reader;
        reader.SetupRead(0).InitRead(cacher, 0, length);
        ExecuteScriptFieldCommands(list.commands.begin(), list.commands.end(), instance, &reader);
        // Goes through the field again instead of a saved pointer, so it looks at whichever array
        // the field holds after the read.
        benchmark::DoNotOptimize(script->a.Data()[kFieldArrayLength - 1]);
    }
    // Counts the 4,000,000 bytes of values per pass and not the four bytes of the count, the same
    // as the baseline.
    state.SetBytesProcessed(state.iterations() * int64_t(kFieldArrayLength) * 4);
}
BENCHMARK(BM_IntArrayRead_Engine)->Unit(benchmark::kMicrosecond);

void BM_IntArrayRead_Baseline(benchmark::State& state)
{
    World();
    F::IntArray* script = New<F::IntArray>();
    script->a = mr::Array<int32_t>::New(kFieldArrayLength);
    std::vector<uint8_t>& bytes = StoredArray();
    // Allocated once outside the loop, so the baseline measures the two copies and not the
    // allocation.
    std::vector<int32_t> temporary(kFieldArrayLength);
    for (auto _ : state)
    {
        int32_t count = 0;
        std::memcpy(&count, bytes.data(), 4);
        // The count comes from the stored bytes and must not exceed the length of either
        // destination. StoredArray writes kFieldArrayLength, the size used for both.
        std::memcpy(temporary.data(), bytes.data() + 4, static_cast<size_t>(count) * 4);
        std::memcpy(script->a.Data(), temporary.data(), static_cast<size_t>(count) * 4);
        benchmark::DoNotOptimize(script->a.Data()[kFieldArrayLength - 1]);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kFieldArrayLength) * 4);
}
BENCHMARK(BM_IntArrayRead_Baseline)->Unit(benchmark::kMicrosecond);

// One write of the 200-field script, building the class's set first (a fresh cache slot each
// time) or through the set already built.
void WriteOnce(F::Scalars200* script, std::atomic<ScriptFieldCommandSet*>& slot)
{
    ScriptingClassPtr klass = mr::ClassOf<F::Scalars200>();
    bool warning = false;
    // With an empty slot this call builds the command set; with a filled one it returns the list
    // already there. That difference is what the two benchmarks below compare.
    const ScriptFieldCommandList* list = GetCachedScriptFieldCommands(slot, klass, ScriptFieldCommandKey{kScriptFieldBinaryWrite, 0}, warning);
    BlockMemoryCacheWriter memory(kMemTempAlloc);
    BinaryWriteTransfer writer;
    writer.SetupWrite(memory, 0);
    ExecuteScriptFieldCommands(list->commands.begin(), list->commands.end(), ScriptFieldInstance{true, script, klass, -1}, &writer);
    writer.CompleteWriting();
    benchmark::DoNotOptimize(memory.GetFileLength());
}

void BM_FirstTransfer_Engine(benchmark::State& state)
{
    F::Scalars200* script = Filled();
    for (auto _ : state)
    {
        // A new empty slot on each pass forces a rebuild of the command set. Freeing that set is
        // inside the loop, so its cost is counted with the build.
        std::atomic<ScriptFieldCommandSet*> slot{nullptr};
        WriteOnce(script, slot);
        FreeScriptFieldCommandSetNow(slot.load());
    }
}
BENCHMARK(BM_FirstTransfer_Engine)->Unit(benchmark::kMicrosecond);

void BM_FirstTransfer_Baseline(benchmark::State& state)
{
    F::Scalars200* script = Filled();
    std::atomic<ScriptFieldCommandSet*> slot{nullptr};
    // Fills the slot before timing starts, so the loop measures only writes that find their
    // commands already built.
    WriteOnce(script, slot);
    for (auto _ : state)
        WriteOnce(script, slot);
    FreeScriptFieldCommandSetNow(slot.load());
}
BENCHMARK(BM_FirstTransfer_Baseline)->Unit(benchmark::kMicrosecond);
} // namespace

