// What a user exploring the picture expects beyond the menus: the mouse wheel and the main
// keyboard's + and - zoom, "Вписать в окно" fits the frame into the picture, F1 opens the help
// of the focused control's area, and the bars of the normal chart name their parameter.
#include "support/TestUi.h"
#include "support/WindowCloud.h"

#include "app/HelpWindow.h"
#include "app/TForm_VXMain.h"
#include "view/NormalChart.h"
#include "view/PictureView.h"
#include "view/SpinEdit.h"

#include "engine/XCloud.h"

#include <QAction>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolTip>
#include <QWheelEvent>
#include <QWindow>
#include <QtTest>

namespace {

struct Window {
    vxtest::TTestUi ui;
    TForm_VXMain w;
    explicit Window(int m = 300, int n = 5)
    {
        w.setWindowState(Qt::WindowNoState);
        w.resize(1000, 760);
        w.show();
        if (!QTest::qWaitForWindowExposed(&w, 30000))
            qFatal("window not exposed");
        w.activateWindow();
        if (!QTest::qWaitForWindowActive(&w, 30000))
            qFatal("window not active");
        vxtest::LoadTestCloud(w, m, n);
    }
    vx::TXCloud &c() { return *w.cloud; }
    int level() const { return w.ZoomControlLevel(); }
    void setLevel(int k)
    {
        w.SetZoomControls(k);
        w.AApplyChangeZoomExecute();
    }
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(w.windowHandle(), k, mods);
    }
    void wheel(int delta)
    {
        const QPointF at(w.ImageX->width() / 2.0, w.ImageX->height() / 2.0);
        QWheelEvent e(at, w.ImageX->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w.ImageX, &e);
    }
    // Whether every point of the frame shown lies inside the drawing area, as drawn.
    bool frameInside()
    {
        vx::TXCloud &cl = c();
        const int slot = cl.SlotCount() > 1 ? cl.Frame : 0;
        const std::int16_t *fx = cl.SlotX(slot), *fy = cl.SlotY(slot);
        const int r = cl.PointSize;
        const int ox = vx::RoundToInt(cl.AreaWidth * 0.5) + cl.AreaLeft + cl.OffsetX;
        const int oy = vx::RoundToInt(cl.AreaHeight * 0.5) + cl.AreaTop + cl.OffsetY;
        for (int i = 0; i < cl.PointCount; ++i) {
            const int x = ox + fx[i], y = oy + fy[i];
            if (x - r < cl.AreaLeft || x + r > cl.AreaLeft + int(cl.AreaWidth) - 1 ||
                y - r < cl.AreaTop || y + r > cl.AreaTop + int(cl.AreaHeight) - 1)
                return false;
        }
        return true;
    }
};

QStringList names(const QMenu *menu)
{
    QStringList l;
    for (const QAction *a : menu->actions())
        l << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
    return l;
}

} // namespace

class TestExplore : public QObject
{
    Q_OBJECT
private slots:
    void wheelAndKeysZoom_data();
    void wheelAndKeysZoom();
    void fitPutsEveryPointInside_data();
    void fitPutsEveryPointInside();
    void fitInFlatModeAndWhereItIsOffered();
    void f1OpensTheHelpOfTheFocusedArea_data();
    void f1OpensTheHelpOfTheFocusedArea();
    void chartBarsNameTheirParameter();
    void chartOfManyParametersFollowsTheFrames_data();
    void chartOfManyParametersFollowsTheFrames();
};

void TestExplore::wheelAndKeysZoom_data()
{
    QTest::addColumn<QString>("input"); // wheel deltas, or keys, one after the other
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("change"); // of the zoom level from 50%
    QTest::newRow("wheel forward") << "w120" << "" << 1;
    QTest::newRow("wheel back two notches") << "w-240" << "" << -2;
    QTest::newRow("fine wheel adds up to a notch") << "w60 w30 w30" << "" << 1;
    QTest::newRow("fine wheel short of a notch") << "w60 w-30" << "" << 0;
    QTest::newRow("main keyboard plus") << "k+" << "CheckListBox_Ranking" << 1;
    QTest::newRow("main keyboard minus twice") << "k- k-" << "ScrollBar_Rotate" << -2;
    // The interval edit takes digits only: the signs are the program's there too.
    QTest::newRow("plus in the interval edit") << "k+" << "SpinEdit_RotateInterval" << 1;
    QTest::newRow("numeric pad plus") << "p+" << "SpinEdit_RotateInterval" << 1;
}

void TestExplore::wheelAndKeysZoom()
{
    QFETCH(QString, input);
    QFETCH(QString, focus);
    QFETCH(int, change);
    Window t;
    t.setLevel(5);
    t.w.ASaveProj->setEnabled(false);
    QWidget *target = focus.isEmpty() ? nullptr : t.w.findChild<QWidget *>(focus);
    if (target) {
        target->setFocus();
        QTRY_VERIFY(target->hasFocus());
    }
    const QString interval = t.w.SpinEdit_RotateInterval->lineEdit()->text();
    for (const QString &step : input.split(QLatin1Char(' '))) {
        const QChar kind = step.at(0);
        const QString arg = step.mid(1);
        if (kind == QLatin1Char('w')) {
            t.wheel(arg.toInt());
        } else {
            const Qt::Key k = arg == QLatin1String("+") ? Qt::Key_Plus : Qt::Key_Minus;
            t.key(k, kind == QLatin1Char('p') ? Qt::KeypadModifier : Qt::NoModifier);
        }
    }
    QCOMPARE(t.level(), 5 + change);
    QCOMPARE(t.c().Zoom, float((5 + change) * 0.1));
    QCOMPARE(t.w.ASaveProj->isEnabled(), change != 0);
    QCOMPARE(t.w.SpinEdit_RotateInterval->lineEdit()->text(), interval);
}

void TestExplore::fitPutsEveryPointInside_data()
{
    QTest::addColumn<int>("frame");
    QTest::addColumn<int>("pointSize");
    QTest::addColumn<QPoint>("offset");
    QTest::addColumn<int>("startLevel");
    QTest::addColumn<bool>("selectSome");
    QTest::newRow("first frame, rings") << 0 << 2 << QPoint() << 10 << false;
    QTest::newRow("from the largest zoom") << 137 << 0 << QPoint() << 100 << false;
    QTest::newRow("from the smallest zoom") << 250 << 1 << QPoint() << 1 << false;
    QTest::newRow("moved image") << 40 << 2 << QPoint(60, -35) << 10 << false;
    QTest::newRow("selected discs") << 300 << 4 << QPoint() << 10 << true;
    // Moved so far that no level brings every point inside: the smallest.
    QTest::newRow("moved far off") << 0 << 0 << QPoint(5000, 0) << 10 << false;
}

void TestExplore::fitPutsEveryPointInside()
{
    QFETCH(int, frame);
    QFETCH(int, pointSize);
    QFETCH(QPoint, offset);
    QFETCH(int, startLevel);
    QFETCH(bool, selectSome);
    Window t;
    vx::TXCloud &c = t.c();
    c.SetPicOptions(c.PointColor, c.BackColor, pointSize);
    if (selectSome)
        for (int i = 0; i < c.PointCount; i += 7)
            c.GetPoint(i).SetSelected(1);
    c.SetOffset(offset.x(), offset.y());
    c.SetFrame(frame);
    t.setLevel(startLevel);
    t.w.ASaveProj->setEnabled(false);
    const int k = t.w.FitZoomLevel();

    t.key(Qt::Key_0, Qt::ControlModifier); // "Вписать в окно"
    QCOMPARE(t.level(), k);
    QCOMPARE(c.Zoom, float(k * 0.1));
    QCOMPARE(c.Frame, frame);
    QCOMPARE(t.w.StaticText_Zoom->text(), QStringLiteral("%1%").arg(k * 10));
    QCOMPARE(t.w.ASaveProj->isEnabled(), k != startLevel); // marked like any zoom change
    if (offset.x() >= 5000) {
        QCOMPARE(k, 1);
        return;
    }
    // As the engine projects and draws it: inside at k, some point outside one step further.
    QVERIFY(t.frameInside());
    if (k < 100) {
        t.setLevel(k + 1);
        QVERIFY(!t.frameInside());
    }
}

void TestExplore::fitInFlatModeAndWhereItIsOffered()
{
    Window t;
    // Offered in the menu "Вид", beside the zoom commands and in the zoom group's pop-up.
    QCOMPARE(t.w.AZoomFit->text(), QStringLiteral("Вписать в окно"));
    QCOMPARE(t.w.AZoomFit->shortcut(), QKeySequence(QStringLiteral("Ctrl+0")));
    QVERIFY(t.w.MenuView->actions().contains(t.w.AZoomFit));
    QCOMPARE(names(t.w.MenuZoom).mid(0, 3),
             QStringList({"AZoomOut", "AZoomIn", "AZoomFit"}));
    QVERIFY(t.w.PopupMenu_Zoom->actions().contains(t.w.AZoomFit));
    // In flat mode the fit is the zoom at which the flat picture fills the picture: 100%.
    t.w.AFlatMode->trigger();
    t.setLevel(37);
    t.w.AZoomFit->trigger();
    QCOMPARE(t.level(), 10);
    QCOMPARE(t.c().Zoom, 1.0f);
    // Without data the command is disabled.
    t.w.TakeCloud(nullptr);
    QVERIFY(!t.w.AZoomFit->isEnabled());
}

void TestExplore::f1OpensTheHelpOfTheFocusedArea_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("mods");
    QTest::addColumn<int>("topic"); // 0: the contents
    QTest::newRow("zoom edit") << "SpinEdit_Zoom" << 0 << 12;
    QTest::newRow("interval edit") << "SpinEdit_RotateInterval" << 0 << 13;
    QTest::newRow("ranking list") << "CheckListBox_Ranking" << 0 << 15;
    QTest::newRow("first leading axis") << "ComboBox_Ort1" << 0 << 16;
    QTest::newRow("navigator") << "ScrollBar_Rotate" << 0 << 11;
    QTest::newRow("Ctrl+F1 stays the contents") << "SpinEdit_Zoom" << int(Qt::ControlModifier)
                                                << 0;
}

void TestExplore::f1OpensTheHelpOfTheFocusedArea()
{
    QFETCH(QString, focus);
    QFETCH(int, mods);
    QFETCH(int, topic);
    Window t;
    QWidget *target = t.w.findChild<QWidget *>(focus);
    QVERIFY(target);
    target->setFocus();
    QTRY_VERIFY(target->hasFocus());
    t.w.SetHelpTopic(33); // recorded by an earlier right click elsewhere
    t.key(Qt::Key_F1, Qt::KeyboardModifiers(mods));
    QVERIFY(t.w.HelpWindow());
    const QString page = t.w.HelpWindow()->CurrentPage();
    if (topic == 0)
        QCOMPARE(page, TVXHelpWindow::ContentsUrl());
    else
        QCOMPARE(page, TVXHelpWindow::HasTopic(topic) ? TVXHelpWindow::TopicUrl(topic)
                                                      : TVXHelpWindow::ContentsUrl());
    QVERIFY(TVXHelpWindow::HasTopic(12));
}

void TestExplore::chartOfManyParametersFollowsTheFrames_data()
{
    QTest::addColumn<int>("params");
    QTest::newRow("labels fit") << 6;
    QTest::newRow("labels would overlap") << 300;
    QTest::newRow("more bars than pixels") << 3000;
}

// The chart of many parameters: every frame shows the frame's normal and the leading axes'
// colours, a reload with other names renames the bars, the bar under the pointer is the first
// bar whose column holds it, and labels under the plot are written as often as they fit.
void TestExplore::chartOfManyParametersFollowsTheFrames()
{
    QFETCH(int, params);
    Window t(40, params);
    TNormalChart *chart = t.w.ChartCos;
    const auto checkBars = [&] {
        QCOMPARE(chart->BarCount(), params);
        for (int j = 0; j < params; ++j) {
            const TNormalChart::Bar &b = chart->BarAt(j);
            QCOMPARE(b.value, double(t.c().GetNormalCos(j)));
            const bool leading = j == t.c().Ort1 || j == t.c().Ort2;
            QCOMPARE(b.color, leading ? 0xFFFF00u : 0x808000u);
            QCOMPARE(b.label, QString::number(j + 1));
        }
    };
    t.c().SetFrame(10);
    t.w.ShowFrame();
    checkBars();
    t.c().SetOrt1(params - 1);
    t.c().SetFrame(200);
    t.w.ShowFrame();
    checkBars();

    // Another cloud of as many parameters with other names.
    auto other = vxtest::BuildTestCloud(t.w, 40, params, 7);
    for (int j = 0; j < params; ++j)
        other->ParamNames[j] = QStringLiteral("Другой %1").arg(j + 1);
    t.w.TakeCloud(std::move(other));
    t.w.ShowFrame();
    checkBars();
    QCOMPARE(chart->BarAt(params - 1).name, QStringLiteral("[%1] Другой %1").arg(params));

    // The bar under the pointer, against a walk over every bar.
    const int y = chart->height() - 2;
    for (int x = 0; x < chart->width(); ++x) {
        int expected = -1;
        for (int j = 0; j < params && expected < 0; ++j) {
            const QRect r = chart->BarRect(j);
            if (x >= r.left() && x <= r.right())
                expected = j;
        }
        QCOMPARE(chart->BarAt(QPoint(x, y)), expected);
    }

    // Labels: all while each fits its bar's room, else every k-th with room for it and a space,
    // k as small as that allows.
    const QFontMetrics fm(chart->font());
    const int widest = fm.horizontalAdvance(QString::number(params));
    const int k = chart->LabelStep();
    if (widest <= (chart->width() - 12) / double(params)) {
        QCOMPARE(k, 1);
    } else {
        const double room = double(chart->width() - 12) / params;
        const int needed = widest + fm.horizontalAdvance(QLatin1Char(' '));
        QVERIFY2(k * room >= needed, qPrintable(QString::number(k)));
        QVERIFY2((k - 1) * room < needed, qPrintable(QString::number(k)));
    }
}

void TestExplore::chartBarsNameTheirParameter()
{
    Window t(200, 4);
    TNormalChart *chart = t.w.ChartCos;
    t.c().SetFrame(77);
    t.w.ShowFrame();
    QCOMPARE(chart->BarCount(), 4);
    for (int j = 0; j < 4; ++j) {
        const QRect r = chart->BarRect(j);
        const QString expected = QStringLiteral("[%1] Параметр %1: ").arg(j + 1) +
                                 chart->ValueText(j);
        // On the bar, and above or below it in its column (a short bar is hard to hit).
        QCOMPARE(chart->BarToolTip(r.center()), expected);
        QCOMPARE(chart->BarToolTip(QPoint(r.center().x(), chart->height() - 2)), expected);
    }
    // Between two bars: the chart's own hint.
    const int gap = (chart->BarRect(0).right() + chart->BarRect(1).left()) / 2;
    QVERIFY(chart->BarToolTip(QPoint(gap, chart->BarRect(0).center().y())).isEmpty());
    // The tool tip the user sees when the pointer rests on bar 2.
    const QPoint at = chart->BarRect(1).center();
    QHelpEvent help(QEvent::ToolTip, at, chart->mapToGlobal(at));
    QApplication::sendEvent(chart, &help);
    QTRY_COMPARE(QToolTip::text(), chart->BarToolTip(at));
    QVERIFY(QToolTip::text().startsWith(QStringLiteral("[2] Параметр 2: ")));
    QHelpEvent off(QEvent::ToolTip, QPoint(gap, at.y()), chart->mapToGlobal(QPoint(gap, at.y())));
    QApplication::sendEvent(chart, &off);
    QTRY_COMPARE(QToolTip::text(), QStringLiteral("Нормированные значения координат вектора нормали"));
}

QTEST_MAIN(TestExplore)
#include "tst_explore.moc"
