// Online processor count with an override.
#include "Platform/Threads/ProcessorCount.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

const char* const kProcessorCountEnvironmentVariable = "ONDREL_PROCESSOR_COUNT";

namespace
{
std::atomic<int> g_ProcessorCountOverride{0};
std::atomic<bool> g_ReportedBadEnvironmentValue{false};

// Upper bound for a value taken from outside; the job system clamps further.
constexpr long kLargestAcceptedProcessorCount = 4096;

int ReadEnvironmentOverride()
{
    const char* text = std::getenv(kProcessorCountEnvironmentVariable);
    if (text == nullptr || *text == '\0')
        return 0;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < 1 || value > kLargestAcceptedProcessorCount)
    {
        if (!g_ReportedBadEnvironmentValue.exchange(true))
            std::fprintf(stderr, "%s=\"%s\" is not a processor count between 1 and %ld; using the system's count\n",
                kProcessorCountEnvironmentVariable, text, kLargestAcceptedProcessorCount);
        return 0;
    }
    return static_cast<int>(value);
}
}

int GetOnlineProcessorCount()
{
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online < 1 ? 1 : static_cast<int>(online);
}

int GetProcessorCount()
{
    const int overridden = g_ProcessorCountOverride.load(std::memory_order_acquire);
    if (overridden > 0)
        return overridden;
    const int fromEnvironment = ReadEnvironmentOverride();
    if (fromEnvironment > 0)
        return fromEnvironment;
    return GetOnlineProcessorCount();
}

void SetProcessorCountOverride(int count)
{
    g_ProcessorCountOverride.store(count > 0 ? count : 0, std::memory_order_release);
}
