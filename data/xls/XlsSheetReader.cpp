/*
 * Reads the records of one .xls sheet, either by opening the workbook afresh or by going on with a
 * server that already has it open. Where this process does the reading, messages are gathered in
 * the result instead of being shown. The choice of route rests on takes, which SendAhead asks as
 * well, so that it requests what Read would later fetch from the worker.
 */
#include "data/xls/XlsSheetReader.h"

#include "data/import/SheetRecords.h"
#include "data/import/WorkerSheetReader.h"
#include "data/xls/TXLSServer.h"

namespace vx {

// Turns a 1-based place among the usable fields into an index over all fields. With the second of
// three fields Unusable, place 2 gives index 2; place 0, or one past the last usable field, gives
// -1.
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
    ReadSheetRecords(xls, request, feedback, result);
    return result;
}

} // namespace vx

namespace vx {

bool TOpenSheetReader::takes(const QString &path, const TSheetRequest &request) const
{
    return xls_.openSheet() == request.sheet && request.sheet > 0 &&
           xls_.FileName == path.trimmed() && xls_.openedFileUnchanged();
}

void TOpenSheetReader::SendAhead(const QString &path, const TSheetRequest &request) const
{
    if (!xls_.readInWorker() || !takes(path, request))
        return;
    if (worker::TSession *session = xls_.session())
        session->sendAhead(RecordsArguments(xls_.FileName, request));
}

TReadResult TOpenSheetReader::Read(const QString &path, const TSheetRequest &request,
                                   TFeedback &feedback) const
{
    took_ = takes(path, request);
    // A sheet read in a worker: its records are asked of the worker that still holds the
    // parsed workbook; when that worker has ended, the file is read again.
    if (took_ && xls_.readInWorker()) {
        if (worker::TSession *session = xls_.session())
            return ReadRecordsInSession(*session, xls_.FileName, request, feedback);
        took_ = false;
    }
    if (!took_)
        return sheetReaderFor(path).Read(path, request, feedback);
    TReadResult result;
    // The server outlives this call but result does not, so the caller's sink is set aside here
    // and put back once the records are read.
    const TMessageSink sink = std::move(xls_.Report);
    xls_.Report = [&result](const TMessage &m) { result.messages.append(m); };
    ReadSheetRecords(xls_, request, feedback, result);
    xls_.Report = sink;
    return result;
}

} // namespace vx
