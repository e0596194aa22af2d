// Building the main window: actions, menus, tool bar, pop-up menus, panels and status bar.
#include "TForm_VXMain.h"

#include "Icons.h"
#include "MainLayout.h"
#include "StatusPanels.h"
#include "view/NormalChart.h"
#include "view/PictureView.h"
#include "view/SpinEdit.h"

#include "engine/XImage.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QScrollBar>
#include <QSlider>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace VxLayout;

namespace {

// Ties an action's name to the window member that holds its pointer. A pointer to member lets
// CreateActions fill the members, and ActionByName and AllActions read them, with one loop over
// the table and no branch per action. A new action needs both a definition in MainActions and a
// row in this table, spelled alike, because the two are joined by name.
struct ActionSlot {
    const char *name;
    QAction *TForm_VXMain::*member;
};

// Where each action of the layout table lives in the window.
const ActionSlot actionSlots[] = {
    {"ANewProj", &TForm_VXMain::ANewProj},
    {"AOpenProj", &TForm_VXMain::AOpenProj},
    {"ASaveProj", &TForm_VXMain::ASaveProj},
    {"ASaveProjAs", &TForm_VXMain::ASaveProjAs},
    {"ASetDataSource", &TForm_VXMain::ASetDataSource},
    {"ARefresh", &TForm_VXMain::ARefresh},
    {"ASavePicture", &TForm_VXMain::ASavePicture},
    {"ASaveFrames", &TForm_VXMain::ASaveFrames},
    {"AExit", &TForm_VXMain::AExit},
    {"AGoStop", &TForm_VXMain::AGoStop},
    {"APrevFrame", &TForm_VXMain::APrevFrame},
    {"ANextFrame", &TForm_VXMain::ANextFrame},
    {"AStepMinus", &TForm_VXMain::AStepMinus},
    {"AStepPlus", &TForm_VXMain::AStepPlus},
    {"ASpeedMin", &TForm_VXMain::ASpeedMin},
    {"ASpeedMax", &TForm_VXMain::ASpeedMax},
    {"AInvertStep", &TForm_VXMain::AInvertStep},
    {"AShowXScroll", &TForm_VXMain::AShowXScroll},
    {"AZoomOut", &TForm_VXMain::AZoomOut},
    {"AZoomIn", &TForm_VXMain::AZoomIn},
    {"AZoomFit", &TForm_VXMain::AZoomFit},
    {"AApplyChangeZoom", &TForm_VXMain::AApplyChangeZoom},
    {"AChangeOrts", &TForm_VXMain::AChangeOrts},
    {"AApplyChangeOrts", &TForm_VXMain::AApplyChangeOrts},
    {"AApplyChangeAngle", &TForm_VXMain::AApplyChangeAngle},
    {"AGenerateNormal", &TForm_VXMain::AGenerateNormal},
    {"AEnterNormal", &TForm_VXMain::AEnterNormal},
    {"AShowCos", &TForm_VXMain::AShowCos},
    {"ARankAll", &TForm_VXMain::ARankAll},
    {"ANoRankAll", &TForm_VXMain::ANoRankAll},
    {"ARankDef", &TForm_VXMain::ARankDef},
    {"AApplyChangeRanked", &TForm_VXMain::AApplyChangeRanked},
    {"AFlatMode", &TForm_VXMain::AFlatMode},
    {"AAutoProjection", &TForm_VXMain::AAutoProjection},
    {"AMemorProjections", &TForm_VXMain::AMemorProjections},
    {"AUseBMPFrames", &TForm_VXMain::AUseBMPFrames},
    {"AUseSquareFrames", &TForm_VXMain::AUseSquareFrames},
    {"AShowAxis", &TForm_VXMain::AShowAxis},
    {"AAxisCenter", &TForm_VXMain::AAxisCenter},
    {"AAxisTopLeft", &TForm_VXMain::AAxisTopLeft},
    {"AAxisTopRight", &TForm_VXMain::AAxisTopRight},
    {"AAxisBottomLeft", &TForm_VXMain::AAxisBottomLeft},
    {"AAxisBottomRight", &TForm_VXMain::AAxisBottomRight},
    {"AMoveX", &TForm_VXMain::AMoveX},
    {"ACenterImageX", &TForm_VXMain::ACenterImageX},
    {"AShowAngleButtons", &TForm_VXMain::AShowAngleButtons},
    {"APicOptions", &TForm_VXMain::APicOptions},
    {"AGrouping", &TForm_VXMain::AGrouping},
    {"AUngroup", &TForm_VXMain::AUngroup},
    {"AEditGroup", &TForm_VXMain::AEditGroup},
    {"ADelGroup", &TForm_VXMain::ADelGroup},
    {"AControlsPanel", &TForm_VXMain::AControlsPanel},
    {"AHelp", &TForm_VXMain::AHelp},
    {"AHelpContext", &TForm_VXMain::AHelpContext},
    {"AAbout", &TForm_VXMain::AAbout},
};

// Key of the dynamic property that carries an action's image number. A QIcon does not give back
// the number it was made from, so SetActionImage stores it and ActionImage reads it through this
// one key.
const char *const imageProperty = "imageIndex";

// A menu item with its own caption that runs an action and follows its enabled state.
QAction *proxyItem(QObject *parent, QAction *target, const char *caption)
{
    auto *item = new QAction(Text(caption), parent);
    // Hint and icon are copied once, at creation. The connection below renews only the enabled and
    // visible states, so a later change of the target's hint or icon does not reach this item.
    item->setToolTip(target->toolTip());
    item->setIcon(target->icon());
    item->setEnabled(target->isEnabled());
    QObject::connect(item, &QAction::triggered, target, &QAction::trigger);
    // The item is the context object of the connection, so Qt drops the connection when the item
    // is destroyed and the lambda cannot run with a dead pointer to it.
    QObject::connect(target, &QAction::changed, item, [item, target] {
        item->setEnabled(target->isEnabled());
        item->setVisible(target->isVisible());
    });
    return item;
}

// Makes a bare widget with an object name. When the parent is a QSplitter, creating the child is
// enough to insert it as the next pane, so for those calls the order of creation decides left and
// right or top and bottom.
QWidget *panel(QWidget *parent, const char *name)
{
    auto *w = new QWidget(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

} // namespace

// Reads the number back from the property. An action that never went through SetActionImage has no
// such property and yields -1, so callers can treat a negative result as "no picture".
int TForm_VXMain::ActionImage(const QAction *action)
{
    const QVariant v = action->property(imageProperty);
    return v.isValid() ? v.toInt() : -1;
}

// Keeps number and icon in step: a negative index is stored as it is and clears the icon. Calling
// setIcon directly on an action would leave ActionImage reporting the old number.
void TForm_VXMain::SetActionImage(QAction *action, int index)
{
    action->setProperty(imageProperty, index);
    action->setIcon(index >= 0 ? VxImage(index) : QIcon());
}

// Searches the table for an exact, case-sensitive match and returns the member's current pointer,
// or null for an unknown name. The angle, zoom and ranking items that CreateActions makes besides
// the table have no row and are not found here.
QAction *TForm_VXMain::ActionByName(const QString &name) const
{
    for (const ActionSlot &s : actionSlots)
        if (name == QLatin1String(s.name))
            return this->*s.member;
    return nullptr;
}

// Returns the actions in table order, read from the members at the time of the call, so the list
// is of use only after CreateActions. The NAngle, NZoom and proxy ranking items are not in it.
QList<QAction *> TForm_VXMain::AllActions() const
{
    QList<QAction *> all;
    for (const ActionSlot &s : actionSlots)
        all << this->*s.member;
    return all;
}

// Has to run before the menus, tool bar, pop-up menus and panels are built, since they all use the
// action members set here. It first turns each definition into a QAction owned by the window and
// joins it to its member, then makes the items that stand outside the table.
void TForm_VXMain::CreateActions()
{
    for (const TActionDef &d : MainActions) {
        auto *a = new QAction(Text(d.caption), this);
        a->setObjectName(QString::fromLatin1(d.name));
        a->setToolTip(Text(d.hint));
        a->setProperty("category", Text(d.category));
        // An empty string in the definition means no shortcut. The test looks at the first
        // character only, so the pointer itself must not be null.
        if (*d.shortcut)
            a->setShortcut(QKeySequence(QString::fromLatin1(d.shortcut)));
        SetActionImage(a, d.image);
        // Checkable is set first because in Qt only a checkable action can be checked.
        a->setCheckable(d.checkable);
        a->setChecked(d.checked);
        addAction(a); // shortcuts work wherever the action is shown
        // The join between definition and member. A definition without a row still becomes a
        // working action of the window, but no member points to it.
        for (const ActionSlot &s : actionSlots)
            if (qstrcmp(s.name, d.name) == 0)
                this->*s.member = a;
    }
    // A check in debug builds that each row found its definition; Q_ASSERT compiles to nothing in
    // release builds. A misspelt name shows up here rather than later, when a menu or a panel uses
    // the pointer.
    for (const ActionSlot &s : actionSlots)
        Q_ASSERT(this->*s.member);

    // Direction items 0°..165°, tags 0..11, one checked.
    AngleMenuGroup = new QActionGroup(this);
    // Exclusive means that checking one direction unchecks the previous one, so no code has to
    // clear the old mark.
    AngleMenuGroup->setExclusive(true);
    // The tag counts steps of 15 degrees. For i = 5 the caption is "75°", the object name
    // NAngle_75 and the data 5; the last, i = 11, gives 165. Code that reads the data must
    // multiply by 15 to get degrees.
    for (int i = 0; i < 12; ++i) {
        auto *a = new QAction(QStringLiteral("%1°").arg(i * 15), this);
        a->setObjectName(QStringLiteral("NAngle_%1").arg(i * 15));
        a->setCheckable(true);
        a->setData(i);
        a->setActionGroup(AngleMenuGroup);
        NAngle[i] = a;
    }
    NAngle[0]->setChecked(true);
    // The tag is the zoom in tens of percent: 5 gives the caption "50%" and 20 gives "200%". Only
    // the %1 is replaced by arg, and the closing percent sign stays as text. The data keeps the
    // tag, not the percentage.
    auto zoomItem = [this](int tag, const char *name) {
        auto *a = new QAction(QStringLiteral("%1%").arg(tag * 10), this);
        a->setObjectName(QString::fromLatin1(name));
        a->setData(tag);
        return a;
    };
    NZoom50 = zoomItem(5, "NZoom50");
    NZoom100 = zoomItem(10, "NZoom100");
    NZoom200 = zoomItem(20, "NZoom200");
    // proxyItem reads its target at once, so these two can be made only after the loop above has
    // set ARankAll and ANoRankAll. They exist because the main menu shows its own captions, while
    // the Ranking pop-up menu uses the original actions.
    NRankAll = proxyItem(this, ARankAll, MenuRankAll);
    NNoRankAll = proxyItem(this, ANoRankAll, MenuNoRankAll);

    // Only these five actions are connected to their handlers here. The new, open, save and save
    // as actions, for instance, are connected in ProjectCreate.
    connect(AExit, &QAction::triggered, this, &TForm_VXMain::AExitExecute);
    connect(AControlsPanel, &QAction::triggered, this, &TForm_VXMain::AControlsPanelExecute);
    connect(AHelp, &QAction::triggered, this, &TForm_VXMain::AHelpExecute);
    connect(AHelpContext, &QAction::triggered, this, &TForm_VXMain::AHelpContextExecute);
    connect(AAbout, &QAction::triggered, this, &TForm_VXMain::AAboutExecute);
}

// Menus and separators appear in the order in which they are added, so the order of the statements
// is the order on the screen. A submenu is therefore created at the very point where it should
// stand in its parent.
void TForm_VXMain::CreateMenus()
{
    QMenuBar *mb = menuBar();
    mb->setObjectName(QStringLiteral("MainMenu1"));
    // A null parent puts the menu on the menu bar, any other parent makes it a submenu. Tool tips
    // are switched on for each menu because QMenu does not show the hints of its actions by
    // default.
    auto menu = [this](QMenu *parentMenu, const char *title, const char *name) {
        QMenu *m = parentMenu ? parentMenu->addMenu(Text(title)) : menuBar()->addMenu(Text(title));
        m->setObjectName(QString::fromLatin1(name));
        m->setToolTipsVisible(true);
        return m;
    };

    // The caption constants have the same names as the window's menu members. Inside a member
    // function the plain name finds the member first, so the VxLayout:: prefix is needed to reach
    // the caption.
    MenuFile = menu(nullptr, VxLayout::MenuFile, "MenuFile");
    MenuFile->addActions({ANewProj, AOpenProj, ASaveProj, ASaveProjAs});
    MenuFile->addSeparator();
    MenuFile->addActions({ASetDataSource, ARefresh});
    MenuFile->addSeparator();
    MenuExport = menu(MenuFile, VxLayout::MenuExport, "MenuExport");
    MenuExport->addActions({ASavePicture, ASaveFrames});
    MenuFile->addSeparator();
    MenuFile->addAction(AExit);

    MenuNavigation = menu(nullptr, VxLayout::MenuNavigation, "MenuNavigation");
    MenuNavigation->addActions({AGoStop, APrevFrame, ANextFrame});
    MenuNavigation->addSeparator();
    MenuDirection = menu(MenuNavigation, VxLayout::MenuDirection, "MenuDirection");
    for (QAction *a : NAngle)
        MenuDirection->addAction(a);
    MenuDirection->addSeparator();
    MenuDirection->addAction(AInvertStep);
    MenuZoom = menu(MenuNavigation, VxLayout::MenuZoom, "MenuZoom");
    MenuZoom->addActions({AZoomOut, AZoomIn, AZoomFit});
    MenuZoom->addSeparator();
    MenuZoom->addActions({NZoom50, NZoom100, NZoom200});
    MenuSpeed = menu(MenuNavigation, VxLayout::MenuSpeed, "MenuSpeed");
    MenuSpeed->addActions({AStepMinus, AStepPlus});
    MenuSpeed->addSeparator();
    MenuSpeed->addActions({ASpeedMin, ASpeedMax});
    MenuNavigation->addSeparator();
    MenuNavigation->addActions({AMoveX, ACenterImageX});

    MenuParams = menu(nullptr, VxLayout::MenuParams, "MenuParams");
    MenuNormal = menu(MenuParams, VxLayout::MenuNormal, "MenuNormal");
    MenuNormal->addActions({AGenerateNormal, AEnterNormal});
    MenuRanking = menu(MenuParams, VxLayout::MenuRanking, "MenuRanking");
    // Uses the proxies for the first two entries and the action itself for the third. Enabling or
    // disabling ARankAll or ANoRankAll still reaches this menu through the proxies.
    MenuRanking->addActions({NRankAll, NNoRankAll, ARankDef});
    MenuParams->addAction(AChangeOrts);
    MenuParams->addSeparator();
    MenuParams->addAction(AFlatMode);

    MenuGroups = menu(nullptr, VxLayout::MenuGroups, "MenuGroups");
    MenuGroups->addActions({AGrouping, AUngroup});
    MenuGroups->addSeparator();
    MenuGroups->addActions({AEditGroup, ADelGroup});

    MenuSettings = menu(nullptr, VxLayout::MenuSettings, "MenuSettings");
    MenuSettings->addActions({AAutoProjection, AMemorProjections, AUseBMPFrames, AUseSquareFrames});

    MenuView = menu(nullptr, VxLayout::MenuView, "MenuView");
    MenuView->addActions({AShowXScroll, AShowAngleButtons, AShowCos, AControlsPanel});
    MenuAxes = menu(MenuView, VxLayout::MenuAxes, "MenuAxes");
    MenuAxes->addAction(AShowAxis);
    MenuAxes->addSeparator();
    MenuAxes->addActions(
        {AAxisCenter, AAxisTopLeft, AAxisTopRight, AAxisBottomLeft, AAxisBottomRight});
    MenuView->addSeparator();
    // The same action that already stands in MenuZoom. An action can be in several menus at once,
    // and its enabled state and caption then change in all of them together.
    MenuView->addAction(AZoomFit);
    MenuView->addSeparator();
    MenuView->addAction(APicOptions);

    MenuHelp = menu(nullptr, VxLayout::MenuHelp, "MenuHelp");
    MenuHelp->addActions({AHelp, AAbout});
}

// Fills the bar from groups of actions and then adjusts the buttons Qt made for them. CreatePanels
// gives ToolBarMain its help topic, so the bar must exist by then.
void TForm_VXMain::CreateToolBar()
{
    ToolBarMain = new QToolBar(this);
    ToolBarMain->setObjectName(QStringLiteral("ToolBarMain"));
    ToolBarMain->setMovable(false);
    ToolBarMain->setFloatable(false);
    ToolBarMain->setIconSize(QSize(16, 16));
    // QMainWindow lists the toggle actions of its tool bars in its own context menu. Hiding this
    // one keeps the user from switching the bar off there.
    ToolBarMain->toggleViewAction()->setVisible(false);
    addToolBar(Qt::TopToolBarArea, ToolBarMain);
    // Each inner list is one block of buttons. A separator goes before every block but the first,
    // so these six blocks give five separators.
    const QList<QList<QAction *>> groups = {
        {ANewProj, AOpenProj, ASaveProj},          {ASetDataSource},
        {APrevFrame, AGoStop, ANextFrame},         {AMoveX, ACenterImageX, AZoomOut, AZoomIn},
        {AGenerateNormal, AChangeOrts, AFlatMode}, {AGrouping, AUngroup},
    };
    for (int g = 0; g < groups.size(); ++g) {
        if (g > 0)
            ToolBarMain->addSeparator();
        for (QAction *a : groups[g]) {
            ToolBarMain->addAction(a);
            if (auto *b = qobject_cast<QToolButton *>(ToolBarMain->widgetForAction(a))) {
                // The leading letter of the action's name is cut off: AZoomIn becomes
                // ToolButton_ZoomIn.
                b->setObjectName(QStringLiteral("ToolButton_") + a->objectName().mid(1));
                b->setFixedSize(27, 23);
                b->setAutoRaise(true);
            }
        }
    }
    // Holding one of these buttons repeats its action, first after 400 ms and then every 60 ms,
    // about 16 times a second. The loop must follow the filling of the bar, since widgetForAction
    // finds nothing for an action that has not been added.
    for (QAction *a : {APrevFrame, ANextFrame, AZoomOut, AZoomIn})
        if (auto *b = qobject_cast<QToolButton *>(ToolBarMain->widgetForAction(a))) {
            b->setAutoRepeat(true);
            b->setAutoRepeatDelay(400);
            b->setAutoRepeatInterval(60);
        }
    // The pointer is used without a test, so AChangeOrts has to stay in one of the groups above.
    // The name set here replaces ToolButton_ChangeOrts, which the general rule gave this button.
    ToolButton_Orts = qobject_cast<QToolButton *>(ToolBarMain->widgetForAction(AChangeOrts));
    ToolButton_Orts->setObjectName(QStringLiteral("ToolButton_Orts"));
}

// Has to run after CreateActions and before CreatePanels, which hands most of these menus to
// SetAreaPopup. The menus show the window's own actions, so a state changed in the main menu shows
// here too, and no extra synchronising is needed.
void TForm_VXMain::CreatePopupMenus()
{
    auto popup = [this](const char *name, const QList<QList<QAction *>> &groups) {
        auto *m = new QMenu(this);
        m->setObjectName(QString::fromLatin1(name));
        m->setToolTipsVisible(true);
        for (int g = 0; g < groups.size(); ++g) {
            if (g > 0)
                m->addSeparator();
            // The menu only refers to the actions. They belong to the window, so one action can
            // stand in several pop-up menus, as AHelpContext does.
            m->addActions(groups[g]);
        }
        return m;
    };
    PopupMenu_ImageX = popup("PopupMenu_ImageX", {{AGrouping, AUngroup}, {AMoveX, ACenterImageX}});
    PopupMenu_Axis = popup("PopupMenu_Axis", {{AShowAxis, AAxisCenter, AAxisTopLeft, AAxisTopRight,
                                               AAxisBottomLeft, AAxisBottomRight},
                                              {AHelpContext}});
    PopupMenu_XScroll = popup("PopupMenu_XScroll",
                              {{APrevFrame, AGoStop, ANextFrame}, {AInvertStep}, {AHelpContext}});
    PopupMenu_Zoom =
        popup("PopupMenu_Zoom", {{NZoom50, NZoom100, NZoom200, AZoomFit}, {AHelpContext}});
    PopupMenu_Step = popup("PopupMenu_Step", {{ASpeedMin, ASpeedMax}, {AHelpContext}});
    PopupMenu_Ranking =
        popup("PopupMenu_Ranking", {{ARankAll, ANoRankAll, ARankDef}, {AHelpContext}});
    PopupMenu_SelX = popup("PopupMenu_SelX", {{AGrouping, AUngroup}, {AHelpContext}});
    PopupMenu_Group = popup("PopupMenu_Group", {{AEditGroup, ADelGroup}, {AHelpContext}});
    PopupMenu_Help = popup("PopupMenu_Help", {{AHelpContext}});
}

// Builds the central area from the outside in: the main splitter with the picture column and the
// control panel, then the status bar, and last the help topics and pop-up menus of the areas. It
// reads AShowCos and AInvertStep, the pop-up menus and ToolBarMain, so the methods that create
// those must have run.
void TForm_VXMain::CreatePanels()
{
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("CentralWidget"));
    auto *cl = new QVBoxLayout(central);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->setSpacing(0);
    setCentralWidget(central);

    RxSplitterMain = new QSplitter(Qt::Horizontal, central);
    RxSplitterMain->setObjectName(QStringLiteral("RxSplitterMain"));
    RxSplitterMain->setHandleWidth(3);
    // Dragging the handle cannot shrink a pane to nothing; it stops at the pane's minimum size,
    // such as the 200 pixels of PanelLeft.
    RxSplitterMain->setChildrenCollapsible(false);
    // Stretch 1 gives the splitter all spare height. The status bar, added to the same layout
    // further down without a stretch, keeps its own height.
    cl->addWidget(RxSplitterMain, 1);

    // Picture column.
    PanelLeft = panel(RxSplitterMain, "PanelLeft");
    PanelLeft->setMinimumWidth(200);
    auto *ll = new QVBoxLayout(PanelLeft);
    ll->setContentsMargins(3, 3, 3, 3);
    ll->setSpacing(0);
    RxSplitterCos = new QSplitter(Qt::Vertical, PanelLeft);
    RxSplitterCos->setObjectName(QStringLiteral("RxSplitterCos"));
    RxSplitterCos->setHandleWidth(2);
    RxSplitterCos->setChildrenCollapsible(false);
    ll->addWidget(RxSplitterCos);

    // Created as a child of RxSplitterCos before Panel_Cos, so it becomes pane 0 and stands on
    // top. The stretch factors and sizes set below rely on these positions.
    auto *imageFrame = new QFrame(RxSplitterCos);
    imageFrame->setObjectName(QStringLiteral("Panel_Image"));
    imageFrame->setFrameShape(QFrame::Panel);
    imageFrame->setFrameShadow(QFrame::Sunken);
    imageFrame->setMinimumHeight(155);
    Panel_Image = imageFrame;
    auto *il = new QVBoxLayout(Panel_Image);
    il->setContentsMargins(1, 1, 1, 1);
    il->setSpacing(1);

    Panel_XScroll = panel(Panel_Image, "Panel_XScroll");
    Panel_XScroll->setFixedHeight(23);
    auto *xl = new QHBoxLayout(Panel_XScroll);
    xl->setContentsMargins(3, 3, 3, 3);
    ScrollBar_Rotate = new QScrollBar(Qt::Horizontal, Panel_XScroll);
    ScrollBar_Rotate->setObjectName(QStringLiteral("ScrollBar_Rotate"));
    // Whole degrees of one turn: 359 is the last value because 360 would be the same direction as
    // 0. A page step of 15 matches the spacing of the direction menu.
    ScrollBar_Rotate->setRange(0, 359);
    ScrollBar_Rotate->setSingleStep(1);
    ScrollBar_Rotate->setPageStep(15);
    // A click gives it the focus, so that the arrow keys step the angle.
    ScrollBar_Rotate->setFocusPolicy(Qt::StrongFocus);
    xl->addWidget(ScrollBar_Rotate);
    il->addWidget(Panel_XScroll);

    Panel_ProjPic = panel(Panel_Image, "Panel_ProjPic");
    auto *pl = new QVBoxLayout(Panel_ProjPic);
    pl->setContentsMargins(0, 0, 0, 0);
    // The view gets a bare pointer while pictureImage keeps the ownership, so the image must
    // already exist here. The axis view below gets axisImage in the same way.
    ImageX = new TXImageView(pictureImage.get(), Panel_ProjPic);
    ImageX->setObjectName(QStringLiteral("ImageX"));
    pl->addWidget(ImageX);
    // The glyph lies on the picture, outside the layout; its place is the picture layout's.
    ImageAxis = new TXImageView(axisImage.get(), Panel_ProjPic);
    ImageAxis->setObjectName(QStringLiteral("ImageAxis"));
    ImageAxis->setGeometry(2, 2, 80, 80);
    ImageAxis->SetTransparent(true);
    ImageAxis->setCursor(Qt::SizeAllCursor);
    // ImageX fills the same parent, so the glyph has to be above it in the stacking order to be
    // seen and to receive the mouse.
    ImageAxis->raise();
    il->addWidget(Panel_ProjPic, 1);

    Panel_AngleButtons = panel(Panel_Image, "Panel_AngleButtons");
    Panel_AngleButtons->setFixedHeight(21);
    Panel_AngleButtons->setToolTip(Text(AngleButtonsHint));
    il->addWidget(Panel_AngleButtons);

    Panel_Cos = panel(RxSplitterCos, "Panel_Cos");
    Panel_Cos->setMinimumHeight(80);
    auto *cosl = new QVBoxLayout(Panel_Cos);
    cosl->setContentsMargins(0, 0, 0, 0);
    ChartCos = new TNormalChart(Panel_Cos);
    ChartCos->setObjectName(QStringLiteral("ChartCos"));
    ChartCos->SetTitle(Text(ChartTitle));
    ChartCos->setToolTip(Text(ChartHint));
    cosl->addWidget(ChartCos);
    SpeedButton_CloseCos = new QToolButton(ChartCos);
    SpeedButton_CloseCos->setObjectName(QStringLiteral("SpeedButton_CloseCos"));
    SpeedButton_CloseCos->setAutoRaise(true);
    SpeedButton_CloseCos->setIcon(VxImage(ImgCloseCos));
    SpeedButton_CloseCos->setToolTip(AShowCos->toolTip());
    SpeedButton_CloseCos->setFixedSize(16, 16);
    SpeedButton_CloseCos->setIconSize(QSize(12, 12));
    ChartCos->SetCornerWidget(SpeedButton_CloseCos);
    // The button triggers AShowCos instead of hiding the panel itself, so closing the chart takes
    // the same path as the menu item and the two cannot disagree.
    connect(SpeedButton_CloseCos, &QToolButton::clicked, AShowCos, &QAction::trigger);
    // When the height changes, the picture (pane 0) takes the difference and the chart (pane 1)
    // keeps its size.
    RxSplitterCos->setStretchFactor(0, 1);
    RxSplitterCos->setStretchFactor(1, 0);
    // The numbers count as weights, not exact pixels: QSplitter shares out the height it really
    // has in the proportion 600 to 115.
    RxSplitterCos->setSizes({600, 115});

    // Control panel.
    PanelRight = panel(RxSplitterMain, "PanelRight");
    auto *rl = new QVBoxLayout(PanelRight);
    rl->setContentsMargins(3, 3, 3, 3);
    PageControl1 = new QTabWidget(PanelRight);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    rl->addWidget(PageControl1);
    TabSheet_Control = panel(PageControl1, "TabSheet_Control");
    TabSheet_Group = panel(PageControl1, "TabSheet_Group");
    TabSheet_Data = panel(PageControl1, "TabSheet_Data");
    PageControl1->addTab(TabSheet_Control, Text(TabControl));
    PageControl1->addTab(TabSheet_Group, Text(TabGroup));
    PageControl1->addTab(TabSheet_Data, Text(TabData));
    RxSplitterMain->setStretchFactor(0, 1);
    RxSplitterMain->setStretchFactor(1, 0);
    // Again a proportion: 800 of 1138 gives the picture column about 70 percent of the width at
    // first. Later changes of width go to the picture because of the stretch factors above.
    RxSplitterMain->setSizes({800, 338});

    auto *tl = new QVBoxLayout(TabSheet_Control);
    tl->setContentsMargins(4, 4, 4, 4);
    // Creates a group box and appends it to the tab's layout, so the order of the calls below is
    // the order from top to bottom.
    auto box = [this, tl](const char *title, const char *name) {
        auto *b = new QGroupBox(Text(title), TabSheet_Control);
        b->setObjectName(QString::fromLatin1(name));
        tl->addWidget(b);
        return b;
    };
    GroupBox_Zoom = box(GroupZoom, "GroupBox_Zoom");
    GroupBox_Step = box(GroupStep, "GroupBox_Step");
    GroupBox_Angle = box(GroupAngle, "GroupBox_Angle");
    GroupBox_Orts = box(GroupOrts, "GroupBox_Orts");
    GroupBox_Ranking = box(GroupRanking, "GroupBox_Ranking");
    // The ranking box takes the spare height of the tab. The layout looks the widget up, so this
    // works only after box has added it.
    tl->setStretchFactor(GroupBox_Ranking, 1);
    // Fills GroupBox_Step, which therefore has to exist by now.
    CreateStepGroup();

    // Status bar.
    StatusBar1 = new TStatusPanels(central);
    // The progress bar is part of the status bar; the member is only a shortcut to it.
    ProgressBar_Main = StatusBar1->Progress();
    cl->addWidget(StatusBar1);
    StatusBar1->SetText(0, Text(AngleStatusAtStart));

    // Area help topics and pop-up menus.
    SetAreaPopup(TabSheet_Data, 8, nullptr);
    // The number is the area's help topic and the last argument its pop-up menu, null where the
    // area has none. GroupBox_Angle and Panel_AngleButtons share topic 14. The calls stand at the
    // end because each needs its widget to exist.
    SetAreaPopup(Panel_XScroll, 11, PopupMenu_XScroll);
    SetAreaPopup(GroupBox_Zoom, 12, PopupMenu_Zoom);
    SetAreaPopup(GroupBox_Step, 13, PopupMenu_Step);
    SetAreaPopup(GroupBox_Angle, 14, nullptr);
    SetAreaPopup(Panel_AngleButtons, 14, nullptr);
    SetAreaPopup(GroupBox_Ranking, 15, PopupMenu_Ranking);
    SetAreaPopup(GroupBox_Orts, 16, nullptr);
    SetAreaPopup(Panel_Cos, 20, nullptr);
    SetAreaPopup(ImageAxis, 21, PopupMenu_Axis);
    SetAreaPopup(TabSheet_Group, 22, nullptr);
    SetAreaPopup(ToolBarMain, 33, nullptr);
    // The picture gets 0 in place of a topic number, and its pop-up menu is the one built without
    // AHelpContext.
    SetAreaPopup(ImageX, 0, PopupMenu_ImageX);
}

// Lays the controls out on a grid of three columns: slider, label and interval edit in the first
// row, and the check box across all three in the second. It reads the caption and hint of
// AInvertStep, so CreateActions must have run.
void TForm_VXMain::CreateStepGroup()
{
    auto *g = new QGridLayout(GroupBox_Step);
    g->setContentsMargins(6, 4, 6, 4);
    Slider_Step = new QSlider(Qt::Horizontal, GroupBox_Step);
    Slider_Step->setObjectName(QStringLiteral("Slider_Step"));
    // Ten positions with a tick at each one. Arrow and page keys both move by 1, and the slider
    // starts at 5.
    Slider_Step->setRange(1, 10);
    Slider_Step->setSingleStep(1);
    Slider_Step->setPageStep(1);
    Slider_Step->setValue(5);
    Slider_Step->setTickPosition(QSlider::TicksBelow);
    Slider_Step->setTickInterval(1);
    Slider_Step->setToolTip(Text(StepHint));
    Label_dt = new QLabel(Text(IntervalLabel), GroupBox_Step);
    Label_dt->setObjectName(QStringLiteral("Label_dt"));
    SpinEdit_RotateInterval = new TSpinEdit(GroupBox_Step);
    SpinEdit_RotateInterval->setObjectName(QStringLiteral("SpinEdit_RotateInterval"));
    // Typed values outside 1..100 are corrected by the change handler, so the edit takes any
    // three digits.
    SpinEdit_RotateInterval->setRange(0, 999);
    SpinEdit_RotateInterval->setValue(1);
    // Three characters are just enough for the upper limit of 999. The limits here and in setRange
    // belong together.
    SpinEdit_RotateInterval->lineEdit()->setMaxLength(3);
    SpinEdit_RotateInterval->setToolTip(Text(IntervalHint));
    SpinEdit_RotateInterval->setFixedWidth(56);
    TDigitKeyFilter::Install(SpinEdit_RotateInterval);
    // If the label's caption has a mnemonic, its key moves the focus to the interval edit.
    Label_dt->setBuddy(SpinEdit_RotateInterval);
    CheckBox_InvertStep = new QCheckBox(AInvertStep->text(), GroupBox_Step);
    CheckBox_InvertStep->setObjectName(QStringLiteral("CheckBox_InvertStep"));
    CheckBox_InvertStep->setToolTip(AInvertStep->toolTip());
    g->addWidget(Slider_Step, 0, 0);
    g->addWidget(Label_dt, 0, 1);
    g->addWidget(SpinEdit_RotateInterval, 0, 2);
    g->addWidget(CheckBox_InvertStep, 1, 0, 1, 3);
    // Only the slider's column grows with the panel; the label and the edit, fixed at 56 pixels,
    // stay at the right.
    g->setColumnStretch(0, 1);
}
