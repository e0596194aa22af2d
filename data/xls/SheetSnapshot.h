// One sheet of a workbook as read in a worker process and sent back: the outcome of opening it
// (with the messages the reader reported), the sheet count, the used range and every cell of it.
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
    struct Message {
        MsgKind kind = MsgKind::Stop;
        QString text, title;
    };

    Stage stage = Stage::NotOpened;
    int sheet = 0; // the number asked for, from 1
    int sheetCount = 0;
    int firstRow = 1, firstColumn = 1, rowCount = 1, columnCount = 1;
    QList<Message> messages; // in the order they were reported

    // Reads sheet `sheetNumber` of the workbook image with TXLSServer, recording its messages.
    static TSheetSnapshot read(const QString &name, QByteArray image, int sheetNumber);

    QByteArray encode() const;
    // False for bytes that are not a whole snapshot.
    bool decode(QByteArray bytes);

    // The cell (row, column), both from 1 as on the sheet; empty outside the used range.
    TXLSValue cell(int row, int column) const;

private:
    QByteArray raw_;                  // the encoded snapshot; cells point into it
    std::vector<std::uint32_t> cells_; // offset of each cell of the used range, row by row
    QByteArray built_;                 // the cells encoded while reading, before encode()
    std::uint32_t builtCount_ = 0;
    void appendCell(const TXLSValue &v, qsizetype &at);
};

} // namespace vx::xls
