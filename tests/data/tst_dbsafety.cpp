// The user's statement cannot change data, and a long one stops at once: the data module's
// read-only transaction, and statements run on a thread of their own while the caller waits and
// may cancel them on the server (embedded engine, a database made by the test).
#include "DbTestUtil.h"
#include "support/TestUi.h"

#include "Vxres.h"
#include "data/TForm_VXSetSql.h"
#include "data/db/Tdm1.h"
#include "engine/XStorage.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

class TestDbSafety : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup() { TIBQuery::WaitHook = nullptr; }
    void writesAreRefused_data();
    void writesAreRefused();
    void longStatementsStop_data();
    void longStatementsStop();
    void okCheckOfTheSqlDialogStops();
    void fetchStopsBeforeMemoryRunsOut();

private:
    void connect(Tdm1 &dm)
    {
        bool re = true;
        QVERIFY(dm.Connect(db_, "SYSDBA", re, "", "UTF8", "pw"));
    }
    // The rows of N and the sum of its values: what a write would change.
    void expectUnchanged(Tdm1 &dm)
    {
        dm.IBQ_Data.SetSQL("select count(*), sum(I) from N");
        QVERIFY(dm.ReopenQuery(dm.IBQ_Data));
        QCOMPARE(dm.IBQ_Data.Fields(0).AsInteger(), 2000);
        QCOMPARE(dm.IBQ_Data.Fields(1).AsInteger(), 1999 * 2000 / 2);
    }

    QTemporaryDir dir_;
    QString db_;
};

void TestDbSafety::initTestCase()
{
    vx::installMessageRouting();
    db_ = dir_.filePath("safety.fdb");
    vxtest::createDatabase(
        db_, "UTF8",
        {"create table N (I integer)",
         "execute block as declare i integer = 0; begin while (i < 2000) do begin "
         "insert into N values (:i); i = i + 1; end end",
         "create sequence G",
         "create procedure WIPE returns (K integer) as begin delete from N; K = 1; suspend; end"});
}

void TestDbSafety::writesAreRefused_data()
{
    QTest::addColumn<QString>("sql");
    QTest::newRow("execute block that deletes and returns rows")
        << "execute block returns (K integer) as begin delete from N; K = 1; suspend; end";
    QTest::newRow("autonomous transaction")
        << "execute block returns (K integer) as begin in autonomous transaction do "
           "delete from N; K = 1; suspend; end";
    QTest::newRow("selectable procedure with side effects") << "select K from WIPE";
}

void TestDbSafety::writesAreRefused()
{
    QFETCH(QString, sql);
    vxtest::TTestUi ui;
    Tdm1 dm;
    connect(dm);
    dm.IBQ_Data.SetSQL(sql);
    QVERIFY(!dm.ReopenQuery(dm.IBQ_Data));
    QCOMPARE(ui.messages.size(), 1);
    QVERIFY2(ui.messages[0].text.startsWith(Vxres::SQLExecError + "\n\n"),
             qPrintable(ui.messages[0].text));
    QVERIFY2(ui.messages[0].text.contains("read-only transaction"),
             qPrintable(ui.messages[0].text));
    expectUnchanged(dm);
}

void TestDbSafety::longStatementsStop_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("polls"); // the wait's answer turns to "stop" at this call
    // 8e9 combinations to count before the first row: the server works, nothing is fetched.
    QTest::newRow("cross join counted on the server")
        << "select count(*) from N a cross join N b cross join N c" << 5;
    // 4e6 rows fetched to the client, stopped while they arrive.
    QTest::newRow("fetch of millions of rows") << "select a.I, b.I from N a cross join N b" << 3;
}

void TestDbSafety::longStatementsStop()
{
    QFETCH(QString, sql);
    QFETCH(int, polls);
    vxtest::TTestUi ui;
    Tdm1 dm;
    connect(dm);
    int calls = 0, lastCount = -1;
    dm.IBQ_Data.SetSQL(sql);
    dm.IBQ_Data.OnFetchProgress = [&](int fetched) {
        lastCount = fetched;
        return ++calls < polls;
    };
    dm.ReopenQuery(dm.IBQ_Data);
    dm.IBQ_Data.OnFetchProgress = nullptr;
    QCOMPARE(calls, polls);
    QVERIFY(!dm.IBQ_Data.Active());
    QVERIFY2(ui.messages.isEmpty(), qPrintable(ui.messages.value(0).text));
    QVERIFY(lastCount < 4000000);
    // The connection is usable afterwards.
    expectUnchanged(dm);
    QVERIFY(ui.messages.isEmpty());
}

void TestDbSafety::okCheckOfTheSqlDialogStops()
{
    vxtest::TTestUi ui;
    Tdm1 dm;
    connect(dm);
    TForm_VXSetSql dlg(dm);
    const QString slow = "select count(*) from N a cross join N b cross join N c";
    dlg.Setup(slow, {"N"});
    dlg.show();
    int calls = 0;
    TIBQuery::WaitHook = [&] { return ++calls < 5; };
    QTest::mouseClick(dlg.BitBtn_OK, Qt::LeftButton);
    // Stopped: the dialog stays open with the text as it was and nothing to report.
    QCOMPARE(calls, 5);
    QVERIFY(dlg.isVisible());
    QCOMPARE(dlg.RichEdit_SQL->toPlainText(), slow);
    QVERIFY(ui.messages.isEmpty());
    // The same connection checks the next text.
    dlg.RichEdit_SQL->setPlainText("select I from N");
    QTest::mouseClick(dlg.BitBtn_OK, Qt::LeftButton);
    QVERIFY2(ui.messages.isEmpty(), qPrintable(ui.messages.value(0).text));
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
}

void TestDbSafety::fetchStopsBeforeMemoryRunsOut()
{
    // A machine with 1 MiB free: the fetch of 4e6 rows stops with its message instead of taking
    // the memory the cloud needs; the connection stays usable.
    vxtest::TTestUi ui;
    Tdm1 dm;
    connect(dm);
    dm.IBQ_Data.SetSQL("select a.I, b.I from N a cross join N b");
    dm.IBQ_Data.OnFetchProgress = [](int) { return true; };
    auto previous = vx::SetMemoryProbe([] { return std::uint64_t(1) << 20; });
    QVERIFY(!dm.ReopenQuery(dm.IBQ_Data));
    vx::SetMemoryProbe(previous);
    dm.IBQ_Data.OnFetchProgress = nullptr;
    QVERIFY(!dm.IBQ_Data.Active());
    QCOMPARE(ui.messages.size(), 1);
    QCOMPARE(ui.messages[0].text, Vxres::SQLExecError + "\n\n" + Vxres::QueryResultTooLarge);
    ui.clear();
    expectUnchanged(dm);
    QVERIFY(ui.messages.isEmpty());
}

QTEST_MAIN(TestDbSafety)
#include "tst_dbsafety.moc"
