// Serialization streams and transfers beside plain baselines: streamed int32 reads over the
// memory and file cachers, a bulk direct read, streamed writes, in-order checked reads and
// type-tree building.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/Core/CommonString.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/FileCacherRead.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTreeCheckedReadTransfer.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

namespace
{
// The values file and its copy in memory hold this many int32 values, 4,000,000 bytes. ReadInts
// and the baseline loop run to this count without looking at the size, so both must keep holding
// at least that much.
constexpr int kValueCount = 1000000;

struct Environment
{
    Environment()
    {
        // As at engine start-up: the memory manager's allocators, the file system, then the
        // common string table.
        InitializeMemory();
        CreateFileSystem();
        // Creates the string table only if there is none yet, so a table that is already in place
        // is kept.
        if (GetCommonStringTable() == nullptr)
            InitializeCommonStringTable();
        // mkdtemp replaces the six X characters in place and returns the same buffer, so the
        // pattern has to be a writable string and not a literal.
        std::string pattern = (std::filesystem::temp_directory_path() / "serializebenchXXXXXX").string();
        folder = mkdtemp(pattern.data());
        values.resize(kValueCount * 4);
        // Value i sits at byte i * 4 in the machine's own byte order: value 3 takes bytes 12 to
        // 15. The readers copy four bytes back out the same way.
        for (int i = 0; i < kValueCount; ++i)
            std::memcpy(&values[size_t(i) * 4], &i, 4);
        valuesPath = folder + "/values.bin";
        WriteFile(valuesPath, values.data(), values.size());
        // 64 MiB of one repeated byte, so each int32 read from it is 0x5A5A5A5A, or 1,515,870,810.
        // The cases that read this file repeat the size 64u << 20 themselves, so it has to change
        // in all of them at once.
        std::vector<uint8_t> big(64u << 20, 0x5A);
        bigPath = folder + "/big.bin";
        WriteFile(bigPath, big.data(), big.size());
    }
    // The one instance is a function-local static, so this runs at normal program exit and removes
    // both data files with their folder.
    ~Environment() { std::filesystem::remove_all(folder); }

    static void WriteFile(const std::string& path, const void* data, size_t size)
    {
        FILE* file = std::fopen(path.c_str(), "wb");
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }

    std::string folder;
    std::vector<uint8_t> values;
    std::string valuesPath;
    std::string bigPath;
};

// The first call pays for writing the files. The reading cases call it while setting up, before
// their loops, so the calls inside the timed loops only fetch the existing object.
Environment& Env()
{
    static Environment s_Environment;
    return s_Environment;
}

// Splits bytes into 256-byte blocks, as a memory writer leaves them.
struct Blocks
{
    // Each block is a full 256 bytes, zero-filled before the copy, so a short tail is padded: 300
    // bytes give two blocks, the second with 44 copied bytes and 212 zeros. The 4,000,000 value
    // bytes split evenly into 15,625 blocks.
    explicit Blocks(const std::vector<uint8_t>& bytes)
    {
        for (size_t at = 0; at < bytes.size(); at += 256)
        {
            storage.emplace_back(256, 0);
            std::memcpy(storage.back().data(), bytes.data() + at, std::min<size_t>(256, bytes.size() - at));
            pointers.push_back(storage.back().data());
        }
    }
    // Owns the bytes that pointers refers to. Growing the outer vector moves the inner vectors but
    // leaves their heap buffers where they are, so pointers taken earlier stay valid. A copied
    // Blocks would still point into the object it was copied from, so pass it by reference.
    std::vector<std::vector<uint8_t>> storage;
    std::vector<uint8_t*> pointers;
};

// Reads kValueCount values one Transfer call at a time, so the cost of each small read is what
// shows. The sum of 0 to 999,999 is 499,999,500,000, which needs the 64-bit total. End() finishes
// the read while the transfer still exists, and callers hand in the same cacher again for the next
// pass.
int64_t ReadInts(CacheReaderBase& cacher, size_t size)
{
    BinaryReadTransfer transfer;
    transfer.SetupRead(0).InitRead(cacher, 0, size);
    int64_t sum = 0;
    for (int i = 0; i < kValueCount; ++i)
    {
        SInt32 value;
        transfer.Transfer(value, "value");
        sum += value;
    }
    transfer.GetCache().End();
    return sum;
}

void BM_ReadInt32StreamMemory_Engine(benchmark::State& state)
{
    // Must outlive the cacher, which is given the pointer array and not the bytes themselves.
    Blocks blocks(Env().values);
    MemoryCacherReadBlocks cacher(blocks.pointers.data(), Env().values.size(), 256);
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadInts(cacher, Env().values.size()));
}

// Baseline for both the memory and the file stream case. It copies from the vector in memory, so
// the file case is measured against plain memory reads and not against file access.
void ReadInt32Baseline(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = Env().values;
    for (auto _ : state)
    {
        int64_t sum = 0;
        for (int i = 0; i < kValueCount; ++i)
        {
            SInt32 value;
            std::memcpy(&value, bytes.data() + size_t(i) * 4, 4);
            // Makes the compiler produce each value on its own. Without it the loop could be
            // turned into a vectorised sum, which would no longer stand for one read per value.
            benchmark::DoNotOptimize(value);
            sum += value;
        }
        benchmark::DoNotOptimize(sum);
    }
}

void BM_ReadInt32StreamMemory_Baseline(benchmark::State& state)
{
    ReadInt32Baseline(state);
}

void BM_ReadInt32StreamFile_Engine(benchmark::State& state)
{
    // Built once, so its construction is not timed. 7168 is the block size and a multiple of 4, so
    // no value crosses a block edge; the 4,000,000 bytes take 558 full blocks and a last one of
    // 256 bytes.
    FileCacherRead cacher(kMemSerialization, core::string(Env().valuesPath.c_str()), 7168, true);
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadInts(cacher, Env().values.size()));
}

void BM_ReadInt32StreamFile_Baseline(benchmark::State& state)
{
    ReadInt32Baseline(state);
}

// The 64 MiB file read as int32 values through the file reader (64 KiB blocks, read-ahead),
// against reading it with pread in 64 KiB blocks and copying each value out.
constexpr size_t kBigBlock = 64 * 1024;

void BM_ReadInt32File64MiB_Engine(benchmark::State& state)
{
    const size_t size = 64u << 20;
    FileCacherRead cacher(kMemSerialization, core::string(Env().bigPath.c_str()), kBigBlock, true);
    for (auto _ : state)
    {
        BinaryReadTransfer transfer;
        transfer.SetupRead(0).InitRead(cacher, 0, size);
        int64_t sum = 0;
        // 64 MiB / 4 gives 16,777,216 Transfer calls a pass.
        for (size_t i = 0; i < size / 4; ++i)
        {
            SInt32 value;
            transfer.Transfer(value, "value");
            sum += value;
        }
        transfer.GetCache().End();
        benchmark::DoNotOptimize(sum);
    }
}

void BM_ReadInt32File64MiB_Baseline(benchmark::State& state)
{
    const size_t size = 64u << 20;
    std::vector<uint8_t> block(kBigBlock);
    for (auto _ : state)
    {
        const int fd = ::open(Env().bigPath.c_str(), O_RDONLY);
        int64_t sum = 0;
        // 1,024 steps of 64 KiB cover the file, each giving 16,384 values. The file is opened and
        // closed within the timed pass.
        for (size_t at = 0; at < size; at += kBigBlock)
        {
            const ssize_t got = ::pread(fd, block.data(), kBigBlock, static_cast<off_t>(at));
            // pread gives 0 at the end of the file and -1 on failure; either one ends the pass
            // early.
            if (got <= 0)
                break;
            // The bound i + 4 <= got keeps the copy within the bytes just read, so leftover bytes
            // too few for a whole value are not used.
            for (size_t i = 0; i + 4 <= static_cast<size_t>(got); i += 4)
            {
                SInt32 value;
                std::memcpy(&value, block.data() + i, 4);
                benchmark::DoNotOptimize(value);
                sum += value;
            }
        }
        ::close(fd);
        benchmark::DoNotOptimize(sum);
    }
}

void BM_BulkReadDirect_Engine(benchmark::State& state)
{
    const size_t size = 64u << 20;
    // Allocated and zeroed before the loop, so neither case is charged for getting the 64 MiB of
    // memory.
    std::vector<uint8_t> buffer(size);
    FileCacherRead cacher(kMemSerialization, core::string(Env().bigPath.c_str()), 7168, true);
    for (auto _ : state)
    {
        BinaryReadTransfer transfer;
        transfer.SetupRead(0).InitRead(cacher, 0, size);
        transfer.ReadDirect(buffer.data(), size);
        transfer.GetCache().End();
        benchmark::DoNotOptimize(buffer.data());
    }
}

void BM_BulkReadDirect_Baseline(benchmark::State& state)
{
    const size_t size = 64u << 20;
    std::vector<uint8_t> buffer(size);
    for (auto _ : state)
    {
        const int fd = ::open(Env().bigPath.c_str(), O_RDONLY);
        size_t done = 0;
        // pread may return less than was asked for, so the loop carries on from what has arrived:
        // after a first read of 40 MiB the next asks for 24 MiB at offset 40 MiB. The break on 0
        // or -1 keeps it from looping for ever when no more bytes come.
        while (done < size)
        {
            const ssize_t got = ::pread(fd, buffer.data() + done, size - done, static_cast<off_t>(done));
            if (got <= 0)
                break;
            done += static_cast<size_t>(got);
        }
        ::close(fd);
        benchmark::DoNotOptimize(buffer.data());
    }
}

void BM_WriteInt32Stream_Engine(benchmark::State& state)
{
    for (auto _ : state)
    {
        BlockMemoryCacheWriter memory(kMemTempAlloc);
        BinaryWriteTransfer transfer;
        transfer.SetupWrite(memory, 0);
        // The loop counter itself is passed to Transfer, so the loop relies on a writing transfer
        // leaving its argument unchanged.
        for (SInt32 i = 0; i < kValueCount; ++i)
            transfer.Transfer(i, "value");
        // Finishes the stream before its length is read and before memory and the transfer are
        // destroyed at the end of the pass.
        transfer.CompleteWriting();
        benchmark::DoNotOptimize(memory.GetFileLength());
    }
}

void BM_WriteInt32Stream_Baseline(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::vector<uint8_t> bytes;
        // Takes all 4,000,000 bytes at once, so the baseline's time holds no regrowth, only the
        // appends.
        bytes.reserve(size_t(kValueCount) * 4);
        for (SInt32 i = 0; i < kValueCount; ++i)
        {
            uint8_t raw[4];
            std::memcpy(raw, &i, 4);
            bytes.insert(bytes.end(), raw, raw + 4);
        }
        benchmark::DoNotOptimize(bytes.data());
    }
}

// A class of n int fields named f0, f1, ...
struct ManyInts
{
    // Builds the names up front so that Transfer formats no strings while it is timed. values
    // starts as zeros, and names must keep the same length because Transfer indexes both with one
    // counter.
    explicit ManyInts(int count) : values(size_t(count))
    {
        for (int i = 0; i < count; ++i)
            names.push_back("f" + std::to_string(i));
    }
    static const char* GetTypeString() { return "ManyInts"; }
    // The same member serves the tree builder, the checked reader and the binary reader. The order
    // of its calls fixes the layout, with field i at byte i * 4, so writing the tree and reading
    // by it agree without further bookkeeping.
    template<class T>
    void Transfer(T& transfer)
    {
        for (size_t i = 0; i < values.size(); ++i)
            transfer.Transfer(values[i], names[i].c_str());
    }
    std::vector<SInt32> values;
    std::vector<std::string> names;
};

struct StoredInts
{
    // Builds the tree from the object itself, then makes zeroed data of matching size: 256 fields
    // give 1,024 bytes in 4 blocks, 512 give 2,048 bytes in 8. The bytes must get their size
    // before Blocks copies them.
    explicit StoredInts(int count) : object(count), tree(kMemTypeTree)
    {
        TypeTreeBuildTransfer build(tree, 0, &object, sizeof(object));
        build.Transfer(object, "Base");
        bytes.resize(size_t(count) * 4);
        storedBlocks = std::make_unique<Blocks>(bytes);
    }
    ManyInts object;
    TypeTree tree;
    std::vector<uint8_t> bytes;
    std::unique_ptr<Blocks> storedBlocks;
};

// Storage, tree and target are prepared outside the loop, so only the reading is timed. The target
// has the same count as the stored object, so its names match the tree's nodes in the same order.
// It is read under "Base", the name the tree was built with.
void CheckedReadInOrder(benchmark::State& state, int count)
{
    StoredInts stored(count);
    MemoryCacherReadBlocks cacher(stored.storedBlocks->pointers.data(), stored.bytes.size(), 256);
    ManyInts target(count);
    for (auto _ : state)
    {
        TypeTreeCheckedReadTransfer transfer;
        transfer.Init(stored.tree.Root(), 0, stored.bytes.size(), 0).InitRead(cacher, 0, stored.bytes.size());
        transfer.Transfer(target, "Base");
        transfer.GetCache().End();
        benchmark::DoNotOptimize(target.values.data());
    }
}

void BM_CheckedReadInOrder_Engine(benchmark::State& state)
{
    CheckedReadInOrder(state, 256);
}

void BM_CheckedReadInOrder_Baseline(benchmark::State& state)
{
    StoredInts stored(256);
    MemoryCacherReadBlocks cacher(stored.storedBlocks->pointers.data(), stored.bytes.size(), 256);
    ManyInts target(256);
    for (auto _ : state)
    {
        BinaryReadTransfer transfer;
        transfer.SetupRead(0).InitRead(cacher, 0, stored.bytes.size());
        // Calls the object's own Transfer directly, so the fields are read in sequence with no
        // root node and no tree to compare with.
        target.Transfer(transfer);
        transfer.GetCache().End();
        benchmark::DoNotOptimize(target.values.data());
    }
}

// Linearity: 512 fields against 256 fields of the same reader (at most 2.3x, a ratio of 0.43).
void BM_CheckedReadInOrderScaling_Engine(benchmark::State& state)
{
    CheckedReadInOrder(state, 512);
}

// Unlike the other pairs, this baseline is the checked reader itself with half the fields. A time
// strictly in proportion to the field count would give a ratio of 0.5.
void BM_CheckedReadInOrderScaling_Baseline(benchmark::State& state)
{
    CheckedReadInOrder(state, 256);
}

void BM_BuildTypeTree_Engine(benchmark::State& state)
{
    // Made once so that building the 1,000 names stays out of the timing; the tree is built from
    // nothing in each pass.
    ManyInts object(1000);
    for (auto _ : state)
    {
        TypeTree tree(kMemTypeTree);
        TypeTreeBuildTransfer build(tree, 0, &object, sizeof(object));
        build.Transfer(object, "Base");
        benchmark::DoNotOptimize(tree.GetNodeCount());
    }
}

void BM_BuildTypeTree_Baseline(benchmark::State& state)
{
    struct Record
    {
        std::string name;
        std::string type;
        int size;
        int flags;
    };
    ManyInts object(1000);
    for (auto _ : state)
    {
        std::vector<Record> records;
        // One record per field with its own copies of both strings. The vector grows as it is
        // filled, so regrowth counts towards the time.
        for (size_t i = 0; i < object.names.size(); ++i)
            records.push_back({object.names[i], "int", 4, 0});
        benchmark::DoNotOptimize(records.data());
    }
}
}

BENCHMARK(BM_ReadInt32StreamMemory_Engine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadInt32StreamMemory_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadInt32StreamFile_Engine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadInt32StreamFile_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadInt32File64MiB_Engine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadInt32File64MiB_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BulkReadDirect_Engine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BulkReadDirect_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteInt32Stream_Engine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteInt32Stream_Baseline)->Unit(benchmark::kMillisecond);
// From here on the cases handle at most 1,000 fields a pass, so they report in the library's
// default unit, nanoseconds, instead of milliseconds.
BENCHMARK(BM_CheckedReadInOrder_Engine);
BENCHMARK(BM_CheckedReadInOrder_Baseline);
BENCHMARK(BM_CheckedReadInOrderScaling_Engine);
BENCHMARK(BM_CheckedReadInOrderScaling_Baseline);
BENCHMARK(BM_BuildTypeTree_Engine);
BENCHMARK(BM_BuildTypeTree_Baseline);
