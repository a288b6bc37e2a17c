// A console reporter that also prints ratios between benchmark runs of the
// same process: "how much slower is X than Y" for a baseline comparison, and
// "cost per item at a large size against a small one" for scaling.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace bench {

struct Ratio {
    std::string label;
    std::string numerator;   // run name whose cost per item is divided...
    std::string denominator; // ...by this run's cost per item
};

class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::vector<Ratio> ratios) : ratios(std::move(ratios)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            auto it = run.counters.find("items_per_second");
            if (it != run.counters.end() && it->second.value > 0)
                costPerItem[run.benchmark_name()] = 1e9 / it->second.value;
        }
    }

    void printRatios() const {
        std::printf("\n%-60s %10s\n", "ratio (cost per item)", "value");
        for (const Ratio& r : ratios) {
            auto n = costPerItem.find(r.numerator);
            auto d = costPerItem.find(r.denominator);
            if (n == costPerItem.end() || d == costPerItem.end()) continue;
            std::printf("%-60s %10.2f\n", r.label.c_str(), n->second / d->second);
        }
    }

private:
    std::vector<Ratio> ratios;
    std::map<std::string, double> costPerItem; // nanoseconds
};

// The body of a benchmark program's main.
inline int runWithRatios(int argc, char** argv, std::vector<Ratio> ratios) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter(std::move(ratios));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}

// Scaling ratios "name/large" against "name/small" for each benchmark name.
inline std::vector<Ratio> scaling(const std::vector<std::string>& names, long small, long large) {
    std::vector<Ratio> out;
    for (const std::string& n : names)
        out.push_back({n + ": cost per item at " + std::to_string(large) + " / at " + std::to_string(small),
                       n + "/" + std::to_string(large), n + "/" + std::to_string(small)});
    return out;
}

} // namespace bench
