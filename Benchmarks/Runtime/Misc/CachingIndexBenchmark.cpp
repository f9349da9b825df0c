// Reading the index of a cache of 10,000 item folders (the "ReadCacheIndex" pass: every folder's
// files summed, its "__info" read, the item entered by last use) against the plainest walk of the
// same tree: readdir and stat over the folders and one read of each "__info".
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "Runtime/Misc/CachingManager.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

namespace
{
// Times two ways of reading one shared tree of item folders, which is built on first use and
// deleted at program exit. The engine case makes a new manager in every iteration and waits for
// its index, so no pass profits from an earlier one. The plain case walks the same folders with
// system calls, summing file sizes and the stored times. Both report wall-clock time.
constexpr int kItems = 10000;

struct CacheTree
{
    std::filesystem::path base;
    CacheTree()
    {
        // mkdtemp overwrites the six X characters in place, so the pattern must be a writable
        // string that outlives the call.
        std::string pattern = (std::filesystem::temp_directory_path() / "cachebenchXXXXXX").string();
        base = ::mkdtemp(pattern.data());
        const std::filesystem::path shared = base / "Shared";
        for (int i = 0; i < kItems; ++i)
        {
            // The counter keeps every folder name unique while the suffix cycles through five
            // values: item 7 becomes "item7@2".
            const std::filesystem::path item = shared / ("item" + std::to_string(i) + "@" + std::to_string(i % 5));
            std::filesystem::create_directories(item);
            const int fd = ::open((item / "data.bin").c_str(), O_WRONLY | O_CREAT, 0644);
            (void)!::write(fd, "0123456789", 10);
            ::close(fd);
            // Each item gets its own time, 4000000000 to 4000009999, so ordering by last use meets
            // no ties. The literal is beyond 32-bit int range, so the sum is done in 64 bits.
            WriteItemInfo(item.c_str(), {"data.bin"}, 4000000000 + i);
        }
    }
    ~CacheTree()
    {
        std::error_code error;
        // The error_code overload reports failure without throwing, which matters inside a
        // destructor.
        std::filesystem::remove_all(base, error);
    }
};

CacheTree& Tree()
{
    // Both benchmarks call this before their timed loop, so building the tree is never measured.
    static CacheTree tree;
    return tree;
}

void BM_ReadCacheIndex_Engine(benchmark::State& state)
{
    CreateFileSystem();
    const std::string base = Tree().base.string();
    for (auto _ : state)
    {
        CachingManager manager;
        manager.Initialize(base.c_str());
        manager.GetCurrentCache()->WaitForIndex();
        benchmark::DoNotOptimize(manager.GetCurrentCache()->GetBytesUsed());
        // A partial index would look like a fast one, so a wrong count turns the run into an
        // error.
        if (manager.GetCurrentCache()->GetItems().size() != static_cast<size_t>(kItems))
            state.SkipWithError("the index is incomplete");
    }
}
BENCHMARK(BM_ReadCacheIndex_Engine)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadCacheIndex_Baseline(benchmark::State& state)
{
    const std::string shared = (Tree().base / "Shared").string();
    for (auto _ : state)
    {
        int64_t bytes = 0;
        int64_t times = 0;
        DIR* dir = ::opendir(shared.c_str());
        if (dir == nullptr)
        {
            state.SkipWithError("the cache folder cannot be opened");
            break;
        }
        while (dirent* entry = ::readdir(dir))
        {
            if (entry->d_name[0] == '.')
                continue;
            const std::string item = shared + "/" + entry->d_name;
            // The engine's pass leaves files of its own beside the item folders (its lock file).
            DIR* inner = ::opendir(item.c_str());
            if (inner == nullptr)
                continue;
            while (dirent* file = ::readdir(inner))
            {
                struct stat info;
                // Names are resolved against the open folder, which saves building a path per
                // file. "__info" has no leading dot, so its size is counted too.
                if (file->d_name[0] != '.' && ::fstatat(::dirfd(inner), file->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0)
                    bytes += info.st_size;
            }
            ::closedir(inner);
            char text[256];
            const int fd = ::open((item + "/__info").c_str(), O_RDONLY);
            const ssize_t n = fd >= 0 ? ::read(fd, text, sizeof(text) - 1) : -1;
            if (fd >= 0)
                ::close(fd);
            // At most 255 bytes are read, leaving room for the terminator. A failed read gives an
            // empty string, which has no newline and adds nothing.
            text[n > 0 ? n : 0] = '\0';
            if (const char* newline = std::strchr(text, '\n'))
                times += std::strtoll(newline + 1, nullptr, 10);
        }
        ::closedir(dir);
        benchmark::DoNotOptimize(bytes);
        benchmark::DoNotOptimize(times);
    }
}
BENCHMARK(BM_ReadCacheIndex_Baseline)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
