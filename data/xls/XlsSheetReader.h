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
    // For a sheet Read would take from a worker: asks the worker for the records of `request`
    // now, so that it reads them while this process does something else first (the start of
    // the load); Read of the same request then takes them. Nothing otherwise.
    void SendAhead(const QString &path, const TSheetRequest &request) const;

private:
    // Whether Read takes the open sheet for this request.
    bool takes(const QString &path, const TSheetRequest &request) const;

    TXLSServer &xls_;
    mutable bool took_ = false;
};

} // namespace vx
