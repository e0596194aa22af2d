// The plain result of reading the first sheet of a workbook file: its used range and the value of
// every cell in it, with the message of a failure. A reader fills it in one pass over the file and
// keeps nothing else; the table is then read by position like a sheet of the .xls wrapper.
//
// Cells are kept sparse, sorted by row and column, 16 bytes each; texts are UTF-8 in one pool, so
// a text used by many cells (a shared string) is stored once.
#pragma once

#include "data/xls/TXLSServer.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace vx::sheets {

// Bounds every reader keeps, whatever the file says.
struct ReadLimits {
    qint64 maxFileBytes = qint64(256) * 1024 * 1024;      // the file itself
    qint64 maxMemberBytes = qint64(1024) * 1024 * 1024;   // one inflated member of a zip file
    qint64 maxTotalInflated = qint64(2048) * 1024 * 1024; // all members read together
    double maxInflateRatio = 100;        // inflated / compressed bytes of a member so far ...
    qint64 ratioCheckFrom = 1024 * 1024; // ... once it has inflated this much
    qint64 maxCells = qint64(1) << 25;       // cells stored, and the area of the used range
    qint64 maxTextBytes = qint64(1024) * 1024 * 1024; // UTF-8 bytes of all texts
    int maxRows = 1 << 24;     // row positions (numbered from 0) must stay below this
    int maxColumns = 16384;    // column positions likewise (the last Excel column is XFD)
    int maxXmlDepth = 128;     // nesting of XML elements
    int maxSheets = 4096;
};

enum class ReadError {
    None,
    NotFound,     // missing or unreadable
    TooLarge,     // the file is longer than maxFileBytes
    UnknownFormat,// no known signature
    Malformed,    // truncated or broken structure
    ZipBomb,      // a member inflates past the size or ratio bounds
    UnsafeXml,    // a DTD or entity declaration, or nesting past maxXmlDepth
    TooManyCells, // past maxCells, maxRows or maxColumns, or the text budget
    NoSheet,      // a workbook without sheets
    Protected,    // encrypted
    Cancelled,    // the feedback asked to stop
};

// Progress and cancellation: called now and then with the bytes done and the total; returning
// false stops the read with ReadError::Cancelled.
using ReadPoll = std::function<bool(qint64 done, qint64 total)>;

class SheetTable
{
public:
    enum class Kind : std::uint8_t { Empty, Integer, Real, Text, DateTime };

    // The sheet's name (the file's base name for CSV) and the number of sheets of the workbook.
    QString name;
    int sheetCount = 1;

    // Used range, numbered from 1; a sheet without cells has the range A1.
    int firstRow() const { return firstRow_ + 1; }
    int firstColumn() const { return firstColumn_ + 1; }
    int rowCount() const { return rowCount_; }
    int columnCount() const { return columnCount_; }
    qint64 cellCount() const { return qint64(cells_.size()); }

    // The value of cell (row, column), both from 1, as the .xls wrapper gives it: empty outside
    // the stored cells.
    TXLSValue value(int row, int column) const;
    Kind kind(int row, int column) const;

private:
    friend class TableBuilder;
    struct Cell {
        union {
            double number;
            struct {
                std::uint32_t offset, length; // into texts_
            } text;
            std::int64_t integer;
        };
        std::uint32_t row;
        std::uint16_t column;
        Kind kind;
    };
    static_assert(sizeof(Cell) == 16);

    const Cell *find(int row, int column) const; // row, column from 0

    std::vector<Cell> cells_;          // sorted by row, then column
    std::vector<std::uint32_t> rows_;  // index of the first cell of each used row, and the end
    QByteArray texts_;
    int firstRow_ = 0, firstColumn_ = 0, rowCount_ = 1, columnCount_ = 1;
};

// The outcome of reading a file: the table, or the error with a message that names the file.
struct SheetReadResult {
    ReadError error = ReadError::None;
    QString message; // empty when read
    QString detail;  // short technical reason, for logs and tests
    SheetTable table;
    bool ok() const { return error == ReadError::None; }
};

// Collects the cells of one sheet as a reader meets them and turns them into a table. Every add
// is checked against the limits; after the first failure the builder ignores further cells.
class TableBuilder
{
public:
    explicit TableBuilder(const ReadLimits &limits) : limits_(limits) {}

    // Row and column from 0. An empty-text cell is stored (it counts in the used range as it
    // does in an .xls sheet).
    // Whole numbers that an .xls file would hold as integers (RK values) are stored as Integer,
    // unless asReal (a formula's result, which .xls keeps as a floating-point number).
    bool addNumber(qint64 row, qint64 column, double value, bool asReal = false);
    bool addInteger(qint64 row, qint64 column, qint64 value);
    bool addText(qint64 row, qint64 column, const char *utf8, qsizetype length);
    bool addText(qint64 row, qint64 column, const QString &text);
    bool addDateTime(qint64 row, qint64 column, const char *ascii);

    // Stores text once and adds cells that share it (shared strings, repeated cells).
    struct TextRef {
        std::uint32_t offset = 0, length = 0;
    };
    bool storeText(const char *utf8, qsizetype length, TextRef *ref);
    bool addTextRef(qint64 row, qint64 column, TextRef ref);

    // Whether n more cells fit the cell budget.
    bool roomFor(qint64 n);
    // Room for about this many cells and text bytes (within the limits), to spare regrowth.
    void reserve(qint64 cells, qint64 textBytes);
    // Takes a buffer the caller fills with texts itself (as TextRefs into it); the builder then
    // stores no texts of its own. finish() keeps the first `used` bytes.
    void adoptTexts(QByteArray &&pool);
    void setAdoptedUsed(qsizetype used) { adoptedUsed_ = used; }

    bool failed() const { return error_ != ReadError::None; }
    ReadError error() const { return error_; }
    const char *detail() const { return detail_; }
    void fail(ReadError e, const char *detail);

    // Sorts, drops all but the last of cells met twice, computes the used range and checks its
    // area. The builder is empty afterwards.
    bool finish(SheetTable *table);

private:
    bool place(qint64 row, qint64 column);
    SheetTable::Cell &push(qint64 row, qint64 column, SheetTable::Kind kind);

    ReadLimits limits_;
    std::vector<SheetTable::Cell> cells_;
    QByteArray texts_;
    bool sorted_ = true;
    qsizetype adoptedUsed_ = -1;
    ReadError error_ = ReadError::None;
    const char *detail_ = "";
};

// Kinds of a number format, told as the .xls reader tells them (xls::classifyFormat and
// xls::builtInFormat): a custom format code by its letters, a built-in one by its number.
using NumberFormatKind = xls::FormatKind;
NumberFormatKind classifyNumberFormat(const QString &code);

// The text an .xls date, date-time or time cell of this serial value reads as ("2024-02-29",
// "2024-02-29 13:45:10", "13:45:10"), with the calendar the .xls reader uses (every fourth year
// a leap year, day 1 being 1900-01-01, or 1904-01-02 in the 1904 date system). False when the
// value is outside the years 1900 (1904) to 9999.
bool serialDateText(double serial, NumberFormatKind kind, bool date1904, char out[48]);

// The message of a failed read: the file name in double quotes and what is wrong.
QString readErrorMessage(ReadError error, const QString &path);

} // namespace vx::sheets
