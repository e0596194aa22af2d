// The shell around the main window: help and context help, the area pop-up menus, the about
// box, the control panel, the hint of truncated combo boxes, message titles and escaped errors.
#include "support/TestUi.h"
#include "support/WindowCloud.h"

#include "VxVersion.h"
#include "Vxres.h"
#include "app/AboutForm.h"
#include "app/Application.h"
#include "app/HelpWindow.h"
#include "app/TForm_VXMain.h"
#include "view/NormalChart.h"
#include "view/PictureView.h"

#include "engine/XImage.h"
#include "engine/XUtil.h"

#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QSlider>
#include <QSplitter>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolTip>
#include <QtTest>

namespace {

// A window really on the screen, for tests that need visibility, geometry or events. The order of
// the members matters: ui is built first and destroyed last, so it catches messages from the
// window's creation and from its end.
struct Window {
    vxtest::TTestUi ui;
    TForm_VXMain w;
    Window()
    {
        w.resize(900, 700);
        w.show();
        // qFatal ends the whole run. A failed check would only leave this constructor, and the
        // test would go on with a window that isn't on the screen.
        if (!QTest::qWaitForWindowExposed(&w, 30000))
            qFatal("window not exposed");
    }
    // A right click on a widget as the window system delivers it; returns the menu opened.
    QMenu *rightClick(QWidget *target)
    {
        // The event needs the same point twice, in the widget's own and in screen coordinates,
        // because the menu is placed by the latter.
        QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(2, 2),
                            target->mapToGlobal(QPoint(2, 2)));
        // Runs the handlers before it returns. An event that the target ignores is passed on to
        // its parents, so an area can answer for its children, and the menu must be open when the
        // search below starts.
        QApplication::sendEvent(target, &e);
        QMenu *open = nullptr;
        // Accepts only visible menus that are direct children of the window, which leaves out
        // those of the menu bar and submenus. The result stays null when the click opened nothing.
        for (QMenu *m : w.findChildren<QMenu *>())
            if (m->isVisible() && !m->parentWidget()->inherits("QMenuBar") &&
                qobject_cast<QMenu *>(m) && m->parent() == &w)
                open = m;
        // An open pop-up would keep taking mouse and keyboard input from the steps that follow.
        // The hidden menu still exists, so the caller can read its name.
        if (open)
            open->hide();
        return open;
    }
};

// Lets an exception out of an event handler, but only for QEvent::User, so that the test decides
// when it happens. Other events go to the base class as usual.
class Thrower : public QObject
{
public:
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::User)
            throw std::runtime_error("Нехватка памяти");
        return QObject::event(e);
    }
};

} // namespace

// Holds no members: each slot builds the windows and message recorder it needs, so no state passes
// from one test to the next through the class.
class TestShell : public QObject
{
    Q_OBJECT
private slots:
    void helpPagesExistForEveryTopic();
    void helpContentsAndTopics();
    void rightClickRecordsTheAreaTopic_data();
    void rightClickRecordsTheAreaTopic();
    void aboutBoxShowsTheBuildAndIsReleased();
    void controlsPanelHidesTheRightSide();
    void truncatedComboShowsItsText();
    void engineErrorsAndListErrorsReachTheService();
    void escapedErrorIsShownAndTheProgramGoesOn();
    void shownWindowFillsPictureAndGlyph();
    void cloudIsReplacedAndFreed();
};

void TestShell::helpPagesExistForEveryTopic()
{
    // These are the numbers the program may record as a topic; the list has gaps, and the gaps are
    // not checked. QVERIFY2 prints the number whose page is missing.
    for (int topic : {4, 5, 8, 9, 11, 12, 13, 14, 15, 16, 17, 20, 21, 22, 23, 24, 25, 27, 32, 33})
        QVERIFY2(TVXHelpWindow::HasTopic(topic), qPrintable(QString::number(topic)));
    // 0 stands for no topic recorded and 99 for a number without a page. Both lead to the contents
    // in the next test.
    QVERIFY(!TVXHelpWindow::HasTopic(0));
    QVERIFY(!TVXHelpWindow::HasTopic(99));
    // The path begins with ":/", so the page is read from the resources built into the program and
    // not from the disk.
    QFile contents(QStringLiteral(":/help/index.html"));
    QVERIFY(contents.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(contents.readAll());
    QVERIFY(html.contains(QStringLiteral("topic13.html")));
    QVERIFY(html.contains(QStringLiteral("Содержание")) ||
            html.contains(QStringLiteral("Разделы")));
}

void TestShell::helpContentsAndTopics()
{
    Window t;
    t.w.AHelp->trigger();
    // The pointer is kept for the whole test, and comparing it later shows that the same window is
    // used again.
    TVXHelpWindow *help = t.w.HelpWindow();
    QVERIFY(help && help->isVisible());
    QCOMPARE(help->CurrentPage(), TVXHelpWindow::ContentsUrl());
    QVERIFY(help->Browser()->toPlainText().contains(QStringLiteral("Vantorix")));

    // Sets by hand what a right click on an area records, so that context help can be tested apart
    // from the mouse.
    t.w.SetHelpTopic(13);
    t.w.AHelpContext->trigger();
    QCOMPARE(help->CurrentPage(), TVXHelpWindow::TopicUrl(13));
    QVERIFY(help->Browser()->toPlainText().contains(QStringLiteral("Скорость вращения")));

    // No topic recorded: the contents. A topic without a page: the contents, no message.
    t.w.SetHelpTopic(0);
    t.w.AHelpContext->trigger();
    QCOMPARE(help->CurrentPage(), TVXHelpWindow::ContentsUrl());
    t.w.SetHelpTopic(99);
    t.w.AHelpContext->trigger();
    QCOMPARE(help->CurrentPage(), TVXHelpWindow::ContentsUrl());
    QVERIFY(t.ui.messages.isEmpty());
    QCOMPARE(t.w.HelpWindow(), help); // one help window

    // It lies over the middle of the main window, and Esc in its page closes it (there may be
    // no window manager to give it a title bar).
    QVERIFY((help->geometry().center() - t.w.geometry().center()).manhattanLength() <= 8);
    // The key is sent to the page and not to the window, since the page has the focus while the
    // user reads.
    QTest::keyClick(help->Browser(), Qt::Key_Escape);
    QVERIFY(!help->isVisible());
    // Esc may only hide the window, not delete it: the same pointer is used again here.
    t.w.AHelp->trigger();
    QVERIFY(help->isVisible());
}

void TestShell::rightClickRecordsTheAreaTopic_data()
{
    // Area and menu are object names, looked up or compared as text. Several areas share
    // PopupMenu_Help, so the recorded topic and not the menu tells them apart.
    QTest::addColumn<QString>("area");
    QTest::addColumn<int>("topic");
    QTest::addColumn<QString>("menu");
    QTest::newRow("speed slider") << "Slider_Step" << 13 << "PopupMenu_Step";
    QTest::newRow("interval edit") << "SpinEdit_RotateInterval" << 13 << "PopupMenu_Step";
    QTest::newRow("navigator") << "ScrollBar_Rotate" << 11 << "PopupMenu_XScroll";
    QTest::newRow("zoom group") << "GroupBox_Zoom" << 12 << "PopupMenu_Zoom";
    QTest::newRow("direction group") << "GroupBox_Angle" << 14 << "PopupMenu_Help";
    QTest::newRow("direction buttons") << "Panel_AngleButtons" << 14 << "PopupMenu_Help";
    QTest::newRow("ranking group") << "GroupBox_Ranking" << 15 << "PopupMenu_Ranking";
    QTest::newRow("leading axes") << "GroupBox_Orts" << 16 << "PopupMenu_Help";
    QTest::newRow("normal chart") << "ChartCos" << 20 << "PopupMenu_Help";
    QTest::newRow("axes glyph") << "ImageAxis" << 21 << "PopupMenu_Axis";
    QTest::newRow("groups tab") << "TabSheet_Group" << 22 << "PopupMenu_Help";
    QTest::newRow("data tab") << "TabSheet_Data" << 8 << "PopupMenu_Help";
    QTest::newRow("tool bar") << "ToolBarMain" << 33 << "PopupMenu_Help";
    // The picture has a menu but no topic: the click must set the topic back to 0 and not leave
    // the one of an earlier area.
    QTest::newRow("picture") << "ImageX" << 0 << "PopupMenu_ImageX";
}

void TestShell::rightClickRecordsTheAreaTopic()
{
    QFETCH(QString, area);
    QFETCH(int, topic);
    QFETCH(QString, menu);
    Window t;
    QWidget *target = t.w.findChild<QWidget *>(area);
    QVERIFY(target);
    // A child without a menu of its own passes the click to its container.
    if (QWidget *inner = target->findChild<QWidget *>(); inner && area == "SpinEdit_RotateInterval")
        target = inner;
    // No row expects -1, so a click that records nothing fails. Starting from 0 would hide that in
    // the picture row.
    t.w.SetHelpTopic(-1);
    QMenu *open = t.rightClick(target);
    QCOMPARE(t.w.HelpTopic(), topic);
    QVERIFY(open);
    QCOMPARE(open->objectName(), menu);
    // The picture's 0 has no page of its own, so the way from the click to the page is followed
    // only for real topics.
    if (topic > 0) {
        t.w.AHelpContext->trigger();
        QCOMPARE(t.w.HelpWindow()->CurrentPage(), TVXHelpWindow::TopicUrl(topic));
    }
}

void TestShell::aboutBoxShowsTheBuildAndIsReleased()
{
    Window t;
    QPointer<TForm_VXAbout> seen;
    QString version, date, product;
    QSize size;
    int alive = 0;
    // Runs while the box is open. The texts and the size are copied out because the box no longer
    // exists once the action returns.
    t.ui.dialogHandler = [&](QDialog *d) -> int {
        auto *about = qobject_cast<TForm_VXAbout *>(d);
        seen = about;
        if (about) {
            version = about->Label_Version->text();
            date = about->Label_Date->text();
            product = about->Label_Product->text();
            size = about->size();
            // Counted inside the handler, where exactly one box may exist; after closing the count
            // must be back to 0.
            alive = TForm_VXAbout::Alive();
        }
        return QDialog::Accepted;
    };
    // The second round would count two boxes if the first had stayed behind.
    for (int round = 0; round < 2; ++round) {
        seen = nullptr;
        t.w.AAbout->trigger();
        QCOMPARE(size, QSize(343, 228));
        QCOMPARE(product, QStringLiteral("Vantorix 2004"));
        QCOMPARE(alive, 1);
        QVERIFY(version.size() > 0);
        QCOMPARE(version, QStringLiteral(VX_VERSION_STRING));
        QCOMPARE(date, QStringLiteral(VX_RELEASE_DATE_STRING));
        QVERIFY(!seen); // released after it closed
        QCOMPARE(TForm_VXAbout::Alive(), 0);
    }
    QCOMPARE(TForm_VXAbout::VersionValue(QString()), QStringLiteral("<empty>"));
    QCOMPARE(TForm_VXAbout::VersionValue(QStringLiteral("1.2.3")), QStringLiteral("1.2.3"));

    // Centred on the screen, not on a main window that lies elsewhere; any key closes it.
    t.w.setWindowState(Qt::WindowNoState);
    // Puts the window's centre near (330, 290), so that a box centred on the window and one
    // centred on a usual screen are clearly apart.
    t.w.setGeometry(20, 20, 620, 540);
    // Built and shown directly, without the action and its handler, so that the test can send a
    // key to it and read its result afterwards.
    TForm_VXAbout box(&t.w);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box, 30000));
    // The distance is the sum of both directions: 5 pixels across and 3 down still pass. This
    // leaves room for rounding and window frames.
    QVERIFY(
        (box.geometry().center() - t.w.screen()->availableGeometry().center()).manhattanLength() <=
        8);
    QTest::keyClick(&box, Qt::Key_A);
    QVERIFY(!box.isVisible());
    QCOMPARE(box.result(), int(QDialog::Accepted));
}

void TestShell::controlsPanelHidesTheRightSide()
{
    Window t;
    QVERIFY(t.w.PanelRight->isVisible());
    // Remembered before the panel goes, to show that the left side really gains the space.
    const int before = t.w.PanelLeft->width();
    t.w.AControlsPanel->trigger();
    QVERIFY(!t.w.AControlsPanel->isChecked());
    // The splitter shares out its width again when events are handled, so the widths are read only
    // after that.
    QApplication::processEvents();
    QVERIFY(!t.w.PanelRight->isVisible());
    QVERIFY(t.w.PanelLeft->width() > before);
    // The left side must fill the splitter completely, with no strip left for the handle.
    QCOMPARE(t.w.PanelLeft->width(), t.w.RxSplitterMain->width());
    t.w.AControlsPanel->trigger();
    QVERIFY(t.w.PanelRight->isVisible());
}

void TestShell::truncatedComboShowsItsText()
{
    Window t;
    auto *combo = new QComboBox(t.w.GroupBox_Orts);
    combo->setToolTip(QStringLiteral("Первая ведущая ось"));
    // Narrow enough to cut the second entry but not the first. The blanks around the second entry
    // must not appear in the hint.
    combo->setFixedWidth(120);
    combo->addItem(QStringLiteral("[1] X"));
    combo->addItem(QStringLiteral("  [2] Очень длинное название параметра  "));
    combo->addItem(QStringLiteral("   "));
    combo->show();
    QCOMPARE(t.w.ComboHint(combo), QStringLiteral("Первая ведущая ось"));
    combo->setCurrentIndex(1);
    QCOMPARE(t.w.ComboHint(combo), QStringLiteral("[2] Очень длинное название параметра"));
    combo->setCurrentIndex(2); // blanks only: its own hint
    QCOMPARE(t.w.ComboHint(combo), QStringLiteral("Первая ведущая ось"));
    // The text that just fits the client width less 23 pixels keeps the own hint.
    combo->setCurrentIndex(0);
    // Measured in the window's font, so that the limit can be worked out for whatever font the
    // machine has.
    const int textWidth = QFontMetrics(t.w.font()).horizontalAdvance(QStringLiteral("[1] X"));
    // Adds what the box loses to its frame, so that the inside is exactly the text width plus 23.
    // For a text of 30 pixels that is 53, which still fits; one pixel less, 52, counts as cut.
    combo->setFixedWidth(textWidth + 23 + (combo->width() - combo->contentsRect().width()));
    QCOMPARE(t.w.ComboHint(combo), QStringLiteral("Первая ведущая ось"));
    combo->setFixedWidth(combo->width() - 1);
    QCOMPARE(t.w.ComboHint(combo), QStringLiteral("[1] X"));

    // The hint shown when the pointer rests on the box.
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), combo->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(combo, &help);
    // Waits, as the hint need not be on the screen at once after the event.
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QStringLiteral("[1] X"));
    // Without this the wait in the dialog part could be satisfied by the old hint.
    QToolTip::hideText();

    // The same rule in a dialog: a long field name in a narrow box shows as its hint.
    QDialog dialog(&t.w);
    // A plain QDialog with nothing set up for hints, so the rule has to reach it from outside the
    // dialog.
    auto *field = new QComboBox(&dialog);
    field->setToolTip(QStringLiteral("Поле имен"));
    field->setFixedWidth(90);
    field->addItem(QStringLiteral("Наименование образца"));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog, 30000));
    QHelpEvent fieldHelp(QEvent::ToolTip, QPoint(5, 5), field->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(field, &fieldHelp);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QStringLiteral("Наименование образца"));
    QToolTip::hideText();
}

void TestShell::engineErrorsAndListErrorsReachTheService()
{
    vxtest::TTestUi ui;
    // Joins the engine's message function to the message service, which ui records here. It is
    // taken off again at the end, so that later tests do not start with it.
    vx::installMessageRouting();
    vx::ShowEngineError(QStringLiteral("Недопустимый индекс"));
    vx::ErrorBox(Vxres::NoData + QStringLiteral(":\n\n") + QStringLiteral("причина"));
    vx::StopBox(QStringLiteral("стоп"));
    vx::WarningBox(QStringLiteral("осторожно"));
    vx::InfoBox(QStringLiteral("сведения"));
    QCOMPARE(ui.messages.size(), 5);
    QCOMPARE(int(ui.messages[0].kind), int(vx::MsgKind::Engine));
    QCOMPARE(ui.messages[0].title, QStringLiteral("VX - Ошибка многомерного проецирования"));
    QCOMPARE(ui.messages[1].title, QStringLiteral("VX - Ошибка"));
    QCOMPARE(ui.messages[1].text, QStringLiteral("Данные не загружены:\n\nпричина"));
    // Stop and error boxes share a title, so only the kind tells them apart.
    QCOMPARE(int(ui.messages[2].kind), int(vx::MsgKind::Stop));
    QCOMPARE(ui.messages[2].title, QStringLiteral("VX - Ошибка"));
    QCOMPARE(ui.messages[3].title, QStringLiteral("VX - Предупреждение"));
    QCOMPARE(ui.messages[4].title, QStringLiteral("VX - Сообщение"));
    vx::setMessageFunction(nullptr);
}

void TestShell::escapedErrorIsShownAndTheProgramGoesOn()
{
    vxtest::TTestUi ui;
    Thrower thrower;
    QEvent e(QEvent::User);
    // Getting past this line is the main check: the application object made in main() has to catch
    // the exception, report it and return false for the event.
    QVERIFY(!QApplication::sendEvent(&thrower, &e));
    QCOMPARE(ui.messages.size(), 1);
    QCOMPARE(ui.messages[0].text, QStringLiteral("Нехватка памяти"));
    // The title is the bare program name, without the "VX - " that the message boxes put in front.
    QCOMPARE(ui.messages[0].title, QStringLiteral("Vantorix 2004"));
    QCOMPARE(int(ui.messages[0].kind), int(vx::MsgKind::Stop));
    QCOMPARE(QApplication::applicationName(), QStringLiteral("Vantorix 2004"));
}

void TestShell::shownWindowFillsPictureAndGlyph()
{
    vxtest::TTestUi ui;
    TForm_VXMain w;
    // Changed after creation but before the window is shown, so the first filling of picture and
    // glyph must already use it.
    w.AppConfig.Col_bg = 0x00203040; // 0x00BBGGRR
    w.AppConfig.Col_def = 0x000000FF;
    w.resize(900, 700);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w, 30000));
    const QImage &pic = w.pictureImage->Bitmap();
    QCOMPARE(pic.size(), w.ImageX->size());
    // The stored colour has blue in its high byte: 0x00203040 is blue 20, green 30, red 40. The
    // image holds alpha, red, green, blue, which gives 0xFF403020.
    QCOMPARE(pic.pixel(pic.width() / 2, pic.height() / 2), 0xFF403020u);
    QCOMPARE(w.axisImage->Bitmap().pixel(40, 40), 0xFF403020u);
    QCOMPARE(w.axisImage->PenColor(), vx::TColor(0x000000FF));
}

void TestShell::cloudIsReplacedAndFreed()
{
    Window t;
    // Loads 100 points with 4 parameters; the chart then has one bar for each parameter.
    vxtest::LoadTestCloud(t.w, 100, 4);
    QVERIFY(t.w.cloud);
    QCOMPARE(t.w.cloud->ParamCount, 4);
    QVERIFY(t.w.AGoStop->isEnabled());
    QCOMPARE(t.w.ChartCos->BarCount(), 4);
    // Starts the turn and leaves it running, so that the cloud is replaced while the timer is
    // active. The timer must not be left with the old cloud.
    t.w.AGoStop->trigger();
    // A new cloud replaces the old one; the turn goes on.
    vxtest::LoadTestCloud(t.w, 80, 20, 7);
    QCOMPARE(t.w.cloud->PointCount, 80);
    QCOMPARE(t.w.ChartCos->BarCount(), 20);
    QVERIFY(!t.w.ChartCos->ShowValues()); // 16 bars or more show no values
    QVERIFY(t.w.rotating);
    QVERIFY(t.w.Timer1->isActive());
    QVERIFY(t.ui.messages.isEmpty());
    // The window frees its cloud when it goes (checked by the sanitizer build).
}

// Written out instead of QTEST_MAIN, because the tests need TVXApplication: with a plain
// QApplication nothing would catch the escaped exception. It is created before the test object and
// outlives it.
int main(int argc, char **argv)
{
    TVXApplication app(argc, argv);
    TestShell t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_shell.moc"
