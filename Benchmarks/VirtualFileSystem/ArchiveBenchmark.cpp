// Archive reads over 64 MiB of mixed data beside their baselines: a stored (kind 0) node through
// FileAccessor against read(2) of the plain file, LZ4 blocks and whole LZMA blocks against the same
// blocks read and decoded in process with liblz4 and liblzma, a streamed LZMA block against decoding it whole, and four
// threads sharing one whole block against one thread.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Utilities/Compression.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tests/Runtime/VirtualFileSystem/ArchiveTestWriter.h"

namespace
{
using namespace archivetest;

constexpr size_t kDataSize = size_t(64) << 20;
constexpr size_t kPiece = 64 * 1024;
constexpr size_t kLz4Block = 128 * 1024;
constexpr size_t kLzmaBlock = 1 << 20;

// Blocks compressed as the archive's are, stored back to back in one file; block i spans
// offsets[i] to offsets[i + 1].
struct BlockFile
{
    std::string path;
    size_t blockSize = 0;
    // Holds one entry more than there are blocks, starting with 0, so the last entry is the end of
    // the last block.
    std::vector<uint64_t> offsets;
};

// Owns everything the benchmarks read: a temporary folder with the plain file, five archives that
// each hold the same data as one node called "node", and two files of separately compressed
// blocks. The archives differ in compression kind and block size, and each has its own mount
// prefix.
struct Fixture
{
    std::string folder;
    Bytes data;
    BlockFile lz4Blocks, lzmaBlocks;
    ArchiveFileSystem* archive = nullptr;

    Fixture()
    {
        // mkdtemp replaces the X characters in place, so the template has to be a writable array
        // and not a string literal.
        char pattern[] = "/tmp/ondrel-archive-bench-XXXXXX";
        folder = mkdtemp(pattern);
        data = MixedData(kDataSize, 11);
        Save("plain", data);
        CreateFileSystem();
        // The handler's root must stay the same folder + "/Data" that Node() builds its paths
        // from.
        archive = new ArchiveFileSystem(kMemFile, (folder + "/Data").c_str());
        Mount("stored.ondrel3d", "stored/", WriteArchive({{"node", data}}, Blocks(0, 128 * 1024)));
        Mount("lz4.ondrel3d", "lz4/", WriteArchive({{"node", data}}, Blocks(2, uint32_t(kLz4Block))));
        Mount("lzma.ondrel3d", "lzma/", WriteArchive({{"node", data}}, Blocks(1, uint32_t(kLzmaBlock))));
        // With the block size equal to the data size the whole node is a single 64 MiB block. The
        // "shared" archive below is laid out the same way, but with LZ4.
        Mount("streamed.ondrel3d", "streamed/", WriteArchive({{"node", data}}, Blocks(1, uint32_t(kDataSize), true)));
        Mount("shared.ondrel3d", "shared/", WriteArchive({{"node", data}}, Blocks(2, uint32_t(kDataSize))));
        // These use the same block sizes as the lz4 and lzma archives, so the baselines decode
        // blocks of the same decoded length as the engine does.
        lz4Blocks = SaveBlocks("plain.lz4blocks", kLz4Block, [](const Bytes& block) { return Lz4(block); });
        lzmaBlocks = SaveBlocks("plain.lzmablocks", kLzmaBlock, [](const Bytes& block) { return Lzma(block); });
    }
    ~Fixture()
    {
        // Teardown runs in the reverse order of the constructor: the handler goes before the file
        // system, and the files go last.
        delete archive;
        DestroyFileSystem();
        std::error_code ignored;
        // The error_code overload reports a failure instead of throwing; an exception leaving a
        // destructor would end the process.
        std::filesystem::remove_all(folder, ignored);
    }
    std::string Path(const std::string& name) const { return folder + "/" + name; }
    void Save(const std::string& name, const Bytes& bytes) const
    {
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file, so Mount can open it straight afterwards.
        std::ofstream(Path(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    void Mount(const std::string& name, const char* prefix, const Bytes& bytes)
    {
        Save(name, bytes);
        if (!archive->MountArchive(Path(name).c_str(), prefix))
            std::abort();
    }
    // Cuts the data into blockSize pieces, compresses each on its own and records the running end
    // offset after each. 64 MiB gives 512 LZ4 blocks with 513 offsets, and 64 LZMA blocks with 65
    // offsets.
    template <typename Compress>
    BlockFile SaveBlocks(const std::string& name, size_t blockSize, Compress compress)
    {
        BlockFile file{Path(name), blockSize, {0}};
        Bytes packed;
        for (size_t at = 0; at < data.size(); at += blockSize)
        {
            // The min keeps the last block inside the data when the size is not a multiple of
            // blockSize.
            const Bytes block(data.begin() + long(at), data.begin() + long(std::min(at + blockSize, data.size())));
            PutBytes(packed, compress(block));
            file.offsets.push_back(packed.size());
        }
        Save(name, packed);
        return file;
    }
    std::string Node(const char* prefix) const { return folder + "/Data/" + prefix + "node"; }
};

// Builds the fixture on the first call, which the benchmarks make before their timed loops. The
// exit handler is registered only after construction, and by the time it runs Get() simply returns
// the finished pointer, so deleting through it is valid.
Fixture& Get()
{
    static Fixture* fixture = [] {
        Fixture* f = new Fixture();
        std::atexit([] { delete &Get(); });
        return f;
    }();
    return *fixture;
}

// Opens the node, reads it to the end in 64 KiB pieces and returns the byte count. A failed open
// gives 0 and a failed read gives a smaller total, so the caller detects both by comparing with
// kDataSize. The static buffer is allocated once and limits this function to one thread at a time.
uint64_t ReadNode(const std::string& path)
{
    static std::vector<uint8_t> buffer(kPiece);
    FileSystemEntry entry;
    entry.SetForHandler(path.c_str(), path.size(), Get().archive);
    FileAccessor file;
    uint64_t total = 0, n = 0;
    if (!file.Open(entry, kFileOpenRead))
        return 0;
    while (file.Read(kPiece, buffer.data(), n) && n > 0)
        total += n;
    return total;
}

void ReadArchiveNode(benchmark::State& state, const char* prefix)
{
    const std::string path = Get().Node(prefix);
    for (auto _ : state)
    {
        if (ReadNode(path) != kDataSize)
            state.SkipWithError("short read");
    }
    // Rates count decoded bytes, not packed ones, which keeps the stored, LZ4 and LZMA figures
    // comparable.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kDataSize);
}

void BM_ReadStoredArchive_Engine(benchmark::State& state) { ReadArchiveNode(state, "stored/"); }
void BM_ReadStoredArchive_Baseline(benchmark::State& state)
{
    std::vector<char> buffer(kPiece);
    const std::string path = Get().Path("plain");
    for (auto _ : state)
    {
        const int fd = open(path.c_str(), O_RDONLY);
        uint64_t total = 0;
        ssize_t n;
        while ((n = read(fd, buffer.data(), kPiece)) > 0)
            total += uint64_t(n);
        close(fd);
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kDataSize);
}

void BM_ReadLz4Archive_Engine(benchmark::State& state) { ReadArchiveNode(state, "lz4/"); }

// Read each compressed block, decode it with the library and copy it out in the pieces the engine
// path reads: the work the archive does, without its file system layers. decode (packed, size,
// out, capacity) answers the decoded byte count, or -1.
template <typename Decode>
void ReadBlockFile(benchmark::State& state, const BlockFile& file, Decode decode)
{
    std::vector<uint8_t> packed;
    std::vector<uint8_t> block(file.blockSize);
    std::vector<uint8_t> piece(kPiece);
    for (auto _ : state)
    {
        const int fd = open(file.path.c_str(), O_RDONLY);
        uint64_t total = 0;
        // The last offset is only an end, so the loop stops one entry early.
        for (size_t i = 0; i + 1 < file.offsets.size(); ++i)
        {
            const size_t size = size_t(file.offsets[i + 1] - file.offsets[i]);
            // The vector keeps its capacity, so reallocation stops once the largest block has been
            // seen.
            packed.resize(size);
            // A short read leaves the loop early, and the total check below then reports it.
            if (pread(fd, packed.data(), size, off_t(file.offsets[i])) != ssize_t(size))
                break;
            // Capacity is the exact decoded size, cut down for a shorter last block;
            // DecodeLzmaBlock depends on this because it declares it as the stream's length. An
            // answer of -1 skips the copy loop, so the total comes out short.
            const long n = decode(packed.data(), size, block.data(), std::min(file.blockSize, kDataSize - i * file.blockSize));
            for (long at = 0; at < n; at += long(kPiece))
            {
                // A 128 KiB block is copied in 2 pieces and a 1 MiB block in 16.
                const size_t count = std::min(kPiece, size_t(n - at));
                memcpy(piece.data(), block.data() + at, count);
                total += count;
            }
            benchmark::DoNotOptimize(piece.data());
        }
        close(fd);
        if (total != kDataSize)
            state.SkipWithError("short read");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kDataSize);
}

void BM_ReadLz4Archive_Baseline(benchmark::State& state)
{
    ReadBlockFile(state, Get().lz4Blocks, [](const uint8_t* packed, size_t size, uint8_t* out, size_t capacity) -> long {
        return LZ4_decompress_safe(reinterpret_cast<const char*>(packed), reinterpret_cast<char*>(out), int(size), int(capacity));
    });
}

// A block is the 5 property bytes and a raw LZMA1 stream of a known decoded size.
long DecodeLzmaBlock(const uint8_t* packed, size_t size, uint8_t* out, size_t capacity)
{
    // The LZMA1EXT filter accepts a stream whose decoded size is given from outside, and the
    // second entry ends the filter list.
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
    if (size < 5 || lzma_properties_decode(&filters[0], nullptr, packed, 5) != LZMA_OK)
        return -1;
    lzma_options_lzma* options = static_cast<lzma_options_lzma*>(filters[0].options);
    // With no flags set an end marker is not accepted, so the stream has to finish at exactly the
    // given size. That size is split into 32-bit halves; blocks here are at most 1 MiB, so the
    // high half is 0.
    options->ext_flags = 0;
    options->ext_size_low = uint32_t(capacity);
    options->ext_size_high = 0;
    size_t in = 0, produced = 0;
    // in and produced are positions that the call advances; the input starts after the 5 property
    // bytes.
    const lzma_ret result = lzma_raw_buffer_decode(filters, nullptr, packed + 5, &in, size - 5, out, &produced, capacity);
    // lzma_properties_decode allocated the options with malloc, as it was given no allocator, so
    // they are released with free on success and failure alike.
    free(options);
    return result == LZMA_OK || result == LZMA_STREAM_END ? long(produced) : -1;
}


void BM_ReadLzmaArchive_Engine(benchmark::State& state) { ReadArchiveNode(state, "lzma/"); }
void BM_ReadLzmaArchive_Baseline(benchmark::State& state) { ReadBlockFile(state, Get().lzmaBlocks, &DecodeLzmaBlock); }

void BM_StreamedLzma_Engine(benchmark::State& state) { ReadArchiveNode(state, "streamed/"); }
void BM_StreamedLzma_Baseline(benchmark::State& state)
{
    // The same single block, decoded whole into one buffer.
    const Bytes packed = Lzma(Get().data);
    Bytes out(kDataSize);
    LzmaDecompressor decompressor;
    for (auto _ : state)
    {
        // Both sizes are passed as variables and produced is checked after the call, so they are
        // set again for each iteration.
        uint64_t source = packed.size(), produced = out.size();
        if (!decompressor.Decompress(packed.data(), source, out.data(), produced) || produced != kDataSize)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kDataSize);
}

// Each iteration starts with a cold cache: every reader opens the node, reads the whole block
// and closes, so the archive file closes and its cache drops after the last one.
void ReadSharedBlock(benchmark::State& state, int threads)
{
    const std::string path = Get().Node("shared/");
    // The reader is looked up by the archive file's path on disk, not by the node's mounted path.
    ArchiveStorageReader* reader = Get().archive->FindReader(Get().Path("shared.ondrel3d").c_str());
    uint32_t decompressions = 0;
    // Each thread has its own 1 MiB buffer, allocated before timing starts.
    std::vector<std::vector<uint8_t>> buffers(threads, std::vector<uint8_t>(1 << 20));
    for (auto _ : state)
    {
        const uint32_t before = reader->GetBlockDecompressionCount();
        FileSystemEntry entry;
        entry.SetForHandler(path.c_str(), path.size(), Get().archive);
        FileAccessor holder; // keeps the file, and so the cache, open while the threads read
        holder.Open(entry, kFileOpenRead);
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t)
            workers.emplace_back([&, t] {
                std::vector<uint8_t>& buffer = buffers[t];
                FileAccessor file;
                file.Open(entry, kFileOpenRead);
                uint64_t n = 0;
                while (file.Read(buffer.size(), buffer.data(), n) && n > 0)
                {
                }
            });
        for (std::thread& worker : workers)
            worker.join();
        holder.Close();
        decompressions += reader->GetBlockDecompressionCount() - before;
    }
    // Averaged over iterations: 1 means the block was decoded once and shared, while 4 with four
    // threads would mean that each decoded its own copy.
    state.counters["decompressions"] = benchmark::Counter(decompressions, benchmark::Counter::kAvgIterations);
}

void BM_SharedWholeBlock_Engine(benchmark::State& state) { ReadSharedBlock(state, 4); }
void BM_SharedWholeBlock_Baseline(benchmark::State& state) { ReadSharedBlock(state, 1); }

// Wall time is used because the CPU time of the main thread would leave out the work done by the
// threads that ReadSharedBlock starts.
BENCHMARK(BM_ReadStoredArchive_Engine)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadStoredArchive_Baseline)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadLz4Archive_Engine)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadLz4Archive_Baseline)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadLzmaArchive_Engine)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadLzmaArchive_Baseline)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StreamedLzma_Engine)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StreamedLzma_Baseline)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SharedWholeBlock_Engine)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SharedWholeBlock_Baseline)->Unit(benchmark::kMillisecond)->UseRealTime();
}
