// The description of the current data source: which kind of source, its file, the database
// connection values, the SQL text of the data query and the fields chosen. The main window holds
// one; the data-source dialog writes it on OK; the settings store and project files persist it.
#pragma once

#include <QString>
#include <cstdint>

struct TDataSourceSpec {
    // 0 spreadsheet workbook ("MS Excel"), 1 database ("InterBase").
    std::uint8_t SourceMode = 0;
    // Path of the workbook or database file, without blanks at both ends.
    QString SrcFileName;
    // Database user name, as typed.
    QString IB_User = QStringLiteral("SYSDBA");
    // Database password without blanks at both ends. Held in clear only here, in memory: never
    // logged or shown; the settings store and project files keep it protected.
    QString IB_Password;
    // Connection character set and SQL role (the role may be empty).
    QString IB_Charset = QStringLiteral("WIN1251");
    QString IB_Role;
    // SQL text of the data query with its line breaks; for a workbook the text last edited.
    QString IB_Sql;
    // Item index of the name field in the dialog's name box; -1 when none was selected.
    std::int32_t MainFieldIndex = 0;
    // The analysis fields (indexes into the field kind list), each followed by ";": "1;2;4;".
    QString SelFieldIndexes;
};
