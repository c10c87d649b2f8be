#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

// Runs the registered benchmarks; without arguments of its own, every
// benchmark five times in random order, so that ours and its anchor share
// the machine's load, reporting the aggregates only.
inline void RunInterleavedBenchmarks(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=5";
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    std::string aggregates = "--benchmark_report_aggregates_only=true";
    if (argc == 1) {
        args.push_back(repetitions.data());
        args.push_back(interleave.data());
        args.push_back(aggregates.data());
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
