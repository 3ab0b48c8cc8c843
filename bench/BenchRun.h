// The main of a benchmark program: the command line, every registered
// benchmark through the shared reporter, then the program's closing table
// from the figures (BenchFigures.h).
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

#include "bench/BenchFigures.h"

namespace benchrun {

// With medianOfFive each benchmark runs five times and only the aggregates
// are reported, unless the command line says otherwise: the machine is shared.
inline int Run(int argc, char** argv, const std::function<void(const Figures&)>& closingTable,
               bool medianOfFive = false)
{
    std::vector<char*> args{argv[0]};
    char repetitions[] = "--benchmark_repetitions=5";
    char aggregates[] = "--benchmark_report_aggregates_only=true";
    if (medianOfFive) {
        args.push_back(repetitions);
        args.push_back(aggregates);
    }
    args.insert(args.end(), argv + 1, argv + argc);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (closingTable) closingTable(reporter.figures);
    benchmark::Shutdown();
    return 0;
}

}  // namespace benchrun
