// Archive reads over 64 MiB of mixed data beside their baselines: a stored (kind 0) node through
// FileAccessor against read(2) of the plain file, LZ4 blocks against the same blocks read and
// decoded in process with liblz4, whole LZMA
// blocks against xz in its lzma format, a streamed LZMA block against decoding it whole, and four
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

struct Fixture
{
    std::string folder;
    Bytes data;
    std::vector<uint64_t> lz4Offsets; // block i of "plain.lz4blocks" spans offsets i to i + 1
    ArchiveFileSystem* archive = nullptr;

    Fixture()
    {
        char pattern[] = "/tmp/ondrel-archive-bench-XXXXXX";
        folder = mkdtemp(pattern);
        data = MixedData(kDataSize, 11);
        Save("plain", data);
        CreateFileSystem();
        archive = new ArchiveFileSystem(kMemFile, (folder + "/Data").c_str());
        Mount("stored.ondrel3d", "stored/", WriteArchive({{"node", data}}, Blocks(0, 128 * 1024)));
        Mount("lz4.ondrel3d", "lz4/", WriteArchive({{"node", data}}, Blocks(2, uint32_t(kLz4Block))));
        Mount("lzma.ondrel3d", "lzma/", WriteArchive({{"node", data}}, Blocks(1, 1 << 20)));
        Mount("streamed.ondrel3d", "streamed/", WriteArchive({{"node", data}}, Blocks(1, uint32_t(kDataSize), true)));
        Mount("shared.ondrel3d", "shared/", WriteArchive({{"node", data}}, Blocks(2, uint32_t(kDataSize))));
        SaveLz4Blocks();
        Run("xz -q -1 -k -f --format=lzma -c " + Path("plain") + " > " + Path("plain.lzma"));
    }
    ~Fixture()
    {
        delete archive;
        DestroyFileSystem();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::string Path(const std::string& name) const { return folder + "/" + name; }
    void Save(const std::string& name, const Bytes& bytes) const
    {
        std::ofstream(Path(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    void Mount(const std::string& name, const char* prefix, const Bytes& bytes)
    {
        Save(name, bytes);
        if (!archive->MountArchive(Path(name).c_str(), prefix))
            std::abort();
    }
    // The LZ4 archive's blocks, compressed the same way and stored back to back.
    void SaveLz4Blocks()
    {
        Bytes packed;
        lz4Offsets.assign(1, 0);
        for (size_t at = 0; at < data.size(); at += kLz4Block)
        {
            const Bytes block(data.begin() + long(at), data.begin() + long(std::min(at + kLz4Block, data.size())));
            PutBytes(packed, Lz4(block));
            lz4Offsets.push_back(packed.size());
        }
        Save("plain.lz4blocks", packed);
    }
    static void Run(const std::string& command)
    {
        if (std::system(command.c_str()) != 0)
            std::fprintf(stderr, "failed: %s\n", command.c_str());
    }
    std::string Node(const char* prefix) const { return folder + "/Data/" + prefix + "node"; }
};

Fixture& Get()
{
    static Fixture* fixture = [] {
        Fixture* f = new Fixture();
        std::atexit([] { delete &Get(); });
        return f;
    }();
    return *fixture;
}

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
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kDataSize);
}

void RunTool(benchmark::State& state, const std::string& command)
{
    for (auto _ : state)
        Fixture::Run(command);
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
// Read each compressed block, decode it with LZ4_decompress_safe and copy it out in the pieces the
// engine path reads: the work the archive does, without its file system layers.
void BM_ReadLz4Archive_Baseline(benchmark::State& state)
{
    const std::vector<uint64_t>& offsets = Get().lz4Offsets;
    const std::string path = Get().Path("plain.lz4blocks");
    std::vector<char> packed(size_t(LZ4_compressBound(int(kLz4Block))));
    std::vector<char> block(kLz4Block);
    std::vector<char> piece(kPiece);
    for (auto _ : state)
    {
        const int fd = open(path.c_str(), O_RDONLY);
        uint64_t total = 0;
        for (size_t i = 0; i + 1 < offsets.size(); ++i)
        {
            const size_t size = size_t(offsets[i + 1] - offsets[i]);
            if (pread(fd, packed.data(), size, off_t(offsets[i])) != ssize_t(size))
                break;
            const int n = LZ4_decompress_safe(packed.data(), block.data(), int(size), int(block.size()));
            for (int at = 0; at < n; at += int(kPiece))
            {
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

void BM_ReadLzmaArchive_Engine(benchmark::State& state) { ReadArchiveNode(state, "lzma/"); }
void BM_ReadLzmaArchive_Baseline(benchmark::State& state) { RunTool(state, "xz -q -d --format=lzma -c " + Get().Path("plain.lzma") + " > /dev/null"); }

void BM_StreamedLzma_Engine(benchmark::State& state) { ReadArchiveNode(state, "streamed/"); }
void BM_StreamedLzma_Baseline(benchmark::State& state)
{
    // The same single block, decoded whole into one buffer.
    const Bytes packed = Lzma(Get().data);
    Bytes out(kDataSize);
    LzmaDecompressor decompressor;
    for (auto _ : state)
    {
        uint64_t source = packed.size(), produced = out.size();
        if (!decompressor.Decompress(packed.data(), source, out.data(), produced) || produced != kDataSize)
            state.SkipWithError("decode failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kDataSize);
}

// Each iteration starts with a cold cache: every reader opens the node, reads the whole block
// and closes, so the archive file closes and its cache drops after the last one.
void ReadSharedBlock(benchmark::State& state, int threads)
{
    const std::string path = Get().Node("shared/");
    ArchiveStorageReader* reader = Get().archive->FindReader(Get().Path("shared.ondrel3d").c_str());
    uint32_t decompressions = 0;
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
    state.counters["decompressions"] = benchmark::Counter(decompressions, benchmark::Counter::kAvgIterations);
}

void BM_SharedWholeBlock_Engine(benchmark::State& state) { ReadSharedBlock(state, 4); }
void BM_SharedWholeBlock_Baseline(benchmark::State& state) { ReadSharedBlock(state, 1); }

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
