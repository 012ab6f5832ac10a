// The console table, plus each benchmark's time per iteration (the median when the runs are
// repeated with --benchmark_repetitions), so a benchmark's main can print how two of them compare
// after the table.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Runs the benchmarks the command line asks for through this reporter; false on an argument
    // it does not know (already reported).
    bool RunAll(int argc, char** argv) {
        benchmark::Initialize(&argc, argv);
        if (benchmark::ReportUnrecognizedArguments(argc, argv)) return false;
        benchmark::RunSpecifiedBenchmarks(this);
        benchmark::Shutdown();
        return true;
    }

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.error_occurred || r.iterations <= 0) continue;
            if (r.run_type == Run::RT_Iteration && !medians_.contains(r.run_name.str()))
                perIteration_[r.run_name.str()] = r.GetAdjustedRealTime();
            else if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
                perIteration_[r.run_name.str()] = r.GetAdjustedRealTime();
                medians_.insert(r.run_name.str());
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The time of `measured` over that of `baseline`; none when either did not run (filtered out,
    // or failed) or the baseline took no time.
    std::optional<double> Ratio(const std::string& measured, const std::string& baseline) const {
        auto m = perIteration_.find(measured), b = perIteration_.find(baseline);
        if (m == perIteration_.end() || b == perIteration_.end() || b->second <= 0)
            return std::nullopt;
        return m->second / b->second;
    }

private:
    std::map<std::string, double> perIteration_;
    std::set<std::string> medians_;
};

}  // namespace bench
