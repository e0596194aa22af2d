/*
 * Decides whether a table or field name may stand bare in an SQL statement and quotes it where it
 * may not. sqlName relies on isPlainSqlName, which checks the characters first and looks the name
 * up among the reserved words last. The word set is the only shared state, and it is only read
 * once built.
 */
#include "SqlNames.h"

#include <QSet>

namespace vx::db {

namespace {

// The reserved words of Firebird 3 (a name among them must be quoted to name a table or field).
const QSet<QString> &reservedWords()
{
    // Built on the first call and shared by later ones; the language makes this initialisation
    // safe between threads.
    static const QSet<QString> words = [] {
        QSet<QString> w;
        // Entries must be in upper case: the lookup is case-sensitive and sees only names that
        // passed the upper-case check.
        for (const char *s :
             {"ADD", "ADMIN", "ALL", "ALTER", "AND", "ANY", "AS", "AT", "AVG", "BEGIN", "BETWEEN",
              "BIGINT", "BIT_LENGTH", "BLOB", "BOOLEAN", "BOTH", "BY", "CASE", "CAST", "CHAR",
              "CHAR_LENGTH", "CHARACTER", "CHARACTER_LENGTH", "CHECK", "CLOSE", "COLLATE",
              "COLUMN", "COMMIT", "CONNECT", "CONSTRAINT", "CORR", "COUNT", "COVAR_POP",
              "COVAR_SAMP", "CREATE", "CROSS", "CURRENT", "CURRENT_CONNECTION", "CURRENT_DATE",
              "CURRENT_ROLE", "CURRENT_TIME", "CURRENT_TIMESTAMP", "CURRENT_TRANSACTION",
              "CURRENT_USER", "CURSOR", "DATE", "DAY", "DEC", "DECIMAL", "DECLARE", "DEFAULT",
              "DELETE", "DELETING", "DETERMINISTIC", "DISCONNECT", "DISTINCT", "DOUBLE", "DROP",
              "ELSE", "END", "ESCAPE", "EXECUTE", "EXISTS", "EXTERNAL", "EXTRACT", "FALSE",
              "FETCH", "FILTER", "FLOAT", "FOR", "FOREIGN", "FROM", "FULL", "FUNCTION", "GDSCODE",
              "GLOBAL", "GRANT", "GROUP", "HAVING", "HOUR", "IN", "INDEX", "INNER", "INSENSITIVE",
              "INSERT", "INSERTING", "INT", "INTEGER", "INTO", "IS", "JOIN", "LEADING", "LEFT",
              "LIKE", "LONG", "LOWER", "MAX", "MERGE", "MIN", "MINUTE", "MONTH", "NATIONAL",
              "NATURAL", "NCHAR", "NO", "NOT", "NULL", "NUMERIC", "OCTET_LENGTH", "OF", "OFFSET",
              "ON", "ONLY", "OPEN", "OR", "ORDER", "OUTER", "OVER", "PARAMETER", "PLAN",
              "POSITION", "POST_EVENT", "PRECISION", "PRIMARY", "PROCEDURE", "RDB$DB_KEY",
              "RDB$RECORD_VERSION", "REAL", "RECORD_VERSION", "RECREATE", "RECURSIVE",
              "REFERENCES", "REGR_AVGX", "REGR_AVGY", "REGR_COUNT", "REGR_INTERCEPT", "REGR_R2",
              "REGR_SLOPE", "REGR_SXX", "REGR_SXY", "REGR_SYY", "RELEASE", "RETURN",
              "RETURNING_VALUES", "RETURNS", "REVOKE", "RIGHT", "ROLLBACK", "ROW", "ROW_COUNT",
              "ROWS", "SAVEPOINT", "SCROLL", "SECOND", "SELECT", "SENSITIVE", "SET", "SIMILAR",
              "SMALLINT", "SOME", "SQLCODE", "SQLSTATE", "START", "STDDEV_POP", "STDDEV_SAMP",
              "SUM", "TABLE", "THEN", "TIME", "TIMESTAMP", "TO", "TRAILING", "TRIGGER", "TRIM",
              "TRUE", "UNION", "UNIQUE", "UNKNOWN", "UPDATE", "UPDATING", "UPPER", "USER",
              "USING", "VALUE", "VALUES", "VAR_POP", "VAR_SAMP", "VARCHAR", "VARIABLE",
              "VARYING", "VIEW", "WHEN", "WHERE", "WHILE", "WITH", "YEAR"})
            w.insert(QString::fromLatin1(s));
        return w;
    }();
    return words;
}

// ASCII letters only, so a name with "Ä" counts as not plain and gets quoted.
bool isUpperLetter(QChar c)
{
    return c >= QLatin1Char('A') && c <= QLatin1Char('Z');
}

} // namespace

bool isPlainSqlName(const QString &name)
{
    // The empty test comes first because front() needs at least one character. A leading digit,
    // "_" or "$" is refused here, though the loop below accepts them later in the name.
    if (name.isEmpty() || !isUpperLetter(name.front()))
        return false;
    for (QChar c : name) {
        if (!isUpperLetter(c) && !(c >= QLatin1Char('0') && c <= QLatin1Char('9')) &&
            c != QLatin1Char('_') && c != QLatin1Char('$'))
            return false;
    }
    // The whole name is compared: ORDER is refused, ORDERS is plain.
    return !reservedWords().contains(name);
}

QString sqlName(const QString &name)
{
    if (isPlainSqlName(name))
        return name;
    QString inner = name;
    // Doubling comes before the outer quotes are added, or those would be doubled too: A"B becomes
    // "A""B". Pass raw names only, since an already quoted name is not plain and would be quoted
    // again.
    inner.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

} // namespace vx::db
