#include "data/xls/XlsSheetReader.h"

#include "Vxres.h"
#include "data/import/ImportValues.h"
#include "data/xls/TXLSServer.h"

#include <QLocale>

namespace vx {

int sheetNameField(int nameBoxIndex, const TFieldKinds &kinds)
{
    const int m = nameBoxIndex;
    if (m <= 0 || m > kinds.size())
        return -1;
    int usable = 0;
    for (int j = 0; j < kinds.size(); ++j) {
        if (kinds[j] == TFieldKind::Unusable)
            continue;
        if (++usable == m)
            return j;
    }
    return -1;
}

TReadResult TXlsSheetReader::Read(const QString &path, const TSheetRequest &request,
                                  TFeedback &feedback) const
{
    TReadResult result;
    TXLSServer xls;
    xls.Report = [&result](const TMessage &m) { result.messages.append(m); };
    if (!xls.OpenFile(path, request.sheet))
        return result;
    const int rows = xls.RowCount();
    const int r0 = xls.FirstRow();
    const int c0 = xls.FirstColumn();

    // The records end at the first empty cell of the first column.
    feedback.SetPhase(Vxres::ScanDataTable, barMaximum(rows));
    int step = pollInterval(rows);
    int m = 0;
    for (int t = 1; t < rows; ++t) {
        const TXLSValue first = xls.ReadCell(r0 + t, c0);
        if (first.isEmpty() || (!first.isNumber() && first.toString().isEmpty()))
            break;
        ++m;
        if (m % step == 0 && feedback.Poll()) {
            result.status = TReadStatus::Canceled;
            return result;
        }
    }
    if (m == 0) {
        result.messages.append({MsgKind::Info, Vxres::NoDataInSheet, QString()});
        return result;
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
        col.title = xls.ReadCell(r0, columns[j]).toString();
        col.kind = TFieldKind::ShortInteger;
        col.values.resize(size_t(m));
    }
    const int names = request.nameField < 0 ? c0 : c0 + request.nameField + 1;
    table.names.resize(size_t(m));

    feedback.SetPhase(Vxres::ReadData, barMaximum(m));
    step = pollInterval(m);
    const QLocale locale;
    for (int i = 0; i < m; ++i) {
        const int row = r0 + i + 1;
        for (size_t j = 0; j < n; ++j) {
            const TXLSValue cell = xls.ReadCell(row, columns[j]);
            // A number cell is taken by its value: its text in the user's locale would read
            // back as the same number.
            float v = 0.0f;
            if (cell.isNumber()) {
                if (!NumberToFloat(cell.number(), v))
                    table.failures.push_back(
                        {i, int(j), Vxres::NotValidFloatValue.arg(cell.toString())});
            } else if (!cell.isEmpty()) {
                double d = 0;
                QString failure;
                if (LocaleTextToFloat(cell.toString(), locale, d, failure))
                    v = float(d);
                else
                    table.failures.push_back({i, int(j), failure});
            }
            table.columns[j].values[size_t(i)] = v;
        }
        table.names[size_t(i)] = xls.ReadCell(row, names).toString();
        if ((i + 1) % step == 0 && feedback.Poll()) {
            result.status = TReadStatus::Canceled;
            result.table = TSourceTable();
            return result;
        }
    }
    result.status = TReadStatus::Ok;
    return result;
}

} // namespace vx
