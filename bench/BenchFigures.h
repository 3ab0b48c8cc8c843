// The figures a benchmark program's closing table reads: one per benchmark,
// the median of its repetitions when it was repeated, else its run. With
// --benchmark_repetitions the library reports every repetition, then the
// mean, median, standard deviation and coefficient of variation as rows of
// the same name; only the median row is the benchmark's figure.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace benchrun {

struct Figure {
    double seconds = 0;  // real time (or manual time) per iteration
    std::map<std::string, double> counters;
    std::string label;
};

class Figures {
public:
    using Run = benchmark::BenchmarkReporter::Run;

    void Take(const Run& run)
    {
        const std::string name = run.run_name.str();
        if (run.error_occurred) {
            // One failed repetition makes the benchmark's figure no fact.
            m_failed.insert(name);
            m_figures.erase(name);
            return;
        }
        if (m_failed.count(name)) return;
        const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        if (run.run_type == Run::RT_Aggregate && !median) return;
        if (!median && m_medians.count(name)) return;
        if (median) m_medians.insert(name);
        Figure& f = m_figures[name];
        f.seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        f.counters.clear();
        for (const auto& [counter, value] : run.counters)
            f.counters[counter] = value.value;
        // Aggregate rows carry no label; a repetition's stays.
        if (!run.report_label.empty()) f.label = run.report_label;
    }

    // By run name, as the console prints it ("hmodem/4096/manual_time");
    // null when the benchmark did not run or failed.
    const Figure* Find(const std::string& name) const
    {
        const auto found = m_figures.find(name);
        return found == m_figures.end() ? nullptr : &found->second;
    }
    // 0 when there is no figure.
    double Seconds(const std::string& name) const
    {
        const Figure* f = Find(name);
        return f ? f->seconds : 0.0;
    }
    double Counter(const std::string& name, const std::string& counter) const
    {
        const Figure* f = Find(name);
        if (!f) return 0.0;
        const auto found = f->counters.find(counter);
        return found == f->counters.end() ? 0.0 : found->second;
    }
    bool Failed(const std::string& name) const { return m_failed.count(name) != 0; }
    const std::map<std::string, Figure>& All() const { return m_figures; }

private:
    std::map<std::string, Figure> m_figures;
    std::set<std::string> m_medians;
    std::set<std::string> m_failed;
};

// The console output, in colour only on a terminal, and the figures.
class Reporter : public benchmark::ConsoleReporter {
public:
    Reporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            figures.Take(run);
        ConsoleReporter::ReportRuns(runs);
    }
    Figures figures;
};

// Which side a time ratio favours, for a table cell: "Lua 19.4x" when Lua's
// time is 19.4 times shorter than Korvo's; "-" when either time is missing.
inline std::string Faster(const char* a, double aSeconds, const char* b, double bSeconds)
{
    if (aSeconds <= 0 || bSeconds <= 0) return "-";
    char text[96];
    if (aSeconds <= bSeconds)
        std::snprintf(text, sizeof text, "%s %.2fx", a, bSeconds / aSeconds);
    else
        std::snprintf(text, sizeof text, "%s %.2fx", b, aSeconds / bSeconds);
    return text;
}

}  // namespace benchrun
