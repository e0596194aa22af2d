// The main window painted whole, as a long process paints it at its start and its end: the window
// shown at 1280 x 1000 (offscreen), a cloud of 1000 objects with 10 parameters loaded.
//   BM_WindowRepaint/S        one repaint of the whole window;
//   BM_WindowDisableEnable/S  the window disabled and repainted, then enabled and repainted (a
//                             load's two repaints, with the change of state between them);
// S = 1 under the program's style (TTiledPaintStyle over the platform's style), S = 0 under the
// platform's style alone, the figure beside it.
#include "BenchApp.h"
#include "support/WindowCloud.h"

#include "app/TForm_VXMain.h"
#include "app/TiledPaintStyle.h"

#include <QApplication>
#include <QStyleFactory>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

TForm_VXMain &window()
{
    static std::unique_ptr<TForm_VXMain> w;
    static const bool released = (vxbench::AtAppExit([] { w.reset(); }), true);
    (void)released;
    if (!w) {
        w = std::make_unique<TForm_VXMain>();
        w->resize(1280, 1000);
        w->show();
        QApplication::processEvents();
        vxtest::LoadTestCloud(*w, 1000, 10);
        QApplication::processEvents();
    }
    return *w;
}

// The window under the style the benchmark asks for; the program's style again afterwards.
class TStyleFor
{
public:
    TStyleFor(benchmark::State &state)
    {
        TForm_VXMain &w = window();
        auto *tiled = qobject_cast<TTiledPaintStyle *>(QApplication::style());
        ok_ = tiled != nullptr;
        if (ok_ && state.range(0) == 0) {
            QStyle *base = QStyleFactory::create(tiled->baseStyle()->name());
            ok_ = base != nullptr;
            if (ok_) {
                QApplication::setStyle(base);
                switched_ = true;
            }
        }
        if (!ok_)
            state.SkipWithError("the program's style is not in place");
        QApplication::processEvents();
        w.repaint();
    }
    ~TStyleFor()
    {
        if (switched_)
            TTiledPaintStyle::Install();
        QApplication::processEvents();
    }
    bool ok() const { return ok_; }

private:
    bool ok_ = false;
    bool switched_ = false;
};

void BM_WindowRepaint(benchmark::State &state)
{
    TStyleFor style(state);
    if (!style.ok())
        return;
    TForm_VXMain &w = window();
    for (auto _ : state)
        w.repaint();
}
BENCHMARK(BM_WindowRepaint)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_WindowDisableEnable(benchmark::State &state)
{
    TStyleFor style(state);
    if (!style.ok())
        return;
    TForm_VXMain &w = window();
    for (auto _ : state) {
        w.setEnabled(false);
        w.repaint();
        w.setEnabled(true);
        w.repaint();
    }
}
BENCHMARK(BM_WindowDisableEnable)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace
