#include "data/xls/XlsSheetReader.h"

#include "data/import/SheetRecords.h"
#include "data/xls/TXLSServer.h"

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
    ReadSheetRecords(xls, request, feedback, result);
    return result;
}

} // namespace vx

namespace vx {

TReadResult TOpenSheetReader::Read(const QString &path, const TSheetRequest &request,
                                   TFeedback &feedback) const
{
    took_ = xls_.openSheet() == request.sheet && request.sheet > 0 &&
            xls_.FileName == path.trimmed() && xls_.openedFileUnchanged();
    if (!took_)
        return sheetReaderFor(path).Read(path, request, feedback);
    TReadResult result;
    const TMessageSink sink = std::move(xls_.Report);
    xls_.Report = [&result](const TMessage &m) { result.messages.append(m); };
    ReadSheetRecords(xls_, request, feedback, result);
    xls_.Report = sink;
    return result;
}

} // namespace vx
