// Reading a workbook of R rows x 20 numeric columns, every cell as text: through TXLSServer
// (BM_XlsRead) and, for comparison, by Debian's python3-xlrd in a whole process (BM_XlsReadXlrd).
// The workbooks are written once by tests/data/make_xls.py (python3-xlwt) into the temp folder.
#include "data/xls/TXLSServer.h"
#include "engine/Messages.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

constexpr int kColumns = 20;

QString sourceDir()
{
    // bench/ is next to tests/ in the source tree.
    return QFileInfo(QStringLiteral(__FILE__)).absoluteDir().absolutePath() + QStringLiteral("/..");
}

QString gridWorkbook(int rows)
{
    const QString dir = QDir::tempPath() + QStringLiteral("/vx-bench-xls");
    QDir().mkpath(dir);
    const QString path = dir + QStringLiteral("/grid_%1x%2.xls").arg(rows).arg(kColumns);
    if (QFileInfo::exists(path))
        return path;
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {sourceDir() + QStringLiteral("/tests/data/make_xls.py"), QStringLiteral("--grid"),
             QString::number(rows), QString::number(kColumns), path});
    if (!p.waitForFinished(600000) || p.exitCode() != 0) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return QString();
    }
    return path;
}

void BM_XlsRead(benchmark::State &state)
{
    const QString path = gridWorkbook(int(state.range(0)));
    if (path.isEmpty()) {
        state.SkipWithError("no workbook");
        return;
    }
    vx::setMessageFunction([](vx::MsgKind, const QString &, const QString &) {});
    qint64 cells = 0;
    for (auto _ : state) {
        vx::TXLSServer xls;
        if (!xls.OpenFile(path, 1)) {
            state.SkipWithError("open failed");
            break;
        }
        const int r0 = xls.FirstRow(), c0 = xls.FirstColumn();
        const int rows = xls.RowCount(), cols = xls.ColumnCount();
        qsizetype chars = 0;
        for (int r = r0; r < r0 + rows; ++r)
            for (int c = c0; c < c0 + cols; ++c)
                chars += xls.ReadCell(r, c).toString().size();
        benchmark::DoNotOptimize(chars);
        cells += qint64(rows) * cols;
        xls.CloseAll();
    }
    vx::setMessageFunction(nullptr);
    state.SetItemsProcessed(cells);
}
BENCHMARK(BM_XlsRead)->Arg(1000)->Arg(10000)->Arg(65000)->Unit(benchmark::kMillisecond);

const char *kXlrdScript = R"(import sys, xlrd
book = xlrd.open_workbook(sys.argv[1])
sheet = book.sheet_by_index(0)
chars = 0
for r in range(sheet.nrows):
    for c in range(sheet.ncols):
        chars += len(str(sheet.cell_value(r, c)))
print(sheet.nrows * sheet.ncols, chars)
)";

void BM_XlsReadXlrd(benchmark::State &state)
{
    const QString path = gridWorkbook(int(state.range(0)));
    if (path.isEmpty()) {
        state.SkipWithError("no workbook");
        return;
    }
    qint64 cells = 0;
    for (auto _ : state) {
        QProcess p;
        p.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral("-c"), QString::fromLatin1(kXlrdScript), path});
        if (!p.waitForFinished(600000) || p.exitCode() != 0) {
            state.SkipWithError("xlrd failed");
            break;
        }
        cells += p.readAllStandardOutput().split(' ').value(0).trimmed().toLongLong();
    }
    state.SetItemsProcessed(cells);
}
BENCHMARK(BM_XlsReadXlrd)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(65000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
