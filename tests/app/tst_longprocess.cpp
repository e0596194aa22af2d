// The long-process protocol and Esc: a process polls the event loop by time, Esc posted to the
// window asks the process's question once, Yes stops the process at its next pass of the event
// loop. The processes' clock is stepped by hand, so that what happens at each polling point does
// not depend on the speed of the machine.
#include "support/TestUi.h"
#include "support/WindowCloud.h"

#include "Vxres.h"
#include "app/LongProcess.h"
#include "app/StatusPanels.h"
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
    qint64 now = 0; // the processes' clock (ns)
    TPollClock previousClock;
    Window()
    {
        previousClock = SetPollClock([this] { return now; });
        w.resize(900, 700);
        w.show();
        if (!QTest::qWaitForWindowExposed(&w, 30000))
            qFatal("window not exposed");
        vxtest::LoadTestCloud(w, 50, 4);
    }
    ~Window() { SetPollClock(std::move(previousClock)); }
    void advance(qint64 ns) { now += ns; }
    // An Esc press as the window system delivers it, handled at the next look at the queue.
    void postEsc()
    {
        QCoreApplication::postEvent(
            w.windowHandle(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    }
};

// Runs a process of `steps` polling points 10 ms apart (so that every point lets the event loop
// run); Esc is posted before the points listed in escAt. Returns the number of the polling
// point at which the process saw the request (-1: none).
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
        t.advance(TLongProcess::YieldInterval);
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
    void pollingIsByTime_data();
    void pollingIsByTime();
    void shortPhasesPaintedTogether();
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
            t.advance(TLongProcess::ShowInterval);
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
        t.advance(TLongProcess::YieldInterval);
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
    t.advance(TLongProcess::YieldInterval);
    QVERIFY(!proc.Poll());
    // Back in the process, Esc asks as before.
    t.postEsc();
    t.advance(TLongProcess::YieldInterval);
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

namespace {
// Counts the deliveries of the events it posts to itself.
class TDeliveries : public QObject
{
public:
    int delivered = 0;
    bool pending = false;
    void post()
    {
        if (!pending)
            QCoreApplication::postEvent(this, new QEvent(QEvent::User));
        pending = true;
    }

protected:
    bool event(QEvent *e) override
    {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        ++delivered;
        pending = false;
        return true;
    }
};
} // namespace

void TestLongProcess::pollingIsByTime_data()
{
    QTest::addColumn<int>("stepUs");    // process time between two polling points
    QTest::addColumn<int>("polls");     // polling points of the process
    QTest::addColumn<int>("escAt");     // Esc posted before this point (-1: none)
    QTest::addColumn<int>("yields");    // points at which the event loop ran
    QTest::addColumn<int>("barShown");  // changes of the progress bar
    QTest::addColumn<int>("textsShown"); // texts allowed by ShowDue (asked at every point)
    QTest::addColumn<int>("stoppedAt"); // the point that saw the request (-1: none)
    QTest::newRow("1 ms a step: every 10th point yields") << 1000 << 200 << -1 << 20 << 4 << 4 << -1;
    QTest::newRow("0.1 ms a step") << 100 << 1000 << -1 << 10 << 2 << 2 << -1;
    QTest::newRow("25 ms a step: every point yields") << 25000 << 10 << -1 << 10 << 5 << 5 << -1;
    QTest::newRow("Esc seen at the next yield") << 1000 << 300 << 101 << 11 << 2 << 2 << 110;
    QTest::newRow("Esc between fast points") << 100 << 3000 << 1001 << 11 << 2 << 2 << 1100;
}

void TestLongProcess::pollingIsByTime()
{
    QFETCH(int, stepUs);
    QFETCH(int, polls);
    QFETCH(int, escAt);
    QFETCH(int, yields);
    QFETCH(int, barShown);
    QFETCH(int, textsShown);
    QFETCH(int, stoppedAt);
    Window t;
    t.ui.answers = {vx::Answer::Yes};
    TDeliveries deliveries;
    int yielded = 0, bar = 0, texts = 0, stopped = -1;
    {
        TLongProcess proc(&t.w, QStringLiteral("Чтение данных"), Vxres::BreakLoadData);
        proc.SetProgressMax(100000);
        const QMetaObject::Connection counting =
            QObject::connect(t.w.ProgressBar_Main, &QProgressBar::valueChanged, [&] { ++bar; });
        for (int i = 1; i <= polls; ++i) {
            t.advance(qint64(stepUs) * 1000);
            if (i == escAt)
                t.postEsc();
            deliveries.post();
            const int before = deliveries.delivered;
            texts += proc.ShowDue() ? 1 : 0;
            const bool stop = proc.Poll();
            yielded += deliveries.delivered - before;
            if (stop) {
                stopped = i;
                break;
            }
        }
        // The bar shows the steps counted until it last changed.
        if (bar > 0)
            QCOMPARE(t.w.ProgressBar_Main->value() % (TLongProcess::ShowInterval / 1000 / stepUs),
                     0);
        QObject::disconnect(counting);
    }
    QCOMPARE(yielded, yields);
    QCOMPARE(bar, barShown);
    QCOMPARE(texts, textsShown);
    QCOMPARE(stopped, stoppedAt);
    QCOMPARE(t.ui.questions.size(), escAt >= 0 ? 1 : 0);
}

namespace {
// Counts the paint events of a widget.
struct TPaints : QObject {
    int count = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        count += e->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};
} // namespace

// A phase that follows the process's last status paint by less than the show interval is
// written at once and painted with the next pass of the event loop; a later one is painted at
// once. Every phase's text is in the status bar as soon as it is set.
void TestLongProcess::shortPhasesPaintedTogether()
{
    Window t;
    TPaints paints;
    t.w.StatusBar1->installEventFilter(&paints);
    TLongProcess proc(&t.w, QStringLiteral("Чтение данных"), Vxres::BreakLoadData);
    TProcessFeedback feedback(&t.w, proc);
    const int started = paints.count;
    QVERIFY(started > 0); // the start's redraw
    const struct {
        qint64 afterMs; // since the previous phase
        bool paintedAtOnce;
    } phases[] = {{1, false}, {20, false}, {28, false}, {1, true}, {49, false}, {2, true}};
    int painted = started;
    for (const auto &p : phases) {
        t.advance(p.afterMs * 1'000'000);
        const QString text = QStringLiteral("Фаза %1").arg(p.afterMs);
        feedback.SetPhase(text);
        QCOMPARE(t.w.StatusText(0), text + QStringLiteral("..."));
        painted += p.paintedAtOnce ? 1 : 0;
        QCOMPARE(paints.count, painted);
    }
    // The pass of the event loop at a polling point paints what was left.
    t.advance(TLongProcess::YieldInterval);
    feedback.SetPhase(QStringLiteral("Последняя"));
    QCOMPARE(paints.count, painted);
    proc.Poll();
    QVERIFY(paints.count > painted);
    t.w.StatusBar1->removeEventFilter(&paints);
}

QTEST_MAIN(TestLongProcess)
#include "tst_longprocess.moc"
