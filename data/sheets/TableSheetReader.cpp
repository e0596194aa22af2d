#include "TableSheetReader.h"

#include "SheetReaders.h"
#include "data/import/SheetRecords.h"
#include "resources/Xlsres.h"

namespace vx::sheets {

namespace {

// A read table answering as the spreadsheet server does.
struct TTableSheet {
    const SheetTable &t;
    int RowCount() const { return t.rowCount(); }
    int FirstRow() const { return t.firstRow(); }
    int FirstColumn() const { return t.firstColumn(); }
    TXLSValue ReadCell(int row, int column) const { return t.value(row, column); }
};

} // namespace

TReadResult TTableSheetReader::Read(const QString &path, const TSheetRequest &request,
                                    TFeedback &feedback) const
{
    TReadResult result;
    // Reading the file is a phase of its own, stepped by the share of the file read.
    constexpr int kSteps = 100;
    feedback.SetPhase(Vxres::ScanDataTable, kSteps);
    const SheetReadResult r = readSheetFile(path.trimmed(), ReadLimits(), [&](qint64 done, qint64 total) {
        const int want = total > 0 ? int(std::min<qint64>(kSteps, done * kSteps / total)) : 0;
        while (feedback.Progress() < want)
            if (feedback.Poll())
                return false;
        return !feedback.IsCanceled();
    });
    if (r.error == ReadError::Cancelled) {
        result.status = TReadStatus::Canceled;
        return result;
    }
    if (!r.ok()) {
        result.messages.append({MsgKind::Stop,
                                Xlsres::ExcelBookOpenError + QStringLiteral(":\n\n") + r.message,
                                Xlsres::XLSServerErrorTitle});
        return result;
    }
    if (request.sheet != 1) {
        // Only the first sheet of these files is read.
        result.messages.append(
            {MsgKind::Error, SheetNumberError(request.sheet), Xlsres::XLSServerErrorTitle});
        return result;
    }
    TTableSheet sheet{r.table};
    ReadSheetRecords(sheet, request, feedback, result);
    return result;
}

} // namespace vx::sheets
