// The benchmarks' shared reporting: the console table as usual, each run's
// real and cpu time kept by name, and ratios of named pairs printed at the
// end (a benchmark against its reference measured in the same run).
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

class RatioReporterBase : public benchmark::ConsoleReporter {
public:
    RatioReporterBase() : ConsoleReporter(isatty(1) ? OO_Defaults : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& r : runs) {
            if (r.error_occurred) continue;
            times_[r.benchmark_name()] = {r.GetAdjustedRealTime(), r.GetAdjustedCPUTime()};
            noted(r);
        }
    }

protected:
    struct Times {
        double real;
        double cpu;
    };
    // Called for every run that did not fail, after its times are kept.
    virtual void noted(const Run&) {}
    // A run's times, or null when it did not run (filtered out or failed).
    const Times* times_of(const char* name) const {
        auto it = times_.find(name);
        return it == times_.end() ? nullptr : &it->second;
    }
    // "cpu time ratio a / b = x" for every pair that ran, names padded to
    // the given widths.
    void print_cpu_ratios(const std::vector<std::pair<const char*, const char*>>& pairs,
                          int width_a, int width_b) const {
        for (const auto& [a, b] : pairs) {
            const Times* ta = times_of(a);
            const Times* tb = times_of(b);
            if (!ta || !tb || tb->cpu <= 0) continue;
            std::printf("cpu time ratio %-*s / %-*s = %.2f\n", width_a, a, width_b, b,
                        ta->cpu / tb->cpu);
        }
    }

private:
    std::map<std::string, Times> times_;
};

// Runs the benchmarks the command line selects through `reporter`; the
// result is main's exit code.
inline int run_benchmarks(int argc, char** argv, benchmark::BenchmarkReporter& reporter) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
