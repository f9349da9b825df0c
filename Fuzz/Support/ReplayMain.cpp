// Replays fuzz inputs without libFuzzer. The normal build links every fuzz target into this one
// program, each entry point renamed after its target; the first argument names the target and
// every further argument is a file or a folder of files. So each seed and each crash found once
// is run on every test pass.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace
{
using FuzzEntryPoint = int (*)(const uint8_t* data, size_t size);

struct FuzzEntry
{
    const char* name;
    FuzzEntryPoint run;
};

#include "FuzzEntries.inc"

int RunFile(FuzzEntryPoint run, const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return 1;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    run(bytes.data(), bytes.size());
    return 0;
}

void PrintTargets()
{
    std::fprintf(stderr, "usage: OndrelFuzzReplay <target> <file or folder>...\ntargets:\n");
    for (const FuzzEntry& entry : kFuzzEntries)
        std::fprintf(stderr, "  %s\n", entry.name);
}
}

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        PrintTargets();
        return 2;
    }
    const FuzzEntry* entry = std::find_if(std::begin(kFuzzEntries), std::end(kFuzzEntries),
                                          [&](const FuzzEntry& e) { return std::strcmp(e.name, argv[1]) == 0; });
    if (entry == std::end(kFuzzEntries))
    {
        std::fprintf(stderr, "no fuzz target named %s\n", argv[1]);
        PrintTargets();
        return 2;
    }
    int failures = 0;
    size_t count = 0;
    for (int i = 2; i < argc; ++i)
    {
        std::filesystem::path arg(argv[i]);
        std::error_code ec;
        if (std::filesystem::is_directory(arg, ec))
        {
            // Sorted, so a failing input is met at the same point on every machine.
            std::vector<std::filesystem::path> files;
            for (const auto& file : std::filesystem::recursive_directory_iterator(arg, ec))
                if (file.is_regular_file())
                    files.push_back(file.path());
            std::sort(files.begin(), files.end());
            for (const auto& file : files)
            {
                failures += RunFile(entry->run, file);
                ++count;
            }
        }
        else
        {
            failures += RunFile(entry->run, arg);
            ++count;
        }
    }
    std::printf("replayed %zu inputs\n", count);
    return failures == 0 ? 0 : 1;
}
