// Reads a workbook file the way the program does: open sheet 1, ask for the used range and read
// every cell of it as text and for emptiness; then the other sheets. Shared by the fuzz target and
// the test that replays the fuzz corpus and the crash cases.
#pragma once

#include "data/xls/TXLSServer.h"

#include <QString>

namespace vxtest {

// With VX_XLS_READER set (the path of vantorix-reader), every workbook is read in that worker
// program, as the program reads them.
inline void useReaderOfEnvironment()
{
    if (qEnvironmentVariableIsSet("VX_XLS_READER"))
        vx::TXLSServer::setReader(qEnvironmentVariable("VX_XLS_READER"));
}

// Returns the number of non-empty cells read (a value the caller may ignore).
inline long exerciseWorkbook(const QString &path)
{
    long filled = 0;
    vx::TXLSServer xls;
    int sheets = 1;
    for (int sheet = 1; sheet <= sheets && sheet <= 4; ++sheet) {
        if (xls.IsWorkbookOpen())
            xls.CloseWorkbook();
        if (!xls.OpenFile(path, sheet))
            break;
        sheets = xls.sheetCount();
        const int r0 = xls.FirstRow(), c0 = xls.FirstColumn();
        const int rows = xls.RowCount(), cols = xls.ColumnCount();
        for (int r = r0; r < r0 + rows; ++r) {
            for (int c = c0; c < c0 + cols; ++c) {
                const vx::TXLSValue v = xls.ReadCell(r, c);
                if (!v.isEmpty() && !v.toString().isNull())
                    ++filled;
            }
        }
        // Outside the used range and outside the sheet.
        xls.ReadCell(r0 + rows, c0 + cols);
        xls.ReadCell(0, 1);
    }
    xls.CloseAll();
    return filled;
}

} // namespace vxtest
