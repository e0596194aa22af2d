// The import of the data library, without a window: the source read into a table by its reader
// and the cloud built from it (values, names, text codes, ranks), up to the cloud the window
// would take (its frames are the engine's business, measured there):
//   BM_LoadSheet/R  a workbook of R rows x 20 numeric columns (the first names the objects), the
//                   same file BM_XlsRead reads;
//   BM_LoadDb/R     an embedded database table of R rows x 10 columns, two of them texts (one of
//                   100 and one of 20000 distinct values, in mixed letter case), the integer key
//                   naming the objects; the connection is open, the query is run anew each time.
// Counter max_gap_ms: the longest stretch of a load without a polling point (where a window
// handles its pending input), measured by the feedback.
#include "BenchSources.h"

#include "data/db/FbClient.h"
#include "data/xls/TXLSServer.h"
#include "data/db/Tdm1.h"
#include "data/import/Import.h"
#include "data/import/SourceFields.h"
#include "engine/XCloud.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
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

// Times the stretches between polling points.
class TGapFeedback : public vx::TFeedback
{
public:
    void start()
    {
        clock_.start();
        last_ = 0;
        maxGap_ = 0;
    }
    void stop()
    {
        const qint64 now = clock_.nsecsElapsed();
        maxGap_ = std::max(maxGap_, now - last_);
    }
    double maxGapMs() const { return double(maxGap_) / 1e6; }

protected:
    void OnPoll() override
    {
        const qint64 now = clock_.nsecsElapsed();
        maxGap_ = std::max(maxGap_, now - last_);
        last_ = now;
    }

private:
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 maxGap_ = 0;
};

class THost : public vx::TImportHost
{
public:
    std::unique_ptr<vx::TXCloud> NewCloud(int m, int n) override
    {
        return std::make_unique<vx::TXCloud>(m, n, 1, 0, 0xFFFFFF, nullptr, nullptr);
    }
    bool ContinueAfter(const QString &) override { return true; }
};

void runImports(benchmark::State &state, const vx::TImportSource &source, int expectedParams)
{
    double worstGap = 0;
    qint64 records = 0;
    for (auto _ : state) {
        THost host;
        TGapFeedback feedback;
        feedback.start();
        vx::TImportResult r = vx::RunImport(source, host, feedback);
        feedback.stop();
        if (!r.ok() || !r.cloud || r.cloud->ParamCount != expectedParams) {
            state.SkipWithError("load failed");
            return;
        }
        worstGap = std::max(worstGap, feedback.maxGapMs());
        records += r.cloud->PointCount;
        state.PauseTiming();
        r.cloud.reset(); // freeing the cloud is not the import's work
        state.ResumeTiming();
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
    // Every column but the first, which names the objects.
    vx::TImportSource source;
    source.kind = vx::TSourceKind::Sheet;
    source.path = path;
    source.sheetReader = &vx::sheetReaderFor(path);
    for (int f = 0; f < 19; ++f)
        source.sheet.fields.push_back(f);
    runImports(state, source, 19);
}
BENCHMARK(BM_LoadSheet)->Arg(1000)->Arg(10000)->Arg(65000)->Unit(benchmark::kMillisecond);

// The same load with the workbook read in the worker program (vantorix-reader), as the program
// reads it; compare with BM_LoadSheet in the same run.
void BM_LoadSheetWorker(benchmark::State &state)
{
    vx::TXLSServer::setReader(QStringLiteral(VX_READER_PATH));
    BM_LoadSheet(state);
    vx::TXLSServer::setReader(QString());
}
BENCHMARK(BM_LoadSheetWorker)->Arg(1000)->Arg(10000)->Arg(65000)->Unit(benchmark::kMillisecond);

void BM_LoadDb(benchmark::State &state)
{
    const QString path = loadDatabase(int(state.range(0)));
    if (path.isEmpty()) {
        state.SkipWithError("no database");
        return;
    }
    Tdm1 dm;
    bool reconnect = true;
    if (!dm.Connect(path, "SYSDBA", reconnect, "", "UTF8", "bench")) {
        state.SkipWithError("the database cannot be opened");
        return;
    }
    dm.IBQ_Data.SetSQL(QStringLiteral("select * from T"));
    vx::TFieldKinds kinds;
    if (!vx::ListDatabaseFields(dm, kinds, nullptr, nullptr) || kinds.size() != 10) {
        state.SkipWithError("the query cannot be listed");
        return;
    }
    vx::TImportSource source;
    source.kind = vx::TSourceKind::Database;
    source.dm = &dm;
    source.query.fields = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    source.query.kinds = kinds;
    source.query.nameBoxIndex = 0;
    runImports(state, source, 9);
}
BENCHMARK(BM_LoadDb)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

namespace vxbench {
QString GridWorkbook(int rows)
{
    return gridWorkbook(rows);
}
QString LoadDatabase(int rows)
{
    return loadDatabase(rows);
}
} // namespace vxbench
