// Shared main for the benchmark programs: runs every benchmark, then prints for each
// "BM_<Case>_Engine" / "BM_<Case>_Baseline" pair the ratio of baseline time to engine time
// (above 1 means the engine path is faster), from the medians when run with repetitions.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>

namespace
{
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
        {
            if (run.error_occurred)
                continue;
            // With repetitions the median stands for the case; without, its one run does.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                m_Medians[run.run_name.str()] = run.GetAdjustedRealTime();
            else if (run.run_type == Run::RT_Iteration)
                m_Times[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
    }

    void PrintRatios()
    {
        for (const auto& [name, median] : m_Medians)
            m_Times[name] = median;
        std::printf("\n%-60s %10s\n", "case (baseline time / engine time)", "ratio");
        for (const auto& [name, engineTime] : m_Times)
        {
            const std::string::size_type at = name.find("_Engine");
            if (at == std::string::npos)
                continue;
            std::string baseline = name;
            baseline.replace(at, 7, "_Baseline");
            auto it = m_Times.find(baseline);
            if (it == m_Times.end() || engineTime <= 0.0)
                continue;
            std::printf("%-60s %10.2f\n", name.c_str(), it->second / engineTime);
        }
    }

private:
    std::map<std::string, double> m_Times;
    std::map<std::string, double> m_Medians;
};
}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
