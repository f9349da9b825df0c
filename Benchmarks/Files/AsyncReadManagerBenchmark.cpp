// Reading a 64 MiB file in 64 KiB ranges through the asynchronous read manager (Request, then
// WaitForCompletion, one command at a time) beside a plain pread loop over the same ranges.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

namespace
{
constexpr size_t kFileSize = 64u << 20;
constexpr size_t kRange = 64u << 10;

// The 64 MiB file, removed by the destructor of the static that names it (the name outlives no
// one who needs it, unlike an exit handler that reads a destroyed string).
struct TemporaryFile
{
    std::string path;
    TemporaryFile()
    {
        char pattern[] = "/tmp/ondrel-asyncread-XXXXXX";
        const int fd = mkstemp(pattern);
        if (fd < 0)
            std::abort();
        path = pattern;
        std::vector<char> block(kRange, 'x');
        for (size_t written = 0; written < kFileSize; written += kRange)
            if (::write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size()))
                std::abort();
        ::close(fd);
    }
    ~TemporaryFile() { ::unlink(path.c_str()); }
};

const std::string& TestFile()
{
    static const TemporaryFile file;
    return file.path;
}

void BM_ReadRanges64K_Engine(benchmark::State& state)
{
    CreateFileSystem();
    AsyncReadManager manager;
    std::vector<char> buffer(kRange);
    const core::string path(TestFile().c_str());
    for (auto _ : state)
    {
        for (uint64_t offset = 0; offset < kFileSize; offset += kRange)
        {
            AsyncReadCommand command;
            command.fileName = path;
            command.offset = offset;
            command.size = kRange;
            command.buffer = buffer.data();
            manager.Request(command);
            manager.WaitForCompletion(command);
            if (command.status.load() != kAsyncReadCompleted)
                state.SkipWithError("read failed");
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

void BM_ReadRanges64K_Baseline(benchmark::State& state)
{
    std::vector<char> buffer(kRange);
    const int fd = ::open(TestFile().c_str(), O_RDONLY);
    for (auto _ : state)
    {
        for (uint64_t offset = 0; offset < kFileSize; offset += kRange)
            if (::pread(fd, buffer.data(), kRange, static_cast<off_t>(offset)) != static_cast<ssize_t>(kRange))
                state.SkipWithError("read failed");
        benchmark::ClobberMemory();
    }
    ::close(fd);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}
}

BENCHMARK(BM_ReadRanges64K_Engine)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadRanges64K_Baseline)->Unit(benchmark::kMillisecond)->UseRealTime();
