// The sheet reader of .xlsx, .ods and CSV files: the first sheet read whole by data/sheets, then
// its records as the .xls reader takes them (data/import/SheetRecords.h).
#pragma once

#include "data/import/SheetReader.h"

namespace vx::sheets {

class TTableSheetReader : public TSheetReader
{
public:
    TReadResult Read(const QString &path, const TSheetRequest &request,
                     TFeedback &feedback) const override;
};

// The same on the bytes of a file already read (`path` names it in messages and tells CSV by its
// extension), as a worker reads the file it was given.
TReadResult ReadTableImage(const QByteArray &bytes, const QString &path,
                           const TSheetRequest &request, TFeedback &feedback);

} // namespace vx::sheets
