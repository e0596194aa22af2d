/*
 * Stores a query result as one array per column and converts single values to text, numbers and
 * dates on request. reset() sets the columns up, appendRow() copies in one engine message at a
 * time and calls grow() when the arrays are full, and finish() cuts the arrays to the rows read.
 * The readers pick a branch by column type and take the value from its array with fixed() or
 * textBytes(); several of them pass types they do not handle on to asDouble(). No reader checks
 * its row or column index, so callers keep both in range.
 */
#include "data/db/DbResult.h"

#include <QDate>
#include <QLocale>
#include <QTime>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace vx::db {

namespace {

// Day number of 30 December 1899 in the engine's count (days since 17 November 1858).
constexpr int DayOf18991230 = 15018;
constexpr double TimeUnitsPerDay = 86400.0 * 10000.0;

int64_t pow10i(int n)
{
    int64_t p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

int32_t saturate(int64_t v)
{
    if (v > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return int32_t(v);
}

// Rounds halves away from zero (2.5 gives 3, -2.5 gives -3). NaN has to be caught first because
// every ordered comparison with it is false, and the range tests come before lround() because long
// has only 32 bits on some platforms.
int32_t roundToInt32(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return int32_t(std::lround(v));
}

// A width of 0 means the column has no fixed-width values: text goes to a byte buffer, and BLOB
// and other types keep only their NULL bit. The widths have to match the types the readers pass to
// fixed(), which steps by sizeof(T).
unsigned widthOf(TColType t)
{
    switch (t) {
    case TColType::Smallint:
    case TColType::Numeric16:
        return 2;
    case TColType::Integer:
    case TColType::Numeric32:
    case TColType::Float:
    case TColType::Date:
    case TColType::Time:
        return 4;
    case TColType::Bigint:
    case TColType::Numeric64:
    case TColType::Double:
    case TColType::Timestamp:
        return 8;
    case TColType::Boolean:
        return 1;
    case TColType::Varchar:
    case TColType::Char:
    case TColType::Blob:
    case TColType::Other:
        return 0;
    }
    return 0;
}

bool isText(TColType t)
{
    return t == TColType::Varchar || t == TColType::Char;
}

// The exact decimal digits of an unscaled integer with `scale` decimal places.
std::string decimalDigits(int64_t raw, int scale)
{
    const bool neg = raw < 0;
    // Work on the magnitude as unsigned to cover INT64_MIN.
    uint64_t mag = neg ? uint64_t(0) - uint64_t(raw) : uint64_t(raw);
    std::string digits = std::to_string(mag);
    // Pads with zeros so that at least one digit stands before the point: raw -5 with scale 2 goes
    // from "5" to "005", "0.05" and finally "-0.05". A scale of zero or less leaves the integer
    // digits as they are.
    if (scale > 0) {
        if (digits.size() <= size_t(scale))
            digits.insert(0, size_t(scale) + 1 - digits.size(), '0');
        digits.insert(digits.size() - size_t(scale), 1, '.');
    }
    if (neg)
        digits.insert(0, 1, '-');
    return digits;
}

// 2400001 is the Julian day of 17 November 1858, the engine's day 0; day 15018 gives 2415019,
// which is 30 December 1899.
QDate dateOf(int32_t day)
{
    return QDate::fromJulianDay(qint64(day) + 2400001);
}

// Drops the last decimal digit to get milliseconds; the modulo keeps a count of a whole day or
// more within the range QTime accepts.
QTime timeOf(uint32_t units)
{
    return QTime::fromMSecsSinceStartOfDay(int((units / 10) % 86400000u));
}

// The locale's long time format without a time zone part.
QString timeText(const QLocale &loc, QTime t)
{
    QString f = loc.timeFormat(QLocale::LongFormat);
    // In a Qt time format 't' stands for the time zone; a blank left at the end is trimmed off
    // below.
    f.remove(QLatin1Char('t'));
    return loc.toString(t, f.trimmed());
}

} // namespace

// The result keeps only pointers to converters, so codec has to outlive it. Zero capacity makes
// the first appendRow() call grow().
void TResult::reset(const std::vector<TColumnInfo> &columns, const TCharset *codec)
{
    cols_.clear();
    cols_.resize(columns.size());
    for (size_t i = 0; i < columns.size(); ++i) {
        cols_[i].info = columns[i];
        cols_[i].width = widthOf(columns[i].type);
        // Text arrives in the connection's set; a connection without one (NONE) gets every
        // column in its own set.
        const TCharset *own =
            columns[i].charsetId > 0 ? TCharset::forId(columns[i].charsetId) : nullptr;
        cols_[i].codec = own ? own : codec;
    }
    rows_ = 0;
    capacity_ = 0;
}

void TResult::clear()
{
    cols_.clear();
    rows_ = 0;
    capacity_ = 0;
}

// Capacity goes 1024, 2048, 4096 and so on, which spreads the cost of copying over the rows. New
// NULL words are zero, meaning not null, so appendRow() only has to set bits. Text bytes are not
// reserved here because their lengths are unknown; only their end offsets are.
void TResult::grow()
{
    int next = capacity_ < 1024 ? 1024 : capacity_ * 2;
    if (next < capacity_) // overflow of the row count
        throw std::length_error("too many rows");
    for (Column &c : cols_) {
        c.nulls.resize((size_t(next) + 63) / 64, 0);
        if (c.width)
            c.data.resize(size_t(next) * c.width);
        else if (isText(c.info.type))
            c.textEnd.resize(size_t(next));
    }
    capacity_ = next;
}

void TResult::appendRow(const unsigned char *msg, const unsigned *offsets,
                        const unsigned *nullOffsets)
{
    if (rows_ == capacity_)
        grow();
    const size_t row = size_t(rows_);
    for (size_t i = 0; i < cols_.size(); ++i) {
        Column &c = cols_[i];
        int16_t ind;
        memcpy(&ind, msg + nullOffsets[i], sizeof ind);
        const bool null = ind < 0;
        // Row 70 is bit 6 of word 1; isNull() uses the same split.
        if (null)
            c.nulls[row >> 6] |= uint64_t(1) << (row & 63);
        const unsigned char *v = msg + offsets[i];
        if (c.width) {
            // A NULL still takes a slot, as values are found by row number, and the zeros let
            // rawInt64() return 0 without testing for NULL.
            unsigned char *dst = c.data.data() + row * c.width;
            if (null)
                memset(dst, 0, c.width);
            else
                memcpy(dst, v, c.width);
        } else if (isText(c.info.type)) {
            size_t len = 0;
            const unsigned char *bytes = v;
            if (!null) {
                if (c.info.type == TColType::Varchar) {
                    uint16_t l;
                    memcpy(&l, v, sizeof l);
                    len = l;
                    bytes = v + 2;
                } else {
                    len = size_t(c.info.length);
                    // CHAR values come blank padded; the padding is not part of the text.
                    const unsigned char pad = c.info.charsetId == 1 ? 0 : ' ';
                    // Character set 1 is padded with zero bytes, the others with blanks. A value
                    // that is all padding ends up empty.
                    while (len > 0 && bytes[len - 1] == pad)
                        --len;
                }
            }
            // Offsets are 32-bit, so one text column holds at most 4294967295 bytes. A throw here
            // leaves the row half stored and rows_ unchanged; fetchAll() clears the result in that
            // case.
            const size_t end = c.data.size() + len;
            if (end > std::numeric_limits<uint32_t>::max())
                throw std::length_error("text column too large");
            c.data.insert(c.data.end(), bytes, bytes + len);
            // A NULL text adds no bytes and repeats the previous end, which the next row needs as
            // its start.
            c.textEnd[row] = uint32_t(end);
        }
    }
    ++rows_;
}

void TResult::finish()
{
    // The spare capacity after the last row is given back when it is more than a quarter: giving
    // back less would copy the whole result for little.
    const auto trim = [](auto &v) {
        if (v.capacity() - v.size() > v.capacity() / 4)
            v.shrink_to_fit();
    };
    for (Column &c : cols_) {
        c.nulls.resize((size_t(rows_) + 63) / 64);
        if (c.width)
            c.data.resize(size_t(rows_) * c.width);
        c.textEnd.resize(isText(c.info.type) ? size_t(rows_) : 0);
        trim(c.nulls);
        trim(c.data);
        trim(c.textEnd);
    }
    capacity_ = rows_;
}

size_t TResult::bytesUsed() const
{
    size_t n = 0;
    for (const Column &c : cols_)
        n += c.nulls.capacity() * sizeof(uint64_t) + c.data.capacity() +
             c.textEnd.capacity() * sizeof(uint32_t);
    return n;
}

// End offsets of 3, 3 and 8 mean that row 1 is empty and row 2 is bytes 3 to 7. The view points
// into the column's buffer, so use it before the result is filled, trimmed or cleared again.
std::string_view TResult::textBytes(const Column &c, int row) const
{
    const uint32_t begin = row == 0 ? 0 : c.textEnd[size_t(row) - 1];
    const uint32_t end = c.textEnd[size_t(row)];
    return std::string_view(reinterpret_cast<const char *>(c.data.data()) + begin, end - begin);
}

// Scaled columns return the unscaled digits: 12.34 with scale -2 gives 1234. Types that are not
// integers give 0.
int64_t TResult::rawInt64(int row, int col) const
{
    const Column &c = cols_[col];
    switch (c.info.type) {
    case TColType::Smallint:
    case TColType::Numeric16:
        return fixed<int16_t>(c, row);
    case TColType::Integer:
    case TColType::Numeric32:
        return fixed<int32_t>(c, row);
    case TColType::Bigint:
    case TColType::Numeric64:
        return fixed<int64_t>(c, row);
    case TColType::Boolean:
        return fixed<uint8_t>(c, row) ? 1 : 0;
    default:
        return 0;
    }
}

double TResult::asDouble(int row, int col) const
{
    if (isNull(row, col))
        return 0;
    const Column &c = cols_[col];
    switch (c.info.type) {
    case TColType::Double:
        return fixed<double>(c, row);
    case TColType::Float:
        return fixed<float>(c, row);
    case TColType::Smallint:
    case TColType::Integer:
    case TColType::Bigint:
    case TColType::Boolean:
        return double(rawInt64(row, col));
    case TColType::Numeric16:
    case TColType::Numeric32:
    case TColType::Numeric64: {
        const int64_t raw = rawInt64(row, col);
        const int scale = -c.info.scale;
        if (scale <= 0)
            return double(raw) * double(pow10i(-scale));
        // Exactly representable digits divide exactly once; longer ones go through the decimal
        // text so that the result is the nearest double of the exact value.
        if (raw > -(int64_t(1) << 53) && raw < (int64_t(1) << 53) && scale <= 18)
            return double(raw) / double(pow10i(scale));
        return std::strtod(decimalDigits(raw, scale).c_str(), nullptr);
    }
    case TColType::Date:
    case TColType::Time:
    case TColType::Timestamp:
        // asDateTime() sends every type but these three back to asDouble(), so the two never call
        // each other in a loop.
        return asDateTime(row, col);
    case TColType::Varchar:
    case TColType::Char: {
        bool ok = false;
        const QString t = asText(row, col).trimmed();
        // The default locale is tried first, so "1,5" reads as 1.5 where the comma is the decimal
        // point; text it rejects is tried in the C locale, and text that neither accepts counts as
        // 0.
        double v = QLocale().toDouble(t, &ok);
        if (!ok)
            v = QLocale::c().toDouble(t, &ok);
        return ok ? v : 0;
    }
    case TColType::Blob:
    case TColType::Other:
        return 0;
    }
    return 0;
}

int32_t TResult::asInt32(int row, int col) const
{
    if (isNull(row, col))
        return 0;
    const Column &c = cols_[col];
    switch (c.info.type) {
    case TColType::Smallint:
    case TColType::Integer:
    case TColType::Bigint:
    case TColType::Boolean:
        return saturate(rawInt64(row, col));
    case TColType::Varchar:
    case TColType::Char: {
        bool ok = false;
        // Takes whole numbers only: "12.5" gives 0 here, while asInt64() reads it through
        // asDouble() and rounds it to 13.
        const int v = asText(row, col).trimmed().toInt(&ok, 10);
        return ok ? v : 0;
    }
    case TColType::Date:
    case TColType::Time:
    case TColType::Timestamp:
        return saturate(int64_t(std::trunc(asDateTime(row, col))));
    default:
        return roundToInt32(asDouble(row, col));
    }
}

int64_t TResult::asInt64(int row, int col) const
{
    if (isNull(row, col))
        return 0;
    switch (cols_[col].info.type) {
    case TColType::Smallint:
    case TColType::Integer:
    case TColType::Bigint:
    case TColType::Boolean:
        return rawInt64(row, col);
    default:
        break;
    }
    const double v = std::round(asDouble(row, col));
    // The limits are 2^63 as a double, since INT64_MAX has no exact double. The negated test also
    // catches NaN, which gives the minimum, so the cast below gets only values in range.
    if (!(v > -9.2233720368547758e18))
        return std::numeric_limits<int64_t>::min();
    if (!(v < 9.2233720368547758e18))
        return std::numeric_limits<int64_t>::max();
    return int64_t(v);
}

double TResult::asDateTime(int row, int col) const
{
    if (isNull(row, col))
        return 0;
    const Column &c = cols_[col];
    switch (c.info.type) {
    case TColType::Date:
        return double(fixed<int32_t>(c, row) - DayOf18991230);
    case TColType::Time:
        return double(fixed<uint32_t>(c, row)) / TimeUnitsPerDay;
    case TColType::Timestamp: {
        int32_t day;
        uint32_t time;
        // The day is in the first four bytes and the time in the last four. Day 15019 with
        // 216000000 units gives 1 + 0.25 = 1.25.
        memcpy(&day, c.data.data() + size_t(row) * 8, 4);
        memcpy(&time, c.data.data() + size_t(row) * 8 + 4, 4);
        // The whole part is the day and the fraction the time of day also before 30 December
        // 1899 (-1.25 is 29 December, 6:00), so truncating gives the date.
        const double days = double(day - DayOf18991230);
        const double frac = double(time) / TimeUnitsPerDay;
        return days < 0 ? days - frac : days + frac;
    }
    default:
        return asDouble(row, col);
    }
}

QString TResult::asText(int row, int col) const
{
    if (isNull(row, col))
        return QString();
    const Column &c = cols_[col];
    // Texts and integers need no locale (making one for every value costs more than the text).
    switch (c.info.type) {
    case TColType::Varchar:
    case TColType::Char:
        return c.codec ? c.codec->decode(textBytes(c, row))
                       : QString::fromUtf8(textBytes(c, row).data(),
                                           qsizetype(textBytes(c, row).size()));
    case TColType::Smallint:
    case TColType::Integer:
    case TColType::Bigint:
        return QString::number(rawInt64(row, col));
    case TColType::Boolean:
        return rawInt64(row, col) ? QStringLiteral("True") : QStringLiteral("False");
    default:
        break;
    }
    const QLocale loc;
    switch (c.info.type) {
    case TColType::Numeric16:
    case TColType::Numeric32:
    case TColType::Numeric64: {
        // Built from the digits and not from a double, so all 19 digits of a 64-bit value survive.
        QString s = QString::fromStdString(decimalDigits(rawInt64(row, col), -c.info.scale));
        return s.replace(QLatin1Char('.'), loc.decimalPoint());
    }
    case TColType::Float:
        return loc.toString(double(fixed<float>(c, row)), 'g', 7);
    case TColType::Double:
        return loc.toString(fixed<double>(c, row), 'g', 15);
    case TColType::Date:
        return loc.toString(dateOf(fixed<int32_t>(c, row)), QLocale::ShortFormat);
    case TColType::Time:
        return timeText(loc, timeOf(fixed<uint32_t>(c, row)));
    case TColType::Timestamp: {
        int32_t day;
        uint32_t time;
        memcpy(&day, c.data.data() + size_t(row) * 8, 4);
        memcpy(&time, c.data.data() + size_t(row) * 8 + 4, 4);
        QString s = loc.toString(dateOf(day), QLocale::ShortFormat);
        if (time != 0)
            s += QLatin1Char(' ') + timeText(loc, timeOf(time));
        return s;
    }
    default:
        return QString();
    }
}

} // namespace vx::db
