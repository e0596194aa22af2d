// One frame of the turn as the main window shows it: ShowFrame on a cloud of M objects with 10
// parameters, point size 2, picture 1280 x 1024, glyph and normal chart shown. Up to a million
// objects every frame is projected and memorised beforehand (the default switches); ten million
// objects' 360 frames would take 14 GB, so that cloud turns without memorising and every frame
// shown is projected too. BM_ShowFramePainted also repaints the picture and the glyph widgets,
// the whole cost of a timer tick on screen. BM_ShowFrameOneCore is BM_ShowFrame with the engine
// held to one thread, for the figure beside the one on all cores.
#include "BenchApp.h"
#include "support/WindowCloud.h"

#include "app/TForm_VXMain.h"
#include "view/PictureView.h"

#include "engine/XCloud.h"
#include "engine/XImage.h"
#include "engine/XParallel.h"

#include <QAction>
#include <QApplication>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>

namespace {

struct ShellFixture {
    std::unique_ptr<TForm_VXMain> w;
    int m = 0;
};

constexpr int MemorisedUpTo = 1000000;

// Windows are kept by cloud size, so that the one-core runs reuse the clouds of the others.
ShellFixture &fixture(int m)
{
    static std::map<int, ShellFixture> windows;
    static const bool released = (vxbench::AtAppExit([] { windows.clear(); }), true);
    (void)released;
    ShellFixture &f = windows[m];
    if (f.m == m && f.w)
        return f;
    f.w = std::make_unique<TForm_VXMain>();
    f.m = m;
    TForm_VXMain &w = *f.w;
    w.setWindowState(Qt::WindowNoState);
    w.ImageX->setFixedSize(1280, 1024);
    w.show();
    QApplication::processEvents();
    const bool memorise = m <= MemorisedUpTo;
    w.AAutoProjection->setChecked(memorise); // every frame projected by the build, memorised
    w.AMemorProjections->setChecked(memorise);
    w.AppConfig.PointSize = 2;
    vxtest::LoadTestCloud(w, m, 10);
    return f;
}

void showFrame(benchmark::State &state, bool paint)
{
    ShellFixture &f = fixture(int(state.range(0)));
    TForm_VXMain &w = *f.w;
    if (w.pictureImage->Width() != 1280 || w.pictureImage->Height() != 1024 ||
        w.cloud->PointCount != f.m || !w.AShowAxis->isChecked() || !w.AShowCos->isChecked()) {
        state.SkipWithError("picture is not 1280 x 1024 or cloud not built");
        return;
    }
    const bool memorised = f.m <= MemorisedUpTo;
    if (memorised != (w.cloud->AutoProjection && w.cloud->MemorizeFrames)) {
        state.SkipWithError("switches not as the benchmark needs");
        return;
    }
    for (int k = 0; k < 360 && memorised; ++k)
        if (!w.cloud->Projected[k]) {
            state.SkipWithError("frames not projected");
            return;
        }
    const long long projectedBefore = w.cloud->ProjectionCount;
    for (auto _ : state) {
        w.cloud->StepFrame(1);
        w.ShowFrame();
        if (paint) {
            w.ImageX->repaint();
            w.ImageAxis->repaint();
        }
        benchmark::DoNotOptimize(w.pictureImage->Bitmap().constBits());
    }
    const long long projected = w.cloud->ProjectionCount - projectedBefore;
    if (projected != (memorised ? 0 : (long long)state.iterations()))
        state.SkipWithError(memorised ? "ShowFrame projected a frame" : "a frame was not projected");
    state.counters["threads"] = vx::PartsFor(std::size_t(f.m));
    state.SetItemsProcessed(state.iterations() * f.m);
}

void BM_ShowFrame(benchmark::State &state)
{
    showFrame(state, false);
}
void BM_ShowFramePainted(benchmark::State &state)
{
    showFrame(state, true);
}
void BM_ShowFrameOneCore(benchmark::State &state)
{
    vx::SetEngineThreads(1);
    showFrame(state, false);
    vx::SetEngineThreads(0);
}

} // namespace

BENCHMARK(BM_ShowFrame)
    ->Arg(100000)
    ->Arg(1000000)
    ->Arg(10000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ShowFrameOneCore)
    ->Arg(1000000)
    ->Arg(10000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ShowFramePainted)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
