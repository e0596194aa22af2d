// The whole LoadData of the main window (offscreen), from the open source to the cloud on screen:
//   BM_LoadSheet/R  a workbook of R rows x 20 numeric columns (the first names the objects), the
//                   same file BM_XlsRead reads;
//   BM_LoadDb/R     an embedded database table of R rows x 10 columns, two of them texts (one of
//                   100 and one of 20000 distinct values, in mixed letter case), the integer key
//                   naming the objects.
// Counter max_gap_ms: the longest stretch of a load without a polling point (pending input
// handled), measured by a zero timer that fires at every pass of the event loop.
#include "support/TestUi.h"

#include "app/TForm_VXMain.h"
#include "data/TForm_VXDataSource.h"
#include "data/db/Tdm1.h"
#include "data/db/FbClient.h"
#include "engine/XCloud.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace {

QString sourceDir()
{
    return QFileInfo(QStringLiteral(__FILE__)).absoluteDir().absolutePath() + QStringLiteral("/..");
}

QString benchDir()
{
    const QString dir = QDir::tempPath() + QStringLiteral("/vx-bench-import");
    QDir().mkpath(dir);
    return dir;
}

// The grid workbook of BM_XlsRead (written by make_xls.py, shared through the temp folder).
QString gridWorkbook(int rows)
{
    const QString dir = QDir::tempPath() + QStringLiteral("/vx-bench-xls");
    QDir().mkpath(dir);
    const QString path = dir + QStringLiteral("/grid_%1x20.xls").arg(rows);
    if (QFileInfo::exists(path))
        return path;
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {sourceDir() + QStringLiteral("/tests/data/make_xls.py"), QStringLiteral("--grid"),
             QString::number(rows), QStringLiteral("20"), path});
    if (!p.waitForFinished(600000) || p.exitCode() != 0)
        return QString();
    return path;
}

// A database of R records, made once and kept in the temp folder.
QString loadDatabase(int rows)
{
    const QString path = benchDir() + QStringLiteral("/load_v1_%1.fdb").arg(rows);
    if (QFileInfo::exists(path))
        return path;
    const QString part = path + QStringLiteral(".part");
    QFile::remove(part);
    try {
        vx::db::TConnection conn;
        conn.create(part, {"SYSDBA", "bench", "UTF8", ""});
        vx::db::TTransaction tr;
        tr.start(conn);
        conn.execute(tr, "create table T (ID integer, T1 varchar(20), T2 varchar(20), "
                         "A integer, B double precision, C double precision, D date, "
                         "E numeric(9,2), F smallint, G float)");
        tr.commit();
        tr.start(conn);
        conn.execute(
            tr, QStringLiteral("execute block as declare i integer = 0; begin "
                               "while (i < %1) do begin insert into T values (:i, "
                               "iif(mod(:i, 3) = 0, 'Группа ', 'группа ') || mod(:i * 7, 100), "
                               "iif(mod(:i, 2) = 0, 'Item', 'ITEM') || mod(:i * 13, 20000), "
                               "mod(:i * 31, 1000), :i * 0.25, sin(:i), "
                               "dateadd(mod(:i, 3650) day to date '2000-01-01'), "
                               "mod(:i, 100000) / 100.0, mod(:i, 30000), :i / 7.0); "
                               "i = i + 1; end end")
                    .arg(rows));
        tr.commit();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "cannot make the database: %s\n", e.what());
        return QString();
    }
    QFile::rename(part, path);
    return path;
}

// The longest time between two passes of the event loop while a load runs.
class TGapMeter
{
public:
    TGapMeter()
    {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            if (last_ >= 0 && now - last_ > maxGap_)
                maxGap_ = now - last_;
            last_ = now;
        });
    }
    void start()
    {
        clock_.start();
        last_ = 0;
        timer_.start();
    }
    // Stops and counts the stretch from the last pass to the end of the load too.
    void stop()
    {
        const qint64 now = clock_.nsecsElapsed();
        if (now - last_ > maxGap_)
            maxGap_ = now - last_;
        timer_.stop();
    }
    double maxGapMs() const { return double(maxGap_) / 1e6; }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = -1;
    qint64 maxGap_ = 0;
};

struct TBenchWindow {
    vxtest::TTestUi ui;
    Tdm1 dm;
    TForm_VXMain form;
};

// Sets the window up on a source through the data-source dialog (not measured).
bool chooseSource(TBenchWindow &w, const TDataSourceSpec &spec)
{
    w.form.DataSourceSpec = spec;
    TForm_VXDataSource dlg(w.form.DataSourceLinks(), &w.form);
    dlg.SetupFrom(spec);
    dlg.PrepareShow();
    dlg.AExitOKExecute();
    return dlg.result() == QDialog::Accepted;
}

void runLoads(benchmark::State &state, TBenchWindow &w)
{
    double worstGap = 0;
    qint64 records = 0;
    for (auto _ : state) {
        TGapMeter gaps;
        gaps.start();
        const int code = w.form.LoadData(true);
        gaps.stop();
        if (code != 0 || !w.form.cloud) {
            state.SkipWithError("load failed");
            return;
        }
        worstGap = std::max(worstGap, gaps.maxGapMs());
        records += w.form.cloud->PointCount;
    }
    state.counters["max_gap_ms"] = worstGap;
    state.SetItemsProcessed(records);
}

void BM_LoadSheet(benchmark::State &state)
{
    const QString path = gridWorkbook(int(state.range(0)));
    if (path.isEmpty()) {
        state.SkipWithError("no workbook");
        return;
    }
    auto w = std::make_unique<TBenchWindow>();
    TDataSourceSpec spec;
    spec.SourceMode = 0;
    spec.SrcFileName = path;
    if (!chooseSource(*w, spec) || w->form.analysisFields.Count() != 19) {
        state.SkipWithError("the workbook cannot be chosen");
        return;
    }
    runLoads(state, *w);
}
BENCHMARK(BM_LoadSheet)->Arg(1000)->Arg(10000)->Arg(65000)->Unit(benchmark::kMillisecond);

void BM_LoadDb(benchmark::State &state)
{
    const QString path = loadDatabase(int(state.range(0)));
    if (path.isEmpty()) {
        state.SkipWithError("no database");
        return;
    }
    auto w = std::make_unique<TBenchWindow>();
    TDataSourceSpec spec;
    spec.SourceMode = 1;
    spec.SrcFileName = path;
    spec.IB_User = QStringLiteral("SYSDBA");
    spec.IB_Password = QStringLiteral("bench");
    spec.IB_Charset = QStringLiteral("UTF8");
    spec.IB_Sql = QStringLiteral("select * from T");
    spec.MainFieldIndex = 0;
    spec.SelFieldIndexes = QStringLiteral("1;2;3;4;5;6;7;8;9;");
    if (!chooseSource(*w, spec) || w->form.analysisFields.Count() != 9) {
        state.SkipWithError("the database cannot be chosen");
        return;
    }
    runLoads(state, *w);
}
BENCHMARK(BM_LoadDb)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace
