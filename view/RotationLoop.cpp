// The rotation loop of the main window: the timer, showing a frame, stepping, the speed and
// interval controls, the angle navigator and the window's key handler.
#include "app/TForm_VXMain.h"

#include "MainLayout.h"
#include "NormalChart.h"
#include "PictureView.h"
#include "SpinEdit.h"
#include "Vxres.h"

#include "engine/XCloud.h"
#include "engine/XImage.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>

namespace {
constexpr int IntervalMin = vx::config::TimerIntervalMin;
constexpr int IntervalMax = vx::config::TimerIntervalMax;
constexpr int FramesPerTurn = 360;
} // namespace

void TForm_VXMain::ConnectRotation()
{
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(AppConfig.TimerInterval);
    connect(Timer1, &QTimer::timeout, this, &TForm_VXMain::Timer1Timer);

    connect(AGoStop, &QAction::triggered, this, &TForm_VXMain::AGoStopExecute);
    connect(APrevFrame, &QAction::triggered, this, &TForm_VXMain::APrevFrameExecute);
    connect(ANextFrame, &QAction::triggered, this, &TForm_VXMain::ANextFrameExecute);
    connect(AStepMinus, &QAction::triggered, this, &TForm_VXMain::AStepMinusExecute);
    connect(AStepPlus, &QAction::triggered, this, &TForm_VXMain::AStepPlusExecute);
    connect(ASpeedMin, &QAction::triggered, this, &TForm_VXMain::ASpeedMinExecute);
    connect(ASpeedMax, &QAction::triggered, this, &TForm_VXMain::ASpeedMaxExecute);
    connect(AInvertStep, &QAction::triggered, this, &TForm_VXMain::AInvertStepExecute);
    connect(AShowXScroll, &QAction::triggered, this, &TForm_VXMain::AShowXScrollExecute);

    connect(Slider_Step, &QSlider::valueChanged, this, &TForm_VXMain::Slider_StepChange);
    // Typing changes the text (also to one that is no number yet); the arrows change the value.
    connect(SpinEdit_RotateInterval->lineEdit(), &QLineEdit::textChanged, this,
            &TForm_VXMain::SpinEdit_RotateIntervalChange);
    connect(SpinEdit_RotateInterval, &QSpinBox::valueChanged, this,
            &TForm_VXMain::SpinEdit_RotateIntervalChange);
    // The check box shows AInvertStep; clicking it runs the command.
    connect(CheckBox_InvertStep, &QCheckBox::clicked, this, [this] {
        const QSignalBlocker b(CheckBox_InvertStep);
        CheckBox_InvertStep->setChecked(AInvertStep->isChecked());
        AInvertStep->trigger();
    });
    connect(AInvertStep, &QAction::toggled, this, [this](bool on) {
        const QSignalBlocker b(CheckBox_InvertStep);
        CheckBox_InvertStep->setChecked(on);
    });

    // Its key presses, releases and wheel turns are seen by the window's event filter.
    connect(ScrollBar_Rotate, &QScrollBar::actionTriggered, this,
            &TForm_VXMain::ScrollBar_RotateAction);
}

// ---------------------------------------------------------------------------- protocol

void TForm_VXMain::ShowFrame()
{
    if (!cloud) {
        vx::FillImage(pictureImage.get(), AppConfig.Col_bg);
        vx::FillImage(axisImage.get(), AppConfig.Col_bg);
        ChartCos->Clear();
        SetStatusText(0, Vxres::NoData);
        return;
    }
    cloud->DrawFrame();
    if (AShowAxis->isChecked())
        cloud->DrawAxes();
    {
        const QSignalBlocker b(ScrollBar_Rotate);
        ScrollBar_Rotate->setValue(cloud->Frame);
    }
    if (AShowCos->isChecked())
        FillNormalChart();
    if (AFlatMode->isChecked())
        SetStatusText(0, Vxres::Mode2D);
    else
        SetStatusText(0, Vxres::RotateAngle + QStringLiteral(": ") + QString::number(cloud->Frame));
}

void TForm_VXMain::FillNormalChart()
{
    if (!cloud) {
        ChartCos->Clear();
        return;
    }
    const int n = cloud->ParamCount;
    const auto colorOf = [&](int j) {
        const bool leading = j == cloud->Ort1 || j == cloud->Ort2;
        return leading ? AppConfig.Col_CosMain : AppConfig.Col_Cos;
    };
    // The bars of the same parameters change only their values and colours from frame to
    // frame: their labels and names are made once.
    if (ChartCos->BarCount() == n && normalChartNames == cloud->ParamNames) {
        for (int j = 0; j < n; ++j)
            ChartCos->SetBar(j, cloud->GetNormalCos(j), colorOf(j));
        return;
    }
    ChartCos->Clear();
    for (int j = 0; j < n; ++j)
        ChartCos->AddBar(cloud->GetNormalCos(j), QString::number(j + 1), colorOf(j),
                         QStringLiteral("[%1] ").arg(j + 1) + cloud->ParamNames.value(j));
    normalChartNames = cloud->ParamNames;
}

void TForm_VXMain::StartTimer()
{
    if (!cloud)
        return;
    AGoStop->setText(Vxres::StopRotateShort + Vxres::CtrlSpaceSuffix);
    AGoStop->setToolTip(Vxres::StopRotate + Vxres::CtrlSpaceSuffix);
    SetActionImage(AGoStop, VxLayout::ImgStopRotate);
    APrevFrame->setEnabled(false);
    ANextFrame->setEnabled(false);
    if (!Timer1->isActive())
        Timer1->start();
}

void TForm_VXMain::PauseTimer()
{
    Timer1->stop();
}

void TForm_VXMain::ResumeTimer()
{
    if (rotating)
        StartTimer();
}

void TForm_VXMain::Timer1Timer()
{
    if (!cloud)
        return;
    Timer1->stop();
    cloud->StepFrame(RotateStep);
    ShowFrame();
    // A tick that takes longer than the interval delays the next one instead of piling up.
    if (rotating && !busy)
        Timer1->start();
}

// ---------------------------------------------------------------------------- commands

void TForm_VXMain::AGoStopExecute()
{
    if (busy)
        return;
    if (!cloud) {
        rotating = false;
        return;
    }
    rotating = !rotating;
    if (rotating) {
        StartTimer();
        return;
    }
    AGoStop->setText(Vxres::GoRotateShort + Vxres::CtrlSpaceSuffix);
    AGoStop->setToolTip(Vxres::BeginRotate + Vxres::CtrlSpaceSuffix);
    SetActionImage(AGoStop, VxLayout::ImgGoRotate);
    APrevFrame->setEnabled(true);
    ANextFrame->setEnabled(true);
    PauseTimer();
}

void TForm_VXMain::APrevFrameExecute()
{
    if (busy || !cloud || pictureGesture)
        return;
    cloud->StepFrame(RotateStep >= 0 ? -1 : 1);
    ShowFrame();
}

void TForm_VXMain::ANextFrameExecute()
{
    if (busy || !cloud || pictureGesture)
        return;
    cloud->StepFrame(RotateStep >= 0 ? 1 : -1);
    ShowFrame();
}

void TForm_VXMain::Slider_StepChange()
{
    const int v = Slider_Step->value();
    RotateStep = AInvertStep->isChecked() ? -v : v;
    AStepMinus->setEnabled(v > Slider_Step->minimum());
    AStepPlus->setEnabled(v < Slider_Step->maximum());
    MarkModified();
}

void TForm_VXMain::AStepMinusExecute()
{
    if (busy)
        return;
    // Moving the slider runs its change handling.
    Slider_Step->setValue(std::max(Slider_Step->minimum(), Slider_Step->value() - 1));
}

void TForm_VXMain::AStepPlusExecute()
{
    if (busy)
        return;
    Slider_Step->setValue(std::min(Slider_Step->maximum(), Slider_Step->value() + 1));
}

void TForm_VXMain::ASpeedMinExecute()
{
    if (busy)
        return;
    const bool saved = updatingControls;
    updatingControls = true;
    PauseTimer();
    Slider_Step->setValue(Slider_Step->minimum());
    Slider_StepChange(); // also when the slider stood there already
    SpinEdit_RotateInterval->setValue(IntervalMax);
    Timer1->setInterval(IntervalMax);
    updatingControls = saved;
    ResumeTimer();
}

void TForm_VXMain::ASpeedMaxExecute()
{
    if (busy)
        return;
    const bool saved = updatingControls;
    updatingControls = true;
    PauseTimer();
    Slider_Step->setValue(Slider_Step->maximum());
    Slider_StepChange();
    SpinEdit_RotateInterval->setValue(IntervalMin);
    Timer1->setInterval(IntervalMin);
    updatingControls = saved;
    ResumeTimer();
}

void TForm_VXMain::AInvertStepExecute()
{
    // The action has toggled its check mark already.
    if (busy) {
        const QSignalBlocker b(AInvertStep);
        AInvertStep->setChecked(!AInvertStep->isChecked());
        CheckBox_InvertStep->setChecked(AInvertStep->isChecked());
        return;
    }
    const bool checked = AInvertStep->isChecked();
    if ((RotateStep > 0 && checked) || (RotateStep < 0 && !checked))
        RotateStep = -RotateStep;
    MarkModified();
}

void TForm_VXMain::AShowXScrollExecute()
{
    if (busy) {
        AShowXScroll->setChecked(!AShowXScroll->isChecked());
        return;
    }
    Panel_XScroll->setVisible(AShowXScroll->isChecked());
    MarkModified();
}

void TForm_VXMain::SpinEdit_RotateIntervalChange()
{
    if (updatingControls || correctingInterval_)
        return;
    PauseTimer();
    QLineEdit *edit = SpinEdit_RotateInterval->lineEdit();
    bool ok = false;
    int v = edit->text().trimmed().toInt(&ok);
    if (!ok || v < IntervalMin)
        v = IntervalMin;
    if (v > IntervalMax)
        v = IntervalMax;
    if (edit->text() != QString::number(v)) {
        correctingInterval_ = true;
        SpinEdit_RotateInterval->setValue(v);
        edit->setText(QString::number(v));
        correctingInterval_ = false;
    }
    Timer1->setInterval(v);
    ResumeTimer();
    MarkModified();
}

// ---------------------------------------------------------------------------- navigator

void TForm_VXMain::ScrollBar_RotateAction(int sliderAction)
{
    if (!cloud)
        return;
    PauseTimer();
    scrolling_ = true;
    const int q = cloud->Frame;
    int p = q;
    switch (sliderAction) {
    case QAbstractSlider::SliderSingleStepAdd:
        p = (q + 1) % FramesPerTurn;
        break;
    case QAbstractSlider::SliderSingleStepSub:
        p = (q + FramesPerTurn - 1) % FramesPerTurn;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        p = (q + 15) % FramesPerTurn;
        break;
    case QAbstractSlider::SliderPageStepSub:
        p = (q + FramesPerTurn - 15) % FramesPerTurn;
        break;
    case QAbstractSlider::SliderToMinimum:
        p = 0;
        break;
    case QAbstractSlider::SliderToMaximum:
        p = FramesPerTurn - 1;
        break;
    case QAbstractSlider::SliderMove:
        p = ScrollBar_Rotate->sliderPosition();
        break;
    default:
        return;
    }
    // The slider applies this position once the action is handled.
    ScrollBar_Rotate->setSliderPosition(p);
    cloud->SetFrame(p);
    SetStatusText(0, Vxres::RotateAngle + QStringLiteral(": ") + QString::number(cloud->Frame));
}

bool TForm_VXMain::ScrollBar_RotateKey(QKeyEvent *event)
{
    // The arrow keys step back to the left and up, forward to the right and down.
    QAbstractSlider::SliderAction action = QAbstractSlider::SliderNoAction;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        action = QAbstractSlider::SliderSingleStepSub;
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        action = QAbstractSlider::SliderSingleStepAdd;
        break;
    case Qt::Key_PageUp:
        action = QAbstractSlider::SliderPageStepSub;
        break;
    case Qt::Key_PageDown:
        action = QAbstractSlider::SliderPageStepAdd;
        break;
    case Qt::Key_Home:
        action = QAbstractSlider::SliderToMinimum;
        break;
    case Qt::Key_End:
        action = QAbstractSlider::SliderToMaximum;
        break;
    default:
        return false;
    }
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    ScrollBar_Rotate->triggerAction(action);
    return true;
}

void TForm_VXMain::ScrollBar_RotateEndScroll()
{
    if (!scrolling_)
        return;
    scrolling_ = false;
    if (!cloud)
        return;
    ShowFrame();
    ResumeTimer();
}

// ---------------------------------------------------------------------------- keys

bool TForm_VXMain::IsProgramShortcut(const QKeyEvent *event) const
{
    const QKeySequence pressed(event->keyCombination());
    for (const QAction *a : actions())
        for (const QKeySequence &k : a->shortcuts())
            if (k == pressed)
                return true;
    return false;
}

bool TForm_VXMain::ControlOwnsKey(const QWidget *control, const QKeyEvent *event)
{
    if (!control)
        return false;
    // Edits that hold digits have no use for undo, cut, select-all or typed signs.
    if (qobject_cast<const QAbstractSpinBox *>(control) ||
        qobject_cast<const QAbstractSpinBox *>(control->parentWidget()))
        return false;
    bool readOnly = false;
    if (const auto *e = qobject_cast<const QLineEdit *>(control))
        readOnly = e->isReadOnly();
    else if (const auto *t = qobject_cast<const QTextEdit *>(control))
        readOnly = t->isReadOnly();
    else if (const auto *t = qobject_cast<const QPlainTextEdit *>(control))
        readOnly = t->isReadOnly();
    else
        return false;
    // A free-text field keeps its editing keys; a read-only one its selection and copy.
    return !readOnly || event->matches(QKeySequence::SelectAll) ||
           event->matches(QKeySequence::Copy);
}

bool TForm_VXMain::FormKeyDown(QKeyEvent *event)
{
    if (busy)
        return false;
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool ctrl = mods & Qt::ControlModifier;
    const bool keypad = mods & Qt::KeypadModifier;
    QWidget *focus = QApplication::focusWidget();
    // The keys of the program's commands are consumed whether or not the command can run now:
    // a key of the program never also reaches the focused control.
    switch (event->key()) {
    case Qt::Key_Space:
        if (!ctrl)
            break;
        // The go/stop button takes the space itself (pressing it runs the command).
        if (focus == ToolBarMain->widgetForAction(AGoStop))
            return false;
        if (cloud && AGoStop->isEnabled())
            AGoStop->trigger();
        return true;
    case Qt::Key_PageUp:
        if (!ctrl)
            break;
        if (APrevFrame->isEnabled())
            APrevFrame->trigger();
        return true;
    case Qt::Key_PageDown:
        if (!ctrl)
            break;
        if (ANextFrame->isEnabled())
            ANextFrame->trigger();
        return true;
    case Qt::Key_Plus:
    case Qt::Key_Minus:
        // The numeric pad's + and - zoom everywhere; the main keyboard's do the same unless
        // they are typed into a free-text field.
        if (keypad || (!(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) &&
                       !ControlOwnsKey(focus, event))) {
            (event->key() == Qt::Key_Plus ? AZoomIn : AZoomOut)->trigger();
            return true;
        }
        break;
    case Qt::Key_F1:
        // Context help: the topic of the area that holds the focused control (Ctrl+F1 is the
        // contents).
        if (!(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier))) {
            SetHelpTopic(AreaHelpTopic(focus));
            AHelpContext->trigger();
            return true;
        }
        break;
    default:
        break;
    }
    // A shortcut of a command that cannot run now (a disabled action) comes here as a plain
    // key press: it is dropped unless the focused control has its own use for it.
    if (IsProgramShortcut(event) && !ControlOwnsKey(focus, event))
        return true;
    return false;
}
