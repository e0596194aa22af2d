// Watching a worker process from a test: whether it has ended, and waiting until it has.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QTest>

namespace vxtest {

// Whether a process has ended (a zombie not reaped yet counts as ended).
inline bool processEnded(int pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close < 0 || line.mid(close + 2, 1) == "Z";
}

// Waits until the process has ended; false after 30 s.
inline bool waitEnded(int pid)
{
    QElapsedTimer t;
    t.start();
    while (!processEnded(pid)) {
        if (t.elapsed() > 30000)
            return false;
        QTest::qWait(10);
    }
    return true;
}

} // namespace vxtest
