// The spreadsheet variant of the import: the first sheet of the workbook last opened, read afresh.
//
// Sheet geometry: with r0, c0 the first row and column of the used range and R its rows, row r0
// holds the headers and rows r0 + 1 .. r0 + R - 1 the records (down to the first empty cell of
// column c0); field j of fieldKinds is column c0 + j + 1, column c0 itself names the objects.
#include "app/TForm_VXMain.h"

#include "Vxres.h"
#include "app/LongProcess.h"
#include "app/StatusPanels.h"
#include "app/UiService.h"
#include "data/ImportSteps.h"
#include "data/xls/TXLSServer.h"

#include "engine/XCloud.h"

#include <QProgressBar>
#include <vector>

using vx::import::barMaximum;
using vx::import::pollInterval;
using vx::import::showPhase;

namespace {

// The column that names the objects: the m-th usable field (counted from 1) of fieldKinds, or
// the first column of the used range.
int nameColumn(int mainFieldIndex, const vx::TFieldKinds &kinds, int c0)
{
    const int m = mainFieldIndex;
    if (m <= 0 || m > kinds.size())
        return c0;
    int usable = 0;
    for (int j = 0; j < kinds.size(); ++j) {
        if (kinds[j] == vx::TFieldKind::Unusable)
            continue;
        if (++usable == m)
            return c0 + j + 1;
    }
    return c0;
}

} // namespace

bool TForm_VXMain::ReadSheetData()
{
    vx::TXLSServer &xls = *xlsServer;
    const int n = analysisFields.Count();

    // 1. Every load reads the file as it is on disk now.
    if (xls.IsWorkbookOpen() && !xls.CloseWorkbook())
        return false;
    if (!xls.OpenFile(xls.FileName, 1))
        return false;
    // 2.
    const int rows = xls.RowCount();
    const int r0 = xls.FirstRow();
    const int c0 = xls.FirstColumn();

    // 3. - 4. Phase scan: the records end at the first empty cell of the first column.
    TLongProcess process(this, Vxres::ScanDataTable, Vxres::BreakLoadData);
    process.SetProgressMax(barMaximum(rows));
    StatusBar1->repaint();
    int step = pollInterval(rows);
    int m = 0;
    for (int t = 1; t < rows; ++t) {
        const vx::TXLSValue first = xls.ReadCell(r0 + t, c0);
        if (first.isEmpty() || (!first.isNumber() && first.toString().isEmpty()))
            break;
        ++m;
        if (m % step == 0 && process.Poll())
            return false;
    }
    // A sheet without records gives no cloud; the previous one stays.
    if (m == 0) {
        process.End();
        vx::InfoBox(Vxres::NoDataInSheet);
        return false;
    }

    // 5. Phase allocation: from here on the previous cloud is gone.
    ProgressBar_Main->hide();
    showPhase(*this, process, Vxres::AllocatingMemory);
    ClearRankingList();
    FreeCloud();
    if (!AllocateCloud(m, n))
        return false;
    vx::TXCloud &c = *cloud;

    // 6.
    showPhase(*this, process, Vxres::InitXC);
    vx::import::takeViewSettings(*this, c);

    // 7. Parameter titles from the header row; the columns of the parameters.
    std::vector<int> columns(static_cast<size_t>(n));
    for (int j = 0; j < n; ++j) {
        columns[size_t(j)] = c0 + *analysisFields.Get(j) + 1;
        c.ParamNames[j] = xls.ReadCell(r0, columns[size_t(j)]).toString();
    }
    // 8.
    const int names = nameColumn(DataSourceSpec.MainFieldIndex, fieldKinds, c0);

    // 9. Phase read.
    process.SetProgressMax(barMaximum(m));
    showPhase(*this, process, Vxres::ReadData);
    step = pollInterval(m);
    for (int i = 0; i < m; ++i) {
        const int row = r0 + i + 1;
        for (int j = 0; j < n; ++j) {
            const vx::TXLSValue cell = xls.ReadCell(row, columns[size_t(j)]);
            // A number cell is taken by its value: its text in the user's locale would read
            // back as the same number.
            float v = 0.0f;
            if (cell.isNumber())
                v = float(cell.number());
            else if (!cell.isEmpty())
                v = CellToNumber(cell.toString());
            c.SetValue(i, j, v);
        }
        c.GetPoint(i).SetName(xls.ReadCell(row, names).toString());
        // A polling point after every step-th record, and after a record whose question was
        // answered with Cancel.
        if (((i + 1) % step == 0 || cancelRequested) && process.Poll()) {
            FreeCloud();
            return false;
        }
    }
    // 10.
    c.DataLoaded = true;

    // 11. Phase rank.
    process.SetProgressMax(n);
    showPhase(*this, process, Vxres::RankingProcess);
    for (int j = 0; j < n; ++j) {
        c.RankParam(j);
        AddRankingItem(c.ParamNames[j]);
        if (process.Poll()) {
            FreeCloud();
            return false;
        }
    }
    // 12.
    process.End();
    return true;
}
