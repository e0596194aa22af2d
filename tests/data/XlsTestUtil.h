// Helpers of the spreadsheet tests: the workbooks written by make_xls.py with python3-xlwt, and
// byte-level surgery on a workbook image to make malformed files.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>

#include "XlsExercise.h"

namespace vxtest {

inline QString xlsScript()
{
    return qEnvironmentVariable("VX_SOURCE_DIR") + QStringLiteral("/tests/data/make_xls.py");
}

// Writes every fixture workbook into dir; false (with the script's output) on failure.
inline bool makeXlsFixtures(const QString &dir, QString *error = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("/usr/bin/python3"), {xlsScript(), dir});
    const bool ok =
        p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!ok && error)
        *error = QString::fromLocal8Bit(p.readAll());
    return ok;
}

inline QByteArray readBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

inline quint32 getU32(const QByteArray &b, qsizetype at)
{
    const auto *p = reinterpret_cast<const unsigned char *>(b.constData() + at);
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}

inline void putU32(QByteArray &b, qsizetype at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}

inline void putU16(QByteArray &b, qsizetype at, quint16 v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}

// Offset of the first BIFF record of the given type and size in the image (searched after the
// compound-file header), or -1.
inline qsizetype findRecord(const QByteArray &b, quint16 type, quint16 size)
{
    QByteArray head(4, 0);
    putU16(head, 0, type);
    putU16(head, 2, size);
    return b.indexOf(head, 512);
}

// Offset of the directory entry named name (UTF-16), or -1.
inline qsizetype findDirEntry(const QByteArray &b, const QString &name)
{
    QByteArray utf16;
    for (QChar c : name) {
        utf16.append(char(c.unicode() & 0xFF));
        utf16.append(char(c.unicode() >> 8));
    }
    return b.indexOf(utf16, 512);
}

} // namespace vxtest
