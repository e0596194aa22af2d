// Reading a workbook of R rows x 20 numeric columns: every cell by value as the import reads it
// (BM_XlsRead, the floor of BM_LoadSheet), by FreeXL alone (BM_XlsReadFreeXL) and, for
// comparison, every cell as text by Debian's python3-xlrd in a whole process (BM_XlsReadXlrd).
// The workbooks are written once by tests/data/make_xls.py (python3-xlwt) into the temp folder.
#include "BenchSources.h"
#include "data/xls/TXLSServer.h"

#include <QFile>
#include <QProcess>
#include <benchmark/benchmark.h>

#include <freexl.h>

namespace {

// The grid workbook of R rows (vxbench::GridWorkbook); "" with the benchmark skipped when it
// cannot be written.
QString gridWorkbookOrSkip(benchmark::State &state)
{
    const QString path = vxbench::GridWorkbook(int(state.range(0)));
    if (path.isEmpty())
        state.SkipWithError("cannot write the grid workbook");
    return path;
}

// The read the import rests on: the workbook opened as the program must open one (the structural
// check of the file, then FreeXL, through TXLSServer) and every cell of the used range read by
// value, nothing more (no text is made of a number).
void BM_XlsRead(benchmark::State &state)
{
    const QString path = gridWorkbookOrSkip(state);
    if (path.isEmpty())
        return;
    qint64 cells = 0;
    for (auto _ : state) {
        vx::TXLSServer xls;
        if (!xls.OpenFile(path, 1)) {
            state.SkipWithError("open failed");
            break;
        }
        const int r0 = xls.FirstRow(), c0 = xls.FirstColumn();
        const int rows = xls.RowCount(), cols = xls.ColumnCount();
        double sum = 0;
        for (int r = r0; r < r0 + rows; ++r)
            for (int c = c0; c < c0 + cols; ++c) {
                const vx::TXLSValue v = xls.ReadCell(r, c);
                if (v.isNumber())
                    sum += v.number();
            }
        benchmark::DoNotOptimize(sum);
        cells += qint64(rows) * cols;
    }
    state.SetItemsProcessed(cells);
}
BENCHMARK(BM_XlsRead)->Arg(1000)->Arg(10000)->Arg(65000)->Unit(benchmark::kMillisecond);

// The floor below it: FreeXL alone on the file (no structural check), every cell by value
// (numbers as numbers, texts as FreeXL's bytes).
void BM_XlsReadFreeXL(benchmark::State &state)
{
    const QString path = gridWorkbookOrSkip(state);
    if (path.isEmpty())
        return;
    const QByteArray file = QFile::encodeName(path);
    qint64 cells = 0;
    for (auto _ : state) {
        const void *book = nullptr;
        unsigned int rows = 0;
        unsigned short cols = 0;
        if (freexl_open(file.constData(), &book) != FREEXL_OK ||
            freexl_select_active_worksheet(book, 0) != FREEXL_OK ||
            freexl_worksheet_dimensions(book, &rows, &cols) != FREEXL_OK) {
            freexl_close(book);
            state.SkipWithError("open failed");
            break;
        }
        double sum = 0;
        size_t texts = 0;
        for (unsigned r = 0; r < rows; ++r)
            for (unsigned short c = 0; c < cols; ++c) {
                FreeXL_CellValue v;
                if (freexl_get_cell_value(book, r, c, &v) != FREEXL_OK)
                    continue;
                if (v.type == FREEXL_CELL_DOUBLE)
                    sum += v.value.double_value;
                else if (v.type == FREEXL_CELL_INT)
                    sum += v.value.int_value;
                else if (v.type == FREEXL_CELL_TEXT || v.type == FREEXL_CELL_SST_TEXT)
                    texts += v.value.text_value != nullptr;
            }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(texts);
        cells += qint64(rows) * cols;
        freexl_close(book);
    }
    state.SetItemsProcessed(cells);
}
BENCHMARK(BM_XlsReadFreeXL)->Arg(1000)->Arg(10000)->Arg(65000)->Unit(benchmark::kMillisecond);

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
    const QString path = gridWorkbookOrSkip(state);
    if (path.isEmpty())
        return;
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
