// The closing tables' row choice, on the recorded JSON of a real run of the
// processor benchmark with --benchmark_repetitions=3: each repetition's row,
// then the mean, median, standard deviation and coefficient of variation rows
// of the same run name. The figure must be the median row's.

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <vector>

#include "bench/BenchFigures.h"
#include "bench/BenchRun.h"

namespace {

using BenchRun = benchmark::BenchmarkReporter::Run;

benchmark::TimeUnit Unit(const QString& unit)
{
    if (unit == "ns") return benchmark::kNanosecond;
    if (unit == "us") return benchmark::kMicrosecond;
    if (unit == "ms") return benchmark::kMillisecond;
    return benchmark::kSecond;
}

// A row of the JSON as the library hands it to a reporter: the JSON's
// real_time is the time per iteration the run reports.
BenchRun FromJson(const QJsonObject& row)
{
    static const QStringList kNotCounters = {"name",
                                             "family_index",
                                             "per_family_instance_index",
                                             "run_name",
                                             "run_type",
                                             "repetitions",
                                             "repetition_index",
                                             "threads",
                                             "aggregate_name",
                                             "aggregate_unit",
                                             "iterations",
                                             "real_time",
                                             "cpu_time",
                                             "time_unit",
                                             "label",
                                             "error_occurred",
                                             "error_message"};
    BenchRun run;
    run.run_name.function_name = row["run_name"].toString().toStdString();
    run.run_type = row["run_type"].toString() == "aggregate" ? BenchRun::RT_Aggregate : BenchRun::RT_Iteration;
    run.aggregate_name = row["aggregate_name"].toString().toStdString();
    run.repetition_index = row["repetition_index"].toInt(-1);
    run.iterations = row["iterations"].toInteger();
    run.time_unit = Unit(row["time_unit"].toString());
    run.real_accumulated_time =
        row["real_time"].toDouble() * double(run.iterations) / benchmark::GetTimeUnitMultiplier(run.time_unit);
    run.report_label = row["label"].toString().toStdString();
    run.error_occurred = row["error_occurred"].toBool();
    for (auto it = row.begin(); it != row.end(); ++it)
        if (!kNotCounters.contains(it.key()))
            run.counters[it.key().toStdString()] = benchmark::Counter(it.value().toDouble());
    return run;
}

std::vector<QJsonObject> Recorded()
{
    QFile file(ORV_SOURCE_DIR "/tests/bench/scriptvm_repetitions.json");
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    std::vector<QJsonObject> rows;
    for (const QJsonValue& v : QJsonDocument::fromJson(file.readAll())["benchmarks"].toArray())
        rows.push_back(v.toObject());
    return rows;
}

QJsonObject Row(const std::vector<QJsonObject>& rows, const QString& name)
{
    for (const QJsonObject& r : rows)
        if (r["name"].toString() == name) return r;
    ADD_FAILURE() << "no row " << name.toStdString();
    return {};
}

QJsonObject Repetition(const std::vector<QJsonObject>& rows, const QString& runName, int index)
{
    for (const QJsonObject& r : rows)
        if (r["run_name"].toString() == runName && r["run_type"].toString() == "iteration" &&
            r["repetition_index"].toInt() == index)
            return r;
    ADD_FAILURE() << "no repetition " << index << " of " << runName.toStdString();
    return {};
}

double Seconds(const QJsonObject& row)
{
    return row["real_time"].toDouble() / benchmark::GetTimeUnitMultiplier(Unit(row["time_unit"].toString()));
}

benchrun::Figures Take(const std::vector<QJsonObject>& rows, const std::function<bool(const QJsonObject&)>& keep)
{
    benchrun::Figures figures;
    for (const QJsonObject& r : rows)
        if (keep(r)) figures.Take(FromJson(r));
    return figures;
}

}  // namespace

TEST(BenchFigures, RecordedRunHoldsRowsThatTellTheChoicesApart)
{
    // Otherwise the tests below could pass with the wrong row.
    const auto rows = Recorded();
    for (const QString name : {"BM_Korvo", "BM_Lua"}) {
        EXPECT_NE(Seconds(Row(rows, name + "_median")), Seconds(Repetition(rows, name, 2))) << name.toStdString();
        EXPECT_NE(Seconds(Row(rows, name + "_median")), Seconds(Row(rows, name + "_mean"))) << name.toStdString();
    }
}

TEST(BenchFigures, RepeatedRunsGiveTheMedianRow)
{
    const auto rows = Recorded();
    const struct {
        const char* what;
        std::function<bool(const QJsonObject&)> keep;
    } runs[] = {
        {"every repetition and every aggregate", [](const QJsonObject&) { return true; }},
        {"aggregates only", [](const QJsonObject& r) { return r["run_type"].toString() == "aggregate"; }},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.what);
        const benchrun::Figures figures = Take(rows, run.keep);
        const QJsonObject korvo = Row(rows, "BM_Korvo_median"), lua = Row(rows, "BM_Lua_median");
        EXPECT_DOUBLE_EQ(figures.Seconds("BM_Korvo"), Seconds(korvo));
        EXPECT_DOUBLE_EQ(figures.Seconds("BM_Lua"), Seconds(lua));
        // Counters come from the same row: the items rate of the median, not
        // the coefficient of variation that ends the group.
        EXPECT_DOUBLE_EQ(figures.Counter("BM_Korvo", "items_per_second"), korvo["items_per_second"].toDouble());
        EXPECT_DOUBLE_EQ(figures.Counter("BM_Lua", "items_per_second"), lua["items_per_second"].toDouble());
        // The ratio the table prints: Lua many times faster.
        EXPECT_GT(figures.Seconds("BM_Korvo") / figures.Seconds("BM_Lua"), 5.0);
        EXPECT_EQ(figures.All().size(), 2u);
    }
}

TEST(BenchFigures, SingleRunGivesItsOwnRow)
{
    const auto rows = Recorded();
    const benchrun::Figures figures = Take(rows, [](const QJsonObject& r) {
        return r["run_type"].toString() == "iteration" && r["repetition_index"].toInt() == 0;
    });
    EXPECT_DOUBLE_EQ(figures.Seconds("BM_Korvo"), Seconds(Repetition(rows, "BM_Korvo", 0)));
    EXPECT_DOUBLE_EQ(figures.Seconds("BM_Lua"), Seconds(Repetition(rows, "BM_Lua", 0)));
    EXPECT_EQ(figures.Find("BM_Korvo_median"), nullptr);
    EXPECT_EQ(figures.Find("BM_Other"), nullptr);
    EXPECT_EQ(figures.Seconds("BM_Other"), 0.0);
}

TEST(BenchFigures, FailedRepetitionLeavesNoFigure)
{
    const auto rows = Recorded();
    benchrun::Figures figures;
    for (const QJsonObject& r : rows) {
        BenchRun run = FromJson(r);
        if (r["name"].toString() == "BM_Korvo" && r["repetition_index"].toInt() == 1) run.error_occurred = true;
        figures.Take(run);
    }
    EXPECT_EQ(figures.Find("BM_Korvo"), nullptr);
    EXPECT_TRUE(figures.Failed("BM_Korvo"));
    ASSERT_EQ(figures.Failures().size(), 1u);
    EXPECT_EQ(figures.Failures().at("BM_Korvo").count, 1);
    EXPECT_DOUBLE_EQ(figures.Seconds("BM_Lua"), Seconds(Row(rows, "BM_Lua_median")));
    EXPECT_FALSE(figures.Failed("BM_Lua"));
}

TEST(BenchFigures, PassesOfARepeatedRunGiveTheMedianRepetition)
{
    // A run repeated by the program reports one row per benchmark and pass,
    // with no aggregate rows; the repetitions here come in no time order.
    const auto rows = Recorded();
    const benchrun::Figures figures =
        Take(rows, [](const QJsonObject& r) { return r["run_type"].toString() == "iteration"; });
    for (const QString name : {"BM_Korvo", "BM_Lua"}) {
        std::vector<QJsonObject> repetitions;
        for (int i = 0; i < 3; ++i)
            repetitions.push_back(Repetition(rows, name, i));
        std::sort(repetitions.begin(), repetitions.end(),
                  [](const QJsonObject& a, const QJsonObject& b) { return Seconds(a) < Seconds(b); });
        EXPECT_DOUBLE_EQ(figures.Seconds(name.toStdString()), Seconds(repetitions[1])) << name.toStdString();
        EXPECT_DOUBLE_EQ(figures.Counter(name.toStdString(), "items_per_second"),
                         repetitions[1]["items_per_second"].toDouble());
    }
}

TEST(BenchRun, FailedFirstRepetitionIsReportedNotACrash)
{
    // The library's own repetitions abort when the first one fails and two
    // later ones pass; the shared main must record the failure instead.
    static int calls = 0;
    benchmark::RegisterBenchmark("BM_FailsFirst", [](benchmark::State& state) {
        const bool fail = calls++ == 0;
        for (auto _ : state) {
            if (fail) {
                state.SkipWithError("first repetition fails");
                break;
            }
            benchmark::DoNotOptimize(calls);
        }
    });
    benchmark::RegisterBenchmark("BM_Passes", [](benchmark::State& state) {
        for (auto _ : state)
            benchmark::DoNotOptimize(calls);
    });
    char name[] = "bench", repetitions[] = "--benchmark_repetitions=3",
         aggregates[] = "--benchmark_report_aggregates_only=true", minTime[] = "--benchmark_min_time=0.001";
    char* argv[] = {name, repetitions, aggregates, minTime};
    bool tableShown = false;
    const int status = benchrun::Run(4, argv, [&](const benchrun::Figures& figures) {
        tableShown = true;
        EXPECT_TRUE(figures.Failed("BM_FailsFirst"));
        EXPECT_EQ(figures.Find("BM_FailsFirst"), nullptr);
        ASSERT_EQ(figures.Failures().count("BM_FailsFirst"), 1u);
        EXPECT_EQ(figures.Failures().at("BM_FailsFirst").count, 1);
        EXPECT_EQ(figures.Failures().at("BM_FailsFirst").why, "first repetition fails");
        EXPECT_NE(figures.Find("BM_Passes"), nullptr);
    });
    EXPECT_TRUE(tableShown);
    EXPECT_EQ(status, 1);  // a run with a failure is no success
}

TEST(BenchRun, OutputFileHoldsEveryPass)
{
    // The library opens --benchmark_out afresh on every run it is asked for;
    // a run repeated by the shared main must still leave each pass's row.
    static int passes = 0;
    benchmark::RegisterBenchmark("BM_Written", [](benchmark::State& state) {
        ++passes;
        for (auto _ : state)
            benchmark::DoNotOptimize(passes);
    });
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const struct {
        const char* format;
        std::function<int(const QByteArray&)> rows;
    } files[] = {
        {"json",
         [](const QByteArray& text) {
             QJsonParseError error;
             const QJsonDocument json = QJsonDocument::fromJson(text, &error);
             EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
             EXPECT_TRUE(json["context"].isObject());
             int rows = 0;
             for (const QJsonValue& row : json["benchmarks"].toArray())
                 rows += row["name"].toString() == "BM_Written" ? 1 : 0;
             return rows;
         }},
        {"csv", [](const QByteArray& text) { return int(text.count("\n\"BM_Written\",")); }},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.format);
        passes = 0;
        const std::string path = folder.filePath(QString("out.") + file.format).toStdString();
        std::string out = "--benchmark_out=" + path, format = std::string("--benchmark_out_format=") + file.format;
        char name[] = "bench", repetitions[] = "--benchmark_repetitions=2",
             filter[] = "--benchmark_filter=^BM_Written$", minTime[] = "--benchmark_min_time=0.001";
        char* argv[] = {name, repetitions, out.data(), format.data(), filter, minTime};
        EXPECT_EQ(benchrun::Run(6, argv, nullptr), 0);
        ASSERT_GE(passes, 2);
        QFile written(QString::fromStdString(path));
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.rows(written.readAll()), 2);
    }
}

TEST(BenchFigures, CounterMedianIsTheCountersOwnMiddle)
{
    // The settings bench's CPU column: the middle of the CPU counter, not the
    // CPU of the repetition whose real time is the middle one.
    benchrun::Figures figures;
    const double times[] = {1.0, 2.0, 3.0}, cpu[] = {30.0, 10.0, 20.0};
    for (int i = 0; i < 3; ++i) {
        BenchRun run;
        run.run_name.function_name = "BM_Read";
        run.iterations = 1;
        run.time_unit = benchmark::kSecond;
        run.real_accumulated_time = times[i];
        run.counters["cpu_ms"] = benchmark::Counter(cpu[i]);
        figures.Take(run);
    }
    EXPECT_DOUBLE_EQ(figures.Seconds("BM_Read"), 2.0);
    EXPECT_DOUBLE_EQ(figures.Counter("BM_Read", "cpu_ms"), 10.0);
    EXPECT_DOUBLE_EQ(figures.CounterMedian("BM_Read", "cpu_ms"), 20.0);
    EXPECT_DOUBLE_EQ(figures.CounterMedian("BM_Read", "other"), 0.0);
    EXPECT_DOUBLE_EQ(figures.CounterMedian("BM_Missing", "cpu_ms"), 0.0);
}

TEST(BenchFigures, FasterNamesTheSideWithTheShorterTime)
{
    EXPECT_EQ(benchrun::Faster("Korvo", 0.132, "Lua", 0.0066), "Lua 20.00x");
    EXPECT_EQ(benchrun::Faster("ours", 0.4, "libtiff", 1.0), "ours 2.50x");
    EXPECT_EQ(benchrun::Faster("ours", 0.0, "libtiff", 1.0), "-");
    EXPECT_EQ(benchrun::Faster("ours", 1.0, "libtiff", 0.0), "-");
}
