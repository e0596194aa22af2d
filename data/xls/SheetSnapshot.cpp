/*
 * Turns one sheet of a workbook into bytes in the worker and back into readable cells in the
 * parent. of() reads the sheet and appends its cells to built_, encode() puts the fixed fields,
 * the messages and the cell count before them, and encodeFrame() adds the five-byte frame header.
 * On the other side decodeFrame() strips that header and decode() checks the layout once, noting
 * in cells_ where each cell starts in raw_. cell() then reads values from raw_ on demand, so a
 * snapshot fresh from of() has to go through encoding and decoding before cell() finds values in
 * it.
 */
#include "SheetSnapshot.h"

#include "data/worker/WireFormat.h"
#include "engine/Messages.h"

#include <algorithm>
#include <cstring>

namespace vx::xls {

namespace {

constexpr char kMagic[4] = {'V', 'X', 'S', '2'};

// The values 0 to 4 are written as the first byte of a cell, so reordering them changes the format
// on both sides.
enum : std::uint8_t { TagEmpty, TagInteger, TagReal, TagText, TagDateTime };

} // namespace

TSheetSnapshot TSheetSnapshot::of(TXLSServer &xls, int sheetNumber, bool opened, int rows,
                                  QList<TMessage> messages)
{
    TSheetSnapshot s;
    s.sheet = sheetNumber;
    if (opened) {
        s.stage = Stage::SheetOpen;
        s.sheetCount = xls.sheetCount();
        s.firstRow = xls.FirstRow();
        s.firstColumn = xls.FirstColumn();
        s.rowCount = xls.RowCount();
        s.columnCount = xls.ColumnCount();
        // A negative count means the whole used range; a count past its end is cut to it, so 50
        // rows asked of a 10-row sheet store 10.
        s.storedRows = rows < 0 ? s.rowCount : std::min(rows, s.rowCount);
        // Nine bytes per number; texts grow the buffer as they come.
        const qsizetype cells = qsizetype(s.storedRows) * qsizetype(s.columnCount);
        // For 2 rows of 3 columns this makes 6 * 9 + 64 = 118 bytes. The size is room to write
        // into; `at` marks how much is used, and the rest is cut off after the loop.
        s.built_.resize(cells * 9 + 64);
        qsizetype at = 0;
        for (int r = 0; r < s.storedRows; ++r)
            for (int c = 0; c < s.columnCount; ++c)
                s.appendCell(xls.ReadCell(s.firstRow + r, s.firstColumn + c), at);
        s.built_.resize(at);
        s.builtCount_ = std::uint32_t(cells);
    } else if (xls.lastOpenReachedSheet()) {
        // The range fields keep their defaults and there are no cells, which decode() demands of a
        // stage other than SheetOpen.
        s.stage = Stage::BookOnly;
    }
    s.messages = std::move(messages);
    return s;
}

// Writes one cell at `at` and moves `at` past it: a tag byte, then nothing, an 8-byte number, or a
// 4-byte length with UTF-8 text. decode() and cell() rely on these sizes. The text abc takes 1 + 4
// + 3 = 8 bytes.
void TSheetSnapshot::appendCell(const TXLSValue &v, qsizetype &at)
{
    const TXLSValue::Kind kind = v.kind();
    if (kind == TXLSValue::Kind::Text || kind == TXLSValue::Kind::DateTime) {
        const QByteArray text = v.toString().toUtf8();
        const qsizetype need = 5 + text.size();
        if (built_.size() - at < need)
            built_.resize(std::max(built_.size() * 2, at + need));
        // Taken after the resize, which may move the buffer.
        char *p = built_.data() + at;
        *p = char(kind == TXLSValue::Kind::Text ? TagText : TagDateTime);
        const std::uint32_t n = std::uint32_t(text.size());
        std::memcpy(p + 1, &n, 4);
        std::memcpy(p + 5, text.constData(), n);
        at += need;
        return;
    }
    // Earlier long texts may have used up the room reserved for numbers.
    if (built_.size() - at < 9)
        built_.resize(std::max(built_.size() * 2, at + 9));
    char *p = built_.data() + at;
    if (kind == TXLSValue::Kind::Empty) {
        *p = char(TagEmpty);
        at += 1;
    } else if (kind == TXLSValue::Kind::Integer) {
        *p = char(TagInteger);
        const qint64 i = qint64(v.number());
        std::memcpy(p + 1, &i, 8);
        at += 9;
    } else {
        *p = char(TagReal);
        const double d = v.number();
        std::memcpy(p + 1, &d, 8);
        at += 9;
    }
}

QByteArray TSheetSnapshot::encode() const
{
    worker::TWireWriter w;
    w.bytes.reserve(64 + built_.size());
    w.raw(kMagic, 4);
    for (std::uint32_t v : {std::uint32_t(stage), std::uint32_t(sheet), std::uint32_t(sheetCount),
                            std::uint32_t(firstRow), std::uint32_t(firstColumn),
                            std::uint32_t(rowCount), std::uint32_t(columnCount),
                            std::uint32_t(storedRows)})
        w.u32(v);
    w.messages(messages);
    w.u32(builtCount_);
    w.bytes.append(built_);
    return w.bytes;
}

// After false some fields may already be filled, so the caller has to drop the object, as
// TXLSServer does.
bool TSheetSnapshot::decode(QByteArray bytes)
{
    *this = TSheetSnapshot();
    // Kept whole, because cells_ holds offsets into it; offsets stay right when the snapshot is
    // copied or moved.
    raw_ = std::move(bytes);
    if (raw_.size() < 4 || std::memcmp(raw_.constData(), kMagic, 4) != 0)
        return false;
    worker::TWireReader r(raw_.constData() + 4, raw_.size() - 4);
    const std::uint32_t st = r.u32();
    sheet = int(r.u32());
    sheetCount = int(r.u32());
    firstRow = int(r.u32());
    firstColumn = int(r.u32());
    rowCount = int(r.u32());
    columnCount = int(r.u32());
    storedRows = int(r.u32());
    // The stage is checked before the cast below, since Stage has no value above 2.
    if (!r.ok() || st > 2)
        return false;
    stage = Stage(st);
    if (!r.messages(messages))
        return false;
    const std::uint32_t n = r.u32();
    if (!r.ok())
        return false;
    // The count must match the range: 3 stored rows of 4 columns need n == 12. cell() computes its
    // index from columnCount on that basis.
    const bool sized = stage == Stage::SheetOpen && firstRow >= 1 && firstColumn >= 1 &&
                       rowCount >= 1 && columnCount >= 1 && storedRows >= 0 &&
                       storedRows <= rowCount &&
                       std::uint64_t(storedRows) * std::uint64_t(columnCount) == n;
    if (stage == Stage::SheetOpen ? !sized : (n != 0 || storedRows != 0))
        return false;
    // Every cell takes a byte at least.
    if (std::uint64_t(n) > std::uint64_t(r.left()))
        return false;
    cells_.resize(n);
    // Walks the cells once to find their starts and to check that each lies whole inside the
    // bytes; cell() later reads them without checking lengths again.
    for (std::uint32_t i = 0; i < n; ++i) {
        cells_[i] = std::uint32_t(r.here() - raw_.constData());
        if (r.left() < 1)
            return false;
        const std::uint8_t tag = std::uint8_t(*r.here());
        r.skip(1);
        if (tag == TagInteger || tag == TagReal) {
            if (!r.skip(8))
                return false;
        } else if (tag == TagText || tag == TagDateTime) {
            const std::uint32_t len = r.u32();
            if (!r.skip(len))
                return false;
        } else if (tag != TagEmpty) {
            return false;
        }
    }
    // Bytes left over after the last cell also make the snapshot invalid.
    return r.atEnd();
}

namespace {
constexpr char kFrameTag = 'S';
} // namespace

QByteArray TSheetSnapshot::encodeFrame() const
{
    return worker::Frame(kFrameTag, encode());
}

bool TSheetSnapshot::frameComplete(const QByteArray &output)
{
    const qsizetype n = worker::FramePayloadSize(output);
    // The header is a tag byte and four bytes of length, so a payload of 100 bytes is whole once
    // 105 have come. Further bytes are accepted here, but not by decodeFrame().
    return n >= 0 && output.size() - 5 >= n;
}

bool TSheetSnapshot::decodeFrame(QByteArray bytes)
{
    *this = TSheetSnapshot();
    const qsizetype n = worker::FramePayloadSize(bytes);
    if (n < 0 || n != bytes.size() - 5 || bytes[0] != kFrameTag)
        return false;
    bytes.remove(0, 5);
    return decode(std::move(bytes));
}

bool TSheetSnapshot::holds(int row, int column) const
{
    const int r = row - firstRow, c = column - firstColumn;
    // True for a cell outside the range keeps ReadCell from fetching the whole sheet for a cell
    // known to be empty. With firstRow 3, rowCount 10 and storedRows 1, row 3 is held, row 4 is
    // not, and row 20 is.
    if (stage != Stage::SheetOpen || r < 0 || c < 0 || r >= rowCount || c >= columnCount)
        return true;
    return r < storedRows;
}

TXLSValue TSheetSnapshot::cell(int row, int column) const
{
    const int r = row - firstRow, c = column - firstColumn;
    if (stage != Stage::SheetOpen || r < 0 || c < 0 || r >= storedRows || c >= columnCount)
        return TXLSValue();
    const std::size_t i = std::size_t(r) * std::size_t(columnCount) + std::size_t(c);
    // Also catches a snapshot straight from of(), whose cells_ is empty.
    if (i >= cells_.size())
        return TXLSValue();
    const char *p = raw_.constData() + cells_[i];
    switch (std::uint8_t(*p)) {
    case TagInteger: {
        qint64 v;
        std::memcpy(&v, p + 1, 8);
        return TXLSValue::integer(v);
    }
    case TagReal: {
        double v;
        std::memcpy(&v, p + 1, 8);
        return TXLSValue::real(v);
    }
    case TagText:
    case TagDateTime: {
        std::uint32_t len;
        std::memcpy(&len, p + 1, 4);
        const QString s = QString::fromUtf8(p + 5, qsizetype(len));
        return std::uint8_t(*p) == TagText ? TXLSValue::text(s) : TXLSValue::dateTime(s);
    }
    default:
        return TXLSValue();
    }
}

} // namespace vx::xls
