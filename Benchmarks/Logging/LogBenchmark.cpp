// ReportLogMessage into a console hook that discards the text, against a plain fprintf to a
// stream that discards it.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "Platform/Console/Console.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
int DiscardingHook(int, const char*, va_list)
{
    return 0;
}

void BM_ReportLogMessage_Engine(benchmark::State& state)
{
    const ConsolePrintHook saved = GetConsolePrintHook();
    SetConsolePrintHook(&DiscardingHook);
    for (auto _ : state)
        ReportLogMessage("A message of an ordinary length for the log", 0, "Runtime/Some/File.cpp", 123, kLogModeLog);
    SetConsolePrintHook(saved);
}
BENCHMARK(BM_ReportLogMessage_Engine);

void BM_ReportLogMessage_Baseline(benchmark::State& state)
{
    FILE* sink = std::fopen("/dev/null", "w");
    for (auto _ : state)
        std::fprintf(sink, "%s\n", "A message of an ordinary length for the log");
    std::fclose(sink);
}
BENCHMARK(BM_ReportLogMessage_Baseline);
} // namespace
