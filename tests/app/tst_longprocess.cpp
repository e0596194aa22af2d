// The long-process protocol and Esc: a process polls the event loop, Esc posted to the window
// asks the process's question once, Yes stops the process at its next polling point.
#include "support/TestUi.h"
#include "support/WindowCloud.h"

#include "Vxres.h"
#include "app/LongProcess.h"
#include "app/TForm_VXMain.h"

#include <QAction>
#include <QDialog>
#include <QProgressBar>
#include <QWindow>
#include <QtTest>

namespace {

struct Window {
    vxtest::TTestUi ui;
    TForm_VXMain w;
    Window()
    {
        w.resize(900, 700);
        w.show();
        if (!QTest::qWaitForWindowExposed(&w, 30000))
            qFatal("window not exposed");
        vxtest::LoadTestCloud(w, 50, 4);
    }
    // An Esc press as the window system delivers it, handled at the next look at the queue.
    void postEsc()
    {
        QCoreApplication::postEvent(
            w.windowHandle(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    }
};

// Runs a process of `steps` polling points; Esc is posted before the points listed in escAt.
// Returns the number of the polling point at which the process saw the request (-1: none).
int runProcess(Window &t, const QString &question, int steps, const QList<int> &escAt,
               QList<bool> *busySeen = nullptr)
{
    TLongProcess proc(&t.w, QStringLiteral("Чтение данных"), question);
    proc.SetProgressMax(steps);
    for (int i = 0; i < steps; ++i) {
        if (escAt.contains(i))
            t.postEsc();
        if (busySeen)
            *busySeen << (t.w.busy && !t.w.isEnabled() && t.w.ProgressBar_Main->isVisible());
        if (proc.Poll())
            return i;
    }
    return -1;
}

} // namespace

class TestLongProcess : public QObject
{
    Q_OBJECT
private slots:
    void processShowsProgressAndDisablesTheWindow();
    void escYesStopsAtThePollingPoint();
    void escNoLetsTheProcessFinish();
    void secondEscAfterYesAsksNothing();
    void escWithoutProcessAsksNothing();
    void escInAQuestionOfTheProcessIsThatQuestions();
    void questionKeepsTheLastProcessText();
};

void TestLongProcess::processShowsProgressAndDisablesTheWindow()
{
    Window t;
    {
        TLongProcess proc(&t.w, QStringLiteral("Чтение данных"), Vxres::EscapeRequest);
        QVERIFY(t.w.busy);
        QVERIFY(!t.w.cancelRequested);
        QVERIFY(!t.w.isEnabled());
        QVERIFY(!t.w.AGoStop->isEnabled()); // the commands that need data
        QCOMPARE(t.w.StatusText(0), QStringLiteral("Чтение данных..."));
        QVERIFY(!t.w.ProgressBar_Main->isVisible());
        proc.SetProgressMax(4);
        QVERIFY(t.w.ProgressBar_Main->isVisible());
        QCOMPARE(t.w.ProgressBar_Main->maximum(), 4);
        QCOMPARE(t.w.ProgressBar_Main->value(), 0);
        for (int i = 1; i <= 3; ++i) {
            QVERIFY(!proc.Poll());
            QCOMPARE(t.w.ProgressBar_Main->value(), i);
        }
    }
    // Ended: flags cleared, bar hidden and back to 0..100, window enabled.
    QVERIFY(!t.w.busy);
    QVERIFY(!t.w.cancelRequested);
    QVERIFY(t.w.isEnabled());
    QVERIFY(!t.w.ProgressBar_Main->isVisible());
    QCOMPARE(t.w.ProgressBar_Main->maximum(), 100);
    QVERIFY(t.ui.questions.isEmpty());
}

void TestLongProcess::escYesStopsAtThePollingPoint()
{
    Window t;
    t.ui.answers = {vx::Answer::Yes};
    bool askedWhileBusy = false;
    t.ui.onQuestion = [&](const vxtest::Asked &) {
        askedWhileBusy = t.w.busy && !t.w.cancelRequested;
    };
    const QString question = QStringLiteral("Прервать загрузку данных?");
    QCOMPARE(runProcess(t, question, 10, {4}), 4);
    QCOMPARE(t.ui.questions.size(), 1);
    QCOMPARE(t.ui.questions[0].text, question);
    QCOMPARE(t.ui.questions[0].title, QStringLiteral("VX - Прерывание процесса"));
    QCOMPARE(int(t.ui.questions[0].buttons), int(vx::Buttons::YesNo));
    QVERIFY(askedWhileBusy);
    QVERIFY(t.ui.messages.isEmpty()); // stopped without a message
    QVERIFY(!t.w.busy && !t.w.cancelRequested && t.w.isEnabled());
}

void TestLongProcess::escNoLetsTheProcessFinish()
{
    Window t;
    t.ui.answers = {vx::Answer::No, vx::Answer::No};
    QList<bool> seen;
    QCOMPARE(runProcess(t, Vxres::EscapeRequest, 6, {1, 3}, &seen), -1);
    QCOMPARE(t.ui.questions.size(), 2); // No changes nothing: a later Esc asks again
    QCOMPARE(seen, QList<bool>(6, true));
}

void TestLongProcess::secondEscAfterYesAsksNothing()
{
    Window t;
    t.ui.answers = {vx::Answer::Yes};
    // Two presses before one polling point: the first asks, the second sees the request set.
    {
        TLongProcess proc(&t.w, QStringLiteral("Экспорт"),
                          QStringLiteral("Прервать процесс экспорта?"));
        proc.SetProgressMax(3);
        t.postEsc();
        t.postEsc();
        QVERIFY(proc.Poll());
        QCOMPARE(t.ui.questions.size(), 1);
        QCOMPARE(t.ui.questions[0].text, QStringLiteral("Прервать процесс экспорта?"));
    }
    QVERIFY(!t.w.cancelRequested);
}

void TestLongProcess::escWithoutProcessAsksNothing()
{
    Window t;
    t.postEsc();
    QApplication::processEvents();
    QTest::keyClick(t.w.windowHandle(), Qt::Key_Escape);
    QVERIFY(t.ui.questions.isEmpty());
    QVERIFY(!t.w.cancelRequested);
}

void TestLongProcess::escInAQuestionOfTheProcessIsThatQuestions()
{
    // A process asks something in a modal box (say, whether to go on after a bad cell); Esc
    // there answers that box and does not ask to stop the process on top of it.
    Window t;
    t.ui.answers = {vx::Answer::Yes};
    TLongProcess proc(&t.w, QStringLiteral("Чтение данных"), Vxres::BreakLoadData);
    proc.SetProgressMax(3);
    QDialog box;
    box.setWindowModality(Qt::ApplicationModal);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box, 30000));
    QTest::keyClick(box.windowHandle(), Qt::Key_Escape);
    QVERIFY(!box.isVisible()); // Esc went on to the box
    QVERIFY(t.ui.questions.isEmpty());
    QVERIFY(!proc.Poll());
    // Back in the process, Esc asks as before.
    t.postEsc();
    QVERIFY(proc.Poll());
    QCOMPARE(t.ui.questions.size(), 1);
}

void TestLongProcess::questionKeepsTheLastProcessText()
{
    Window t;
    QCOMPARE(t.w.escQuestion, QStringLiteral("Прервать процесс?"));
    runProcess(t, QStringLiteral("Прервать загрузку данных?"), 1, {});
    QCOMPARE(t.w.escQuestion, QStringLiteral("Прервать загрузку данных?"));
    // A process without a question of its own asks the last one.
    t.ui.answers = {vx::Answer::Yes};
    QCOMPARE(runProcess(t, QString(), 3, {0}), 0);
    QCOMPARE(t.ui.questions[0].text, QStringLiteral("Прервать загрузку данных?"));
}

QTEST_MAIN(TestLongProcess)
#include "tst_longprocess.moc"
