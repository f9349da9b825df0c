// Costs of the file system's hot paths beside their plain baselines: resolving a path's handler
// against an uncontended shared_mutex plus the same OwnsPath calls, reading a local file through a
// FileAccessor against a read(2) loop, and a memory file against memcpy.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <shared_mutex>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VirtualFileSystem/LocalFileSystem.h"
#include "Runtime/VirtualFileSystem/MemoryFile.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem.h"

namespace
{
// Handlers are mounted under prefixes such as "fs0:/", so a lookup of this path has to fall
// through to the local handler.
constexpr const char* kLookupPath = "/data/level0";

// A file system with N mounted handlers, none of which claims the looked-up path.
struct MountedHandlers
{
    explicit MountedHandlers(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            const std::string prefix = "fs" + std::to_string(i) + ":/";
            handlers.push_back(new MemoryFileSystem(prefix.c_str()));
            fileSystem.Mount(handlers.back());
        }
    }
    ~MountedHandlers()
    {
        for (FileSystemHandler* handler : handlers)
        {
            // Unmounting comes before the delete so that the file system does not keep a pointer
            // to a destroyed handler.
            fileSystem.Unmount(handler);
            delete handler;
        }
    }
    FileSystem fileSystem;
    std::vector<FileSystemHandler*> handlers;
};

// Indexed by handler count, so the 9 slots cover 0 to 8. A larger Arg in the registrations below
// needs a larger array.
MountedHandlers* g_Mounted[9];
std::shared_mutex g_BaselineMutex;

// The benchmark library calls this before it starts a run's threads, so creating the entry needs
// no lock. It is called again for later runs, and the null check then keeps the existing set,
// which the engine and baseline share.
void SetUpMounted(const benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    if (!g_Mounted[count])
        g_Mounted[count] = new MountedHandlers(count);
}

void BM_FindHandler_Engine(benchmark::State& state)
{
    MountedHandlers& mounted = *g_Mounted[state.range(0)];
    for (auto _ : state)
        benchmark::DoNotOptimize(mounted.fileSystem.FindHandler(kLookupPath));
}

void BM_FindHandler_Baseline(benchmark::State& state)
{
    MountedHandlers& mounted = *g_Mounted[state.range(0)];
    // The result when no handler claims the path, which is the case for kLookupPath, so the loop
    // below asks every mounted handler.
    FileSystemHandler* fallback = &mounted.fileSystem.GetLocalHandler();
    for (auto _ : state)
    {
        FileSystemHandler* found = fallback;
        {
            // Threads holding the lock shared do not block one another, but each still has to
            // update the mutex's state, and that cost shows with 4 threads.
            std::shared_lock<std::shared_mutex> lock(g_BaselineMutex);
            // Scans from the last mounted handler to the first. Testing before the decrement keeps
            // the unsigned index from wrapping: 8 handlers give 7 down to 0, and none skips the
            // body.
            for (size_t i = mounted.handlers.size(); i-- > 0;)
            {
                if (mounted.handlers[i]->OwnsPath(kLookupPath))
                {
                    found = mounted.handlers[i];
                    break;
                }
            }
        }
        benchmark::DoNotOptimize(found);
    }
}

BENCHMARK(BM_FindHandler_Engine)->Arg(0)->Arg(1)->Arg(8)->Setup(SetUpMounted)->Threads(1)->Threads(4);
BENCHMARK(BM_FindHandler_Baseline)->Arg(0)->Arg(1)->Arg(8)->Setup(SetUpMounted)->Threads(1)->Threads(4);

constexpr size_t kLocalFileSize = size_t(256) << 20;
constexpr size_t kPiece = size_t(64) << 10;

// Creates the 256 MiB file on the first call, as 4096 writes of 64 KiB, and returns the same path
// afterwards. An empty path means the file is not there yet, so path is assigned only once all the
// data is written.
const std::string& LocalFile()
{
    static std::string path;
    if (path.empty())
    {
        char pattern[] = "/tmp/ondrel-vfs-bench-XXXXXX";
        const int fd = mkstemp(pattern);
        std::vector<char> block(kPiece, 'r');
        for (size_t written = 0; written < kLocalFileSize; written += kPiece)
        {
            // A partial write counts as failure too, since the throughput figures assume the full
            // size.
            if (write(fd, block.data(), kPiece) != static_cast<ssize_t>(kPiece))
                std::abort();
        }
        close(fd);
        path = pattern;
        // Registered after path was constructed, so at exit the unlink runs before path is
        // destroyed.
        std::atexit([] { unlink(path.c_str()); });
    }
    return path;
}

void BM_ReadLocalFile_Engine(benchmark::State& state)
{
    FileSystem fileSystem;
    std::vector<char> buffer(kPiece);
    FileSystemEntry entry;
    entry.SetForHandler(LocalFile().c_str(), LocalFile().size(), &fileSystem.GetLocalHandler());
    for (auto _ : state)
    {
        // The accessor lives inside the loop, so opening the file is part of the measured time, as
        // open and close are in the baseline.
        FileAccessor file;
        file.Open(entry, kFileOpenRead);
        uint64_t total = 0, n = 0;
        while (file.Read(kPiece, buffer.data(), n))
            total += n;
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kLocalFileSize);
}

void BM_ReadLocalFile_Baseline(benchmark::State& state)
{
    std::vector<char> buffer(kPiece);
    for (auto _ : state)
    {
        const int fd = open(LocalFile().c_str(), O_RDONLY);
        uint64_t total = 0;
        // Signed because read returns -1 on error, which ends the loop just as 0 does at the end
        // of the file.
        ssize_t n;
        while ((n = read(fd, buffer.data(), kPiece)) > 0)
            total += static_cast<uint64_t>(n);
        close(fd);
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kLocalFileSize);
}

BENCHMARK(BM_ReadLocalFile_Engine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadLocalFile_Baseline)->Unit(benchmark::kMillisecond);

constexpr size_t kMemorySize = size_t(64) << 20;
constexpr size_t kMemoryPiece = 8192;

void BM_MemoryFileWriteRead_Engine(benchmark::State& state)
{
    std::vector<char> piece(kMemoryPiece, 'm');
    for (auto _ : state)
    {
        // A new file for each pass, so growing it to 64 MiB over 8192 writes is measured as well.
        MemoryFile file(kMemFile, kFileOpenReadWrite);
        uint64_t n = 0;
        for (size_t at = 0; at < kMemorySize; at += kMemoryPiece)
            file.Write(kMemoryPiece, piece.data(), n);
        // Writing leaves the position at the end, so without this the reads would not start at the
        // data just written.
        file.Seek(0, kFileSeekBegin);
        for (size_t at = 0; at < kMemorySize; at += kMemoryPiece)
            file.Read(kMemoryPiece, piece.data(), n);
        benchmark::DoNotOptimize(piece.data());
    }
    // Doubled because each pass moves the 64 MiB twice, once in and once out.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kMemorySize * 2);
}

void BM_MemoryFileWriteRead_Baseline(benchmark::State& state)
{
    std::vector<char> piece(kMemoryPiece, 'm');
    for (auto _ : state)
    {
        // The same amounts copied into and out of one buffer, allocated per pass like the file.
        char* storage = static_cast<char*>(std::malloc(kMemorySize));
        // The buffer has its full size from the start, so unlike a file that is written piece by
        // piece these copies involve no growth.
        for (size_t at = 0; at < kMemorySize; at += kMemoryPiece)
            std::memcpy(storage + at, piece.data(), kMemoryPiece);
        for (size_t at = 0; at < kMemorySize; at += kMemoryPiece)
            std::memcpy(piece.data(), storage + at, kMemoryPiece);
        benchmark::DoNotOptimize(piece.data());
        // Freed inside the loop so that allocation and release are both timed, matching the
        // lifetime of the engine's file.
        std::free(storage);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kMemorySize * 2);
}

BENCHMARK(BM_MemoryFileWriteRead_Engine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemoryFileWriteRead_Baseline)->Unit(benchmark::kMillisecond);
}
