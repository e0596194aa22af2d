// Loads the way a user waits for them: the main window shown (offscreen) and repainting, timed
// from OK in the data-source dialog to the first frame painted on the window. The dialog is set
// up on a source that is not connected, so OK connects it and lists its fields as it does when
// the user presses OK first; then the window loads, builds the frames and shows the first one.
//   BM_LoadSheetShown/R  the grid workbook of BM_XlsRead (R rows x 20 columns);
//   BM_LoadDbShown/R     the database table of BM_LoadDb (R rows x 10 columns, two texts).
// Counter max_gap_ms: the longest stretch without a pass of the event loop, from OK to the
// first frame, measured by a zero timer.
#include "BenchApp.h"
#include "BenchSources.h"
#include "support/TestUi.h"

#include "app/TForm_VXMain.h"
#include "app/UiService.h"
#include "data/TForm_VXDataSource.h"
#include "data/db/Tdm1.h"
#include "engine/XCloud.h"
#include "view/PictureView.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// The longest time between two passes of the event loop.
class TGapMeter
{
public:
    TGapMeter()
    {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            maxGap_ = std::max(maxGap_, now - last_);
            last_ = now;
        });
    }
    void start()
    {
        clock_.start();
        last_ = 0;
        timer_.start();
    }
    void stop()
    {
        maxGap_ = std::max(maxGap_, clock_.nsecsElapsed() - last_);
        timer_.stop();
    }
    double maxGapMs() const { return double(maxGap_) / 1e6; }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 maxGap_ = 0;
};

// Counts the paint events of a widget.
class TPaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

struct TShownWindow {
    vxtest::TTestUi ui;
    Tdm1 dm;
    TForm_VXMain form;
};

void runShownLoads(benchmark::State &state, const TDataSourceSpec &spec, int fields)
{
    auto w = std::make_unique<TShownWindow>();
    TForm_VXMain &f = w->form;
    f.resize(1280, 1000);
    f.show();
    QApplication::processEvents();
    TPaintCounter painted;
    f.ImageX->installEventFilter(&painted);
    double worstGap = 0;
    qint64 records = 0;
    for (auto _ : state) {
        // Not timed: the source not connected, the window on its previous cloud.
        w->dm.IBDatabase1.Close();
        if (f.xlsServer)
            f.xlsServer->CloseAll();
        f.DataSourceSpec = spec;
        QApplication::processEvents();
        int paintsBefore = 0;
        QElapsedTimer clock;
        TGapMeter gaps;
        w->ui.dialogHandler = [&](QDialog *d) {
            auto *dlg = qobject_cast<TForm_VXDataSource *>(d);
            if (!dlg)
                return int(QDialog::Rejected);
            paintsBefore = painted.paints;
            clock.start();
            gaps.start();
            dlg->AExitOK->trigger();
            return dlg->result();
        };
        const bool ok = f.RunDataSourceDialog();
        // The first frame is on screen when the window has painted its picture again.
        while (ok && painted.paints == paintsBefore && clock.elapsed() < 60000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        gaps.stop();
        if (!ok || !f.cloud || f.analysisFields.Count() != fields ||
            painted.paints == paintsBefore) {
            state.SkipWithError("the load failed");
            break;
        }
        worstGap = std::max(worstGap, gaps.maxGapMs());
        records += f.cloud->PointCount;
    }
    f.ImageX->removeEventFilter(&painted);
    state.counters["max_gap_ms"] = worstGap;
    state.SetItemsProcessed(records);
}

void BM_LoadSheetShown(benchmark::State &state)
{
    TDataSourceSpec spec;
    spec.SourceMode = 0;
    spec.SrcFileName = vxbench::GridWorkbook(int(state.range(0)));
    if (spec.SrcFileName.isEmpty()) {
        state.SkipWithError("no workbook");
        return;
    }
    runShownLoads(state, spec, 19);
}
BENCHMARK(BM_LoadSheetShown)
    ->Arg(65000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

void BM_LoadDbShown(benchmark::State &state)
{
    TDataSourceSpec spec;
    spec.SourceMode = 1;
    spec.SrcFileName = vxbench::LoadDatabase(int(state.range(0)));
    if (spec.SrcFileName.isEmpty()) {
        state.SkipWithError("no database");
        return;
    }
    spec.IB_User = QStringLiteral("SYSDBA");
    spec.IB_Password = QStringLiteral("bench");
    spec.IB_Charset = QStringLiteral("UTF8");
    spec.IB_Sql = QStringLiteral("select * from T");
    spec.MainFieldIndex = 0;
    spec.SelFieldIndexes = QStringLiteral("1;2;3;4;5;6;7;8;9;");
    runShownLoads(state, spec, 9);
}
BENCHMARK(BM_LoadDbShown)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

} // namespace
