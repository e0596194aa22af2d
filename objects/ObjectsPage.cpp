// The pages "Группы" and "Данные" of the control panel and the wiring of the object commands.
#include "app/TForm_VXMain.h"

#include "MainLayout.h"
#include "Vxres.h"
#include "objects/DataTable.h"
#include "objects/GroupTree.h"
#include "objects/SelectionList.h"
#include "view/PictureView.h"

#include "engine/XCloud.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QRadioButton>
#include <QSlider>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QToolBar>
#include <QToolTip>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Events of the object controls the window handles: the picture's tip, the tree's focus, the
// header text of the grid's corner cell.
class TObjectsEvents : public QObject
{
public:
    // The window is also the QObject parent, but a parent deletes its children only in its base
    // destructor, when the window's own members are gone. ObjectsDestroy therefore deletes the
    // filter earlier.
    explicit TObjectsEvents(TForm_VXMain *w) : QObject(w), w_(w) {}
    // Null until SetupObjects finds the grid's corner button. A null corner matches no watched
    // object, so the paint branch then stays idle.
    QAbstractButton *corner = nullptr;

protected:
    // Returns true only where the event is fully dealt with here (the tip, the corner's painting).
    // Show and FocusIn return false, so the grid and the tree still do their own handling after
    // the window has reacted.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The position is in ImageX's coordinates, as both ObjectTipAt and the tip's rectangle
        // expect. The 1 x 1 rectangle makes the tip vanish once the mouse leaves that pixel, so a
        // tip never lingers over a neighbouring object.
        if (event->type() == QEvent::ToolTip && watched == w_->ImageX) {
            auto *he = static_cast<QHelpEvent *>(event);
            const QString tip = w_->ObjectTipAt(he->pos());
            if (tip.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(he->globalPos(), tip, w_->ImageX, QRect(he->pos(), QSize(1, 1)));
            return true;
        }
        // The counterpart of AttachDataGrid(isVisible()) in FillDataTable and ObjectsForgetCloud:
        // a grid filled while hidden has no model, and it gets it back here, before the view
        // itself handles the event.
        if (event->type() == QEvent::Show && watched == w_->StringGrid_Data) {
            w_->AttachDataGrid(true);
            return false;
        }
        if (event->type() == QEvent::FocusIn && watched == w_->TreeView_Groups) {
            w_->TreeView_GroupsEnter();
            return false;
        }
        if (watched == corner && event->type() == QEvent::Paint) {
            // The corner cell is painted as a header section, then its text is written on it.
            corner->removeEventFilter(this);
            // With the filter removed, the event reaches the button's own painting. Left
            // installed, the filter would catch the same event again and recurse without end. It
            // goes back on straight afterwards so that the next repaint is caught too.
            QCoreApplication::sendEvent(corner, event);
            corner->installEventFilter(this);
            if (w_->cloud) {
                QPainter p(corner);
                p.setPen(corner->palette().color(QPalette::ButtonText));
                // The 2-pixel offset is the one the name column uses for the object names below
                // this cell, so the caption lines up with them.
                p.drawText(corner->rect().adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                           Vxres::XCObject);
            }
            return true;
        }
        return false;
    }

private:
    TForm_VXMain *w_;
};

// The bar shows the actions but does not own them. Disabling an action, as ObjectsForgetCloud does
// with AGrouping, greys its button here and its entry in a menu alike.
QToolBar *smallToolBar(QWidget *parent, const char *name, std::initializer_list<QAction *> actions)
{
    auto *bar = new QToolBar(parent);
    bar->setObjectName(QString::fromLatin1(name));
    bar->setIconSize(QSize(16, 16));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    for (QAction *a : actions)
        bar->addAction(a);
    return bar;
}

} // namespace

// Builds the contents of both pages once. The actions, MenuGroups, the tab sheets, the popup menus
// and ImageX must exist already, since they are used here without a check. The event filter is
// made first because the widgets below install it as they are created.
void TForm_VXMain::SetupObjects()
{
    auto *events = new TObjectsEvents(this);
    objectsEvents = events;

    // ---- The command "Группы по полю..." in the menu "Группы".
    AGroupsByField = new QAction(Vxres::GroupsByFieldCaption + QStringLiteral("..."), this);
    AGroupsByField->setObjectName(QStringLiteral("AGroupsByField"));
    AGroupsByField->setToolTip(Vxres::GroupsByFieldLabel);
    AGroupsByField->setProperty("category", VxLayout::Text(VxLayout::MenuGroups));
    AGroupsByField->setEnabled(false);
    MenuGroups->addSeparator();
    MenuGroups->addAction(AGroupsByField);

    connect(AGrouping, &QAction::triggered, this, &TForm_VXMain::AGroupingExecute);
    connect(AUngroup, &QAction::triggered, this, &TForm_VXMain::AUngroupExecute);
    connect(AEditGroup, &QAction::triggered, this, &TForm_VXMain::AEditGroupExecute);
    connect(ADelGroup, &QAction::triggered, this, &TForm_VXMain::ADelGroupExecute);
    connect(AGroupsByField, &QAction::triggered, this, &TForm_VXMain::AGroupsByFieldExecute);

    // ---- Page "Группы": the selection list, the tree, the note.
    auto *gl = new QVBoxLayout(TabSheet_Group);
    gl->setContentsMargins(4, 4, 4, 4);
    Splitter_Groups = new QSplitter(Qt::Vertical, TabSheet_Group);
    Splitter_Groups->setObjectName(QStringLiteral("Splitter_Groups"));
    Splitter_Groups->setChildrenCollapsible(false);
    gl->addWidget(Splitter_Groups);

    GroupBox_SelX = new QGroupBox(Vxres::SelectedObjectsBox, Splitter_Groups);
    GroupBox_SelX->setObjectName(QStringLiteral("GroupBox_SelX"));
    auto *sl = new QVBoxLayout(GroupBox_SelX);
    sl->setContentsMargins(4, 4, 4, 4);
    sl->setSpacing(2);
    SelXModel = new TSelectionListModel(this);
    CheckListBox_SelX = new QListView(GroupBox_SelX);
    CheckListBox_SelX->setObjectName(QStringLiteral("CheckListBox_SelX"));
    CheckListBox_SelX->setModel(SelXModel);
    // The view measures one item and uses its size for the rest, so a long selection is laid out
    // without asking the model for each row.
    CheckListBox_SelX->setUniformItemSizes(true);
    CheckListBox_SelX->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ToolBar_SelX = smallToolBar(GroupBox_SelX, "ToolBar_SelX", {AGrouping, AUngroup});
    sl->addWidget(CheckListBox_SelX, 1);
    sl->addWidget(ToolBar_SelX);
    connect(SelXModel, &TSelectionListModel::checkToggled, this,
            [this] { CheckListBox_SelXClickCheck(); });

    GroupBox_Groups = new QGroupBox(Vxres::GroupsBox, Splitter_Groups);
    GroupBox_Groups->setObjectName(QStringLiteral("GroupBox_Groups"));
    auto *tl = new QVBoxLayout(GroupBox_Groups);
    tl->setContentsMargins(4, 4, 4, 4);
    tl->setSpacing(2);
    GroupTree = new TGroupTreeModel(this);
    TreeView_Groups = new QTreeView(GroupBox_Groups);
    TreeView_Groups->setObjectName(QStringLiteral("TreeView_Groups"));
    TreeView_Groups->setModel(GroupTree);
    TreeView_Groups->setHeaderHidden(true);
    TreeView_Groups->setIndentation(19);
    TreeView_Groups->setIconSize(QSize(16, 16));
    // Spares the tree a height query per row, which matters when a group has very many members.
    TreeView_Groups->setUniformRowHeights(true);
    TreeView_Groups->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView_Groups->setSelectionMode(QAbstractItemView::SingleSelection);
    TreeView_Groups->installEventFilter(events);
    ToolBar_Groups = smallToolBar(GroupBox_Groups, "ToolBar_Groups", {AEditGroup, ADelGroup});
    tl->addWidget(TreeView_Groups, 1);
    tl->addWidget(ToolBar_Groups);
    // The selection model exists only once setModel has run, and another setModel call would
    // replace it and silently end this connection.
    connect(TreeView_Groups->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { TreeView_GroupsChanging(current); });
    // The connection is kept because ObjectsDestroy has to cut it by hand. Moving from the tree to
    // CheckListBox_SelX runs GroupBox_GroupsExit; moving between widgets inside the box does not,
    // nor does the application losing the focus, when the new widget is null.
    objectsFocusWatch =
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
            // Only a move of the focus inside the window counts; a dialog taking it does not.
            if (old && now && now->window() == this && GroupBox_Groups->isAncestorOf(old) &&
                !GroupBox_Groups->isAncestorOf(now))
                GroupBox_GroupsExit();
        });

    Panel_GroupBottom = new QWidget(Splitter_Groups);
    Panel_GroupBottom->setObjectName(QStringLiteral("Panel_GroupBottom"));
    auto *bl = new QVBoxLayout(Panel_GroupBottom);
    bl->setContentsMargins(0, 0, 0, 0);
    RichEdit_Group = new QTextEdit(Panel_GroupBottom);
    RichEdit_Group->setObjectName(QStringLiteral("RichEdit_Group"));
    RichEdit_Group->setReadOnly(true);
    bl->addWidget(RichEdit_Group);
    // The indexes follow the order in which the panes were created with the splitter as parent:
    // selection list, tree, note. Extra height goes to the first two, and the note keeps its own.
    Splitter_Groups->setStretchFactor(0, 1);
    Splitter_Groups->setStretchFactor(1, 1);
    Splitter_Groups->setStretchFactor(2, 0);
    // Qt takes these as relative weights, not as exact heights: of 650 in all, the panes get about
    // 40, 46 and 14 percent, subject to their minimum sizes.
    Splitter_Groups->setSizes({260, 300, 90});

    SetAreaPopup(GroupBox_SelX, 22, nullptr);
    SetAreaPopup(CheckListBox_SelX, 23, PopupMenu_SelX);
    SetAreaPopup(GroupBox_Groups, 22, nullptr);
    SetAreaPopup(TreeView_Groups, 22, PopupMenu_Group);
    SetAreaPopup(Panel_GroupBottom, 27, nullptr);

    // ---- Page "Данные": the mode, the slider of the name column, the grid.
    auto *dl = new QVBoxLayout(TabSheet_Data);
    dl->setContentsMargins(4, 4, 4, 4);
    dl->setSpacing(2);
    Panel_DataTop = new QWidget(TabSheet_Data);
    Panel_DataTop->setObjectName(QStringLiteral("Panel_DataTop"));
    Panel_DataTop->setFixedHeight(72);
    RadioGroup_GridMode = new QGroupBox(Vxres::GridModeCaption, Panel_DataTop);
    RadioGroup_GridMode->setObjectName(QStringLiteral("RadioGroup_GridMode"));
    // The mode group spans the panel; the slider keeps its own place below it.
    auto *pl = new QVBoxLayout(Panel_DataTop);
    pl->setContentsMargins(0, 0, 0, 0);
    pl->addWidget(RadioGroup_GridMode, 0, Qt::AlignTop);
    RadioGroup_GridMode->setFixedHeight(44);
    // Its width follows the panel and sets no minimum of the control panel.
    RadioGroup_GridMode->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    auto *rl = new QHBoxLayout(RadioGroup_GridMode);
    rl->setContentsMargins(4, 2, 4, 2);
    rl->setSpacing(4);
    GridModeButtons = new QButtonGroup(this);
    const QString captions[] = {Vxres::GridModeReal, Vxres::GridModeNumeric, Vxres::GridModeRanked};
    // The button ids are the values of TGridMode, and FillDataTable casts the checked id straight
    // to it. The captions must stay in the enum's order: 0 real, 1 numeric, 2 ranked.
    for (int i = 0; i < 3; ++i) {
        auto *b = new QRadioButton(captions[i], RadioGroup_GridMode);
        b->setObjectName(QStringLiteral("RadioButton_GridMode%1").arg(i));
        GridModeButtons->addButton(b, i);
        rl->addWidget(b);
    }
    GridModeButtons->button(0)->setChecked(true);
    // idClicked comes from clicks and not from setChecked, so checking a button in code does not
    // refill the grid by itself.
    connect(GridModeButtons, &QButtonGroup::idClicked, this,
            [this](int) { RadioGroup_GridModeClick(); });
    Slider_Grid = new QSlider(Qt::Horizontal, Panel_DataTop);
    Slider_Grid->setObjectName(QStringLiteral("Slider_Grid"));
    Slider_Grid->setRange(0, 100);
    Slider_Grid->setSingleStep(1);
    Slider_Grid->setPageStep(10);
    // Set before valueChanged is connected: the handler uses StringGrid_Data, which is not created
    // yet. The call of Slider_GridChange at the end applies this value.
    Slider_Grid->setValue(25);
    Slider_Grid->setToolTip(Vxres::GridSliderHint);
    // The slider is in no layout, so its place is given by hand: below the 44-pixel mode box,
    // ending at 48 + 22 = 70 within the panel's 72. Its left edge and width also enter the name
    // column's width.
    Slider_Grid->setGeometry(24, 48, 281, 22);
    connect(Slider_Grid, &QSlider::valueChanged, this, [this] { Slider_GridChange(); });
    dl->addWidget(Panel_DataTop);

    DataGridModel = new TDataTableModel(this);
    StringGrid_Data = new QTableView(TabSheet_Data);
    StringGrid_Data->setObjectName(QStringLiteral("StringGrid_Data"));
    // Replaces the view's default header, so the header pointer must be fetched after this line.
    StringGrid_Data->setVerticalHeader(new TNameColumnHeader(StringGrid_Data));
    StringGrid_Data->setModel(DataGridModel);
    StringGrid_Data->setShowGrid(true);
    StringGrid_Data->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid_Data->setSelectionMode(QAbstractItemView::ContiguousSelection);
    StringGrid_Data->setSelectionBehavior(QAbstractItemView::SelectItems);
    StringGrid_Data->setTabKeyNavigation(true);
    StringGrid_Data->setWordWrap(false);
    QHeaderView *rows = StringGrid_Data->verticalHeader();
    rows->setMinimumSectionSize(8);
    rows->setDefaultSectionSize(16);
    // Fixed rows need no measuring; sizing them to their contents would compute cell texts that
    // are otherwise made only when painted.
    rows->setSectionResizeMode(QHeaderView::Fixed);
    QHeaderView *cols = StringGrid_Data->horizontalHeader();
    cols->setMinimumSectionSize(8);
    cols->setDefaultSectionSize(64);
    cols->setSectionResizeMode(QHeaderView::Interactive);
    cols->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    cols->setHighlightSections(false);
    rows->setHighlightSections(false);
    // The assignment in the condition is intended. Qt offers no accessor for the corner button, so
    // it is looked up as the view's abstract button child.
    if ((events->corner = StringGrid_Data->findChild<QAbstractButton *>()))
        events->corner->installEventFilter(events);
    StringGrid_Data->installEventFilter(events);
    dl->addWidget(StringGrid_Data, 1);
    // With the starting values the column is (281 - 21) / 100 * 25 + 24 + 8 = 97 pixels wide.
    Slider_GridChange();

    ImageX->installEventFilter(events);
}

void TForm_VXMain::ObjectsDestroy()
{
    // Focus and paint events still come while the child widgets are destroyed, after the
    // window's own members are gone.
    QObject::disconnect(objectsFocusWatch);
    // Deleting the filter also takes it off every object it was installed on, so no
    // removeEventFilter calls are needed.
    delete objectsEvents;
    objectsEvents = nullptr;
}

// The models keep plain pointers to the cloud and read it when painting, so this must run while
// the old cloud still exists.
void TForm_VXMain::ObjectsForgetCloud()
{
    SelXModel->SetCloud(nullptr);
    AGrouping->setEnabled(false);
    AUngroup->setEnabled(false);
    GroupTree->SetCloud(nullptr);
    // Comes after SetCloud has emptied the tree, so that no node still refers to an image being
    // dropped.
    GroupTree->ClearGroupImages();
    RichEdit_Group->clear();
    AttachDataGrid(StringGrid_Data->isVisible());
    // Only the contents are reset; the grid's enabled state and colours change at the next
    // FillDataTable.
    DataGridModel->Fill(nullptr, TGridMode::Numeric);
}

// The models borrow the cloud, which the window goes on owning. Without a cloud this also works:
// the tree stays empty and FillDataTable gives the grid its inactive look.
void TForm_VXMain::ObjectsShowCloud()
{
    SelXModel->SetCloud(cloud.get());
    ClearSelectionList();
    GroupTree->SetCloud(cloud.get());
    GroupTree->ClearGroupImages();
    RichEdit_Group->clear();
    // A cloud that comes with groups (an opened project) shows them.
    if (cloud && cloud->Groups.Count() > 0)
        RebuildGroupTree();
    FillDataTable();
}
