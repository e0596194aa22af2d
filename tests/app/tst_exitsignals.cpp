// The real program ended from outside: SIGTERM and SIGINT are a confirmed exit, so the
// settings are written at the end, the password protected, every other value kept, and the
// password's text in no file the program wrote.
#include "project/ProjectTestUtil.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

// Whether the process blocks the signal (its SigBlk mask in /proc), i.e. its main has begun.
bool blocks(qint64 pid, int sig)
{
    // The file is opened afresh on each call, so polling sees the current mask. If the process is
    // already gone the open fails and the answer is false.
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // The mask is hexadecimal, and signal n is bit n-1. SIGTERM is 15 and SIGINT is 2 on Linux, so
    // a mask of 4002 blocks both: 0x4002 shifted right by 14 or by 1 leaves the lowest bit set.
    // The 7 skips the label "SigBlk:".
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("SigBlk:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (sig - 1)) & 1;
    return false;
}

} // namespace

class TestExitSignals : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;

private slots:
    void endFromOutside_data()
    {
        QTest::addColumn<int>("sig");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }
    void endFromOutside()
    {
        QFETCH(int, sig);
        // A separate directory per signal, home15 and home2, so the second row does not start from
        // settings the first run wrote.
        const QString home = dir_.filePath(QStringLiteral("home%1").arg(sig));
        const QString ini = home + QStringLiteral("/Tarnwick/VX.ini");
        QDir().mkpath(QFileInfo(ini).absolutePath());
        // The password goes in as plain text, and ExportFramesCnt is left out on purpose for the
        // checks below. The quotes around "0;2;" keep the semicolons inside the value.
        QVERIFY(vxtest::writeAll(ini, "[Config]\nRotateStep=7\nPointSize=4\nCol_bg=255\n"
                                      "[DataSource]\nSourceMode=1\nSrcFileName=/db/x.fdb\n"
                                      "IB_User=ANALYST\nIB_Password=Kw9-masterkey\nIB_Role=R\n"
                                      "SelFieldIndexes=\"0;2;\"\n[Other]\nKeep=yes\n"));

        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Qt looks for user settings under this directory on Linux, so the program reads the
        // prepared file and not the real user's.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(home);
        program.start(qEnvironmentVariable("VX_PROGRAM"), {});
        QVERIFY2(program.waitForStarted(60000), qPrintable(program.errorString()));
        // A signal sent before main has blocked it would end the process by the default action,
        // with nothing saved. Once blocked, it stays pending until the program takes it.
        QTRY_VERIFY_WITH_TIMEOUT(blocks(program.processId(), sig), 60000);
        ::kill(pid_t(program.processId()), sig);
        QVERIFY(program.waitForFinished(120000));
        // Death by the signal itself would be reported as CrashExit.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);

        QSettings s(ini, QSettings::IniFormat);
        QCOMPARE(s.value(QStringLiteral("Config/RotateStep")).toInt(), 7);
        QCOMPARE(s.value(QStringLiteral("Config/PointSize")).toInt(), 4);
        QCOMPARE(s.value(QStringLiteral("Config/Col_bg")).toInt(), 255);
        // Absent from the prepared file, so the 72 shows that the program really wrote its
        // settings.
        QCOMPARE(s.value(QStringLiteral("Config/ExportFramesCnt")).toInt(), 72);
        QCOMPARE(s.value(QStringLiteral("DataSource/SrcFileName")).toString(), QStringLiteral("/db/x.fdb"));
        QCOMPARE(s.value(QStringLiteral("DataSource/IB_User")).toString(), QStringLiteral("ANALYST"));
        QCOMPARE(s.value(QStringLiteral("DataSource/IB_Role")).toString(), QStringLiteral("R"));
        QCOMPARE(s.value(QStringLiteral("DataSource/SelFieldIndexes")).toString(), QStringLiteral("0;2;"));
        QCOMPARE(s.value(QStringLiteral("Other/Keep")).toString(), QStringLiteral("yes"));
        QVERIFY(s.value(QStringLiteral("DataSource/IB_Password")).toString().startsWith("vxp1:"));
        // No file the program left has the password's text.
        QDirIterator it(home, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        int files = 0;
        while (it.hasNext()) {
            const QString f = it.next();
            ++files;
            QVERIFY2(!vxtest::readAll(f).contains("masterkey"), qPrintable(f));
        }
        QVERIFY(files >= 2); // the store and the key
    }
};

QTEST_GUILESS_MAIN(TestExitSignals)
#include "tst_exitsignals.moc"
