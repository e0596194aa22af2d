// The program's input watch while a step waits (a statement, a connect, a workbook read): input
// delivered in the wait's turns is held back and Esc stops that wait only; input right after the
// wait reaches the windows; the wait cursor shows until the program is idle again.
#include "app/WorkbookReader.h"
#include "data/db/Tdm1.h"
#include "data/xls/TXLSServer.h"

#include <QElapsedTimer>
#include <QThread>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {

void postKey(QWidget *w, int key, const QString &text)
{
    QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
    QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
}

void postClick(QWidget *w)
{
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    const QPointF global = w->mapToGlobal(at);
    QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonPress, at, global,
                                                   Qt::LeftButton, Qt::LeftButton,
                                                   Qt::NoModifier));
    QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonRelease, at, global,
                                                   Qt::LeftButton, Qt::NoButton,
                                                   Qt::NoModifier));
}

// Lets the event loop run until it is idle, as after a command returns to it.
void runEventLoop()
{
    QEventLoop loop;
    QTimer::singleShot(30, &loop, &QEventLoop::quit);
    loop.exec();
}

bool waitTurn() { return TIBQuery::WaitHook(); }

// Runs the event loop, waiting for events as the program's loop does, until `done` or the time
// is up; whether `done` came.
template <class Done> bool runEventLoopUntil(Done done, int ms)
{
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    check.start(10);
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

Qt::CursorShape overrideShape()
{
    const QCursor *c = QApplication::overrideCursor();
    return c ? c->shape() : Qt::BitmapCursor; // BitmapCursor: none set
}

} // namespace

class TestInputWatch : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void inputHeldBackOnlyWhileWaiting_data();
    void inputHeldBackOnlyWhileWaiting();
    void escStopsOnlyTheWaitItWasPressedIn();
    void waitCursorShownUntilIdle_data();
    void waitCursorShownUntilIdle();
    void spareReaderStartsOnceTheProgramStaysIdle();

private:
    QWidget window_;
    QLineEdit *edit_ = nullptr;
    QPushButton *button_ = nullptr;
    int clicks_ = 0;
};

void TestInputWatch::initTestCase()
{
    installWorkbookReader();
    QVERIFY(TIBQuery::WaitHook);
    auto *layout = new QVBoxLayout(&window_);
    edit_ = new QLineEdit(&window_);
    button_ = new QPushButton(QStringLiteral("OK"), &window_);
    layout->addWidget(edit_);
    layout->addWidget(button_);
    connect(button_, &QPushButton::clicked, this, [this] { ++clicks_; });
    window_.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window_));
}

void TestInputWatch::cleanup()
{
    runEventLoop();
    edit_->clear();
    clicks_ = 0;
}

void TestInputWatch::inputHeldBackOnlyWhileWaiting_data()
{
    QTest::addColumn<bool>("click");
    QTest::newRow("click on a button") << true;
    QTest::newRow("key into a line") << false;
}

// Input the wait's turn handles is dropped; input right after the wait (no idle event loop in
// between, as when a test or a quick user acts at once) is delivered.
void TestInputWatch::inputHeldBackOnlyWhileWaiting()
{
    QFETCH(bool, click);
    edit_->setFocus();
    auto deliver = [&](bool duringWait) {
        if (duringWait) {
            click ? postClick(button_) : postKey(edit_, Qt::Key_A, QStringLiteral("a"));
            QVERIFY(waitTurn());
            QVERIFY(waitTurn());
        } else if (click) {
            QTest::mouseClick(button_, Qt::LeftButton);
        } else {
            QTest::keyClick(edit_, Qt::Key_B);
        }
    };
    deliver(true);
    QCOMPARE(clicks_, 0);
    QCOMPARE(edit_->text(), QString());
    deliver(false);
    QCOMPARE(clicks_, click ? 1 : 0);
    QCOMPARE(edit_->text(), click ? QString() : QStringLiteral("b"));
}

// Esc in a turn stops that wait; the next wait started at once runs, and an Esc pressed after
// a wait ended stops no wait.
void TestInputWatch::escStopsOnlyTheWaitItWasPressedIn()
{
    QVERIFY(waitTurn());
    postKey(edit_, Qt::Key_Escape, QString());
    QVERIFY(!waitTurn());
    // The next statement, right after the stopped one.
    QVERIFY(waitTurn());
    QVERIFY(waitTurn());
    // Esc between two waits reaches the windows and leaves the next wait alone.
    QTest::keyClick(edit_, Qt::Key_Escape);
    QVERIFY(waitTurn());
}

void TestInputWatch::waitCursorShownUntilIdle_data()
{
    QTest::addColumn<bool>("stopped");
    QTest::newRow("wait ran to its end") << false;
    QTest::newRow("wait stopped by Esc") << true;
}

void TestInputWatch::waitCursorShownUntilIdle()
{
    QFETCH(bool, stopped);
    QCOMPARE(overrideShape(), Qt::BitmapCursor);
    QVERIFY(waitTurn());
    QCOMPARE(overrideShape(), Qt::WaitCursor);
    if (stopped)
        postKey(edit_, Qt::Key_Escape, QString());
    QCOMPARE(waitTurn(), !stopped);
    // Still the step's: the command has not returned to the event loop yet.
    QCOMPARE(overrideShape(), Qt::WaitCursor);
    runEventLoop();
    // Set once however many turns the wait took, and restored once.
    QCOMPARE(overrideShape(), Qt::BitmapCursor);
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

QTEST_MAIN(TestInputWatch)
#include "tst_inputwatch.moc"

// The spare reader does not start the moment the event loop first goes idle after a command
// (its repaints, the first frame of a load, come then), but once the program has stayed idle.
void TestInputWatch::spareReaderStartsOnceTheProgramStaysIdle()
{
    // Idle moments before the ask, with the program's own reader (absent here). A short idle
    // spends what the tests before left; then the loop waits, a step outlasts the settling time,
    // and the loop ends before it waits again, the settling timer's time-out handled last.
    vx::TXLSServer::endSpare();
    keepSpareReaderReady(true);
    runEventLoop();
    vx::TXLSServer::endSpare();
    keepSpareReaderReady(true);
    QEventLoop before;
    QTimer::singleShot(20, &before, [&before] {
        QThread::msleep(300);
        before.quit();
    });
    before.exec();
    // Pending events first, then the timers: each pass without waiting handles one kind.
    for (int pass = 0; pass < 4; ++pass)
        QCoreApplication::processEvents();
    vx::TXLSServer::setReader(QStringLiteral(VX_XLS_READER));
    keepSpareReaderReady(true);
    QCOMPARE(vx::TXLSServer::sparePid(), -1);
    // Idle, and again idle right after: not yet.
    QEventLoop loop;
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
    QCOMPARE(vx::TXLSServer::sparePid(), -1);
    // Staying idle: the spare starts, and makes itself ready.
    QElapsedTimer waited;
    waited.start();
    QVERIFY(runEventLoopUntil([] { return vx::TXLSServer::spareReady(); }, 20000));
    QVERIFY(waited.elapsed() >= 150);
    vx::TXLSServer::endSpare();
    QCOMPARE(vx::TXLSServer::sparePid(), -1);
    vx::TXLSServer::setReader(QString());
    keepSpareReaderReady(false);
}
