// The main of a benchmark program: the command line, every registered
// benchmark through the shared reporter, then the program's closing table
// from the figures (BenchFigures.h).
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchFigures.h"

namespace benchrun {

// How many times to repeat the run: --benchmark_repetitions=N taken off the
// command line (with --benchmark_report_aggregates_only, which then has no
// aggregates to choose), else `fallback`.
inline int TakeRepetitions(std::vector<char*>& args, int fallback)
{
    static const char kRepetitions[] = "--benchmark_repetitions=";
    static const char kAggregates[] = "--benchmark_report_aggregates_only";
    int repetitions = fallback;
    for (auto it = args.begin() + 1; it != args.end();) {
        if (std::strncmp(*it, kRepetitions, sizeof kRepetitions - 1) == 0) {
            repetitions = std::max(1, std::atoi(*it + sizeof kRepetitions - 1));
            it = args.erase(it);
        } else if (std::strncmp(*it, kAggregates, sizeof kAggregates - 1) == 0) {
            it = args.erase(it);
        } else {
            ++it;
        }
    }
    return repetitions;
}

// --benchmark_out=FILE and --benchmark_out_format=json|csv|console taken off
// the command line: the library (1.7.1) opens the file afresh on every
// RunSpecifiedBenchmarks, so a run repeated here would leave only its last
// pass in it. The file is opened once and holds every pass.
class OutputFile {
public:
    // False, with a message, when the file cannot be written or the format is unknown.
    bool Take(std::vector<char*>& args)
    {
        static const char kOut[] = "--benchmark_out=";
        static const char kFormat[] = "--benchmark_out_format=";
        std::string path, format = "json";
        for (auto it = args.begin() + 1; it != args.end();) {
            if (std::strncmp(*it, kOut, sizeof kOut - 1) == 0) {
                path = *it + sizeof kOut - 1;
                it = args.erase(it);
            } else if (std::strncmp(*it, kFormat, sizeof kFormat - 1) == 0) {
                format = *it + sizeof kFormat - 1;
                it = args.erase(it);
            } else {
                ++it;
            }
        }
        if (path.empty()) return true;
        if (format == "json") {
            m_reporter = std::make_unique<benchmark::JSONReporter>();
        } else if (format == "csv") {
            BENCHMARK_DISABLE_DEPRECATED_WARNING
            m_reporter = std::make_unique<benchmark::CSVReporter>();
            BENCHMARK_RESTORE_DEPRECATED_WARNING
        } else if (format == "console") {
            m_reporter = std::make_unique<benchmark::ConsoleReporter>(benchmark::ConsoleReporter::OO_None);
        } else {
            std::fprintf(stderr, "unknown --benchmark_out_format: %s\n", format.c_str());
            return false;
        }
        m_file.open(path);
        if (!m_file) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return false;
        }
        m_reporter->SetOutputStream(&m_file);
        m_reporter->SetErrorStream(&m_file);
        return true;
    }
    // Null when no file was asked for.
    benchmark::BenchmarkReporter* Reporter() { return m_reporter.get(); }
    void Close()
    {
        if (!m_reporter) return;
        m_reporter->Finalize();
        m_file.close();
    }

private:
    std::ofstream m_file;
    std::unique_ptr<benchmark::BenchmarkReporter> m_reporter;
};

// The program repeats the whole run rather than letting the library repeat
// each benchmark: the library (1.7.1) crashes computing a benchmark's
// aggregates when one repetition failed and two others passed. A pass also
// spreads each side's repetitions over the run, so a burst of load on the
// shared machine falls on both. With medianOfFive the run is repeated five
// times unless the command line says otherwise.
inline int Run(int argc, char** argv, const std::function<void(const Figures&)>& closingTable,
               bool medianOfFive = false)
{
    std::vector<char*> args(argv, argv + argc);
    const int repetitions = TakeRepetitions(args, medianOfFive ? 5 : 1);
    OutputFile file;
    if (!file.Take(args)) return 1;
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    Reporter reporter(file.Reporter());
    for (int pass = 0; pass < repetitions; ++pass)
        benchmark::RunSpecifiedBenchmarks(&reporter);
    file.Close();
    if (closingTable) closingTable(reporter.figures);
    for (const auto& [name, failure] : reporter.figures.Failures())
        std::printf("%s failed in %d of %d repetitions (%s): it has no figure\n", name.c_str(), failure.count,
                    repetitions, failure.why.c_str());
    benchmark::Shutdown();
    return reporter.figures.Failures().empty() ? 0 : 1;
}

}  // namespace benchrun
