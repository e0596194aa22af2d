// The .xls reader of a sheet (FreeXL through TXLSServer), as a TSheetReader.
#pragma once

#include "data/import/SheetReader.h"

namespace vx {

class TXlsSheetReader : public TSheetReader
{
public:
    TReadResult Read(const QString &path, const TSheetRequest &request,
                     TFeedback &feedback) const override;
};

} // namespace vx

namespace vx {

class TXLSServer;

// The records of the sheet open in a spreadsheet server (the one the data-source dialog opened to
// list the fields), so that a load right after the listing reads the workbook once. Used only
// while the workbook's file is unchanged since it was opened and the request is for the open
// sheet; otherwise the file is read again by its own reader (sheetReaderFor). A sheet read in a
// worker gives its records from that worker (TXLSServer::session), or, when it has ended, from
// the file read again.
class TOpenSheetReader : public TSheetReader
{
public:
    explicit TOpenSheetReader(TXLSServer &xls) : xls_(xls) {}
    TReadResult Read(const QString &path, const TSheetRequest &request,
                     TFeedback &feedback) const override;
    // Whether the last Read took the open sheet.
    bool tookOpenSheet() const { return took_; }

private:
    TXLSServer &xls_;
    mutable bool took_ = false;
};

} // namespace vx
