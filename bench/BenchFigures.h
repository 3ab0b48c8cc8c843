// The figures a benchmark program's closing table reads: one per benchmark,
// the median of its repetitions when it was repeated, else its run. Where the
// library repeats a benchmark it reports every repetition, then the mean,
// median, standard deviation and coefficient of variation as rows of the
// same name; only the median row is the benchmark's figure. Where the
// program repeats the whole run itself (BenchRun.h) each pass gives one row
// per benchmark, and the figure is the repetition of median time.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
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
            Failure& failure = m_failed[name];
            ++failure.count;
            if (failure.why.empty()) failure.why = run.error_message;
            m_figures.erase(name);
            return;
        }
        if (m_failed.count(name)) return;
        const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        if (run.run_type == Run::RT_Aggregate && !median) return;
        if (!median && m_medians.count(name)) return;
        Figure f;
        f.seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        for (const auto& [counter, value] : run.counters)
            f.counters[counter] = value.value;
        f.label = run.report_label;
        if (median) {
            m_medians.insert(name);
            // Aggregate rows carry no label; a repetition's stays.
            if (f.label.empty()) f.label = m_figures[name].label;
            m_figures[name] = f;
            return;
        }
        std::vector<Figure>& repetitions = m_repetitions[name];
        repetitions.push_back(f);
        std::vector<Figure> sorted = repetitions;
        std::nth_element(sorted.begin(), sorted.begin() + (sorted.size() - 1) / 2, sorted.end(),
                         [](const Figure& a, const Figure& b) { return a.seconds < b.seconds; });
        m_figures[name] = sorted[(sorted.size() - 1) / 2];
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
    // The median of one counter over the repetitions, apart from the time's:
    // a counter that measures time of its own (a thread's CPU) has its own
    // middle. 0 when there is no figure.
    double CounterMedian(const std::string& name, const std::string& counter) const
    {
        const auto found = m_repetitions.find(name);
        if (!Find(name) || found == m_repetitions.end()) return Counter(name, counter);
        std::vector<double> values;
        for (const Figure& f : found->second) {
            const auto value = f.counters.find(counter);
            if (value != f.counters.end()) values.push_back(value->second);
        }
        if (values.empty()) return 0.0;
        std::nth_element(values.begin(), values.begin() + (values.size() - 1) / 2, values.end());
        return values[(values.size() - 1) / 2];
    }
    bool Failed(const std::string& name) const { return m_failed.count(name) != 0; }
    const std::map<std::string, Figure>& All() const { return m_figures; }

    struct Failure {
        int count = 0;    // failed repetitions
        std::string why;  // the first one's message
    };
    const std::map<std::string, Failure>& Failures() const { return m_failed; }

private:
    std::map<std::string, Figure> m_figures;
    std::map<std::string, std::vector<Figure>> m_repetitions;
    std::set<std::string> m_medians;
    std::map<std::string, Failure> m_failed;
};

// The console output, in colour only on a terminal, and the figures; with a
// file reporter, every pass's rows in the one file too (its end is written
// by its owner once the last pass is done).
class Reporter : public benchmark::ConsoleReporter {
public:
    explicit Reporter(benchmark::BenchmarkReporter* file = nullptr)
        : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular), m_file(file)
    {}
    // The machine's description once, not before every pass of a repeated run.
    bool ReportContext(const Context& context) override
    {
        if (m_contextShown) return true;
        m_contextShown = true;
        if (m_file && !m_file->ReportContext(context)) return false;
        return ConsoleReporter::ReportContext(context);
    }
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            figures.Take(run);
        ConsoleReporter::ReportRuns(runs);
        if (m_file) m_file->ReportRuns(runs);
    }
    Figures figures;

private:
    benchmark::BenchmarkReporter* m_file;
    bool m_contextShown = false;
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
