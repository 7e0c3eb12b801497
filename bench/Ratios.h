#pragma once
// Runs the registered benchmarks and prints each comparison as a ratio of times per iteration,
// after subtracting the empty reference measured in the same run.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace bench {

struct RatioPair
{
    const char* label;
    const char* ours;
    const char* baseline;
    double divisor = 1.0; // the ratio is divided by it (a per-item cost of two sizes)
};

// Keeps each run's time per iteration so the ratios can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> nanoseconds;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            nanoseconds[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

// `emptyName` names the empty reference; `what` says what the ratio compares ("ours / standard").
inline int RunWithRatios(int argc, char** argv, const char* emptyName, const char* what,
                         const std::vector<RatioPair>& pairs)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::map<std::string, double>& t = reporter.nanoseconds;
    if (t.count(emptyName) != 0)
    {
        const double empty = t[emptyName];
        for (const RatioPair& p : pairs)
            if (t.count(p.ours) && t.count(p.baseline))
                std::printf("%s: %s = %.3f\n", p.label, what,
                            (t[p.ours] - empty) / (t[p.baseline] - empty) / p.divisor);
    }
    benchmark::Shutdown();
    return 0;
}

inline int RunWithRatios(int argc, char** argv, const char* emptyName, const char* what,
                         std::initializer_list<RatioPair> pairs)
{
    return RunWithRatios(argc, argv, emptyName, what, std::vector<RatioPair>(pairs));
}

}  // namespace bench
