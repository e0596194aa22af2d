// Reading workbooks beside .xls, every cell as text: an .xlsx of R rows x 20 numbers through our
// reader (BM_XlsxRead) and, for comparison, through python3-openpyxl in read-only mode in a whole
// process (BM_XlsxReadOpenpyxl, the same file); a CSV of R rows x 10 numbers (BM_CsvRead). The files
// are written once by tests/data/make_sheets.py --grid into the temp folder.
#include "data/sheets/SheetReaders.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

QString sourceDir()
{
    return QFileInfo(QStringLiteral(__FILE__)).absoluteDir().absolutePath() + QStringLiteral("/..");
}

QString gridFile(int rows, int columns, const char *suffix)
{
    const QString dir = QDir::tempPath() + QStringLiteral("/vx-bench-sheets");
    QDir().mkpath(dir);
    const QString name =
        QStringLiteral("grid_%1x%2.%3").arg(rows).arg(columns).arg(QLatin1String(suffix));
    const QString path = dir + '/' + name, part = dir + QStringLiteral("/part-") + name;
    if (QFileInfo::exists(path))
        return path;
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {sourceDir() + QStringLiteral("/tests/data/make_sheets.py"), QStringLiteral("--grid"),
             QString::number(rows), QString::number(columns), part});
    if (!p.waitForFinished(1800000) || p.exitCode() != 0 ||
        !QFile::rename(part, path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return QString();
    }
    return path;
}

// Reads the file into a table; with texts, also the text of every cell of its used range (as the
// import reads a cell).
void readAll(benchmark::State &state, const QString &path, bool texts = true)
{
    if (path.isEmpty()) {
        state.SkipWithError("no file");
        return;
    }
    qint64 cells = 0;
    for (auto _ : state) {
        const vx::sheets::SheetReadResult r = vx::sheets::readSheetFile(path);
        if (!r.ok()) {
            state.SkipWithError(qPrintable(r.message));
            break;
        }
        const vx::sheets::SheetTable &t = r.table;
        qsizetype chars = t.cellCount();
        if (texts)
            for (int row = t.firstRow(); row < t.firstRow() + t.rowCount(); ++row)
                for (int c = t.firstColumn(); c < t.firstColumn() + t.columnCount(); ++c)
                    chars += t.value(row, c).toString().size();
        benchmark::DoNotOptimize(chars);
        cells += qint64(t.rowCount()) * t.columnCount();
    }
    state.SetItemsProcessed(cells);
}

void BM_XlsxRead(benchmark::State &state)
{
    readAll(state, gridFile(int(state.range(0)), 20, "xlsx"));
}
BENCHMARK(BM_XlsxRead)->Arg(1000)->Arg(65000)->Unit(benchmark::kMillisecond);

const char *kOpenpyxlScript = R"(import sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1], read_only=True, data_only=True)
sheet = book.worksheets[0]
cells = chars = 0
for row in sheet.iter_rows(values_only=True):
    for v in row:
        cells += 1
        chars += len(str(v)) if v is not None else 0
print(cells, chars)
)";

void BM_XlsxReadOpenpyxl(benchmark::State &state)
{
    const QString path = gridFile(int(state.range(0)), 20, "xlsx");
    if (path.isEmpty()) {
        state.SkipWithError("no file");
        return;
    }
    qint64 cells = 0;
    for (auto _ : state) {
        QProcess p;
        p.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral("-c"), QString::fromLatin1(kOpenpyxlScript), path});
        if (!p.waitForFinished(1800000) || p.exitCode() != 0) {
            state.SkipWithError("openpyxl failed");
            break;
        }
        cells += p.readAllStandardOutput().split(' ').value(0).trimmed().toLongLong();
    }
    state.SetItemsProcessed(cells);
}
BENCHMARK(BM_XlsxReadOpenpyxl)->Arg(1000)->Arg(65000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CsvRead(benchmark::State &state)
{
    readAll(state, gridFile(int(state.range(0)), 10, "csv"), false);
}
BENCHMARK(BM_CsvRead)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_CsvReadTexts(benchmark::State &state)
{
    readAll(state, gridFile(int(state.range(0)), 10, "csv"), true);
}
BENCHMARK(BM_CsvReadTexts)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace
