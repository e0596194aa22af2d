// Reading a query result through the data module against the Firebird's own client (isql-fb)
// on the same embedded database: R rows of 10 DOUBLE PRECISION columns.
#include "BenchApp.h"
#include "data/db/Tdm1.h"
#include "data/import/SourceFields.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>

namespace {

// Peak resident memory of this process in bytes (VmHWM).
double peakRssBytes()
{
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) * 1024.0;
    return 0;
}

// One database file per run, in a temporary folder, with a table T<R> for each row count.
class TBenchDb
{
public:
    // Made on first use; its folder and file go before the application object does.
    static TBenchDb &get()
    {
        static std::unique_ptr<TBenchDb> db;
        if (!db) {
            db.reset(new TBenchDb);
            vxbench::AtAppExit([] { db.reset(); });
        }
        return *db;
    }
    QString file() const { return file_; }
    QString table(int rows)
    {
        const QString name = QStringLiteral("T%1").arg(rows);
        if (!made_[rows]) {
            vx::db::TConnection conn;
            conn.attach(file_, {"SYSDBA", "bench", "NONE", ""});
            vx::db::TTransaction tr;
            tr.start(conn);
            QString cols, vals;
            for (int c = 0; c < 10; ++c) {
                cols += QStringLiteral("%1C%2 double precision").arg(c ? ", " : "").arg(c);
                vals += QStringLiteral("%1:i * %2.25 + %3").arg(c ? ", " : "").arg(c + 1).arg(c);
            }
            conn.execute(tr, "create table " + name + " (" + cols + ")");
            tr.commit();
            tr.start(conn);
            conn.execute(tr, QStringLiteral("execute block as declare i integer = 0; begin "
                                            "while (i < %1) do begin insert into %2 values (%3); "
                                            "i = i + 1; end end")
                                 .arg(rows)
                                 .arg(name, vals));
            tr.commit();
            made_[rows] = true;
        }
        return name;
    }

    // The table of R rows; "" with the benchmark skipped when it cannot be made.
    QString tableOrSkip(benchmark::State &state, int rows)
    {
        try {
            return table(rows);
        } catch (const vx::db::TDbError &e) {
            state.SkipWithError(e.what());
            return QString();
        }
    }
    // Connects the data module to the database; false with the benchmark skipped when it fails.
    bool connectOrSkip(benchmark::State &state, Tdm1 &dm) const
    {
        bool re = true;
        if (dm.Connect(file_, "SYSDBA", re, "", "NONE", "bench"))
            return true;
        state.SkipWithError("connect failed");
        return false;
    }

private:
    TBenchDb()
    {
        // The embedded engine's lock folder of this run.
        qputenv("FIREBIRD_LOCK", QDir(dir_.path()).filePath("lock").toLocal8Bit());
        file_ = QDir(dir_.path()).filePath("bench.fdb");
        vx::db::TConnection conn;
        conn.create(file_, {"SYSDBA", "bench", "NONE", ""}, 8192);
    }
    QTemporaryDir dir_;
    QString file_;
    std::map<int, bool> made_;
};

void BM_DbRead(benchmark::State &state)
{
    const int rows = int(state.range(0));
    TBenchDb &db = TBenchDb::get();
    const QString table = db.tableOrSkip(state, rows);
    if (table.isEmpty())
        return;
    size_t bytes = 0;
    {
        Tdm1 dm;
        if (!db.connectOrSkip(state, dm))
            return;
        TIBQuery &q = dm.IBQ_Data;
        q.SetSQL("select * from " + table);
        for (auto _ : state) {
            if (!dm.ReopenQuery(q)) {
                state.SkipWithError("query failed");
                return;
            }
            double sum = 0;
            const int n = q.FieldCount();
            for (q.First(); !q.Eof(); q.Next())
                for (int j = 0; j < n; ++j)
                    sum += q.Fields(j).AsFloat();
            benchmark::DoNotOptimize(sum);
            if (q.RecordCount() != rows) {
                state.SkipWithError("wrong record count");
                return;
            }
        }
        bytes = q.result().bytesUsed();
    }
    state.SetItemsProcessed(state.iterations() * rows);
    state.counters["result_MB"] = double(bytes) / (1024.0 * 1024.0);
    state.counters["peak_rss_MB"] = peakRssBytes() / (1024.0 * 1024.0);
}

// Listing the fields of a query of R records, as the data-source dialog does on every SQL change:
// the statement is prepared and described, no record is fetched.
void BM_DbListFields(benchmark::State &state)
{
    const int rows = int(state.range(0));
    TBenchDb &db = TBenchDb::get();
    const QString table = db.tableOrSkip(state, rows);
    if (table.isEmpty())
        return;
    Tdm1 dm;
    if (!db.connectOrSkip(state, dm))
        return;
    const QString sql = "select * from " + table;
    vx::TFieldKinds kinds;
    for (auto _ : state) {
        // A changed text: the statement is prepared anew.
        dm.IBQ_Data.SetSQL(QString());
        dm.IBQ_Data.SetSQL(sql);
        if (!vx::ListDatabaseFields(dm, kinds, nullptr, nullptr) || kinds.size() != 10) {
            state.SkipWithError("listing failed");
            return;
        }
    }
    if (dm.IBQ_Data.RecordCount() != 0)
        state.SkipWithError("records were fetched");
}

void BM_DbReadIsql(benchmark::State &state)
{
    const int rows = int(state.range(0));
    TBenchDb &db = TBenchDb::get();
    const QString table = db.tableOrSkip(state, rows);
    if (table.isEmpty())
        return;
    const QString script = db.file() + ".sql";
    {
        QFile f(script);
        if (!f.open(QIODevice::WriteOnly)) {
            state.SkipWithError("cannot write the script");
            return;
        }
        f.write(("select * from " + table + ";\n").toUtf8());
    }
    for (auto _ : state) {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        p.setStandardErrorFile(QProcess::nullDevice());
        p.start("isql-fb", {"-q", "-user", "SYSDBA", "-password", "bench", "-i", script, "-o",
                            "/dev/null", db.file()});
        if (!p.waitForFinished(-1) || p.exitCode() != 0) {
            state.SkipWithError("isql-fb failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * rows);
}

} // namespace

BENCHMARK(BM_DbRead)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_DbListFields)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DbReadIsql)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
