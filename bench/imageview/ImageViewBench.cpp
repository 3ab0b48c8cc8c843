// One repaint of the image view (1024 x 768 client area) showing a 1600 x 1200
// gray device image, scrolled to a new place before each paint, at the zoom
// steps from 1/9 to 32 times; beside it the same visible part blitted by Qt
// from an image already in the screen's format, the least a viewer can do.
// The table gives each zoom's paint time and its ratio to the blit; a frame
// within 16 ms shows no delay at 60 Hz. Before any timing the two are checked
// to paint the same pixels.
//
// First, what a large picture costs the view in memory: the resident bytes a
// 4000 x 4000 8-bit picture adds once the view has painted it at every zoom,
// against its pixels. The pixel check runs on that picture too, which the view
// paints without keeping it whole in the screen's format.
//
// The view's repaint is its own paint (the picture, its erase and the corner
// between the bars), which is what the blit does. The scroll bars, shown from
// zoom 1 up, are Qt's own child widgets drawn by the style: their paint costs
// about as much as a whole repaint of the picture at zoom 1 and would be the
// same under any viewer, so it is timed apart, as the view's whole window
// (the "with bars" column), and left out of the ratio.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <cstring>
#include <string>
#include <map>
#include <memory>
#include <vector>

#include "imageview/DibDoc.h"
#include "imageview/ImgView.h"
#include "imaging/Dib.h"
#include "tests/imageview/view/BlitComparison.h"

namespace {

constexpr int kWidth = 1600, kHeight = 1200;
constexpr QSize kClient(1024, 768);

struct Viewer {
    CDibDoc document;
    CImgView* view = new CImgView;
    explicit Viewer(int width = kWidth, int height = kHeight)
    {
        const std::vector<BYTE> gray = blitcheck::Pattern(width, height);
        auto* dib = new CDib;
        dib->CreateFromPixels(gray.data(), width, height, FALSE, FALSE);
        document.m_pDib.reset(dib);
        document.AddView(view);
        view->resize(kClient);
        view->OnInitialUpdate();
    }
    ~Viewer() { delete view; }
};

// Real and CPU milliseconds of a paint, by zoom step.
struct PaintTime {
    double real = 0, cpu = 0;
};
std::map<int, PaintTime> g_view, g_window, g_blit;

// The scroll positions of a pan across the whole picture.
CPoint PanPosition(int64_t i, CSize total)
{
    const int spanX = std::max(total.cx - kClient.width(), 1), spanY = std::max(total.cy - kClient.height(), 1);
    return CPoint(int((i * 97) % spanX), int((i * 61) % spanY));
}

Viewer& TheViewer()
{
    static Viewer viewer;
    return viewer;
}

// The view's own paint, or with its children (the scroll bars) as well.
void RenderView(CImgView* view, QImage& screen, bool withBars)
{
    if (withBars)
        view->render(&screen);
    else
        blitcheck::RenderView(view, screen);
}

void ViewPaint(benchmark::State& state, bool withBars)
{
    Viewer& viewer = TheViewer();
    const int step = int(state.range(0));
    viewer.view->SetZoom(step);
    if (viewer.view->m_nZoomStep != step) {
        state.SkipWithError("zoom refused");
        return;
    }
    QImage screen(kClient, QImage::Format_RGB32);
    int64_t i = 0;
    for (auto _ : state) {
        viewer.view->ScrollToPosition(PanPosition(i++, viewer.view->GetTotalSize()));
        RenderView(viewer.view, screen, withBars);
        benchmark::DoNotOptimize(screen.bits());
    }
    state.SetLabel("1600x1200 at step " + std::to_string(step));
}

void BM_ViewPaint(benchmark::State& state) { ViewPaint(state, false); }
void BM_ViewWindowPaint(benchmark::State& state) { ViewPaint(state, true); }

const QImage& ScreenFormatPicture()
{
    static const QImage source = blitcheck::ScreenFormat(blitcheck::Pattern(kWidth, kHeight), kWidth, kHeight);
    return source;
}

CSize BlitTotal(int step)
{
    const double zoom = CImgView::ZoomScale(step);
    return CSize(int(kWidth * zoom), int(kHeight * zoom));
}

void BM_QtBlit(benchmark::State& state)
{
    const int step = int(state.range(0));
    const CSize total = BlitTotal(step);
    QImage screen(kClient, QImage::Format_RGB32);
    int64_t i = 0;
    for (auto _ : state) {
        blitcheck::Blit(screen, ScreenFormatPicture(), step, PanPosition(i++, total));
        benchmark::DoNotOptimize(screen.bits());
    }
}

// The process's resident bytes now.
long ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// The resident bytes a 4000 x 4000 8-bit picture adds to the view once it
// has been painted at every zoom (its pixels made before the count begins).
long PictureResidentBytes(int side)
{
    std::vector<BYTE> gray(size_t(side) * side);
    for (size_t i = 0; i < gray.size(); ++i)
        gray[i] = BYTE((i * 7 + i / side * 3) & 0xFF);
    QImage screen(kClient, QImage::Format_RGB32);
    const long before = ResidentBytes();
    long most = before;
    {
        CDibDoc document;
        auto* view = new CImgView;
        auto* dib = new CDib;
        dib->CreateFromPixels(gray.data(), side, side, FALSE, FALSE);
        document.m_pDib.reset(dib);
        document.AddView(view);
        view->resize(kClient);
        view->OnInitialUpdate();
        for (int step : CImgView::kZoomSteps) {
            view->SetZoom(step);
            RenderView(view, screen, false);
            most = std::max(most, ResidentBytes());
        }
        delete view;
    }
    return most - before;
}

// Before any timing: at every zoom and a few pan positions the view's own
// paint must give, in the client area beside the scroll bars, exactly the
// pixels of the blit, or the two would not be doing the same work; for the
// timed picture and for a 4000 x 4000 one. The first difference is named.
bool ViewPaintsWhatTheBlitPaints(Viewer& viewer, const QImage& picture)
{
    for (int step : CImgView::kZoomSteps) {
        viewer.view->SetZoom(step);
        if (viewer.view->m_nZoomStep != step) {
            std::fprintf(stderr, "imageview_bench: the view refused zoom step %d\n", step);
            return false;
        }
        for (int64_t i : {0, 7, 31}) {
            viewer.view->ScrollToPosition(PanPosition(i, viewer.view->GetTotalSize()));
            const std::string difference = blitcheck::FirstDifference(viewer.view, picture);
            if (!difference.empty()) {
                std::fprintf(stderr, "imageview_bench: %s; no timing\n", difference.c_str());
                return false;
            }
        }
    }
    return true;
}

bool ViewPaintsWhatTheBlitPaints()
{
    if (!ViewPaintsWhatTheBlitPaints(TheViewer(), ScreenFormatPicture())) return false;
    constexpr int kLargeSide = 4000;
    Viewer large(kLargeSide, kLargeSide);
    return ViewPaintsWhatTheBlitPaints(
        large, blitcheck::ScreenFormat(blitcheck::Pattern(kLargeSide, kLargeSide), kLargeSide, kLargeSide));
}

void Steps(benchmark::internal::Benchmark* b)
{
    for (int step : CImgView::kZoomSteps)
        b->Arg(step);
}

BENCHMARK(BM_ViewPaint)->Apply(Steps)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ViewWindowPaint)->Apply(Steps)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QtBlit)->Apply(Steps)->Unit(benchmark::kMillisecond)->UseRealTime();

class TableReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const bool aggregate = run.run_type == Run::RT_Aggregate;
            if (aggregate && run.aggregate_name != "median") continue;
            const std::string name = run.run_name.function_name;
            const int step = std::stoi(run.run_name.args);
            const PaintTime time{run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
            (name == "BM_ViewPaint" ? g_view : name == "BM_ViewWindowPaint" ? g_window : g_blit)[step] = time;
        }
    }
};

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // The memory first, before the pixel check's pictures come and go.
    constexpr int kLargeSide = 4000;
    const long added = PictureResidentBytes(kLargeSide);
    if (!ViewPaintsWhatTheBlitPaints()) return 1;
    std::printf("a %d x %d 8-bit picture in the view, painted at every zoom: +%.1f MB resident, %.2fx its pixels\n",
                kLargeSide, kLargeSide, double(added) / 1e6, double(added) / (double(kLargeSide) * kLargeSide));
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n| zoom step | view repaint (ms, real / CPU) | with bars (ms, real / CPU) | Qt blit (ms, real / CPU) "
                "| view / blit (real / CPU) |\n|---|---|---|---|---|\n");
    for (const auto& [step, view] : g_view) {
        const auto blit = g_blit.find(step);
        if (blit == g_blit.end()) continue;
        const PaintTime window = g_window.count(step) ? g_window[step] : PaintTime{};
        const PaintTime& b = blit->second;
        std::printf("| %d | %.2f / %.2f | %.2f / %.2f | %.2f / %.2f | %.2f / %.2f |\n", step, view.real, view.cpu,
                    window.real, window.cpu, b.real, b.cpu, view.real / b.real, view.cpu / b.cpu);
    }
    benchmark::Shutdown();
    return 0;
}
