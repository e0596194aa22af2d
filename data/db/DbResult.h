// A query result held on the client, column by column: every column keeps its values in one
// flat array of its native width (or one byte buffer with offsets for text) and a NULL bit set.
// The result is filled once, forward, and then read at random by row.
#pragma once

#include "data/db/DbCharset.h"

#include <QString>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace vx::db {

// Storage types of a column, derived from the engine's SQL type, subtype and scale.
enum class TColType : uint8_t {
    Varchar,   // VARCHAR
    Char,      // CHAR (blank padded by the engine)
    Smallint,  // 16-bit integer, scale 0
    Integer,   // 32-bit integer, scale 0
    Bigint,    // 64-bit integer, scale 0
    Float,     // 32-bit float
    Double,    // 64-bit float
    Numeric16, // NUMERIC/DECIMAL stored as 16-bit integer with a scale
    Numeric32, // ... stored as 32-bit integer
    Numeric64, // ... stored as 64-bit integer
    Date,      // days since 17 November 1858
    Time,      // 1/10000 s since midnight
    Timestamp, // date and time
    Boolean,   // BOOLEAN (one byte)
    Blob,      // any BLOB: only NULL is kept
    Other      // arrays and types unknown here: not a field of the result, only NULL kept
};

struct TColumnInfo {
    QString name;      // name in the result: the alias or the column name
    QString fieldName; // the underlying column name (empty for expressions)
    QString relation;  // the table the column comes from (empty for expressions)
    TColType type = TColType::Integer;
    int sqlType = 0;   // engine SQL type without the nullable bit
    int subType = 0;   // BLOB subtype
    int scale = 0;     // negative for NUMERIC/DECIMAL
    int length = 0;    // bytes in the engine's message
    int charsetId = 0; // character set of text columns
};

class TResult
{
public:
    int rowCount() const { return rows_; }
    int columnCount() const { return int(cols_.size()); }
    const TColumnInfo &info(int col) const { return cols_[col].info; }

    bool isNull(int row, int col) const
    {
        const Column &c = cols_[col];
        return (c.nulls[size_t(row) >> 6] >> (unsigned(row) & 63)) & 1;
    }
    // Readings of one value; a NULL reads as empty text and zero.
    QString asText(int row, int col) const;
    // The bytes of a text value as stored (empty for NULL and for columns that are no text).
    std::string_view textView(int row, int col) const
    {
        const Column &c = cols_[col];
        return c.textEnd.empty() ? std::string_view() : textBytes(c, row);
    }
    int32_t asInt32(int row, int col) const;
    // An integer column (SMALLINT, INTEGER, BIGINT, BOOLEAN) whole, as 64 bits; any other
    // column its value rounded to the nearest integer within the 64-bit range.
    int64_t asInt64(int row, int col) const;
    double asDouble(int row, int col) const;
    // Days since 30 December 1899 with the time of day as the fraction (for days before it,
    // the fraction is subtracted: the whole part stays the day).
    double asDateTime(int row, int col) const;
    // Exact value of an integer or scaled integer column (unscaled digits), for lossless reading.
    int64_t rawInt64(int row, int col) const;

    // Bytes held by the stored values (capacity of the arrays), for measurements.
    size_t bytesUsed() const;

    // --- Filling (used by the statement) ---
    void reset(const std::vector<TColumnInfo> &columns, const TCharset *codec);
    void clear();
    // Appends one row from an engine message buffer; offsets/null offsets per column.
    void appendRow(const unsigned char *msg, const unsigned *offsets, const unsigned *nullOffsets);
    // Gives back the spare capacity after the last row.
    void finish();

private:
    struct Column {
        TColumnInfo info;
        std::vector<uint64_t> nulls;     // bit per row
        std::vector<unsigned char> data; // fixed-width values, row after row
        std::vector<uint32_t> textEnd;   // text: end offset of each row's bytes in data
        const TCharset *codec = nullptr; // text: decoder of its bytes
        unsigned width = 0;              // bytes per value for fixed-width columns
    };
    template <typename T> T fixed(const Column &c, int row) const
    {
        T v;
        memcpy(&v, c.data.data() + size_t(row) * sizeof(T), sizeof(T));
        return v;
    }
    std::string_view textBytes(const Column &c, int row) const;

    void grow();

    std::vector<Column> cols_;
    int rows_ = 0;
    int capacity_ = 0;
};

} // namespace vx::db
