// The main window's layout: every command as an action with its texts, the menus, tool bar and
// pop-up menus in order, the panels, the status bar and the state right after creation.
#include "support/TestUi.h"

#include "Vxres.h"
#include "app/StatusPanels.h"
#include "app/TForm_VXMain.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

namespace {

// The items of a menu as names: the action's object name, its caption for plain items,
// "-" for a separator and "[title]" for a submenu.
QStringList items(const QMenu *menu)
{
    // Visibility is not looked at, so a hidden action is listed too. AUseSquareFrames appears in
    // the settings menu this way although it is hidden in a new window.
    QStringList out;
    for (QAction *a : menu->actions()) {
        // The order of the tests matters. A separator has no useful caption and must go first, and
        // a submenu is known by its menu before its object name is looked at. The last two
        // branches rest on a naming rule: an object name starting with "A" marks a command shared
        // with other menus, and anything else is reported by its caption, such as "50%".
        if (a->isSeparator())
            out << QStringLiteral("-");
        else if (a->menu())
            out << QLatin1Char('[') + a->text() + QLatin1Char(']');
        else if (a->objectName().startsWith(QLatin1Char('A')))
            out << a->objectName();
        else
            out << a->text();
    }
    return out;
}

// Looks only at the direct children of the menu and takes the first whose caption matches exactly.
// The result is null when none does, while items() needs a real menu, so the title passed must
// follow the caption in the window.
QMenu *submenu(const QMenu *menu, const QString &title)
{
    for (QAction *a : menu->actions())
        if (a->menu() && a->text() == title)
            return a->menu();
    return nullptr;
}

// Cuts at each single space and keeps empty parts, so two spaces in a row would yield an empty
// item. A list spread over several literals therefore needs exactly one space at each break.
// Decoding as UTF-8 is needed for the Cyrillic captions.
QStringList split(const char *s)
{
    return QString::fromUtf8(s).split(QLatin1Char(' '));
}

} // namespace

// Each test function builds its own TForm_VXMain, so changes made in one, such as enabling an
// action or resizing, cannot reach another, and the order of the tests does not matter. Only
// panelsAndTabs shows its window; the others read the state the constructor leaves.
class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs this slot with the test by the "_data" suffix and runs the test once for each
    // row, so the two names must change together.
    void actionsCarryTheirTexts_data();
    void actionsCarryTheirTexts();
    void menusInOrder();
    void toolBarInOrder();
    void popupMenusInOrder();
    void panelsAndTabs();
    void stateAfterCreation();
};

void TestMainWindow::actionsCarryTheirTexts_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("shortcut");
    QTest::addColumn<bool>("checked");
    // An empty hint means the tool tip is not compared, whereas an empty shortcut is compared and
    // means the action must have none. A row that leaves out the last argument expects the action
    // to be unchecked.
    auto row = [](const char *name, const char *cat, const char *cap, const char *hint,
                  const char *sc, bool checked = false) {
        // The row's tag is also the key: the test finds the action by this name, so it must equal
        // the object name exactly.
        QTest::newRow(name) << QString::fromUtf8(cat) << QString::fromUtf8(cap)
                            << QString::fromUtf8(hint) << QString::fromUtf8(sc) << checked;
    };
    row("ANewProj", "Main", "Новый проект", "Новый проект", "Ctrl+N");
    row("AOpenProj", "Main", "Открыть проект...", "Открыть проект", "Ctrl+O");
    row("ASaveProj", "Main", "Сохранить проект", "Сохранить проект", "Ctrl+S");
    row("ASaveProjAs", "Main", "Сохранить проект как...", "Сохранить проект как...", "");
    row("AExit", "Main", "Выход", "Выход", "");
    row("ARefresh", "Main", "Обновить данные", "Обновить данные", "F5");
    row("ASetDataSource", "Main", "Источник данных...", "Задать источник данных", "");
    row("AControlsPanel", "Вид", "Панель управления", "Показывать панель управления", "", true);
    row("AHelp", "Help", "Содержание", "Содержание справки", "Ctrl+F1");
    row("AHelpContext", "Help", "Справка", "", "");
    row("AAbout", "Help", "О программе...", "О программе", "");
    // The caption names a key combination, yet the shortcut property itself must be empty, so the
    // keys in the text are not set on the action.
    row("AGoStop", "Навигация", "Начать вращение (Ctrl+Пробел)", "Начать вращение (Ctrl+Пробел)",
        "");
    row("APrevFrame", "Навигация", "Шаг назад", "Шаг назад", "Ctrl+Z");
    row("ANextFrame", "Навигация", "Шаг вперед", "Шаг вперед", "Ctrl+X");
    row("AInvertStep", "Навигация", "В обратную сторону",
        "Изменить направление вращения на противоположное", "");
    row("AShowXScroll", "Вид", "Навигатор угла поворота", "Показывать навигатор угла поворота", "",
        true);
    row("AGenerateNormal", "Параметры", "Случайно", "Задание вектора нормали случайным образом",
        "Ctrl+G");
    row("AShowCos", "Вид", "Диаграмма координат нормали", "Показывать диаграмму координат нормали",
        "Ctrl+D", true);
    row("AShowAxis", "Вид", "Показывать оси", "Показывать оси пространства характеристик", "Ctrl+A",
        true);
    row("AGrouping", "Группы", "Группировать...", "Объединить объекты в группу", "");
    row("APicOptions", "Вид", "Настройка изображения...", "Параметры вывода изображения проекции",
        "");
    row("ASaveFrames", "Main", "Все проекции за оборот...",
        "Сохранить в файл изображения всех проекций за оборот", "");
}

void TestMainWindow::actionsCarryTheirTexts()
{
    TForm_VXMain w;
    // ActionByName gets the tag of the current row. The check that follows leaves the test on
    // null, before the pointer is used.
    QAction *a = w.ActionByName(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(a);
    QFETCH(QString, category);
    QFETCH(QString, caption);
    QFETCH(QString, hint);
    QFETCH(QString, shortcut);
    QFETCH(bool, checked);
    QCOMPARE(a->property("category").toString(), category);
    QCOMPARE(a->text(), caption);
    if (!hint.isEmpty()) // without a hint Qt shows the caption
        QCOMPARE(a->toolTip(), hint);
    // toString() gives the portable form by default, so "Ctrl+N" compares equal whatever the
    // language of the system.
    QCOMPARE(a->shortcut().toString(), shortcut);
    // This is the state in a window just built. False also holds for plain commands that cannot be
    // checked at all, so it does not tell the two apart.
    QCOMPARE(a->isChecked(), checked);
    // Every action is reachable by its name and shows its image where it has one.
    for (QAction *x : w.AllActions()) {
        QVERIFY2(!x->objectName().isEmpty(), "action without a name");
        // Looking the name up again also catches duplicates: if two actions shared a name, the
        // lookup would return the same one for both and the comparison would fail for the other.
        QCOMPARE(w.ActionByName(x->objectName()), x);
        QVERIFY2(!x->text().isEmpty(), qPrintable(x->objectName()));
        // Checked in both directions: an index of 0 or more requires an icon, and a negative index
        // requires that there is none.
        QCOMPARE(TForm_VXMain::ActionImage(x) >= 0, !x->icon().isNull());
    }
}

void TestMainWindow::menusInOrder()
{
    TForm_VXMain w;
    QStringList titles;
    for (QAction *a : w.menuBar()->actions())
        titles << a->text();
    QCOMPARE(titles, split("Файл Навигация Параметры Группы Установки Вид Помощь"));

    // split() cuts at spaces, so captions containing spaces are written with underscores and
    // turned back afterwards. The action names here contain no underscore and pass through
    // unchanged.
    QCOMPARE(items(w.MenuFile), split("ANewProj AOpenProj ASaveProj ASaveProjAs - ASetDataSource "
                                      "ARefresh - [Экспорт_проекций_в_BMP] - AExit")
                                    .replaceInStrings(QStringLiteral("_"), QStringLiteral(" ")));
    QCOMPARE(items(submenu(w.MenuFile, QStringLiteral("Экспорт проекций в BMP"))),
             split("ASavePicture ASaveFrames"));
    QCOMPARE(items(w.MenuNavigation),
             split("AGoStop APrevFrame ANextFrame - [Направление_вращения] [Масштаб] "
                   "[Скорость_вращения] - AMoveX ACenterImageX")
                 .replaceInStrings(QStringLiteral("_"), QStringLiteral(" ")));
    QStringList dirs;
    // The captions run from 0° to 165° in steps of 15; the last, i = 11, gives 11 * 15 = 165.
    for (int i = 0; i < 12; ++i)
        dirs << QStringLiteral("%1°").arg(i * 15);
    dirs << QStringLiteral("-") << QStringLiteral("AInvertStep");
    QCOMPARE(items(w.MenuDirection), dirs);
    QVERIFY(w.NAngle[0]->isChecked());
    // Each item carries its index and not its angle: the item "45°" holds 3.
    for (int i = 0; i < 12; ++i)
        QCOMPARE(w.NAngle[i]->data().toInt(), i);
    QCOMPARE(items(w.MenuZoom), split("AZoomOut AZoomIn AZoomFit - 50% 100% 200%"));
    // The zoom items carry a tenth of the percentage in their caption: 50% gives 5 and 200% gives
    // 20.
    QCOMPARE(w.NZoom50->data().toInt(), 5);
    QCOMPARE(w.NZoom200->data().toInt(), 20);
    QCOMPARE(items(w.MenuSpeed), split("AStepMinus AStepPlus - ASpeedMin ASpeedMax"));
    QCOMPARE(items(w.MenuParams), split("[Нормаль] [Ранжирование] AChangeOrts - AFlatMode"));
    QCOMPARE(items(w.MenuNormal), split("AGenerateNormal AEnterNormal"));
    // The first two items show captions of their own, so items() reports text for them. The pop-up
    // menu for ranking holds the actions ARankAll and ANoRankAll themselves and is compared by
    // name.
    QCOMPARE(items(w.MenuRanking), QStringList({QStringLiteral("По всем параметрам"),
                                                QStringLiteral("Отключить по всем параметрам"),
                                                QStringLiteral("ARankDef")}));
    // The four group commands, then the command that makes groups from the values of a field.
    QCOMPARE(items(w.MenuGroups), split("AGrouping AUngroup - AEditGroup ADelGroup - AGroupsByField"));
    QCOMPARE(items(w.MenuSettings),
             split("AAutoProjection AMemorProjections AUseBMPFrames AUseSquareFrames"));
    QCOMPARE(items(w.MenuView), split("AShowXScroll AShowAngleButtons AShowCos AControlsPanel "
                                      "[Оси] - AZoomFit - APicOptions"));
    QCOMPARE(items(w.MenuAxes), split("AShowAxis - AAxisCenter AAxisTopLeft AAxisTopRight "
                                      "AAxisBottomLeft AAxisBottomRight"));
    QCOMPARE(items(w.MenuHelp), split("AHelp AAbout"));

    // A menu item with its own caption runs its action and follows its enabled state.
    QSignalSpy ran(w.ARankAll, &QAction::triggered);
    // ARankAll is disabled in a new window, and triggering a disabled action does nothing, so it
    // has to be enabled before the item can run it.
    w.ARankAll->setEnabled(true);
    QVERIFY(w.NRankAll->isEnabled());
    w.NRankAll->trigger();
    // Exactly one signal: the item must pass the trigger on, and must not be wired to the action
    // twice.
    QCOMPARE(ran.count(), 1);
    w.ARankAll->setEnabled(false);
    QVERIFY(!w.NRankAll->isEnabled());
}

void TestMainWindow::toolBarInOrder()
{
    TForm_VXMain w;
    QStringList names;
    for (QAction *a : w.ToolBarMain->actions())
        names << (a->isSeparator() ? QStringLiteral("|") : a->objectName());
    QCOMPARE(names, split("ANewProj AOpenProj ASaveProj | ASetDataSource | APrevFrame AGoStop "
                          "ANextFrame | AMoveX ACenterImageX AZoomOut AZoomIn | AGenerateNormal "
                          "AChangeOrts AFlatMode | AGrouping AUngroup"));
    for (QAction *a : w.ToolBarMain->actions()) {
        // A separator's widget is not a QToolButton, so the cast below would give null and fail
        // the test.
        if (a->isSeparator())
            continue;
        auto *b = qobject_cast<QToolButton *>(w.ToolBarMain->widgetForAction(a));
        QVERIFY(b);
        // Holding the mouse button down repeats only the frame steps and the zoom steps. The other
        // buttons, AGoStop among them, must act once for each press.
        const bool repeats =
            a == w.APrevFrame || a == w.ANextFrame || a == w.AZoomOut || a == w.AZoomIn;
        QVERIFY2(b->autoRepeat() == repeats, qPrintable(a->objectName()));
        QCOMPARE(b->size(), QSize(27, 23));
    }
    // The field must point to the button the tool bar made for AChangeOrts, not to a separate
    // widget.
    QCOMPARE(w.ToolButton_Orts, w.ToolBarMain->widgetForAction(w.AChangeOrts));
    QVERIFY(w.AMoveX->isCheckable());
    QVERIFY(w.AFlatMode->isCheckable());
}

void TestMainWindow::popupMenusInOrder()
{
    TForm_VXMain w;
    // The one menu here without AHelpContext. The others end with it, and PopupMenu_Help holds
    // nothing else.
    QCOMPARE(items(w.PopupMenu_ImageX), split("AGrouping AUngroup - AMoveX ACenterImageX"));
    QCOMPARE(items(w.PopupMenu_Axis), split("AShowAxis AAxisCenter AAxisTopLeft AAxisTopRight "
                                            "AAxisBottomLeft AAxisBottomRight - AHelpContext"));
    QCOMPARE(items(w.PopupMenu_XScroll),
             split("APrevFrame AGoStop ANextFrame - AInvertStep - AHelpContext"));
    QCOMPARE(items(w.PopupMenu_Zoom), split("50% 100% 200% AZoomFit - AHelpContext"));
    QCOMPARE(items(w.PopupMenu_Step), split("ASpeedMin ASpeedMax - AHelpContext"));
    QCOMPARE(items(w.PopupMenu_Ranking), split("ARankAll ANoRankAll ARankDef - AHelpContext"));
    QCOMPARE(items(w.PopupMenu_SelX), split("AGrouping AUngroup - AHelpContext"));
    QCOMPARE(items(w.PopupMenu_Group), split("AEditGroup ADelGroup - AHelpContext"));
    QCOMPARE(items(w.PopupMenu_Help), split("AHelpContext"));
}

void TestMainWindow::panelsAndTabs()
{
    TForm_VXMain w;
    QCOMPARE(w.minimumSize(), QSize(615, 535));
    QVERIFY(w.windowState() & Qt::WindowMaximized);
    QCOMPARE(w.windowTitle(), QStringLiteral("Vantorix"));
    QCOMPARE(w.baseCaption, QStringLiteral("Vantorix"));
    QCOMPARE(w.PageControl1->count(), 3);
    QCOMPARE(w.PageControl1->tabText(0), QStringLiteral("Управление"));
    QCOMPARE(w.PageControl1->tabText(1), QStringLiteral("Группы"));
    QCOMPARE(w.PageControl1->tabText(2), QStringLiteral("Данные"));
    QCOMPARE(w.PageControl1->currentIndex(), 0);
    const QList<QGroupBox *> boxes = {w.GroupBox_Zoom, w.GroupBox_Step, w.GroupBox_Angle,
                                      w.GroupBox_Orts, w.GroupBox_Ranking};
    QStringList titles;
    for (QGroupBox *b : boxes) {
        // The parent check proves that the boxes sit on the control tab. The titles are gathered
        // in the order of the list above, so they say nothing about the order on screen.
        QCOMPARE(b->parentWidget(), w.TabSheet_Control);
        titles << b->title();
    }
    QCOMPARE(titles, QStringList({QStringLiteral("Масштаб"), QStringLiteral("Скорость вращения"),
                                  QStringLiteral("Направление вращения"),
                                  QStringLiteral("Ведущие оси"), QStringLiteral("Ранжирование")}));
    QCOMPARE(w.RxSplitterMain->widget(0), w.PanelLeft);
    QCOMPARE(w.RxSplitterMain->widget(1), w.PanelRight);
    QCOMPARE(w.RxSplitterCos->widget(1), w.Panel_Cos);
    QCOMPARE(w.PanelLeft->minimumWidth(), 200);
    QCOMPARE(w.Panel_Image->minimumHeight(), 155);
    QCOMPARE(w.Panel_Cos->minimumHeight(), 80);
    QCOMPARE(w.ScrollBar_Rotate->minimum(), 0);
    QCOMPARE(w.ScrollBar_Rotate->maximum(), 359);
    QCOMPARE(w.ScrollBar_Rotate->pageStep(), 15);

    // The progress bar lies 2 pixels right of panel 0 and spans the rest of the status bar.
    w.resize(900, 700);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w, 30000));
    // Sets the status bar's width directly, so the numbers below do not depend on the size the
    // window really got on this screen.
    w.StatusBar1->resize(700, w.StatusBar1->height());
    QCOMPARE(w.StatusBar1->Panel(0)->width(), 174);
    QCOMPARE(w.StatusBar1->Panel(1)->width(), 50);
    QCOMPARE(w.ProgressBar_Main->x(), 176);
    // 700 - 174 - 2 = 524 pixels, so the bar also lies over panel 1. Its geometry is kept up to
    // date while it is hidden.
    QCOMPARE(w.ProgressBar_Main->width(), 700 - 174 - 2);
    QVERIFY(!w.ProgressBar_Main->isVisible());
    QCOMPARE(w.ProgressBar_Main->maximum(), 100);
}

void TestMainWindow::stateAfterCreation()
{
    TForm_VXMain w;
    QVERIFY(!w.cloud);
    QVERIFY(!w.busy && !w.cancelRequested && !w.rotating && !w.updatingControls);
    // The two indexes start out different, 0 and 1.
    QCOMPARE(w.ort1Index, 0);
    QCOMPARE(w.ort2Index, 1);
    QCOMPARE(w.escQuestion, QStringLiteral("Прервать процесс?"));
    QCOMPARE(w.StatusText(0), QStringLiteral("Данные не загружены"));
    QCOMPARE(w.Timer1->interval(), 10);
    // The interval is set at creation, but the timer must not run yet, in line with rotating being
    // false.
    QVERIFY(!w.Timer1->isActive());
    QCOMPARE(w.RotateStep, 5);
    QVERIFY(!w.AGrouping->isEnabled());
    QVERIFY(!w.AUngroup->isEnabled());
    // The commands that need data are disabled; the others are not.
    for (QAction *a :
         {w.AGoStop, w.APrevFrame, w.ANextFrame, w.AZoomIn, w.AZoomOut, w.AGenerateNormal,
          w.AEnterNormal, w.AChangeOrts, w.ARankAll, w.ASavePicture, w.ASaveFrames, w.ASaveProj,
          w.ACenterImageX, w.AFlatMode, w.AMoveX, w.ARefresh, w.AEditGroup, w.ADelGroup})
        QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
    for (QAction *a : {w.ANewProj, w.AOpenProj, w.ASetDataSource, w.AExit, w.AHelp, w.AAbout,
                       w.AShowXScroll, w.AShowCos, w.AControlsPanel, w.AShowAxis, w.AAxisCenter})
        QVERIFY2(a->isEnabled(), qPrintable(a->objectName()));
    // Defaults of the settings: memorised frames, no bitmaps (the square switch hidden).
    QVERIFY(w.AMemorProjections->isChecked() && w.AMemorProjections->isEnabled());
    // An action's visibility is its own property and does not depend on the window being shown, so
    // false here means that it was hidden explicitly.
    QVERIFY(!w.AUseSquareFrames->isVisible());
    // Maximized, and without a window manager still as large as the screen allows.
    QVERIFY(w.windowState() & Qt::WindowMaximized);
    // The window is never shown in this test, so this size must already have been set during
    // creation.
    QCOMPARE(w.geometry(), w.screen()->availableGeometry());
}

// Creates the QApplication that must exist before the first widget. The moc output is included
// below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
