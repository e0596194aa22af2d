// The readers of workbook files beside .xls: .xlsx, .ods and CSV, and the check of a file's
// signature that tells which one a file needs. Each reader is pure: it reads the file (or the
// bytes given), returns the first sheet as a table or the error, and keeps no state.
#pragma once

#include "SheetTable.h"

#include <QByteArray>
#include <QString>

namespace vx::sheets {

enum class SheetFormat {
    Unknown,
    Xls,  // a compound file (Excel 5 to 2003) or a plain BIFF2 to BIFF4 stream (Excel 2.1 to 4.0)
    Xlsx, // a zip with xl/workbook.xml (or an office document relationship)
    Ods,  // a zip with the OpenDocument spreadsheet mimetype or content.xml
    Csv,  // anything else that is text: no NUL byte in its first 64 KiB
};

// The format told by the first bytes of a file (at least 64 KiB of it, or all of a shorter one).
// A zip file is Xlsx or Ods by its members; Unknown when it has neither.
SheetFormat detectFormat(const QByteArray &bytes);
SheetFormat detectFormatOfFile(const QString &path);

// The readers. path names the file in messages; the Bytes forms read the image given.
SheetReadResult readXlsx(const QString &path, const ReadLimits &limits = {},
                         const ReadPoll &poll = {});
SheetReadResult readXlsxBytes(const QByteArray &bytes, const QString &path,
                              const ReadLimits &limits = {}, const ReadPoll &poll = {});
SheetReadResult readOds(const QString &path, const ReadLimits &limits = {},
                        const ReadPoll &poll = {});
SheetReadResult readOdsBytes(const QByteArray &bytes, const QString &path,
                             const ReadLimits &limits = {}, const ReadPoll &poll = {});
// Every field of a CSV file is a text cell. The delimiter is found from the first lines (comma,
// semicolon or tab); the text is UTF-8 (a byte-order mark is dropped) or, when the bytes are not
// valid UTF-8, Windows-1251.
SheetReadResult readCsv(const QString &path, const ReadLimits &limits = {},
                        const ReadPoll &poll = {});
SheetReadResult readCsvBytes(const QByteArray &bytes, const QString &path,
                             const ReadLimits &limits = {}, const ReadPoll &poll = {});

// Which reader a workbook file goes to: Xls for an .xls signature and for any file that has
// neither a zip signature nor a text extension (.csv, .tsv, .txt), so that the .xls reader refuses
// it with its own message; Xlsx for a zip (the zip reader tells .xlsx from .ods by its members);
// Csv for a text extension. Reads the first bytes only.
SheetFormat readerFormatOf(const QString &path);
// The same for the first bytes of a file already read (head) and its name.
SheetFormat readerFormatOfImage(const QByteArray &head, const QString &path);
// Whether the name has the extension of a workbook file this program reads (.xls, .xlsx, .ods,
// .csv, .tsv, .txt, in any letter case).
bool isWorkbookFileName(const QString &path);

// Reads a .xlsx, .ods or CSV file by its signature; an .xls file gives UnknownFormat here (the
// .xls wrapper reads it).
SheetReadResult readSheetFile(const QString &path, const ReadLimits &limits = {},
                              const ReadPoll &poll = {});
// The same on the bytes of a file already read (path names it in messages).
SheetReadResult readSheetBytes(const QByteArray &bytes, const QString &path,
                               const ReadLimits &limits = {}, const ReadPoll &poll = {});

// What the CSV reader found (for tests and messages).
struct CsvDialect {
    char delimiter = ',';
    bool utf8 = true; // false: Windows-1251
    bool bom = false;
};
CsvDialect detectCsvDialect(const QByteArray &bytes);

namespace detail {
// Fills the result's error and message from a builder or a reader failure.
SheetReadResult failed(ReadError error, const char *detail, const QString &path);
} // namespace detail

} // namespace vx::sheets
