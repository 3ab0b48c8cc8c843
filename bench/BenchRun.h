// The main of a benchmark program: the command line, every registered
// benchmark through the program's own reporter, then its closing table.
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

namespace benchrun {

// With medianOfFive each benchmark runs five times and only the aggregates
// are reported, unless the command line says otherwise: the machine is shared.
inline int Run(int argc, char** argv, benchmark::BenchmarkReporter& reporter,
               const std::function<void()>& closingTable, bool medianOfFive = false)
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
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (closingTable)
        closingTable();
    benchmark::Shutdown();
    return 0;
}

} // namespace benchrun
