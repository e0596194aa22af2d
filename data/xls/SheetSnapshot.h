// One sheet of a workbook as read in a worker process and sent back: the outcome of opening it
// (with the messages the reader reported), the sheet count, the used range and the cells of its
// first rows (the header row for the field listing, or every row).
#pragma once

#include "TXLSServer.h"
#include "engine/Messages.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <vector>

namespace vx::xls {

class TSheetSnapshot
{
public:
    enum class Stage : std::uint8_t {
        NotOpened = 0,   // the workbook could not be opened
        BookOnly = 1,    // the workbook opened, the sheet did not
        SheetOpen = 2,   // the sheet is read
    };

    Stage stage = Stage::NotOpened;
    int sheet = 0; // the number asked for, from 1
    int sheetCount = 0;
    int firstRow = 1, firstColumn = 1, rowCount = 1, columnCount = 1;
    // The rows of the used range whose cells it holds, from its first row.
    int storedRows = 0;
    QList<TMessage> messages; // in the order they were reported

    // The snapshot of the sheet open in xls (opened: OpenFile or OpenImage succeeded, else the
    // stage the failed open reached), with the cells of the first `rows` rows of the used range
    // (every row when negative) and the messages given.
    static TSheetSnapshot of(TXLSServer &xls, int sheetNumber, bool opened, int rows,
                             QList<TMessage> messages);

    QByteArray encode() const;
    // False for bytes that are not a whole snapshot.
    bool decode(QByteArray bytes);
    // The same as one frame of a worker's reply: a tag, the length, the encoded snapshot.
    QByteArray encodeFrame() const;
    bool decodeFrame(QByteArray bytes); // false unless the bytes are exactly one such frame
    // Whether the output begins with a whole frame.
    static bool frameComplete(const QByteArray &output);

    // Whether it holds the cells of every row of the used range.
    bool whole() const { return stage == Stage::SheetOpen && storedRows == rowCount; }
    // Whether it holds the cell (row, column): inside the used range, in a stored row. The cells
    // outside the used range are empty, and held.
    bool holds(int row, int column) const;
    // The cell (row, column), both from 1 as on the sheet; empty outside the used range and in
    // the rows not stored.
    TXLSValue cell(int row, int column) const;

private:
    QByteArray raw_;                   // the encoded snapshot; cells point into it
    std::vector<std::uint32_t> cells_; // offset of each cell of the stored rows, row by row
    QByteArray built_;                 // the cells encoded while reading, before encode()
    std::uint32_t builtCount_ = 0;
    void appendCell(const TXLSValue &v, qsizetype &at);
};

} // namespace vx::xls
