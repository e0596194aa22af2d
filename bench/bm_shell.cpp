// One frame of the turn as the main window shows it: ShowFrame on a cloud of M objects with 10
// parameters, every frame projected and memorised, point size 2, picture 1280 x 1024, glyph and
// normal chart shown. BM_ShowFramePainted also repaints the picture and the glyph widgets, the
// whole cost of a timer tick on screen.
#include "BenchApp.h"
#include "support/WindowCloud.h"

#include "app/TForm_VXMain.h"
#include "view/PictureView.h"

#include "engine/XCloud.h"
#include "engine/XImage.h"

#include <QAction>
#include <QApplication>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

struct ShellFixture {
    std::unique_ptr<TForm_VXMain> w;
    int m = 0;
};

ShellFixture &fixture(int m)
{
    static ShellFixture f;
    static const bool released = (vxbench::AtAppExit([] { f.w.reset(); }), true);
    (void)released;
    if (f.m == m && f.w)
        return f;
    f.w.reset();
    f.w = std::make_unique<TForm_VXMain>();
    f.m = m;
    TForm_VXMain &w = *f.w;
    w.setWindowState(Qt::WindowNoState);
    w.ImageX->setFixedSize(1280, 1024);
    w.show();
    QApplication::processEvents();
    w.AAutoProjection->setChecked(true); // every frame projected by the build, memorised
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
    for (int k = 0; k < 360; ++k)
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
    if (w.cloud->ProjectionCount != projectedBefore)
        state.SkipWithError("ShowFrame projected a frame");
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

} // namespace

BENCHMARK(BM_ShowFrame)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowFramePainted)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
