// SIGTERM and SIGINT after the Firebird client has been used: the client installs its own
// handlers at its first attach, yet both signals still reach the program's exit on the event loop.
#include "app/ExitSignals.h"
#include "data/DbTestUtil.h"
#include "data/db/Tdm1.h"

#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <unistd.h>

class TestExitSignalsClient : public QObject
{
    Q_OBJECT

private slots:
    void afterTheClientAttached_data()
    {
        QTest::addColumn<int>("sig");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }
    void afterTheClientAttached()
    {
        QFETCH(int, sig);
        int exits = 0;
        TExitSignals watch([&exits] { ++exits; });
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString db = dir.filePath("exit.fdb");
        vxtest::createDatabase(db, "UTF8", {"create table T (A integer)"});
        Tdm1 dm;
        bool reconnect = true;
        QVERIFY(dm.Connect(db, "SYSDBA", reconnect, "", "UTF8", "x"));
        // The client's own handler is in place now; the signal must still be the program's.
        struct sigaction current {};
        QCOMPARE(sigaction(sig, nullptr, &current), 0);
        QVERIFY(current.sa_handler != SIG_DFL);
        ::kill(::getpid(), sig);
        QTRY_COMPARE_WITH_TIMEOUT(exits, 1, 30000);
        QVERIFY(dm.IBDatabase1.Connected());
        dm.IBDatabase1.Close();
    }
};

// As the program does: the signals are blocked first thing in main, before any thread starts
// (the test library's watchdog thread included).
int main(int argc, char **argv)
{
    if (!TExitSignals::Block())
        return 1;
    QCoreApplication app(argc, argv);
    TestExitSignalsClient test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_exitsignals_client.moc"
