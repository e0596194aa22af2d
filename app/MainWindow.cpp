// The main window's life: creation, showing, activation, destruction; the shell's commands
// (exit, control panel, help, about), the area pop-up menus and the combo box hint.
#include "TForm_VXMain.h"

#include "AboutForm.h"
#include "HelpWindow.h"
#include "Icons.h"
#include "LongProcess.h"
#include "MainLayout.h"
#include "StatusPanels.h"
#include "TiledPaintStyle.h"
#include "UiService.h"
#include "Vxres.h"
#include "data/db/Tdm1.h"
#include "view/NormalChart.h"
#include "view/PictureView.h"
#include "view/SpinEdit.h"

#include "engine/XCloud.h"
#include "engine/XImage.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>
#include <QToolTip>
#include <QWindow>

namespace {
const char *const topicProperty = "vxHelpTopic";
const char *const popupProperty = "vxPopupMenu";
} // namespace

TForm_VXMain::TForm_VXMain(QWidget *parent)
    : QMainWindow(parent), pictureImage(std::make_unique<vx::TXImage>()),
      axisImage(std::make_unique<vx::TXImage>(80, 80))
{
    // The window's long frames and lines are painted on this thread (see TTiledPaintStyle).
    TTiledPaintStyle::Install();
    setObjectName(QStringLiteral("Form_VXMain"));
    setWindowTitle(VxLayout::Text(VxLayout::MainCaption));
    setWindowIcon(QIcon(VxLogo(64)));
    setMinimumSize(615, 535);
    // The window opens maximized; without a window manager to honour that, its normal geometry
    // is what shows, so that is the whole available screen as well.
    if (const QScreen *s = screen())
        setGeometry(s->availableGeometry());

    // The controls with the captions, hints and defaults of the layout.
    CreateActions();
    CreateMenus();
    CreateToolBar();
    CreatePopupMenus();
    CreatePanels();
    ConnectRotation();
    SetupViewControls();
    SetupObjects();

    // The random source serves the random normal and the random group colours.
    vx::SeedRandomFromClock();
    // No cloud at start.
    cloud.reset();
    updatingControls = true;
    // Group ids restart with every cloud (the cloud's constructor resets the counter too).
    vx::NextGroupId = 0;
    // Not turning, no gesture, no long process; the leading axes are the first two.
    rotating = false;
    pictureGesture = false;
    busy = false;
    cancelRequested = false;
    ort1Index = 0;
    ort2Index = 1;
    // The caption the project name is added to.
    baseCaption = windowTitle();
    // The last data source, then the program settings (applied to the controls).
    LoadDataSourceSettings();
    LoadConfig();
    // Nothing selected or loaded yet: the grouping commands, the chart and the object pages are empty.
    AGrouping->setEnabled(false);
    AUngroup->setEnabled(false);
    ChartCos->Clear();
    ObjectsForgetCloud();
    // The data table and the commands in their state without a cloud.
    FillDataTable();
    EnableCommands(false);
    // The status bar says there are no data; the text of the stop question.
    SetStatusText(0, Vxres::NoData);
    escQuestion = Vxres::EscapeRequest;
    // The first page of the control panel.
    PageControl1->setCurrentIndex(0);
    // File dialogs start in the current folder.
    pictureDir = projectSaveDir = projectOpenDir = QDir::currentPath();

    escFilter_ = new TEscFilter(this);
    qApp->installEventFilter(escFilter_);
    qApp->installEventFilter(this);

    ImportCreate();
    ExportCreate();
    ProjectCreate();
    PicOptionsCreate();

    // The window starts maximized.
    setWindowState(windowState() | Qt::WindowMaximized);
    updatingControls = false;
}

TForm_VXMain::~TForm_VXMain()
{
    ObjectsDestroy();
    ImportDestroy();
    qApp->removeEventFilter(this);
    if (escFilter_)
        qApp->removeEventFilter(escFilter_);
    Timer1->stop();
    // The database connection of the data module.
    try {
        if (dm1 && dm1->IBDatabase1.Connected())
            dm1->IBDatabase1.Close();
    } catch (const std::exception &e) {
        vx::StopBox(QString::fromUtf8(e.what()));
    }
    // What is in force now is what the next start finds.
    SaveConfig();
    SaveDataSourceSettings();
    // The cloud goes before the controls that show it.
    FreeCloud();
    // The table lister of the SQL dialog.
    if (dm1 && dm1->IBTable1.Active())
        dm1->IBTable1.Close();
    // The picture widgets refer to the images, which go before the widgets would.
    delete ImageAxis;
    delete ImageX;
    ImageAxis = ImageX = nullptr;
}

std::unique_ptr<vx::TXCloud> TForm_VXMain::CreateCloud(int pointCount, int paramCount) const
{
    return std::make_unique<vx::TXCloud>(pointCount, paramCount, AppConfig.PointSize,
                                         AppConfig.Col_bg, AppConfig.Col_def, axisImage.get(),
                                         pictureImage.get());
}

void TForm_VXMain::TakeCloud(std::unique_ptr<vx::TXCloud> newCloud)
{
    PauseTimer();
    if (newCloud.get() != cloud.get())
        FreeCloud();
    cloud = std::move(newCloud);
    updatingControls = true;
    ShowCloudState();
    updatingControls = false;
    ShowFrame();
    ResumeTimer();
}

void TForm_VXMain::FreeCloud()
{
    // The cloud's destructor releases plain memory and cannot fail; the message of a failed
    // release (XCMemFreeError) has no path that reaches it. The views of its objects forget it
    // first.
    if (!cloud)
        return;
    ObjectsForgetCloud();
    sourceValues.reset();
    cloud.reset();
    FillDataTable();
}

void TForm_VXMain::MarkModified()
{
    if (cloud)
        ASaveProj->setEnabled(true);
}

void TForm_VXMain::SetStatusText(int panel, const QString &text)
{
    StatusBar1->SetText(panel, text);
}

QString TForm_VXMain::StatusText(int panel) const
{
    return StatusBar1->Text(panel);
}

void TForm_VXMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (shownOnce_)
        return;
    shownOnce_ = true;
    vx::ResetImage(pictureImage.get(), AppConfig.Col_bg);
    vx::FillImage(axisImage.get(), AppConfig.Col_bg);
    axisImage->SetPenColor(AppConfig.Col_def);
}

void TForm_VXMain::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        rememberedRightWidth = PanelRight->width();
        rememberedCosHeight = Panel_Cos->height();
    }
}

// ---------------------------------------------------------------------------- events

bool TForm_VXMain::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // A control of this window that would take a command's shortcut as its own key (the
        // undo, cut and select-all of an edit) gives it up unless it has a use for it; the
        // override stays refused and the command runs.
        if (watched->isWidgetType()) {
            auto *w = static_cast<QWidget *>(watched);
            auto *key = static_cast<QKeyEvent *>(event);
            if (w->window() == this && IsProgramShortcut(key) && !ControlOwnsKey(w, key))
                return true;
        }
        break;
    case QEvent::KeyPress:
        // The window's own key handling sees every key before the focused control.
        if (watched->isWindowType() && watched == windowHandle())
            return FormKeyDown(static_cast<QKeyEvent *>(event));
        if (watched == ScrollBar_Rotate)
            return ScrollBar_RotateKey(static_cast<QKeyEvent *>(event));
        break;
    case QEvent::ContextMenu:
        if (watched->isWidgetType()) {
            auto *w = static_cast<QWidget *>(watched);
            if (w->window() == this)
                return AreaContextMenu(w, static_cast<QContextMenuEvent *>(event)->globalPos());
        }
        break;
    case QEvent::ToolTip:
        // Every combo box of the program, the dialogs' as well as the window's.
        if (auto *combo = qobject_cast<QComboBox *>(watched)) {
            const QString hint = ComboHint(combo);
            auto *he = static_cast<QHelpEvent *>(event);
            if (hint.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(he->globalPos(), hint, combo);
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (watched == ScrollBar_Rotate)
            ScrollBar_RotateEndScroll();
        break;
    case QEvent::KeyRelease:
        if (watched == ScrollBar_Rotate && !static_cast<QKeyEvent *>(event)->isAutoRepeat())
            ScrollBar_RotateEndScroll();
        break;
    case QEvent::Wheel:
        // The wheel over the picture (and the glyph lying on it) zooms.
        if (watched == ImageX || watched == ImageAxis) {
            ImageXWheel(static_cast<QWheelEvent *>(event));
            return true;
        }
        if (watched == ScrollBar_Rotate)
            QTimer::singleShot(0, this, &TForm_VXMain::ScrollBar_RotateEndScroll);
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm_VXMain::SetAreaPopup(QWidget *area, int topic, QMenu *menu)
{
    area->setProperty(topicProperty, topic);
    area->setProperty(popupProperty,
                      QVariant::fromValue(static_cast<QObject *>(menu ? menu : PopupMenu_Help)));
}

int TForm_VXMain::AreaHelpTopic(const QWidget *control) const
{
    for (const QWidget *w = control; w && w != this; w = w->parentWidget())
        if (w->property(popupProperty).isValid())
            return w->property(topicProperty).toInt();
    return 0;
}

bool TForm_VXMain::AreaContextMenu(QWidget *target, const QPoint &globalPos)
{
    // A control without its own menu passes the right click on to its container.
    for (QWidget *w = target; w && w != this; w = w->parentWidget()) {
        const QVariant menu = w->property(popupProperty);
        if (!menu.isValid())
            continue;
        SetHelpTopic(w->property(topicProperty).toInt());
        if (auto *m = qobject_cast<QMenu *>(menu.value<QObject *>()))
            m->popup(globalPos);
        return true;
    }
    return false;
}

QString TForm_VXMain::ComboHint(const QComboBox *combo) const
{
    const QString text = combo->currentText().trimmed();
    if (!text.isEmpty() &&
        QFontMetrics(font()).horizontalAdvance(text) > combo->contentsRect().width() - 23)
        return text;
    return combo->toolTip();
}

// ---------------------------------------------------------------------------- commands

void TForm_VXMain::AExitExecute()
{
    close();
}

void TForm_VXMain::AControlsPanelExecute()
{
    if (busy) {
        AControlsPanel->setChecked(!AControlsPanel->isChecked());
        return;
    }
    // The splitter's handle goes with the panel; the picture column takes the whole width.
    PanelRight->setVisible(AControlsPanel->isChecked());
}

void TForm_VXMain::ShowHelpContents()
{
    if (!helpWindow_)
        helpWindow_ = new TVXHelpWindow(this);
    helpWindow_->ShowContents();
}

void TForm_VXMain::ShowHelpTopic(int topic)
{
    if (!helpWindow_)
        helpWindow_ = new TVXHelpWindow(this);
    helpWindow_->ShowTopic(topic);
}

void TForm_VXMain::AHelpExecute()
{
    ShowHelpContents();
}

void TForm_VXMain::AHelpContextExecute()
{
    if (helpTopic_ > 0)
        ShowHelpTopic(helpTopic_);
    else
        ShowHelpContents();
}

void TForm_VXMain::AAboutExecute()
{
    TForm_VXAbout about(this);
    vx::ui().runDialog(&about);
}
