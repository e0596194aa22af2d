// The normal entry dialog of a cloud of N parameters (one track bar per parameter):
//   BM_EnterNormalShow/N   the dialog shown (bars made and set to the normal, chart filled) up
//                          to its first paint, its pending events handled as its modal loop
//                          does;
//   BM_EnterNormalReset/N  the "reset to zero" command on the shown dialog (every bar moved);
//   BM_EnterNormalMove/N   one bar moved a step by the user and the dialog painted again.
#include "dialogs/TForm_VXEnterNormal.h"
#include "dialogs/TTrackBar.h"
#include "BenchSources.h"
#include "engine/XCloud.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <memory>

using namespace vx;

namespace {

std::unique_ptr<vxbench::TBenchCloud> MakeCloud(int n)
{
    auto b = std::make_unique<vxbench::TBenchCloud>(400, 300);
    TXCloud &c = b->make(4, n, 0);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < n; ++j)
            c.SetValue(i, j, float((i * 7 + j * 3) % 11));
    c.DataLoaded = true;
    SeedRandom(99);
    c.GenerateNormal();
    c.Rebuild();
    return b;
}

void BM_EnterNormalShow(benchmark::State &state)
{
    auto b = MakeCloud(int(state.range(0)));
    for (auto _ : state) {
        auto dlg = std::make_unique<TForm_VXEnterNormal>(b->cloud.get());
        dlg->show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(dlg->Vector().data());
        state.PauseTiming();
        dlg->hide();
        QApplication::processEvents();
        dlg.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EnterNormalShow)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_EnterNormalReset(benchmark::State &state)
{
    auto b = MakeCloud(int(state.range(0)));
    TForm_VXEnterNormal dlg(b->cloud.get());
    dlg.show();
    QApplication::processEvents();
    for (auto _ : state) {
        dlg.AResetExecute();
        state.PauseTiming();
        dlg.ARestoreExecute();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EnterNormalReset)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_EnterNormalMove(benchmark::State &state)
{
    auto b = MakeCloud(int(state.range(0)));
    TForm_VXEnterNormal dlg(b->cloud.get());
    dlg.show();
    QApplication::processEvents();
    TTrackBar *bar = dlg.TrackBars().last();
    int step = 1;
    for (auto _ : state) {
        bar->setValue(bar->value() + step);
        step = -step;
        // What changed is painted, as the event loop does after the user's step.
        QApplication::processEvents();
    }
}
BENCHMARK(BM_EnterNormalMove)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
