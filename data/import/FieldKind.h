// The kind of a source field: how its values are read into the cloud. One type for the database,
// the sheet, the field lists, the import and the ranking list, and one place (FieldKind.cpp)
// that maps a column type to its kind and the type name the program shows.
//
// The numeric codes are those kept in the program's files and settings (field indexes are
// positions in the list of kinds): -1 unusable, 0 short integer, 1 integer, 2 date or time,
// 3 text, 4 floating point, 5 fixed-point decimal.
#pragma once

#include <QList>
#include <QString>
#include <cstdint>

namespace vx {

namespace db {
struct TColumnInfo;
} // namespace db

enum class TFieldKind : std::int8_t {
    Unusable = -1,    // binary, text blob, array and the like: the field is not listed
    ShortInteger = 0, // "Smallint", "Word", "Boolean", "Largeint"; every usable sheet column
    Integer = 1,      // "Integer"
    DateTime = 2,     // "Date", "Time", "DateTime"
    Text = 3,         // "String", "FixedChar", "WideString"
    Float = 4,        // "Float"
    Decimal = 5,      // "Currency", "Decimal"
};

// The kind of every field of a source, in the source's order.
using TFieldKinds = QList<TFieldKind>;

constexpr int fieldKindCode(TFieldKind kind)
{
    return int(kind);
}
// The kind of a stored code; a code outside -1 .. 5 is unusable.
TFieldKind fieldKindFromCode(int code);

// The type name shown for a database column ("String", "Integer", ...; "" for BLOBs and
// arrays) and its kind.
struct TFieldType {
    QString name;
    TFieldKind kind = TFieldKind::Unusable;
};
TFieldType fieldTypeOfColumn(const db::TColumnInfo &column);

// The kind of a shown type name (exact spelling; any other name is unusable).
TFieldKind fieldKindOfType(const QString &typeName);
// Whether a type name is one of the text types.
bool isTextFieldType(const QString &typeName);

// The kind of a sheet column: usable when its header cell holds a text.
TFieldKind sheetColumnKind(bool headerEmpty);

// Whether a database parameter of this kind is projected by its ranks after a load: integers,
// dates and times, and texts (whose values are their codes).
bool rankedByDefault(TFieldKind kind);

} // namespace vx
