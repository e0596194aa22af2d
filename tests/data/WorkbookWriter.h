// Workbooks for the import tests, written by write_xls.py (python3-xlwt) from a table of cells.
#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <initializer_list>

namespace vxtest {

// A row of cells of a workbook to write, a table of such rows, and the empty cell.
inline QJsonArray row(std::initializer_list<QJsonValue> cells)
{
    QJsonArray a;
    for (const QJsonValue &v : cells)
        a.append(v);
    return a;
}

inline QJsonArray table(std::initializer_list<QJsonArray> rows)
{
    QJsonArray a;
    for (const QJsonArray &r : rows)
        a.append(r);
    return a;
}

inline const QJsonValue empty = QJsonValue(QJsonValue::Null);

inline QString writeXlsScript()
{
    return qEnvironmentVariable("VX_SOURCE_DIR") + QStringLiteral("/tests/data/write_xls.py");
}

inline bool runPython(const QStringList &args, const QByteArray &input, QString *error)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("/usr/bin/python3"), args);
    if (!p.waitForStarted(30000))
        return false;
    p.write(input);
    p.closeWriteChannel();
    const bool ok =
        p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!ok && error)
        *error = QString::fromLocal8Bit(p.readAll());
    return ok;
}

// Writes a workbook whose first sheet holds rows (arrays of cells: null, number, text, or
// {"date": "YYYY-MM-DD"}) starting at the 0-based row r0 and column c0.
inline bool writeWorkbook(const QString &path, const QJsonArray &rows, int r0 = 0, int c0 = 0,
                          QString *error = nullptr)
{
    QJsonObject spec{{"row", r0}, {"col", c0}, {"rows", rows}};
    return runPython({writeXlsScript(), path}, QJsonDocument(spec).toJson(), error);
}

} // namespace vxtest
