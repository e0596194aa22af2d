// The records of a sheet, read from anything that answers as the spreadsheet server does (the
// used range and the value of a cell): shared by the sheet readers of every workbook format.
#pragma once

#include "Vxres.h"
#include "data/import/Feedback.h"
#include "data/import/ImportValues.h"
#include "data/import/SheetReader.h"
#include "data/xls/TXLSServer.h"

#include <QLocale>

namespace vx {

// A cell asked the quick way, where the sheet can tell a plain number without making its value
// (TXLSServer::ReadNumber); Other (ask ReadCell) for sheets that cannot.
template <class Sheet>
TCellNumber QuickCellNumber(const Sheet &sheet, int row, int column, double &value)
{
    if constexpr (requires { sheet.ReadNumber(row, column, value); })
        return sheet.ReadNumber(row, column, value);
    else
        return TCellNumber::Other;
}

// Sheet: RowCount(), FirstRow(), FirstColumn() and ReadCell(row, column) -> TXLSValue, rows and
// columns from 1. Fills result.table (status Ok), or gives Canceled, or Failed with
// NoDataInSheet for a sheet without records.
template <class Sheet>
void ReadSheetRecords(Sheet &sheet, const TSheetRequest &request, TFeedback &feedback,
                      TReadResult &result)
{
    const int rows = sheet.RowCount();
    // The cells' texts under the locale of the whole read, looked up once.
    const TCellText text;
    const int r0 = sheet.FirstRow();
    const int c0 = sheet.FirstColumn();

    // The records end at the first empty cell of the first column.
    feedback.SetPhase(Vxres::ScanDataTable, barMaximum(rows));
    int step = pollInterval(rows);
    int m = 0;
    for (int t = 1; t < rows; ++t) {
        double number = 0;
        const TCellNumber quick = QuickCellNumber(sheet, r0 + t, c0, number);
        if (quick == TCellNumber::Empty)
            break;
        if (quick == TCellNumber::Other) {
            const TXLSValue first = sheet.ReadCell(r0 + t, c0);
            if (first.isEmpty() || (!first.isNumber() && text(first).isEmpty()))
                break;
        }
        ++m;
        if (m % step == 0 && feedback.Poll()) {
            result.status = TReadStatus::Canceled;
            return;
        }
    }
    if (m == 0) {
        result.messages.append({MsgKind::Info, Vxres::NoDataInSheet, QString()});
        return;
    }

    TSourceTable &table = result.table;
    table.source = TSourceKind::Sheet;
    table.recordCount = m;
    const size_t n = request.fields.size();
    std::vector<int> columns(n);
    table.columns.resize(n);
    for (size_t j = 0; j < n; ++j) {
        columns[j] = c0 + request.fields[j] + 1;
        TTableColumn &col = table.columns[j];
        col.title = text(sheet.ReadCell(r0, columns[j]));
        col.kind = TFieldKind::ShortInteger;
        col.values.resize(size_t(m));
    }
    const int names = request.nameField < 0 ? c0 : c0 + request.nameField + 1;
    table.names.reserve(size_t(m), size_t(m) * 8);
    TCellTextBuffer nameText;

    feedback.SetPhase(Vxres::ReadData, barMaximum(m));
    step = pollInterval(m);
    const TLocaleNumberReader numbers{QLocale()};
    for (int i = 0; i < m; ++i) {
        const int row = r0 + i + 1;
        for (size_t j = 0; j < n; ++j) {
            // A number cell is taken by its value: its text in the user's locale would read
            // back as the same number. Plain numbers and empty cells are asked the quick way.
            float v = 0.0f;
            double number = 0;
            const TCellNumber quick = QuickCellNumber(sheet, row, columns[j], number);
            if (quick == TCellNumber::Number) {
                if (!NumberToFloat(number, v))
                    table.failures.push_back(
                        {i, int(j),
                         Vxres::NotValidFloatValue.arg(text(sheet.ReadCell(row, columns[j])))});
                table.columns[j].values[size_t(i)] = v;
                continue;
            }
            if (quick == TCellNumber::Empty) {
                table.columns[j].values[size_t(i)] = 0.0f;
                continue;
            }
            const TXLSValue cell = sheet.ReadCell(row, columns[j]);
            if (cell.isNumber()) {
                if (!NumberToFloat(cell.number(), v))
                    table.failures.push_back(
                        {i, int(j), Vxres::NotValidFloatValue.arg(text(cell))});
            } else if (!cell.isEmpty()) {
                double d = 0;
                QString failure;
                if (numbers.Read(text(cell), d, failure))
                    v = float(d);
                else
                    table.failures.push_back({i, int(j), failure});
            }
            table.columns[j].values[size_t(i)] = v;
        }
        // A name that is a plain number is written from its value (no cell value is made).
        double number = 0;
        const TCellNumber quick = QuickCellNumber(sheet, row, names, number);
        if (quick == TCellNumber::Number)
            table.names.push_back(text.view(TXLSValue::real(number), nameText));
        else if (quick == TCellNumber::Empty)
            table.names.push_back(QStringView());
        else
            table.names.push_back(text.view(sheet.ReadCell(row, names), nameText));
        if ((i + 1) % step == 0 && feedback.Poll()) {
            result.status = TReadStatus::Canceled;
            result.table = TSourceTable();
            return;
        }
    }
    result.status = TReadStatus::Ok;
}

} // namespace vx
