// The rotation loop on a real window and a cloud built through the engine: go/stop, timer
// ticks, frame steps, speed and interval controls, the angle navigator and the key handler.
#include "support/TestUi.h"
#include "support/WindowCloud.h"

#include "app/TForm_VXMain.h"
#include "view/NormalChart.h"
#include "view/PictureView.h"
#include "view/SpinEdit.h"

#include "engine/XCloud.h"
#include "engine/XImage.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>
#include <QToolBar>
#include <QWindow>
#include <QtTest>

namespace {

struct Window {
    vxtest::TTestUi ui;
    TForm_VXMain w;
    Window(bool withCloud = true, int m = 300, int n = 5)
    {
        w.resize(900, 700);
        w.show();
        if (!QTest::qWaitForWindowExposed(&w, 30000))
            qFatal("window not exposed");
        if (withCloud)
            vxtest::LoadTestCloud(w, m, n);
    }
    vx::TXCloud &c() { return *w.cloud; }
    // A key press as the window system delivers it (to the window first).
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(w.windowHandle(), k, mods);
    }
};

QString angleText(int frame)
{
    return QStringLiteral("Угол поворота: %1").arg(frame);
}

// What a key could change in a control: an edit's text, selection, cursor and undo history, a
// slider's value (the navigator's against the frame it must show), a list's check marks,
// current row and selection.
QString controlState(QWidget *w, int frame)
{
    if (auto *spin = qobject_cast<TSpinEdit *>(w))
        w = spin->lineEdit();
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return QStringLiteral("%1|%2|%3|%4|%5")
            .arg(e->text(), e->selectedText())
            .arg(e->selectionStart())
            .arg(e->cursorPosition())
            .arg(e->isUndoAvailable());
    if (auto *s = qobject_cast<QAbstractSlider *>(w))
        return QString::number(s->objectName() == QLatin1String("ScrollBar_Rotate")
                                   ? s->value() - frame
                                   : s->value());
    if (auto *l = qobject_cast<QListWidget *>(w)) {
        QString st = QString::number(l->currentRow());
        for (int i = 0; i < l->count(); ++i)
            st += QStringLiteral("|%1%2").arg(int(l->item(i)->checkState())).arg(
                l->item(i)->isSelected());
        return st;
    }
    return QString();
}

} // namespace

class TestRotation : public QObject
{
    Q_OBJECT
private slots:
    void goStopWithoutDataNeverStarts();
    void goStopSwitchesCaptionsAndTimer();
    void ticksAdvanceByTheSignedStep_data();
    void ticksAdvanceByTheSignedStep();
    void timerRunsTheTurn();
    void framesStepAlongTheDirection();
    void showFrameShowsPictureGlyphChartAndStatus();
    void showFrameWithoutData();
    void speedSliderAndItsCommands();
    void intervalEditCorrection_data();
    void intervalEditCorrection();
    void intervalEditKeyFilter();
    void invertStepWhileTurning();
    void navigatorSteps_data();
    void navigatorSteps();
    void navigatorPictureFollowsWhenScrollingEnds();
    void navigatorTakesKeysAfterAClick();
    void navigatorVisibility();
    void keyHandler();
    void keyHandlerRespectsStates();
    void programKeysWinOverTheFocusedControl_data();
    void programKeysWinOverTheFocusedControl();
    void commandsDoNothingWhileBusy();
};

void TestRotation::goStopWithoutDataNeverStarts()
{
    Window t(false);
    const QString caption = t.w.AGoStop->text();
    QCOMPARE(caption, QStringLiteral("Начать вращение (Ctrl+Пробел)"));
    t.w.AGoStopExecute();
    QVERIFY(!t.w.rotating);
    QVERIFY(!t.w.Timer1->isActive());
    QCOMPARE(t.w.AGoStop->text(), caption);
    t.w.StartTimer(); // nothing without a cloud
    QVERIFY(!t.w.Timer1->isActive());
    t.key(Qt::Key_Space, Qt::ControlModifier);
    QVERIFY(!t.w.rotating);
}

void TestRotation::goStopSwitchesCaptionsAndTimer()
{
    Window t;
    QVERIFY(t.w.AGoStop->isEnabled());
    t.w.AGoStop->trigger();
    QVERIFY(t.w.rotating);
    QVERIFY(t.w.Timer1->isActive());
    QCOMPARE(t.w.AGoStop->text(), QStringLiteral("Стоп (Ctrl+Space)"));
    QCOMPARE(t.w.AGoStop->toolTip(), QStringLiteral("Остановить вращение (Ctrl+Space)"));
    QCOMPARE(TForm_VXMain::ActionImage(t.w.AGoStop), 48);
    QVERIFY(!t.w.APrevFrame->isEnabled());
    QVERIFY(!t.w.ANextFrame->isEnabled());

    // A command pauses without touching rotating and resumes afterwards.
    t.w.PauseTimer();
    QVERIFY(!t.w.Timer1->isActive());
    QVERIFY(t.w.rotating);
    t.w.ResumeTimer();
    QVERIFY(t.w.Timer1->isActive());

    t.w.AGoStop->trigger();
    QVERIFY(!t.w.rotating);
    QVERIFY(!t.w.Timer1->isActive());
    QCOMPARE(t.w.AGoStop->text(), QStringLiteral("Пуск (Ctrl+Space)"));
    QCOMPARE(t.w.AGoStop->toolTip(), QStringLiteral("Начать вращение (Ctrl+Space)"));
    QCOMPARE(TForm_VXMain::ActionImage(t.w.AGoStop), 47);
    QVERIFY(t.w.APrevFrame->isEnabled());
    QVERIFY(t.w.ANextFrame->isEnabled());
    t.w.ResumeTimer(); // not rotating: stays off
    QVERIFY(!t.w.Timer1->isActive());
}

void TestRotation::ticksAdvanceByTheSignedStep_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("inverted");
    QTest::addColumn<int>("start");
    QTest::addColumn<QList<int>>("frames");
    QTest::newRow("step 5") << 5 << false << 0 << QList<int>{5, 10, 15};
    QTest::newRow("step 5 inverted") << 5 << true << 0 << QList<int>{355, 350, 345};
    QTest::newRow("step 7 over 359") << 7 << false << 357 << QList<int>{4, 11};
    QTest::newRow("step 10 inverted over 0") << 10 << true << 3 << QList<int>{353, 343};
}

void TestRotation::ticksAdvanceByTheSignedStep()
{
    QFETCH(int, step);
    QFETCH(bool, inverted);
    QFETCH(int, start);
    QFETCH(QList<int>, frames);
    Window t;
    t.w.Slider_Step->setValue(step);
    if (inverted)
        t.w.AInvertStep->trigger();
    QCOMPARE(t.w.RotateStep, inverted ? -step : step);
    t.c().SetFrame(start);
    t.w.AGoStop->trigger();
    for (int f : frames) {
        t.w.Timer1Timer();
        QCOMPARE(t.c().Frame, f);
        QCOMPARE(t.w.ScrollBar_Rotate->value(), f);
        QCOMPARE(t.w.StatusText(0), angleText(f));
        QVERIFY(t.w.Timer1->isActive()); // enabled again after the tick
    }
}

void TestRotation::timerRunsTheTurn()
{
    Window t;
    t.w.SpinEdit_RotateInterval->setValue(1);
    QCOMPARE(t.w.Timer1->interval(), 1);
    const int before = t.c().Frame;
    t.w.AGoStop->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(t.c().Frame != before, 30000);
    QTRY_VERIFY(t.c().Frame % 5 == 0);
    t.w.AGoStop->trigger();
    const int stopped = t.c().Frame;
    QTest::qWait(30);
    QCOMPARE(t.c().Frame, stopped);
}

void TestRotation::framesStepAlongTheDirection()
{
    Window t;
    t.c().SetFrame(350);
    t.w.ANextFrame->trigger();
    QCOMPARE(t.c().Frame, 351);
    t.w.APrevFrame->trigger();
    t.w.APrevFrame->trigger();
    QCOMPARE(t.c().Frame, 349);
    // Inverted: "forward" follows the direction of the turn, from 350 to 349.
    t.w.AInvertStep->trigger();
    t.c().SetFrame(350);
    t.w.ANextFrame->trigger();
    QCOMPARE(t.c().Frame, 349);
    QCOMPARE(t.w.StatusText(0), angleText(349));
    t.w.APrevFrame->trigger();
    QCOMPARE(t.c().Frame, 350);
    // From 0 back to 359 (not inverted).
    t.w.AInvertStep->trigger();
    t.c().SetFrame(0);
    t.w.APrevFrame->trigger();
    QCOMPARE(t.c().Frame, 359);
    // A gesture on the picture blocks the steps.
    t.w.pictureGesture = true;
    t.w.ANextFrameExecute();
    QCOMPARE(t.c().Frame, 359);
    t.w.pictureGesture = false;
}

void TestRotation::showFrameShowsPictureGlyphChartAndStatus()
{
    Window t;
    t.c().SetFrame(42);
    t.w.ShowFrame();
    QCOMPARE(t.w.StatusText(0), angleText(42));
    QCOMPARE(t.w.ScrollBar_Rotate->value(), 42);

    // The chart: one bar per parameter, the normal of the frame shown, leading axes in aqua.
    QCOMPARE(t.w.ChartCos->BarCount(), 5);
    QCOMPARE(t.w.ChartCos->Room(), 5);
    QVERIFY(t.w.ChartCos->ShowValues());
    for (int j = 0; j < 5; ++j) {
        QCOMPARE(t.w.ChartCos->BarAt(j).value, double(t.c().GetNormalCos(j)));
        QCOMPARE(t.w.ChartCos->BarAt(j).label, QString::number(j + 1));
        QCOMPARE(t.w.ChartCos->BarAt(j).color, j < 2 ? 0xFFFF00u : 0x808000u);
    }
    // The picture widget shows the engine's picture: some points in the point colour.
    QApplication::processEvents();
    const QImage shown = t.w.ImageX->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage &bmp = t.w.pictureImage->Bitmap();
    QCOMPARE(shown.size(), bmp.size());
    int white = 0;
    for (int y = 0; y < bmp.height(); ++y)
        for (int x = 0; x < bmp.width(); ++x) {
            QCOMPARE(shown.pixel(x, y) | 0xFF000000u, bmp.pixel(x, y) | 0xFF000000u);
            white += bmp.pixel(x, y) == 0xFFFFFFFFu;
        }
    QVERIFY(white > 100);
    // The glyph is drawn (rays in the point colour) and lies on the picture.
    int rays = 0;
    const QImage &glyph = t.w.axisImage->Bitmap();
    for (int y = 0; y < glyph.height(); ++y)
        for (int x = 0; x < glyph.width(); ++x)
            rays += glyph.pixel(x, y) != 0xFF000000u;
    QVERIFY(rays > 20);
    QVERIFY(t.w.ImageAxis->isVisible());

    // Hiding the chart leaves it as it was; the next frame does not refill it.
    t.w.AShowCos->setChecked(false);
    t.w.ChartCos->Clear();
    t.w.ShowFrame();
    QCOMPARE(t.w.ChartCos->BarCount(), 0);

    // Flat mode: the status reads the mode, not the angle.
    t.w.AFlatMode->setChecked(true);
    t.w.ShowFrame();
    QCOMPARE(t.w.StatusText(0), QStringLiteral("Двумерный режим"));
}

void TestRotation::showFrameWithoutData()
{
    Window t;
    t.w.ShowFrame();
    QVERIFY(t.w.ChartCos->BarCount() > 0);
    t.w.TakeCloud(nullptr);
    QVERIFY(!t.w.cloud);
    QCOMPARE(t.w.StatusText(0), QStringLiteral("Данные не загружены"));
    QCOMPARE(t.w.ChartCos->BarCount(), 0);
    const QImage &bmp = t.w.pictureImage->Bitmap();
    QVERIFY(!bmp.isNull());
    for (int y = 0; y < bmp.height(); y += 7)
        for (int x = 0; x < bmp.width(); x += 7)
            QCOMPARE(bmp.pixel(x, y), 0xFF000000u);
    QVERIFY(!t.w.AGoStop->isEnabled());
}

void TestRotation::speedSliderAndItsCommands()
{
    Window t;
    QVERIFY(!t.w.ASaveProj->isEnabled() || true);
    t.w.ASaveProj->setEnabled(false);
    t.w.AStepPlus->trigger();
    QCOMPARE(t.w.Slider_Step->value(), 6);
    QCOMPARE(t.w.RotateStep, 6);
    QVERIFY(t.w.ASaveProj->isEnabled()); // changing the step marks the project modified

    t.w.ASpeedMax->trigger();
    QCOMPARE(t.w.Slider_Step->value(), 10);
    QCOMPARE(t.w.SpinEdit_RotateInterval->value(), 1);
    QCOMPARE(t.w.Timer1->interval(), 1);
    QVERIFY(!t.w.AStepPlus->isEnabled());
    QVERIFY(t.w.AStepMinus->isEnabled());

    t.w.AGoStop->trigger();
    t.w.ASpeedMin->trigger();
    QCOMPARE(t.w.Slider_Step->value(), 1);
    QCOMPARE(t.w.RotateStep, 1);
    QCOMPARE(t.w.SpinEdit_RotateInterval->value(), 100);
    QCOMPARE(t.w.Timer1->interval(), 100);
    QVERIFY(!t.w.AStepMinus->isEnabled());
    QVERIFY(t.w.AStepPlus->isEnabled());
    QVERIFY(t.w.Timer1->isActive()); // the turn goes on
    QVERIFY(!t.w.updatingControls);

    t.w.AStepMinusExecute(); // at the minimum: stays
    QCOMPARE(t.w.Slider_Step->value(), 1);
    // With the direction inverted the step keeps its sign through slider changes.
    t.w.AInvertStep->trigger();
    t.w.AStepPlus->trigger();
    QCOMPARE(t.w.RotateStep, -2);
}

void TestRotation::intervalEditCorrection_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("interval");
    QTest::addColumn<QString>("shown");
    QTest::newRow("in range") << "42" << 42 << "42";
    QTest::newRow("empty") << "" << 1 << "1";
    QTest::newRow("zero") << "0" << 1 << "1";
    QTest::newRow("above") << "150" << 100 << "100";
    QTest::newRow("maximum") << "100" << 100 << "100";
}

void TestRotation::intervalEditCorrection()
{
    QFETCH(QString, typed);
    QFETCH(int, interval);
    QFETCH(QString, shown);
    Window t;
    t.w.AGoStop->trigger();
    QLineEdit *edit = t.w.SpinEdit_RotateInterval->lineEdit();
    edit->setFocus();
    edit->selectAll();
    if (typed.isEmpty())
        QTest::keyClick(edit, Qt::Key_Backspace);
    else
        QTest::keyClicks(edit, typed);
    QCOMPARE(t.w.Timer1->interval(), interval);
    QCOMPARE(edit->text(), shown);
    QVERIFY(t.w.Timer1->isActive()); // resumed after the change
}

void TestRotation::intervalEditKeyFilter()
{
    Window t;
    QLineEdit *edit = t.w.SpinEdit_RotateInterval->lineEdit();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("25"));
    QCOMPARE(edit->text(), QStringLiteral("25"));
    const int dropped = TDigitKeyFilter::Dropped();
    QTest::keyClicks(edit, QStringLiteral("a-+ "));
    QCOMPARE(TDigitKeyFilter::Dropped(), dropped + 4); // each one beeped
    QCOMPARE(edit->text(), QStringLiteral("25"));
    QCOMPARE(t.w.Timer1->interval(), 25);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(edit->text(), QStringLiteral("2"));
    QCOMPARE(t.w.Timer1->interval(), 2);
    // Keys that type nothing are not filtered.
    QTest::keyClick(edit, Qt::Key_Up);
    QCOMPARE(TDigitKeyFilter::Dropped(), dropped + 4);
    QCOMPARE(t.w.Timer1->interval(), 3);
}

void TestRotation::invertStepWhileTurning()
{
    Window t;
    t.w.AGoStop->trigger();
    t.c().SetFrame(100);
    t.w.Timer1Timer();
    QCOMPARE(t.c().Frame, 105);
    // The check box runs the command; the turn goes on backwards with the next tick.
    QTest::mouseClick(t.w.CheckBox_InvertStep, Qt::LeftButton);
    QVERIFY(t.w.AInvertStep->isChecked());
    QVERIFY(t.w.CheckBox_InvertStep->isChecked());
    QCOMPARE(t.w.RotateStep, -5);
    t.w.Timer1Timer();
    QCOMPARE(t.c().Frame, 100);
    // The menu command shows in the check box.
    t.w.AInvertStep->trigger();
    QVERIFY(!t.w.CheckBox_InvertStep->isChecked());
    QCOMPARE(t.w.RotateStep, 5);
}

void TestRotation::navigatorSteps_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<int>("to");
    QTest::newRow("line back from 1") << 1 << Qt::Key_Left << 0;
    QTest::newRow("line back from 0") << 0 << Qt::Key_Left << 359;
    QTest::newRow("line forward from 359") << 359 << Qt::Key_Right << 0;
    QTest::newRow("line forward from 10") << 10 << Qt::Key_Right << 11;
    QTest::newRow("page back from 10") << 10 << Qt::Key_PageUp << 355;
    QTest::newRow("page back from 15") << 15 << Qt::Key_PageUp << 0;
    QTest::newRow("page back from 14") << 14 << Qt::Key_PageUp << 359;
    QTest::newRow("page forward from 344") << 344 << Qt::Key_PageDown << 359;
    QTest::newRow("page forward from 345") << 345 << Qt::Key_PageDown << 0;
    QTest::newRow("page forward from 350") << 350 << Qt::Key_PageDown << 5;
    QTest::newRow("to the start") << 200 << Qt::Key_Home << 0;
    QTest::newRow("to the end") << 200 << Qt::Key_End << 359;
}

void TestRotation::navigatorSteps()
{
    QFETCH(int, from);
    QFETCH(Qt::Key, key);
    QFETCH(int, to);
    Window t;
    t.c().SetFrame(from);
    t.w.ShowFrame();
    QCOMPARE(t.w.ScrollBar_Rotate->value(), from);
    t.w.ScrollBar_Rotate->setFocus();
    QTest::keyClick(t.w.ScrollBar_Rotate, key);
    QCOMPARE(t.c().Frame, to);
    QCOMPARE(t.w.ScrollBar_Rotate->value(), to);
    QCOMPARE(t.w.StatusText(0), angleText(to));
}

void TestRotation::navigatorPictureFollowsWhenScrollingEnds()
{
    Window t;
    t.w.AGoStop->trigger();
    t.c().SetFrame(20);
    t.w.ShowFrame();
    const long long painted = t.c().PaintCount;
    const QImage before = t.w.pictureImage->Bitmap().copy();
    // The thumb dragged: status follows, the picture stays, the turn is paused.
    QScrollBar *sb = t.w.ScrollBar_Rotate;
    sb->setSliderDown(true);
    sb->setSliderPosition(90);
    QCOMPARE(t.c().Frame, 90);
    QCOMPARE(t.w.StatusText(0), angleText(90));
    QVERIFY(!t.w.Timer1->isActive());
    QCOMPARE(t.c().PaintCount, painted);
    QCOMPARE(t.w.pictureImage->Bitmap(), before);
    // Released: the frame is shown and the turn resumes.
    QTest::mouseRelease(sb, Qt::LeftButton);
    sb->setSliderDown(false);
    QVERIFY(t.c().PaintCount > painted);
    QVERIFY(t.w.pictureImage->Bitmap() != before);
    QVERIFY(t.w.Timer1->isActive());

    // A key held down repeats the step; the picture follows once the key is released.
    t.w.AGoStop->trigger();
    sb->setFocus();
    const long long painted2 = t.c().PaintCount;
    QTest::keyPress(sb, Qt::Key_Right);
    QTest::keyPress(sb, Qt::Key_Right);
    QCOMPARE(t.c().Frame, 92);
    QCOMPARE(t.c().PaintCount, painted2);
    QTest::keyRelease(sb, Qt::Key_Right);
    QVERIFY(t.c().PaintCount > painted2);
    QVERIFY(!t.w.Timer1->isActive()); // not rotating: stays off
}

void TestRotation::navigatorTakesKeysAfterAClick()
{
    Window t;
    t.w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&t.w, 30000));
    t.c().SetFrame(10);
    t.w.ShowFrame();
    QScrollBar *sb = t.w.ScrollBar_Rotate;
    // A click on the right arrow steps forward and leaves the focus on the navigator ...
    QTest::mouseClick(sb, Qt::LeftButton, {}, QPoint(sb->width() - 3, sb->height() / 2));
    QCOMPARE(t.c().Frame, 11);
    QVERIFY(sb->hasFocus());
    // ... so the arrow keys, delivered to the window like the window system does, step it too.
    t.key(Qt::Key_Left);
    t.key(Qt::Key_Left);
    QCOMPARE(t.c().Frame, 9);
    QCOMPARE(t.w.StatusText(0), angleText(9));
    t.key(Qt::Key_PageUp);
    QCOMPARE(t.c().Frame, 354);
}

void TestRotation::navigatorVisibility()
{
    Window t;
    t.w.ASaveProj->setEnabled(false);
    QVERIFY(t.w.Panel_XScroll->isVisible());
    t.w.AShowXScroll->trigger();
    QVERIFY(!t.w.AShowXScroll->isChecked());
    QVERIFY(!t.w.Panel_XScroll->isVisible());
    QVERIFY(t.w.ASaveProj->isEnabled());
    t.w.AShowXScroll->trigger();
    QVERIFY(t.w.Panel_XScroll->isVisible());
}

void TestRotation::keyHandler()
{
    Window t;
    // Ctrl+Space starts and stops the turn wherever the focus is (but on the go/stop button).
    t.w.ScrollBar_Rotate->setFocus();
    t.key(Qt::Key_Space, Qt::ControlModifier);
    QVERIFY(t.w.rotating);
    t.key(Qt::Key_Space, Qt::ControlModifier);
    QVERIFY(!t.w.rotating);

    t.c().SetFrame(10);
    t.key(Qt::Key_PageDown, Qt::ControlModifier);
    QCOMPARE(t.c().Frame, 11);
    t.key(Qt::Key_PageUp, Qt::ControlModifier);
    t.key(Qt::Key_PageUp, Qt::ControlModifier);
    QCOMPARE(t.c().Frame, 9);
    // Consumed: the focused navigator does not also step the frame.
    QCOMPARE(t.w.ScrollBar_Rotate->value(), 9);

    // Numeric-pad + and - run the zoom commands, and so do the main keyboard's.
    QSignalSpy zoomIn(t.w.AZoomIn, &QAction::triggered);
    QSignalSpy zoomOut(t.w.AZoomOut, &QAction::triggered);
    QVERIFY(t.w.AZoomIn->isEnabled() && t.w.AZoomOut->isEnabled());
    t.key(Qt::Key_Plus, Qt::KeypadModifier);
    t.key(Qt::Key_Minus, Qt::KeypadModifier);
    t.key(Qt::Key_Minus, Qt::KeypadModifier);
    t.key(Qt::Key_Plus);
    QCOMPARE(zoomIn.count(), 2);
    QCOMPARE(zoomOut.count(), 2);
}

void TestRotation::keyHandlerRespectsStates()
{
    Window t;
    // While turning the step commands are disabled and Ctrl+Page Up does nothing. The timer
    // runs, but its ticks are held: a key delivered to the window runs the event loop, and a
    // tick on a slow machine would move the frame as well.
    t.w.AGoStop->trigger();
    const int f = t.c().Frame;
    {
        const QSignalBlocker heldTicks(t.w.Timer1);
        t.key(Qt::Key_PageUp, Qt::ControlModifier);
        QVERIFY(t.w.rotating && t.w.Timer1->isActive());
        QCOMPARE(t.c().Frame, f);
        t.w.AGoStop->trigger();
    }

    // With the focus on the go/stop tool button Ctrl+Space is left to the button.
    QWidget *button = t.w.ToolBarMain->widgetForAction(t.w.AGoStop);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setFocus();
    QCOMPARE(QApplication::focusWidget(), button);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::ControlModifier);
    QVERIFY(!t.w.FormKeyDown(&press));
    QVERIFY(!t.w.rotating);

    // Nothing while a long process runs.
    t.w.busy = true;
    QVERIFY(!t.w.FormKeyDown(&press));
    QKeyEvent next(QEvent::KeyPress, Qt::Key_PageDown, Qt::ControlModifier);
    QVERIFY(!t.w.FormKeyDown(&next));
    QCOMPARE(t.c().Frame, f);
    t.w.busy = false;
}

void TestRotation::programKeysWinOverTheFocusedControl_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("turning");
    QTest::addColumn<bool>("flat");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("mods");
    QTest::addColumn<int>("frameStep"); // expected change of the frame
    QTest::addColumn<bool>("axisToggled");
    QTest::addColumn<bool>("rotatingAfter");
    const int ctrl = int(Qt::ControlModifier);
    // The interval edit's own undo, cut and select-all lose to the step and axis commands.
    QTest::newRow("Ctrl+Z in the interval edit")
        << "SpinEdit_RotateInterval" << false << false << int(Qt::Key_Z) << ctrl << -1 << false
        << false;
    QTest::newRow("Ctrl+X in the interval edit")
        << "SpinEdit_RotateInterval" << false << false << int(Qt::Key_X) << ctrl << 1 << false
        << false;
    QTest::newRow("Ctrl+A in the interval edit")
        << "SpinEdit_RotateInterval" << false << false << int(Qt::Key_A) << ctrl << 0 << true
        << false;
    QTest::newRow("Ctrl+A in the zoom edit")
        << "SpinEdit_Zoom" << false << false << int(Qt::Key_A) << ctrl << 0 << true << false;
    QTest::newRow("Ctrl+Space in the interval edit")
        << "SpinEdit_RotateInterval" << false << false << int(Qt::Key_Space) << ctrl << 0
        << false << true;
    // While turning the step commands are disabled: the keys do nothing, in the edit too.
    QTest::newRow("Ctrl+Z in the interval edit while turning")
        << "SpinEdit_RotateInterval" << true << false << int(Qt::Key_Z) << ctrl << 0 << false
        << true;
    QTest::newRow("Ctrl+Page Up on the navigator while turning")
        << "ScrollBar_Rotate" << true << false << int(Qt::Key_PageUp) << ctrl << 0 << false
        << true;
    QTest::newRow("Ctrl+Page Down on the navigator while turning")
        << "ScrollBar_Rotate" << true << false << int(Qt::Key_PageDown) << ctrl << 0 << false
        << true;
    QTest::newRow("Ctrl+Page Down on the navigator")
        << "ScrollBar_Rotate" << false << false << int(Qt::Key_PageDown) << ctrl << 1 << false
        << false;
    // In flat mode Ctrl+Space does nothing, and the space does not tick the ranking item.
    QTest::newRow("Ctrl+Space on the ranking list in flat mode")
        << "CheckListBox_Ranking" << false << true << int(Qt::Key_Space) << ctrl << 0 << false
        << false;
    QTest::newRow("Ctrl+Page Up on the ranking list in flat mode")
        << "CheckListBox_Ranking" << false << true << int(Qt::Key_PageUp) << ctrl << 0 << false
        << false;
}

void TestRotation::programKeysWinOverTheFocusedControl()
{
    QFETCH(QString, control);
    QFETCH(bool, turning);
    QFETCH(bool, flat);
    QFETCH(int, key);
    QFETCH(int, mods);
    QFETCH(int, frameStep);
    QFETCH(bool, axisToggled);
    QFETCH(bool, rotatingAfter);
    Window t;
    t.w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&t.w, 30000));
    if (flat)
        t.w.AFlatMode->trigger();
    QWidget *target = t.w.findChild<QWidget *>(control);
    QVERIFY(target);
    t.c().SetFrame(100);
    t.w.ShowFrame();
    // Something to undo and select in the edits, a current item in the list.
    if (auto *spin = qobject_cast<TSpinEdit *>(target)) {
        spin->setFocus();
        if (!spin->lineEdit()->isReadOnly()) {
            spin->lineEdit()->selectAll();
            QTest::keyClicks(spin->lineEdit(), QStringLiteral("25"));
        }
        spin->lineEdit()->setCursorPosition(1);
    } else if (auto *list = qobject_cast<QListWidget *>(target)) {
        list->setCurrentRow(1);
        list->setFocus();
    } else {
        target->setFocus();
    }
    QTRY_VERIFY(target->hasFocus() || target->isAncestorOf(QApplication::focusWidget()));
    if (turning)
        t.w.AGoStop->trigger();
    QCOMPARE(t.w.rotating, turning);
    const QString before = controlState(target, t.c().Frame);
    const bool axis = t.w.AShowAxis->isChecked();
    // The timer's ticks are held: on a slow machine a tick would move the frame as well.
    const QSignalBlocker heldTicks(t.w.Timer1);
    t.key(Qt::Key(key), Qt::KeyboardModifiers(mods));
    QCOMPARE(t.c().Frame, (100 + frameStep + 360) % 360);
    QCOMPARE(t.w.AShowAxis->isChecked(), axis != axisToggled);
    QCOMPARE(t.w.rotating, rotatingAfter);
    // The key was the program's: the focused control did not also take it.
    QCOMPARE(controlState(target, t.c().Frame), before);
}

void TestRotation::commandsDoNothingWhileBusy()
{
    Window t;
    t.w.busy = true;
    t.w.AGoStopExecute();
    QVERIFY(!t.w.rotating);
    t.w.ANextFrameExecute();
    QCOMPARE(t.c().Frame, 0);
    t.w.AStepPlusExecute();
    QCOMPARE(t.w.Slider_Step->value(), 5);
    t.w.ASpeedMaxExecute();
    QCOMPARE(t.w.Timer1->interval(), 10);
    // Checkable commands keep their check mark.
    t.w.AInvertStep->trigger();
    QVERIFY(!t.w.AInvertStep->isChecked());
    QCOMPARE(t.w.RotateStep, 5);
    t.w.AShowXScroll->trigger();
    QVERIFY(t.w.AShowXScroll->isChecked());
    QVERIFY(t.w.Panel_XScroll->isVisible());
    t.w.AControlsPanel->trigger();
    QVERIFY(t.w.AControlsPanel->isChecked());
    QVERIFY(t.w.PanelRight->isVisible());
    t.w.busy = false;
}

QTEST_MAIN(TestRotation)
#include "tst_rotation.moc"
