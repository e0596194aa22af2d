/*
 * Maps a database column to a field kind in two stages: the storage type picks a type name, and a
 * table lookup of that name gives the kind. Because the kind is derived from the name alone, the
 * two cannot disagree for a column. Stored codes and sheet headers reach a kind without the table.
 * Whatever is not recognised ends as Unusable.
 */
#include "data/import/FieldKind.h"

#include "data/db/DbResult.h"

namespace vx {

TFieldKind fieldKindFromCode(int code)
{
    // The range test must precede the cast: the enum is eight bits wide, so 256 would wrap to 0
    // and pass as ShortInteger. A kind added after Decimal needs the upper limit raised.
    if (code < -1 || code > 5)
        return TFieldKind::Unusable;
    return TFieldKind(code);
}

TFieldKind fieldKindOfType(const QString &typeName)
{
    static const struct {
        const char *name;
        TFieldKind kind;
    } table[] = {
        {"Smallint", TFieldKind::ShortInteger}, {"Word", TFieldKind::ShortInteger},
        {"Boolean", TFieldKind::ShortInteger},  {"Largeint", TFieldKind::ShortInteger},
        {"Integer", TFieldKind::Integer},       {"Date", TFieldKind::DateTime},
        {"Time", TFieldKind::DateTime},         {"DateTime", TFieldKind::DateTime},
        {"String", TFieldKind::Text},           {"FixedChar", TFieldKind::Text},
        {"WideString", TFieldKind::Text},       {"Float", TFieldKind::Float},
        {"Currency", TFieldKind::Decimal},      {"Decimal", TFieldKind::Decimal},
    };
    for (const auto &t : table)
        if (typeName == QLatin1String(t.name))
            return t.kind;
    return TFieldKind::Unusable;
}

bool isTextFieldType(const QString &typeName)
{
    return fieldKindOfType(typeName) == TFieldKind::Text;
}

namespace {

// The type name of a column's storage type. NUMERIC and DECIMAL with more than four decimal
// places are shown and read as floating point.
QString typeNameOf(const db::TColumnInfo &c)
{
    using db::TColType;
    switch (c.type) {
    case TColType::Varchar:
    case TColType::Char:
        return QStringLiteral("String");
    case TColType::Smallint:
        return QStringLiteral("Smallint");
    case TColType::Integer:
        return QStringLiteral("Integer");
    case TColType::Bigint:
        return QStringLiteral("Largeint");
    case TColType::Float:
    case TColType::Double:
        return QStringLiteral("Float");
    case TColType::Numeric16:
        return QStringLiteral("Decimal");
    case TColType::Numeric32:
    case TColType::Numeric64:
        // The scale is negative for decimal places: -2 gives 2 <= 4 and "Decimal", while -6 gives
        // "Float", and the kind follows the name.
        return -c.scale <= 4 ? QStringLiteral("Decimal") : QStringLiteral("Float");
    case TColType::Date:
        return QStringLiteral("Date");
    case TColType::Time:
        return QStringLiteral("Time");
    case TColType::Timestamp:
        return QStringLiteral("DateTime");
    case TColType::Boolean:
        return QStringLiteral("Boolean");
    // These leave the switch without a name, which matches no table entry, so the column becomes
    // Unusable.
    case TColType::Blob:
    case TColType::Other:
        break;
    }
    return QString();
}

} // namespace

TFieldType fieldTypeOfColumn(const db::TColumnInfo &column)
{
    TFieldType t;
    t.name = typeNameOf(column);
    t.kind = fieldKindOfType(t.name);
    return t;
}

TFieldKind sheetColumnKind(bool headerEmpty)
{
    return headerEmpty ? TFieldKind::Unusable : TFieldKind::ShortInteger;
}

bool rankedByDefault(TFieldKind kind)
{
    // A Bigint column is not ranked, since "Largeint" maps to ShortInteger.
    return kind == TFieldKind::Integer || kind == TFieldKind::DateTime || kind == TFieldKind::Text;
}

} // namespace vx
