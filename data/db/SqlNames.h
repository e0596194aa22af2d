// Names of tables and fields as they go into an SQL statement.
#pragma once

#include <QString>

namespace vx::db {

// True when the server reads `name` unquoted as that very name: a regular identifier in upper
// case (a letter, then letters, digits, "_" or "$") that is not a reserved word.
bool isPlainSqlName(const QString &name);

// The name as it must be written in a statement: unchanged when it is plain, otherwise in double
// quotes with every inner double quote doubled (a lower-case name, spaces, a reserved word).
QString sqlName(const QString &name);

} // namespace vx::db
