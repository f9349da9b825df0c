// Shared main for the benchmark programs: runs every benchmark, then prints for each
// "BM_<Case>_Engine" and each of its baselines "BM_<Case>_Baseline<Name>" (Name may be empty)
// the ratio of baseline time to engine time (above 1 means the engine path is faster), from
// real time and from CPU time. With --benchmark_repetitions the ratios come from the medians of
// the repetitions (the reported median aggregate, or the median of the runs when only those are
// reported); without, from the one run. A case that reports an error (SkipWithError: a wrong
// result, a missing device) makes the program exit with 1, so that a run checks the cases as well.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace
{
struct Times
{
    double real = 0.0;
    double cpu = 0.0;
};

// A case's arguments without the time-measure marks ("/real_time" and the like), which the
// engine case and its baseline need not share.
std::string ArgumentsOf(const std::string& text)
{
    std::string out;
    for (std::string::size_type at = 0; at < text.size();)
    {
        std::string::size_type next = text.find('/', at + 1);
        if (next == std::string::npos)
            next = text.size();
        const std::string part = text.substr(at, next - at);
        if (part != "/real_time" && part != "/process_time" && part != "/manual_time")
            out += part;
        at = next;
    }
    return out;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
        {
            if (run.error_occurred)
            {
                m_Errors.push_back(run.benchmark_name() + ": " + run.error_message);
                continue;
            }
            // The case's own name, without the aggregate's suffix.
            const std::string name = run.run_name.str();
            if (run.run_type == Run::RT_Aggregate)
            {
                if (run.aggregate_name == "median")
                    m_Medians[name] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
            }
            else
            {
                m_Runs[name].first.push_back(run.GetAdjustedRealTime());
                m_Runs[name].second.push_back(run.GetAdjustedCPUTime());
            }
        }
    }

    void PrintRatios()
    {
        std::map<std::string, Times> times = m_Medians;
        for (const auto& [name, runs] : m_Runs)
            if (!times.count(name))
                times[name] = {Median(runs.first), Median(runs.second)};
        std::printf("\n%-70s %10s %10s\n", "case (baseline time / engine time)", "real", "cpu");
        for (const auto& [name, engine] : times)
        {
            const std::string::size_type at = name.find("_Engine");
            if (at == std::string::npos || engine.real <= 0.0)
                continue;
            const std::string prefix = name.substr(0, at) + "_Baseline";
            const std::string arguments = ArgumentsOf(name.substr(at + 7)); // "/8" and the like
            // Each baseline of the case, by its name after "_Baseline": the one with the engine
            // case's arguments, else the one without arguments (a baseline that takes none).
            std::map<std::string, std::pair<std::string, Times>> baselines;
            for (const auto& [other, baseline] : times)
            {
                if (other.compare(0, prefix.size(), prefix) != 0)
                    continue;
                const std::string::size_type slash = other.find('/', prefix.size());
                const std::string suffix = other.substr(prefix.size(), slash == std::string::npos ? std::string::npos : slash - prefix.size());
                const std::string otherArguments = ArgumentsOf(other.substr(prefix.size() + suffix.size()));
                if (otherArguments == arguments || (otherArguments.empty() && !baselines.count(suffix)))
                    baselines[suffix] = {otherArguments, baseline};
            }
            for (const auto& [suffix, found] : baselines)
            {
                const Times& baseline = found.second;
                const std::string label = suffix.empty() ? name : name + " vs " + suffix;
                std::printf("%-70s %10.2f %10.2f\n", label.c_str(), baseline.real / engine.real,
                    engine.cpu > 0.0 ? baseline.cpu / engine.cpu : 0.0);
            }
        }
    }

    // Prints the cases that reported an error; true when there were any.
    bool PrintErrors() const
    {
        for (const std::string& error : m_Errors)
            std::fprintf(stderr, "benchmark error: %s\n", error.c_str());
        return !m_Errors.empty();
    }

private:
    std::vector<std::string> m_Errors;
    std::map<std::string, std::pair<std::vector<double>, std::vector<double>>> m_Runs;
    std::map<std::string, Times> m_Medians;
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
    const bool failed = reporter.PrintErrors();
    benchmark::Shutdown();
    return failed ? 1 : 0;
}
