/*
 * Collects the cells of one sheet in a single array, under limits on cells, text and position, and
 * turns them into a table that is searched by row and column. A builder is filled first,
 * optionally after room is reserved or a text pool adopted, and finish then sorts the cells if
 * needed, indexes the rows and moves everything into the table. Texts and dates live in one shared
 * byte pool and cells hold only an offset and a length, so a text must be stored before a cell
 * refers to it. The first failure empties the builder and makes every later step return false. The
 * remaining functions turn date serials into text and errors into messages.
 */
#include "SheetTable.h"

#include "resources/Sheetres.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <sys/mman.h>

namespace vx::sheets {

// ---------------------------------------------------------------------------------------------
// SheetTable

const SheetTable::Cell *SheetTable::find(int row, int column) const
{
    // Positions here are zero-based and absolute in the sheet; subtracting the first used row and
    // column makes them relative to the used range.
    const qint64 r = qint64(row) - firstRow_;
    const qint64 c = qint64(column) - firstColumn_;
    // An empty table still reports one row and one column but has no row index, so the empty test
    // must come before rows_ is read.
    if (cells_.empty() || r < 0 || r >= rowCount_ || c < 0 || c >= columnCount_)
        return nullptr;
    // Row r owns the cells from rows_[r] up to, not including, rows_[r + 1]; equal bounds mean an
    // empty row.
    const std::uint32_t b = rows_[std::size_t(r)], e = rows_[std::size_t(r) + 1];
    if (b == e)
        return nullptr;
    // A full row is indexed directly.
    if (e - b == std::uint32_t(columnCount_))
        return &cells_[b + std::size_t(c)];
    const auto it = std::lower_bound(cells_.begin() + b, cells_.begin() + e, column,
                                     [](const Cell &x, int col) { return int(x.column) < col; });
    // The search stops at the first column not less than the one asked for. With cells in columns
    // 2 and 5, asking for 4 lands on 5, which is no match.
    if (it == cells_.begin() + e || int(it->column) != column)
        return nullptr;
    return &*it;
}

// Callers count rows and columns from 1, while cells are stored from 0. A place without a cell
// reads as Empty.
SheetTable::Kind SheetTable::kind(int row, int column) const
{
    const Cell *c = find(row - 1, column - 1);
    return c ? c->kind : Kind::Empty;
}

TXLSValue SheetTable::value(int row, int column) const
{
    const Cell *c = find(row - 1, column - 1);
    if (!c)
        return TXLSValue();
    switch (c->kind) {
    case Kind::Empty:
        break;
    case Kind::Integer:
        return TXLSValue::integer(c->integer);
    case Kind::Real:
        return TXLSValue::real(c->number);
    case Kind::Text:
        return TXLSValue::text(
            QString::fromUtf8(texts_.constData() + c->text.offset, qsizetype(c->text.length)));
    case Kind::DateTime:
        // Date text is plain ASCII in the same pool as the UTF-8 texts, so the cheaper Latin-1
        // conversion gives the same characters.
        return TXLSValue::dateTime(
            QString::fromLatin1(texts_.constData() + c->text.offset, qsizetype(c->text.length)));
    }
    return TXLSValue();
}

// ---------------------------------------------------------------------------------------------
// TableBuilder

void TableBuilder::fail(ReadError e, const char *detail)
{
    // Only the first failure is kept, since later ones are mostly its consequences. The buffers
    // are released at once because a failed builder yields no table.
    if (error_ != ReadError::None)
        return;
    error_ = e;
    detail_ = detail;
    cells_.clear();
    cells_.shrink_to_fit();
    texts_.clear();
    texts_.squeeze();
}

bool TableBuilder::roomFor(qint64 n)
{
    // Only asks whether n more cells fit; nothing is reserved. A refusal puts the builder into its
    // failed state.
    if (failed())
        return false;
    if (n < 0 || qint64(cells_.size()) + n > limits_.maxCells) {
        fail(ReadError::TooManyCells, "cell budget");
        return false;
    }
    return true;
}

namespace {

// Large buffers are asked to be backed by huge pages where the system allows it: filling a table
// of millions of cells otherwise spends much of its time on page faults.
void adviseHugePages(const void *data, std::size_t bytes)
{
    constexpr std::uintptr_t kHuge = 2u << 20;
    if (bytes < 4 * kHuge)
        return;
    // The start is rounded up and the end down, so only whole 2 MiB pages inside the buffer are
    // advised. A buffer from 3 to 13 MiB gives the range from 4 to 12 MiB.
    const std::uintptr_t b = (reinterpret_cast<std::uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
    const std::uintptr_t e = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(kHuge - 1);
    if (e > b)
        madvise(reinterpret_cast<void *>(b), e - b, MADV_HUGEPAGE); // a hint; failure is harmless
}

} // namespace

void TableBuilder::reserve(qint64 cells, qint64 textBytes)
{
    // The counts are hints and are clamped, so a wrong one cannot reserve more than the limits
    // allow. This belongs before the first cell, as the advice helps pages not yet touched and
    // growth would move the buffer.
    cells_.reserve(std::size_t(std::clamp<qint64>(cells, 0, limits_.maxCells)));
    adviseHugePages(cells_.data(), cells_.capacity() * sizeof(SheetTable::Cell));
    texts_.reserve(qsizetype(std::clamp<qint64>(textBytes, 0, limits_.maxTextBytes)));
    adviseHugePages(texts_.constData(), std::size_t(texts_.capacity()));
}

void TableBuilder::adoptTexts(QByteArray &&pool)
{
    // Replaces the whole pool, so references handed out earlier would point into other text. A
    // value of 0 or more in adoptedUsed_ marks the pool as adopted and is the length finish cuts
    // it to.
    texts_ = std::move(pool);
    adoptedUsed_ = 0;
}

bool TableBuilder::place(qint64 row, qint64 column)
{
    if (failed())
        return false;
    // The last test stands apart from the configured limit because a cell stores its column in 16
    // bits.
    if (row < 0 || row >= limits_.maxRows || column < 0 || column >= limits_.maxColumns ||
        column > 0xFFFF) {
        fail(ReadError::TooManyCells, "cell position");
        return false;
    }
    return roomFor(1);
}

SheetTable::Cell &TableBuilder::push(qint64 row, qint64 column, SheetTable::Kind kind)
{
    // Cells arriving in row and column order spare finish the sort. An equal position also clears
    // the flag, because duplicates are removed only on the sorting path. The position must have
    // passed place, as the casts below narrow it.
    if (sorted_ && !cells_.empty()) {
        const SheetTable::Cell &last = cells_.back();
        if (last.row > row || (last.row == row && last.column >= column))
            sorted_ = false;
    }
    SheetTable::Cell c;
    c.integer = 0;
    c.row = std::uint32_t(row);
    c.column = std::uint16_t(column);
    c.kind = kind;
    cells_.push_back(c);
    return cells_.back();
}

bool TableBuilder::addInteger(qint64 row, qint64 column, qint64 value)
{
    if (!place(row, column))
        return false;
    push(row, column, SheetTable::Kind::Integer).integer = value;
    return true;
}

bool TableBuilder::addNumber(qint64 row, qint64 column, double value, bool asReal)
{
    // Whole values below the bound become integers: 3.0 is stored as Integer 3, while 3.5 and
    // 536870912.0 stay Real. asReal keeps even 3.0 as Real.
    if (!asReal && std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 536870912.0)
        return addInteger(row, column, qint64(value) == 0 ? 0 : qint64(value));
    if (!place(row, column))
        return false;
    push(row, column, SheetTable::Kind::Real).number = value;
    return true;
}

bool TableBuilder::storeText(const char *utf8, qsizetype length, TextRef *ref)
{
    if (failed())
        return false;
    // Besides the budget, the end of the pool must fit the 32-bit offsets that cells hold.
    if (length < 0 || qint64(texts_.size()) + length > limits_.maxTextBytes ||
        qint64(texts_.size()) + length > qint64(0xFFFFFFFFu)) {
        fail(ReadError::TooManyCells, "text budget");
        return false;
    }
    // The old size is where the new text will start. An offset survives the growth of the pool,
    // which a pointer would not.
    ref->offset = std::uint32_t(texts_.size());
    ref->length = std::uint32_t(length);
    texts_.append(utf8, length);
    return true;
}

bool TableBuilder::addTextRef(qint64 row, qint64 column, TextRef ref)
{
    // Uses no text budget, so many cells can share one stored text. The reference must come from
    // storeText on this builder.
    if (!place(row, column))
        return false;
    SheetTable::Cell &c = push(row, column, SheetTable::Kind::Text);
    c.text.offset = ref.offset;
    c.text.length = ref.length;
    return true;
}

bool TableBuilder::addText(qint64 row, qint64 column, const char *utf8, qsizetype length)
{
    TextRef ref;
    // The position is checked first, so a refused cell leaves no unused text in the pool.
    if (!place(row, column) || !storeText(utf8, length, &ref))
        return false;
    SheetTable::Cell &c = push(row, column, SheetTable::Kind::Text);
    c.text.offset = ref.offset;
    c.text.length = ref.length;
    return true;
}

bool TableBuilder::addText(qint64 row, qint64 column, const QString &text)
{
    const QByteArray u = text.toUtf8();
    return addText(row, column, u.constData(), u.size());
}

bool TableBuilder::addDateTime(qint64 row, qint64 column, const char *ascii)
{
    TextRef ref;
    if (!place(row, column) || !storeText(ascii, qsizetype(std::strlen(ascii)), &ref))
        return false;
    SheetTable::Cell &c = push(row, column, SheetTable::Kind::DateTime);
    c.text.offset = ref.offset;
    c.text.length = ref.length;
    return true;
}

bool TableBuilder::finish(SheetTable *table)
{
    if (failed())
        return false;
    auto before = [](const SheetTable::Cell &a, const SheetTable::Cell &b) {
        return a.row != b.row ? a.row < b.row : a.column < b.column;
    };
    if (!sorted_) {
        // The stable sort keeps cells of equal position in the order they were added, which is
        // what lets the last one win below.
        std::stable_sort(cells_.begin(), cells_.end(), before);
        // A cell given twice keeps its last value.
        std::size_t out = 0;
        // Compacts in place, which works because out does not pass i. Values 1 and then 2 for the
        // same position leave one cell holding 2.
        for (std::size_t i = 0; i < cells_.size(); ++i) {
            if (out > 0 && cells_[out - 1].row == cells_[i].row &&
                cells_[out - 1].column == cells_[i].column)
                cells_[out - 1] = cells_[i];
            else
                cells_[out++] = cells_[i];
        }
        cells_.resize(out);
    }
    table->cells_.clear();
    table->rows_.clear();
    table->firstRow_ = table->firstColumn_ = 0;
    table->rowCount_ = table->columnCount_ = 1;
    if (!cells_.empty()) {
        std::uint32_t c0 = 0xFFFF, c1 = 0;
        for (const SheetTable::Cell &c : cells_) {
            c0 = std::min<std::uint32_t>(c0, c.column);
            c1 = std::max<std::uint32_t>(c1, c.column);
        }
        // The cells are sorted by now, so the first and last give the row range; columns needed
        // the scan above.
        const std::uint32_t r0 = cells_.front().row, r1 = cells_.back().row;
        const qint64 rows = qint64(r1) - r0 + 1, columns = qint64(c1) - c0 + 1;
        // The limit covers the whole rectangle, not just the filled cells: two cells at (0, 0) and
        // (999, 999) span 1000000 places.
        if (rows * columns > limits_.maxCells) {
            fail(ReadError::TooManyCells, "used range");
            return false;
        }
        table->firstRow_ = int(r0);
        table->firstColumn_ = int(c0);
        table->rowCount_ = int(rows);
        table->columnCount_ = int(columns);
        table->rows_.assign(std::size_t(rows) + 1, 0);
        std::size_t i = 0;
        // Each entry is the index of the row's first cell, and an empty row repeats the next row's
        // start. Cells in rows 5, 5 and 7 give 0, 2, 2 and a closing 3.
        for (qint64 r = 0; r < rows; ++r) {
            table->rows_[std::size_t(r)] = std::uint32_t(i);
            while (i < cells_.size() && cells_[i].row == r0 + r)
                ++i;
        }
        table->rows_[std::size_t(rows)] = std::uint32_t(i);
    }
    // Spare room is given back only when it is large (shrinking copies every cell).
    if (cells_.capacity() - cells_.size() > cells_.size() / 8 + 1024)
        cells_.shrink_to_fit();
    table->cells_ = std::move(cells_);
    if (adoptedUsed_ >= 0)
        texts_.truncate(adoptedUsed_);
    adoptedUsed_ = -1;
    table->texts_ = std::move(texts_);
    // Moved-from containers have no defined content, so they are reset to leave the builder empty
    // and ready for another table.
    cells_ = {};
    texts_ = {};
    sorted_ = true;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Dates and number formats

NumberFormatKind classifyNumberFormat(const QString &code)
{
    return xls::classifyFormat(
        std::u16string_view(reinterpret_cast<const char16_t *>(code.utf16()), std::size_t(code.size())));
}

bool serialDateText(double serial, NumberFormatKind kind, bool date1904, char out[48])
{
    if (!std::isfinite(serial) || serial < -2147483648.0 || serial > 2958466.0)
        return false;
    // Rounding down keeps the fraction positive for negative serials: -0.25 splits into day -1 and
    // 0.75, which is 18:00:00.
    const double whole = std::floor(serial);
    int h = 0, mi = 0, s = 0;
    if (kind == NumberFormatKind::DateTime || kind == NumberFormatKind::Time) {
        // Seconds rounded to the nearest, as the .xls reader does (which may give 24:00:00).
        long secs = std::lround(86400.0 * (serial - whole));
        h = int(secs / 3600);
        secs -= long(h) * 3600;
        mi = int(secs / 60);
        s = int(secs - long(mi) * 60);
        // The time alone ignores the day count, so 2.5 gives "12:00:00".
        if (kind == NumberFormatKind::Time) {
            std::snprintf(out, 48, "%02d:%02d:%02d", h, mi, s);
            return true;
        }
    }
    // The 1900 system counts a 29 February 1900 (day 60), as Excel does; day 1 is 1 January
    // 1900 (1904: day 1 is 2 January 1904), and days before it read as that day, as in .xls.
    const long long count = (long long)whole;
    long long days; // since 1970-01-01
    int year, month, day;
    // This day does not exist in the real calendar, so it is written directly, and later serials
    // are reduced by one below. Serial 45351 becomes day 19782, which is 2024-02-29.
    if (!date1904 && count == 60) {
        year = 1900, month = 2, day = 29;
    } else {
        if (date1904)
            days = -24107 + std::max(1LL, count); // 1904-01-01 is day -24107
        else
            days = -25568 + std::max(1LL, count) - (count > 60 ? 1 : 0); // 1899-12-31
        // Civil date of a day number (proleptic Gregorian calendar).
        const long long z = days + 719468;
        // Days are grouped into 400-year cycles of 146097 days, in years starting on 1 March so
        // that a leap day comes last. The adjustment for negative z makes the division round down.
        const long long era = (z >= 0 ? z : z - 146096) / 146097;
        const long long doe = z - era * 146097;
        const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
        const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
        const long long mp = (5 * doy + 2) / 153;
        day = int(doy - (153 * mp + 2) / 5 + 1);
        month = int(mp < 10 ? mp + 3 : mp - 9);
        // January and February close a year that began in March, so they belong to the next
        // calendar year.
        year = int(yoe + era * 400 + (month <= 2 ? 1 : 0));
    }
    // The range test at the top lets some later days through, and a fifth digit would break the
    // fixed-width text.
    if (year > 9999)
        return false;
    if (kind == NumberFormatKind::DateTime)
        std::snprintf(out, 48, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, h, mi, s);
    else
        std::snprintf(out, 48, "%04d-%02d-%02d", year, month, day);
    return true;
}

QString readErrorMessage(ReadError error, const QString &path)
{
    QString what;
    // There is no default case, so a new error without its own case would give a message that ends
    // after the path.
    switch (error) {
    case ReadError::None:
        return QString();
    case ReadError::NotFound:
        what = Sheetres::SheetNotFound;
        break;
    case ReadError::TooLarge:
        what = Sheetres::SheetTooLarge;
        break;
    case ReadError::UnknownFormat:
        what = Sheetres::SheetUnknownFormat;
        break;
    case ReadError::Malformed:
        what = Sheetres::SheetMalformed;
        break;
    case ReadError::ZipBomb:
        what = Sheetres::SheetZipBomb;
        break;
    case ReadError::UnsafeXml:
        what = Sheetres::SheetUnsafeXml;
        break;
    case ReadError::TooManyCells:
        what = Sheetres::SheetTooManyCells;
        break;
    case ReadError::NoSheet:
        what = Sheetres::SheetNoSheet;
        break;
    case ReadError::Protected:
        what = Sheetres::SheetProtected;
        break;
    case ReadError::Cancelled:
        what = Sheetres::SheetCancelled;
        break;
    }
    return Sheetres::SheetReadError + QStringLiteral(" \"") + path + QStringLiteral("\": ") + what;
}

} // namespace vx::sheets
