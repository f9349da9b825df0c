// Parses an arbitrary argument vector (the input split at NULs) as the process's command line
// and asks it for options, values and the run-mode flags the engine derives from it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/CommandLine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_Started = [] {
        InitializeMemory();
        return true;
    }();
    (void)s_Started;

    // The command line keeps the vector, so the text lives until the line is cleared below.
    std::vector<char> text(data, data + size);
    text.push_back('\0');
    std::vector<const char*> argv;
    for (size_t at = 0; at < size; at += std::strlen(&text[at]) + 1)
        argv.push_back(&text[at]);
    ParseCommandLine(static_cast<int>(argv.size()), argv.data());

    const char* probes[] = {"batchmode", "runTests", "automated", "stackTraceLogType", "logFile", "debugallocator", "", "-"};
    for (const char* name : probes)
    {
        (void)HasCommandLineArgument(name);
        (void)GetCommandLineArgumentValues(name);
        (void)GetCommandLineArgumentValue(name);
        const char* value = nullptr;
        (void)CommandLineOptionQuery(name, &value);
        bool present = false;
        (void)GetCommandLine().FindFirstValue(name, &present);
    }
    // Every argument asked back as an option name, as a caller echoing the line would.
    for (const char* argument : argv)
    {
        (void)CommandLine::IsValue(argument);
        (void)GetCommandLine().GetValues(argument[0] == '-' ? argument + 1 : argument);
    }
    (void)IsBatchMode();
    (void)IsNotAutomated();

    ParseCommandLine(0, nullptr);
    return 0;
}
