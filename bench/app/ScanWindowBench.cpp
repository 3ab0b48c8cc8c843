// The scan data window showing one more scan while it holds 1,000, 5,000 and
// 10,000 scans of 25 characters (each stored with its line break), through the
// application's AppendScanText as the input parser calls it; beside it the
// floor, a bare edit box holding the same text that adds the same characters
// at its end, and the former way, the whole text put into the box again for
// each scan. Each row is the time per scan, the median of a batch's scans;
// flat means the same at every count held. Every count stays below the
// window's 300,000-character cap, so no cut falls into a batch.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextCursor>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "app/CaptureApp.h"
#include "app/ScanDataDoc.h"
#include "app/ScanView.h"
#include "bench/BenchRun.h"
#include "framework/gui/QtText.h"

namespace {

constexpr int kHeldCounts[] = {1000, 5000, 10000};
constexpr int kBatch = 100;     // scans timed in one iteration
constexpr int kWholeBatch = 5;  // the former way takes milliseconds a scan
constexpr int kIterations = 20;

// Scan i as the device sends it with "Expand Control Chars" on.
CString Scan(int i) { return CString(("SCAN" + std::to_string(100000 + i) + "-ABCD[ CR][ LF]").c_str()); }

// The text of held scans as the window stores them.
CString Held(int count)
{
    CString text;
    for (int i = 0; i < count; ++i)
        text += Scan(i) + "\r\n";
    return text;
}

struct Shell {
    QTemporaryDir root;
    std::unique_ptr<CCaptureApp> app;
    CScanDataDoc* document = nullptr;
    Shell()
    {
        qputenv("XDG_CONFIG_HOME", (root.path() + "/config").toLocal8Bit());
        app = std::make_unique<CCaptureApp>();
        app->SetProfileFile(FromQString(root.path() + "/profile.ini"));
        document = dynamic_cast<CScanDataDoc*>(app->OpenScanDataWindow());
    }
};

// Made in main, so that it goes before the application object does.
Shell* g_shell = nullptr;

using Clock = std::chrono::steady_clock;
double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void BM_ScanWindow(benchmark::State& state)
{
    Shell& shell = *g_shell;
    if (!shell.document) {
        state.SkipWithError("no scan data window");
        return;
    }
    const int held = int(state.range(0));
    const CString base = Held(held);
    for (auto _ : state) {
        shell.document->m_strText = base;
        shell.document->UpdateAllViews(nullptr);
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < kBatch; ++i)
            shell.app->AppendScanText(Scan(held + i));
        state.SetIterationTime(Since(start) / kBatch);
    }
    if (shell.document->m_strText.GetLength() != base.GetLength() + kBatch * (Scan(0).GetLength() + 2))
        state.SkipWithError("the window holds other text than was sent");
    state.SetLabel(std::to_string(held) + " scans held");
}

// The floor: a bare edit box with the same text adds the same characters at
// its end, keeping no undo steps, as the window keeps none of the device's text.
void BM_BareEdit(benchmark::State& state)
{
    const int held = int(state.range(0));
    const QString base = ToQString(Held(held));
    QPlainTextEdit edit;
    edit.setUndoRedoEnabled(false);
    for (auto _ : state) {
        edit.setPlainText(base);
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < kBatch; ++i) {
            QTextCursor end(edit.document());
            end.movePosition(QTextCursor::End);
            end.insertText(ToQString(Scan(held + i) + "\r\n"));
            edit.moveCursor(QTextCursor::End);
            edit.ensureCursorVisible();
        }
        state.SetIterationTime(Since(start) / kBatch);
    }
    state.SetLabel(std::to_string(held) + " scans held");
}

// The former way: the whole text into the box again for each scan.
void BM_WholeFill(benchmark::State& state)
{
    const int held = int(state.range(0));
    QPlainTextEdit edit;
    for (auto _ : state) {
        CString text = Held(held);
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < kWholeBatch; ++i) {
            text += Scan(held + i) + "\r\n";
            edit.setPlainText(ToQString(text));
            edit.moveCursor(QTextCursor::End);
            edit.ensureCursorVisible();
        }
        state.SetIterationTime(Since(start) / kWholeBatch);
    }
    state.SetLabel(std::to_string(held) + " scans held");
}

std::string Name(const char* benchmark, int held)
{
    return std::string(benchmark) + "/" + std::to_string(held) + "/iterations:" + std::to_string(kIterations) +
           "/manual_time";
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    Shell shell;
    g_shell = &shell;
    for (int held : kHeldCounts) {
        benchmark::RegisterBenchmark("BM_ScanWindow", BM_ScanWindow)
            ->Arg(held)
            ->Unit(benchmark::kMicrosecond)
            ->Iterations(kIterations)
            ->UseManualTime();
        benchmark::RegisterBenchmark("BM_BareEdit", BM_BareEdit)
            ->Arg(held)
            ->Unit(benchmark::kMicrosecond)
            ->Iterations(kIterations)
            ->UseManualTime();
        benchmark::RegisterBenchmark("BM_WholeFill", BM_WholeFill)
            ->Arg(held)
            ->Unit(benchmark::kMicrosecond)
            ->Iterations(kIterations)
            ->UseManualTime();
    }
    const int status = benchrun::Run(argc, argv, [](const benchrun::Figures& figures) {
        std::printf("\n| scans held | window (us a scan) | bare edit (us a scan) | window / bare edit | whole text "
                    "each scan (us a scan) |\n|---|---|---|---|---|\n");
        for (int held : kHeldCounts) {
            const double window = figures.Seconds(Name("BM_ScanWindow", held)) * 1e6,
                         bare = figures.Seconds(Name("BM_BareEdit", held)) * 1e6,
                         whole = figures.Seconds(Name("BM_WholeFill", held)) * 1e6;
            std::printf("| %d | %.1f | %.1f | %.2f | %.0f |\n", held, window, bare, bare > 0 ? window / bare : 0.0,
                        whole);
        }
        const double first = figures.Seconds(Name("BM_ScanWindow", kHeldCounts[0])),
                     last = figures.Seconds(Name("BM_ScanWindow", kHeldCounts[2]));
        if (first > 0)
            std::printf("(the window at 10,000 scans held takes %.2fx its time a scan at 1,000)\n", last / first);
    });
    return status;
}
