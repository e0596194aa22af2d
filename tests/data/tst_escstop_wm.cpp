// Esc as the user presses it, under a real window manager (tools/run-with-wm.sh: Xvfb and
// openbox, Qt's xcb platform): the key is typed into the X server by xdotool while a long
// statement runs, and reaches the program through its real windows and input watch.
//   - the SQL dialog's check of a cross join that would count for hours: stopped, the dialog
//     stays open with its text, and the next check on the same connection is accepted;
//   - a load whose query returns billions of rows: stopped while the rows arrive, the previous
//     cloud stays, and the next load on the same connection works.
#include "DbTestUtil.h"
#include "ImportTestUtil.h"

#include "Vxres.h"
#include "app/WorkbookReader.h"
#include "data/TForm_VXSetSql.h"
#include "data/xls/TXLSServer.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using namespace vxtest;

namespace {

// Types Esc into the X server, as the keyboard would, to the window that has the focus.
void typeEscape()
{
    QProcess::startDetached(QStringLiteral("xdotool"), {QStringLiteral("key"),
                                                        QStringLiteral("Escape")});
}

} // namespace

class TestEscStopWm : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup() { TIBQuery::WaitHook = programWait_; }
    void escStopsTheCheckOfTheSqlDialog();
    void escStopsTheFetchOfALoad();

private:
    QTemporaryDir dir_;
    QString db_;
    std::function<bool()> programWait_;
};

void TestEscStopWm::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server with a window manager (tools/run-with-wm.sh)");
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("needs xdotool to type keys into the X server");
    vx::installMessageRouting();
    // The program's own wait for statements and its input watch (the workbook worker is not
    // needed here).
    installWorkbookReader();
    vx::TXLSServer::setReader(QString());
    programWait_ = TIBQuery::WaitHook;
    db_ = dir_.filePath("esc.fdb");
    createDatabase(db_, "UTF8",
                   {"create table N (I integer, S varchar(10))",
                    "execute block as declare i integer = 0; begin while (i < 2000) do begin "
                    "insert into N values (:i, 'n' || :i); i = i + 1; end end"});
}

void TestEscStopWm::escStopsTheCheckOfTheSqlDialog()
{
    TTestUi ui;
    Tdm1 dm;
    bool re = true;
    QVERIFY(dm.Connect(db_, "SYSDBA", re, "", "UTF8", "pw"));
    TForm_VXSetSql dlg(dm);
    const QString slow = "select count(*) from N a cross join N b cross join N c";
    dlg.Setup(slow, {"N"});
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg, 30000));
    // Esc is typed once the statement runs; if it never stops the statement, the wait gives
    // up after two minutes so that the test fails instead of hanging.
    int polls = 0;
    bool typed = false, gaveUp = false;
    QElapsedTimer running;
    TIBQuery::WaitHook = [&] {
        ++polls;
        if (!typed) {
            typed = true;
            running.start();
            typeEscape();
        }
        if (running.elapsed() > 120000) {
            gaveUp = true;
            return false;
        }
        return programWait_();
    };
    // The click comes right after the connect's wait: it reaches the button.
    QTest::mouseClick(dlg.BitBtn_OK, Qt::LeftButton);
    QVERIFY2(typed, qPrintable("the check did not wait: " + ui.messages.value(0).text +
                               QString(" visible %1 result %2").arg(dlg.isVisible()).arg(dlg.result())));
    QVERIFY2(!gaveUp, "Esc did not stop the statement");
    QVERIFY(polls > 0);
    // Stopped: the dialog stays open (the Esc did not close it) with its text, nothing shown.
    QVERIFY(dlg.isVisible());
    QCOMPARE(dlg.RichEdit_SQL->toPlainText(), slow);
    QVERIFY2(ui.messages.isEmpty(), qPrintable(ui.messages.value(0).text));
    // The same connection checks the next text at once: the Esc was spent on the stopped
    // statement, the next one runs.
    TIBQuery::WaitHook = programWait_;
    dlg.RichEdit_SQL->setPlainText("select I from N");
    QTest::mouseClick(dlg.BitBtn_OK, Qt::LeftButton);
    QVERIFY2(ui.messages.isEmpty(), qPrintable(ui.messages.value(0).text));
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
}

void TestEscStopWm::escStopsTheFetchOfALoad()
{
    TTestUi ui;
    TImportWindow w;
    TForm_VXMain &f = w.form;
    QVERIFY(QTest::qWaitForWindowActive(&f, 30000));
    QVERIFY(loadThroughDialog(w, ui, databaseSpec(db_, "select S, I, I * 2, I * 3 from N",
                                                  "1;2;3;")));
    QVERIFY(f.cloud);
    const vx::TXCloud *before = f.cloud.get();
    QCOMPARE(before->PointCount, 2000);
    ui.clear();

    // 8e9 rows: the fetch runs until the user stops it. Esc is typed while the rows arrive
    // (the load's fetch has its progress set); the question to stop is answered yes.
    ui.answers = {vx::Answer::Yes};
    bool typed = false, gaveUp = false;
    QElapsedTimer fetching;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!w.dm.IBQ_Data.OnFetchProgress)
            return;
        if (!typed) {
            typed = true;
            fetching.start();
            QApplication::setActiveWindow(&f);
            typeEscape();
        } else if (fetching.elapsed() > 120000 && !gaveUp) {
            gaveUp = true;
            pressEscape(f); // not stopped by the typed key: end the test
        }
    });
    watch.start();
    QVERIFY(loadThroughDialog(
        w, ui, databaseSpec(db_, "select a.S, a.I, b.I, c.I from N a cross join N b cross join N c",
                            "1;2;3;")));
    watch.stop();
    QVERIFY(typed);
    QVERIFY2(!gaveUp, "Esc did not stop the fetch");
    QCOMPARE(ui.questions.size(), 1); // the question to stop, asked once
    QVERIFY(ui.questions[0].title.endsWith(Vxres::EscapeProcRequestTitle));
    QCOMPARE(f.cloud.get(), before);
    QCOMPARE(f.cloud->PointCount, 2000);
    QVERIFY(!w.dm.IBQ_Data.Active());

    // The connection is usable: the next load reads its records.
    ui.clear();
    QVERIFY(loadThroughDialog(w, ui, databaseSpec(db_, "select S, I, I + 1, I + 2 from N "
                                                       "where I < 500",
                                                  "1;2;3;")));
    QVERIFY(f.cloud);
    QCOMPARE(f.cloud->PointCount, 500);
}

QTEST_MAIN(TestEscStopWm)
#include "tst_escstop_wm.moc"
