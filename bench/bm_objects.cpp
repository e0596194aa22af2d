// Benchmarks of the objects subsystem on a cloud of M objects with 5 parameters and a picture
// of 1280 x 1024: a selection rectangle over the whole picture (the hit test, the list of hits
// and the redraw of the marks that SelectInRect makes), filling the data grid, and painting a
// screenful of the grid.
#include "BenchSources.h"
#include "engine/XCloud.h"
#include "objects/DataTable.h"
#include "objects/SelectionList.h"

#include <QApplication>
#include <QHeaderView>
#include <QPixmap>
#include <QTableView>
#include <benchmark/benchmark.h>
#include <memory>

using namespace vx;

namespace {

std::unique_ptr<vxbench::TBenchCloud> MakeCloud(int m)
{
    auto b = std::make_unique<vxbench::TBenchCloud>(1280, 1024);
    ResetImage(&b->picture, 0);
    TXCloud &c = b->make(m, 5, 0);
    c.SetAutoProjection(false); // memorised frames, projected when first shown
    vxbench::FillRandom(c, 4321);
    c.DataLoaded = true;
    for (int j = 0; j < 5; ++j)
        c.RankParam(j);
    c.GenerateNormal();
    c.Rebuild();
    c.DrawFrame();
    return b;
}

void BM_SelectInRect(benchmark::State &state)
{
    const int m = int(state.range(0));
    auto b = MakeCloud(m);
    TSelectionListModel list;
    list.SetCloud(b->cloud.get());
    // Over the whole picture and beyond it, so that every object is hit, also those that this
    // projection places outside the picture.
    const TXRect all{-70000, -70000, 70000, 70000};
    int hits = 0;
    for (auto _ : state) {
        hits = b->cloud->SelectInRect(all, &list, nullptr);
        benchmark::DoNotOptimize(hits);
    }
    if (hits != m || list.Count() != m)
        state.SkipWithError("the rectangle did not hit every object");
    state.counters["hits"] = hits;
}
BENCHMARK(BM_SelectInRect)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

struct GridBench {
    std::unique_ptr<vxbench::TBenchCloud> b;
    TDataTableModel model;
    QTableView view;
    explicit GridBench(int m) : b(MakeCloud(m))
    {
        view.setVerticalHeader(new TNameColumnHeader(&view));
        view.setModel(&model);
        view.verticalHeader()->setMinimumSectionSize(8);
        view.verticalHeader()->setDefaultSectionSize(16);
        view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        view.verticalHeader()->setFixedWidth(97);
        view.horizontalHeader()->setDefaultSectionSize(64);
        view.resize(330, 800);
        view.show();
        QApplication::processEvents();
    }
};

// Filling the grid as the window does, until it is shown: the model rebuilt, the view's
// pending layout done and the first screenful painted.
void BM_FillDataTable(benchmark::State &state)
{
    GridBench g(int(state.range(0)));
    QPixmap target(g.view.size());
    for (auto _ : state) {
        g.model.Fill(g.b->cloud.get(), TGridMode::Numeric);
        QApplication::processEvents();
        g.view.render(&target);
        benchmark::DoNotOptimize(g.view.verticalHeader()->count());
    }
    if (g.view.verticalHeader()->count() != int(state.range(0)))
        state.SkipWithError("the grid does not have a row per object");
}
BENCHMARK(BM_FillDataTable)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// A screenful of the grid (330 x 800 pixels: about 48 rows of names and values) painted.
void BM_PaintDataGrid(benchmark::State &state)
{
    GridBench g(int(state.range(0)));
    g.model.Fill(g.b->cloud.get(), TGridMode::Numeric);
    g.view.scrollTo(g.model.index(int(state.range(0)) / 2, 0));
    QPixmap target(g.view.size());
    for (auto _ : state) {
        g.view.render(&target);
        benchmark::DoNotOptimize(target.cacheKey());
    }
}
BENCHMARK(BM_PaintDataGrid)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace
