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

namespace {

// The poll of a whole-file read: the phase "ScanDataTable" stepped by the share of the file read.
constexpr int kFileSteps = 100;

ReadPoll filePoll(TFeedback &feedback)
{
    feedback.SetPhase(Vxres::ScanDataTable, kFileSteps);
    return [&feedback](qint64 done, qint64 total) {
        const int want = total > 0 ? int(std::min<qint64>(kFileSteps, done * kFileSteps / total)) : 0;
        while (feedback.Progress() < want)
            if (feedback.Poll())
                return false;
        return !feedback.IsCanceled();
    };
}

// The records of a file read whole, or the reader's failure.
TReadResult tableRecords(const SheetReadResult &r, const TSheetRequest &request,
                         TFeedback &feedback)
{
    TReadResult result;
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

} // namespace

TReadResult TTableSheetReader::Read(const QString &path, const TSheetRequest &request,
                                    TFeedback &feedback) const
{
    const ReadPoll poll = filePoll(feedback);
    return tableRecords(readSheetFile(path.trimmed(), ReadLimits(), poll), request, feedback);
}

TReadResult ReadTableImage(const QByteArray &bytes, const QString &path,
                           const TSheetRequest &request, TFeedback &feedback)
{
    const ReadPoll poll = filePoll(feedback);
    return tableRecords(readSheetBytes(bytes, path.trimmed(), ReadLimits(), poll), request,
                        feedback);
}

} // namespace vx::sheets
