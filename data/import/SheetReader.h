// Readers of a sheet: a path, the columns wanted and a feedback in, a plain table out. A reader
// keeps no state between calls and reports only through its result, so that it can run in a
// worker (a thread, or a process that reads untrusted files). The .xls reader is
// data/xls/XlsSheetReader.h.
//
// Sheet geometry: with r0, c0 the first row and column of the sheet's used range and R its rows,
// row r0 holds the headers and rows r0 + 1 .. r0 + R - 1 the records, down to the first empty
// cell of column c0. Field j (an entry of the field kinds) is column c0 + j + 1; column c0 is a
// name column only.
//
// The phases a reader reports: "ScanDataTable" (bar: the used rows) while counting the records,
// then "ReadData" (bar: the records) while reading them, with the polling points of
// barMaximum/pollInterval (Feedback.h).
#pragma once

#include "data/import/Feedback.h"
#include "data/import/SourceTable.h"

#include <QString>
#include <vector>

namespace vx {

struct TSheetRequest {
    int sheet = 1;           // 1-based
    std::vector<int> fields; // the parameters: field indexes, columns c0 + f + 1
    int nameField = -1;      // the field that names the objects; -1: column c0
};

class TSheetReader
{
public:
    virtual ~TSheetReader() = default;
    // The records of the sheet: one table column per requested field (its header text as the
    // title, kind ShortInteger), the names from the name column. An empty cell gives 0; a cell
    // that is no number gives 0 and a conversion failure. A sheet without records fails with
    // the message NoDataInSheet.
    virtual TReadResult Read(const QString &path, const TSheetRequest &request,
                             TFeedback &feedback) const = 0;
};

// The reader of a workbook file (by its extension; .xls for any other).
const TSheetReader &sheetReaderFor(const QString &path);

// The name field of a sheet from the name box's index (which holds column c0 first): the m-th
// usable entry of the kinds (counted from 1), or -1 (column c0) for 0, a negative index or one
// beyond the usable fields.
int sheetNameField(int nameBoxIndex, const TFieldKinds &kinds);

} // namespace vx
