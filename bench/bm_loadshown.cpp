// Loads the way a user waits for them: the main window shown (offscreen) and repainting, timed
// from OK in the data-source dialog to the first frame painted on the window. The source is not
// connected when the dialog is made: the dialog's setup connects it silently and lists its fields
// before the user sees it (counted in open_ms, not in the time); OK then loads, builds the frames
// and shows the first one. Counter setup_and_load_ms: the two waits together, setup and load.
//   BM_LoadSheetShown/R  the grid workbook of BM_XlsRead (R rows x 20 columns);
//   BM_LoadSheetShownWorker/R  the same read in the worker program, as the program reads it:
//                        the program keeps a spare worker started ahead whenever it is idle, so
//                        between two loads (not timed) the window is left idle, as a user's
//                        window is between loads, until the spare is ready (at most 10 s;
//                        counter spare_ready: the share of loads that found it ready);
//   BM_LoadSheetShownWorkerFresh/R  the same with no spare kept: every listing starts its
//                        worker (what the spare takes off the wait, in the same run);
//   BM_LoadDbShown/R     the database table of BM_LoadDb (R rows x 10 columns, two texts);
//   BM_ImportColumns/C   a CSV sheet of 100 rows x C numeric columns beside a name column, all C
//                        chosen: the cost of many columns (counter ns_per_cell: the time per cell).
// Counter max_gap_ms: the longest stretch without a pass of the event loop, from OK to the
// first frame, measured by a zero timer. Counter open_ms (not in the time): the dialog's making
// and setup before the user sees it (its silent connect lists the source's fields).
#include "BenchApp.h"
#include "BenchSources.h"
#include "support/TestUi.h"

#include "app/TForm_VXMain.h"
#include "app/UiService.h"
#include "app/WorkbookReader.h"
#include "data/TForm_VXDataSource.h"
#include "data/db/Tdm1.h"
#include "data/xls/TXLSServer.h"
#include "engine/XCloud.h"
#include "view/PictureView.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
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

// Counts the paint events of the picture and reads the clock when the window has finished the
// repaint (painted and flushed) in which the picture was first painted after arm(): the window's
// update requests are delivered from here, so that the clock is read as the repaint returns,
// not after whatever other events the wait goes on to handle.
class TFrameShown : public QObject
{
public:
    TFrameShown(QWidget *window, QWidget *picture) : window_(window), picture_(picture)
    {
        window_->installEventFilter(this);
        picture_->installEventFilter(this);
    }
    ~TFrameShown() override
    {
        window_->removeEventFilter(this);
        picture_->removeEventFilter(this);
    }
    // From now on, the first repaint that paints the picture ends the wait (shownAt, ns of clock).
    void arm(const QElapsedTimer &clock)
    {
        clock_ = &clock;
        armedAt_ = paints_;
        shownAt = -1;
    }
    bool shown() const { return paints_ != armedAt_; }
    qint64 shownAt = -1;

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (o == picture_ && e->type() == QEvent::Paint) {
            ++paints_;
        } else if (o == window_ && e->type() == QEvent::UpdateRequest && !delivering_) {
            delivering_ = true;
            o->event(e);
            delivering_ = false;
            if (clock_ && shownAt < 0 && shown())
                shownAt = clock_->nsecsElapsed();
            return true;
        }
        return false;
    }

private:
    QWidget *window_;
    QWidget *picture_;
    const QElapsedTimer *clock_ = nullptr;
    int paints_ = 0; // the picture's paint events
    int armedAt_ = 0;
    bool delivering_ = false;
};

struct TShownWindow {
    vxtest::TTestUi ui;
    Tdm1 dm;
    TForm_VXMain form;
};

// Whether the program keeps a spare worker ready (keepSpareReaderReady) in this benchmark.
bool sparesKept = false;

// Gives the mean time of a load in seconds (0 when it failed).
double runShownLoads(benchmark::State &state, const TDataSourceSpec &spec, int fields)
{
    auto w = std::make_unique<TShownWindow>();
    TForm_VXMain &f = w->form;
    f.resize(1280, 1000);
    f.show();
    QApplication::processEvents();
    TFrameShown frame(&f, f.ImageX);
    double worstGap = 0;
    qint64 records = 0;
    double seconds = 0;
    double opening = 0;
    int loads = 0;
    int sparesReady = 0;
    // Spares kept (the worker read as the program reads): wait for one between loads.
    const bool inWorker = sparesKept;
    for (auto _ : state) {
        // Not timed: the source not connected, the window on its previous cloud.
        w->dm.IBDatabase1.Close();
        if (f.xlsServer)
            f.xlsServer->CloseAll(); // (ends the spare worker too)
        f.DataSourceSpec = spec;
        QApplication::processEvents();
        if (inWorker) {
            // The window idle (its event loop waiting) until the spare worker is ready.
            QElapsedTimer idle;
            idle.start();
            while (!vx::TXLSServer::spareReady() && idle.elapsed() < 10000) {
                QTimer::singleShot(2, [] {});
                QApplication::processEvents(QEventLoop::WaitForMoreEvents);
            }
            sparesReady += vx::TXLSServer::spareReady() ? 1 : 0;
        }
        QElapsedTimer clock;
        TGapMeter gaps;
        QElapsedTimer opened;
        double openSeconds = 0;
        w->ui.dialogHandler = [&](QDialog *d) {
            auto *dlg = qobject_cast<TForm_VXDataSource *>(d);
            if (!dlg)
                return int(QDialog::Rejected);
            openSeconds = double(opened.nsecsElapsed()) / 1e9;
            clock.start();
            gaps.start();
            dlg->AExitOK->trigger();
            return dlg->result();
        };
        opened.start();
        const bool ok = f.RunDataSourceDialog();
        // The load has drawn the first frame into the picture; it is on screen when the window
        // paints its picture next (the window's paints during the load show the previous one).
        frame.arm(clock);
        while (ok && !frame.shown() && clock.elapsed() < 60000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        // (A picture painted other than by the window's update request: as the wait ends.)
        const double took =
            double(frame.shownAt >= 0 ? frame.shownAt : clock.nsecsElapsed()) / 1e9;
        state.SetIterationTime(took);
        gaps.stop();
        if (!ok || !f.cloud || f.analysisFields.Count() != fields ||
            !frame.shown()) {
            state.SkipWithError("the load failed");
            break;
        }
        worstGap = std::max(worstGap, gaps.maxGapMs());
        records += f.cloud->PointCount;
        seconds += took;
        opening += openSeconds;
        ++loads;
    }
    state.counters["max_gap_ms"] = worstGap;
    state.counters["open_ms"] = loads > 0 ? opening * 1e3 / loads : 0.0;
    state.counters["setup_and_load_ms"] = loads > 0 ? (opening + seconds) * 1e3 / loads : 0.0;
    if (inWorker)
        state.counters["spare_ready"] = loads > 0 ? double(sparesReady) / loads : 0.0;
    state.SetItemsProcessed(records);
    return loads > 0 ? seconds / loads : 0.0;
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

// The same with the workbook read in the worker program (vantorix-reader), as the program reads
// it: the field listing there, the load from the sheet it sent.
void BM_LoadSheetShownWorker(benchmark::State &state)
{
    vx::TXLSServer::setReader(QStringLiteral(VX_READER_PATH));
    keepSpareReaderReady(true);
    sparesKept = true;
    BM_LoadSheetShown(state);
    sparesKept = false;
    keepSpareReaderReady(false);
    vx::TXLSServer::setReader(QString());
}
BENCHMARK(BM_LoadSheetShownWorker)
    ->Arg(65000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

void BM_LoadSheetShownWorkerFresh(benchmark::State &state)
{
    vx::TXLSServer::setReader(QStringLiteral(VX_READER_PATH));
    BM_LoadSheetShown(state);
    vx::TXLSServer::setReader(QString());
}
BENCHMARK(BM_LoadSheetShownWorkerFresh)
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

// A CSV sheet of R rows: a name column, then C numeric columns "P1".."PC" of whole numbers with
// many distinct values in each column. Written once and kept in the temp folder.
QString wideSheet(int rows, int columns)
{
    const QString dir = QDir::tempPath() + QStringLiteral("/vx-bench-import");
    QDir().mkpath(dir);
    const QString path = dir + QStringLiteral("/wide_%1x%2.csv").arg(rows).arg(columns);
    if (QFileInfo::exists(path))
        return path;
    QByteArray text = "NAME";
    for (int c = 1; c <= columns; ++c)
        text += ",P" + QByteArray::number(c);
    text += '\n';
    for (int r = 0; r < rows; ++r) {
        text += "R" + QByteArray::number(r);
        for (int c = 0; c < columns; ++c)
            text += ',' + QByteArray::number((r * 7919 + c * 104729) % 1000);
        text += '\n';
    }
    const QString part = path + QStringLiteral(".part");
    QFile f(part);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
        return QString();
    f.close();
    return QFile::rename(part, path) ? path : QString();
}

void BM_ImportColumns(benchmark::State &state)
{
    const int columns = int(state.range(0));
    const int rows = 100;
    TDataSourceSpec spec;
    spec.SourceMode = 0;
    spec.SrcFileName = wideSheet(rows, columns);
    if (spec.SrcFileName.isEmpty()) {
        state.SkipWithError("no sheet");
        return;
    }
    spec.MainFieldIndex = 0;
    for (int j = 0; j < columns; ++j)
        spec.SelFieldIndexes += QString::number(j) + QLatin1Char(';');
    const double seconds = runShownLoads(state, spec, columns);
    state.counters["ns_per_cell"] = seconds * 1e9 / (double(rows) * columns);
}
BENCHMARK(BM_ImportColumns)
    ->Arg(1000)
    ->Arg(3000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(2);

} // namespace
