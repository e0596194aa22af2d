// Creation of the view controls in the groups of the page "Управление" and of the direction
// buttons under the picture, and the wiring of the view commands.
#include "app/TForm_VXMain.h"

#include "view/NeedleGauge.h"
#include "view/PictureView.h"
#include "view/ScaleLabels.h"
#include "view/SpinEdit.h"
#include "view/ViewTags.h"

#include <QAction>
#include <QActionGroup>
#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSlider>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Hands the window the resize events of the panels whose layout the view keeps, and the end of
// a wheel scroll of the pair scroll bar (a wheel step has no release of its own).
class TViewEventFilter : public QObject
{
public:
    // The window is the filter's parent, so the filter is destroyed with it and form_ needs no
    // check for null.
    explicit TViewEventFilter(TForm_VXMain *form) : QObject(form), form_(form) {}

protected:
    // Runs before the watched widget handles the event itself. On a resize the widget already has
    // its new geometry, so the layout methods called here can read the new size.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Wheel && watched == form_->ScrollBar_Orts) {
            // The scroll bar has not yet moved when the filter sees the wheel event. The zero
            // timer puts the end of the scroll off until control is back in the event loop, after
            // the new position is set; a direct call would work on the old one. With form_ as
            // context, the call is dropped if the window is gone by then.
            QTimer::singleShot(0, form_, &TForm_VXMain::ScrollBar_OrtsEndScroll);
        } else if (event->type() == QEvent::Resize) {
            // Widgets are told apart by pointer, so a newly watched one needs its own branch as
            // well as installEventFilter. The pair scroll bar shares the filter, but its resizes
            // match no branch.
            if (watched == form_->Panel_AngleButtons)
                form_->LayoutAngleButtons();
            else if (watched == form_->GroupBox_Orts)
                form_->GroupBox_OrtsResize();
            else if (watched == form_->RxSplitterMain)
                form_->RxSplitterMainResize();
            else if (watched == form_->RxSplitterCos)
                form_->RxSplitterCosResize();
        }
        // The event is passed on in every case; returning true would keep the wheel step or the
        // resize from the widget.
        return false;
    }

private:
    TForm_VXMain *form_;
};

// An arithmetic series as text: numbers(1, 1, 10) gives "1" to "10", numbers(0, 15, 12) gives "0"
// to "165". TScaleLabels places item i under the slider's i-th value, so count must match the
// number of values in the slider's range.
QStringList numbers(int from, int step, int count)
{
    QStringList l;
    for (int i = 0; i < count; ++i)
        l << QString::number(from + i * step);
    return l;
}

} // namespace

// Fills group boxes and panels that must already exist, as must the actions connected below.
// Starting values are generally set before the signals are connected, so the slots do not run
// while other controls are still missing. To be called once: a second call would create the
// controls again and connect the actions twice, running their slots twice per command.
void TForm_VXMain::SetupViewControls()
{
    // One filter object serves all five watched widgets: the axes box, its scroll bar, the button
    // panel and the two splitters.
    auto *filter = new TViewEventFilter(this);

    // --- Zoom: tens box "+" units slider, the percentage beside them.
    {
        auto *g = new QGridLayout(GroupBox_Zoom);
        g->setContentsMargins(6, 2, 6, 2);
        g->setVerticalSpacing(0);
        // The local pointer has the derived type because lineEdit() is protected in QSpinBox and
        // made public by TSpinEdit.
        auto *spin = new TSpinEdit(GroupBox_Zoom);
        spin->setObjectName(QStringLiteral("SpinEdit_Zoom"));
        // With the units on 1..10, tens of 0..90 give each level from 1 to 100 exactly one
        // setting: 40 is 30 + 10, never 40 + 0. The step of 10 must stay in line with
        // vx::zoomControlsFor.
        spin->setRange(0, 90);
        spin->setSingleStep(10);
        spin->setValue(0);
        spin->lineEdit()->setMaxLength(2);
        // Set on the line edit alone; making the whole spin box read-only would turn off its
        // arrows too.
        spin->lineEdit()->setReadOnly(true); // the arrows only
        spin->setFixedWidth(48);
        SpinEdit_Zoom = spin;
        Label_ZoomPlus = new QLabel(QStringLiteral("+"), GroupBox_Zoom);
        Label_ZoomPlus->setObjectName(QStringLiteral("Label_ZoomPlus"));
        Slider_Zoom = new QSlider(Qt::Horizontal, GroupBox_Zoom);
        Slider_Zoom->setObjectName(QStringLiteral("Slider_Zoom"));
        Slider_Zoom->setRange(1, 10);
        Slider_Zoom->setSingleStep(1);
        Slider_Zoom->setPageStep(1);
        // Together with the tens at 0 this is level 10, which reads "100%".
        Slider_Zoom->setValue(10);
        Slider_Zoom->setTickPosition(QSlider::TicksBelow);
        Slider_Zoom->setTickInterval(1);
        // Placed in the slider's own grid column below, so that the captions have the slider's
        // width to spread over.
        auto *labels = new TScaleLabels(Slider_Zoom, numbers(1, 1, 10), GroupBox_Zoom);
        labels->setObjectName(QStringLiteral("Labels_Zoom"));
        StaticText_Zoom = new QLabel(GroupBox_Zoom);
        StaticText_Zoom->setObjectName(QStringLiteral("StaticText_Zoom"));
        StaticText_Zoom->setFrameShape(QFrame::StyledPanel);
        StaticText_Zoom->setAlignment(Qt::AlignCenter);
        StaticText_Zoom->setMinimumWidth(48);
        g->addWidget(SpinEdit_Zoom, 0, 0);
        g->addWidget(Label_ZoomPlus, 0, 1);
        g->addWidget(Slider_Zoom, 0, 2);
        g->addWidget(labels, 1, 2);
        g->addWidget(StaticText_Zoom, 0, 3);
        g->setColumnStretch(2, 1);
        // Called by hand, because the starting values were set before any signal was connected.
        ShowZoomLabel();
        // The label is refreshed before the change is handled, so it already shows the new level
        // whatever SpinEdit_ZoomChange goes on to do.
        connect(SpinEdit_Zoom, &QSpinBox::valueChanged, this, [this] {
            ShowZoomLabel();
            SpinEdit_ZoomChange();
        });
        // valueChanged comes during a drag and also for keys and clicks on the groove;
        // sliderReleased comes when a dragged handle is let go. Work put only in the release slot
        // would therefore miss the keyboard.
        connect(Slider_Zoom, &QSlider::valueChanged, this, &TForm_VXMain::Slider_ZoomChange);
        connect(Slider_Zoom, &QSlider::sliderReleased, this, &TForm_VXMain::Slider_ZoomRelease);
    }

    // --- Direction: the slider over its degrees, the gauge beside it.
    {
        auto *g = new QGridLayout(GroupBox_Angle);
        g->setContentsMargins(6, 2, 6, 2);
        g->setVerticalSpacing(0);
        Slider_Angle = new QSlider(Qt::Horizontal, GroupBox_Angle);
        Slider_Angle->setObjectName(QStringLiteral("Slider_Angle"));
        // The slider's value is the direction's index, not its angle: 11 stands for 165 degrees,
        // as in vx::gammaOfIndex. The range has to agree with vx::AngleCount and with the twelve
        // captions below.
        Slider_Angle->setRange(0, 11);
        Slider_Angle->setSingleStep(1);
        Slider_Angle->setPageStep(1);
        Slider_Angle->setTickPosition(QSlider::TicksBelow);
        Slider_Angle->setTickInterval(1);
        Slider_Angle->setToolTip(
            QStringLiteral("Угол между вектором вращения и осью абсцисс [гр.]"));
        auto *labels = new TScaleLabels(Slider_Angle, numbers(0, 15, 12), GroupBox_Angle);
        labels->setObjectName(QStringLiteral("Labels_Angle"));
        QFont small = labels->font();
        // Twelve captions of up to three digits need a smaller face: 9 points become 6.48, while 7
        // would give 5.04 and is held at 5.5. A font set in pixels reports a point size of -1 and
        // also ends at 5.5, where a negative size would be invalid.
        small.setPointSizeF(std::max(5.5, small.pointSizeF() * 0.72));
        labels->setFont(small);
        CGauge_Angle = new TNeedleGauge(GroupBox_Angle);
        CGauge_Angle->setObjectName(QStringLiteral("CGauge_Angle"));
        CGauge_Angle->setRange(0, 175);
        CGauge_Angle->setProgress(vx::gaugeValueOfIndex(0));
        CGauge_Angle->setFixedSize(64, 38);
        g->addWidget(Slider_Angle, 0, 0);
        g->addWidget(labels, 1, 0);
        // The gauge spans both rows, beside the slider and its captions, so its height does not
        // push the two apart.
        g->addWidget(CGauge_Angle, 0, 1, 2, 1);
        g->setColumnStretch(0, 1);
        connect(Slider_Angle, &QSlider::valueChanged, this, &TForm_VXMain::Slider_AngleChange);
        connect(Slider_Angle, &QSlider::sliderReleased, this, &TForm_VXMain::Slider_AngleRelease);
    }

    // --- Leading axes: two lists sharing the box, the pair scroll bar under them.
    {
        // This box gets no layout object: GroupBox_OrtsResize is called at the end of the block
        // and again by the filter whenever the box changes size.
        ComboBox_Ort1 = new QComboBox(GroupBox_Orts);
        ComboBox_Ort1->setObjectName(QStringLiteral("ComboBox_Ort1"));
        ComboBox_Ort1->setToolTip(QStringLiteral("Первая ведущая ось"));
        ComboBox_Ort2 = new QComboBox(GroupBox_Orts);
        ComboBox_Ort2->setObjectName(QStringLiteral("ComboBox_Ort2"));
        ComboBox_Ort2->setToolTip(QStringLiteral("Вторая ведущая ось"));
        vx::setTag(ComboBox_Ort1, 0);
        vx::setTag(ComboBox_Ort2, 1);
        ScrollBar_Orts = new QScrollBar(Qt::Horizontal, GroupBox_Orts);
        ScrollBar_Orts->setObjectName(QStringLiteral("ScrollBar_Orts"));
        ScrollBar_Orts->setToolTip(QStringLiteral("Перебор всех вариантов ведущих осей"));
        // An empty range leaves nothing to scroll until a real one is set; for n parameters the
        // positions run from 0 to vx::pairCount(n) - 1.
        ScrollBar_Orts->setRange(0, 0);
        ScrollBar_Orts->setPageStep(1);
        // Installed after both lists and the scroll bar are created, so a resize cannot reach
        // GroupBox_OrtsResize while one of them is missing.
        GroupBox_Orts->installEventFilter(filter);
        ScrollBar_Orts->installEventFilter(filter);
        // Without a layout the box cannot derive a minimum from its children, so the heights are
        // added up here: the title line, one list, the scroll bar and 16 pixels for the gaps.
        // Text, list and bar of 15, 24 and 16 make 71.
        GroupBox_Orts->setMinimumHeight(GroupBox_Orts->fontMetrics().height() + 16 +
                                        ComboBox_Ort1->sizeHint().height() +
                                        ScrollBar_Orts->sizeHint().height());
        // activated is emitted for the user's choice and not when code fills a list or selects an
        // item, so the two lists can be updated from code without setting off these slots. It also
        // comes when the user picks the item already shown.
        connect(ComboBox_Ort1, &QComboBox::activated, this, &TForm_VXMain::ComboBox_Ort1Change);
        connect(ComboBox_Ort2, &QComboBox::activated, this, &TForm_VXMain::ComboBox_Ort2Change);
        // actionTriggered comes from user actions, not from setValue. At that moment
        // sliderPosition() is already new while value() is still the old one, so the slot has to
        // read the position.
        connect(ScrollBar_Orts, &QScrollBar::actionTriggered, this,
                &TForm_VXMain::ScrollBar_OrtsAction);
        // Ends a drag of the handle; the wheel reaches the same slot through the filter.
        connect(ScrollBar_Orts, &QScrollBar::sliderReleased, this,
                &TForm_VXMain::ScrollBar_OrtsEndScroll);
        GroupBox_OrtsResize();
    }

    // --- Ranking: the check list fills its box.
    {
        auto *l = new QVBoxLayout(GroupBox_Ranking);
        l->setContentsMargins(4, 2, 4, 4);
        CheckListBox_Ranking = new QListWidget(GroupBox_Ranking);
        CheckListBox_Ranking->setObjectName(QStringLiteral("CheckListBox_Ranking"));
        CheckListBox_Ranking->setSelectionMode(QAbstractItemView::SingleSelection);
        l->addWidget(CheckListBox_Ranking);
        // itemChanged is also emitted when code changes an item's text or check state, so filling
        // the list or ticking many items has to block the signals or allow for a slot call per
        // change.
        connect(CheckListBox_Ranking, &QListWidget::itemChanged, this,
                &TForm_VXMain::CheckListBox_RankingClickCheck);
    }

    // --- Direction buttons: twelve flat buttons edge to edge, one pressed.
    {
        AngleButtonGroup = new QButtonGroup(this);
        // Checking one button releases the others, and a click on the pressed one leaves it
        // pressed, so a direction stays chosen.
        AngleButtonGroup->setExclusive(true);
        for (int i = 0; i < vx::AngleCount; ++i) {
            auto *b = new QToolButton(Panel_AngleButtons);
            b->setObjectName(QStringLiteral("SpeedButton_Gamma%1").arg(i * 15));
            b->setText(QStringLiteral("%1°").arg(i * 15));
            b->setCheckable(true);
            b->setAutoRaise(true);
            // The index is at once the tag, the group id and the place in SpeedButton_Gamma, so
            // these must stay equal. Index 3 is the button "45°" named SpeedButton_Gamma45.
            vx::setTag(b, i);
            AngleButtonGroup->addButton(b, i);
            SpeedButton_Gamma[i] = b;
            // The pointer is captured by value, as b ends with the loop pass. clicked is not
            // emitted by setChecked, so pressing the first button below does not start AngleClick.
            connect(b, &QToolButton::clicked, this, [this, b] { AngleClick(b); });
        }
        SpeedButton_Gamma[0]->setChecked(true);
        // The menu items go to the same AngleClick as the buttons, each passing itself as the
        // source.
        for (QAction *a : NAngle)
            connect(a, &QAction::triggered, this, [this, a] { AngleClick(a); });
        // Watched once all twelve buttons are stored, so a resize does not meet a half-filled
        // array; the direct call after it lays them out at the panel's present size.
        Panel_AngleButtons->installEventFilter(filter);
        LayoutAngleButtons();
    }

    // --- Splitters: the picture side keeps its limits.
    Panel_Image->setMinimumHeight(vx::PictureMinHeight);
    // A splitter gets a resize event when its own size changes, not when its handle is dragged, so
    // these handlers answer to a change of the available length.
    RxSplitterMain->installEventFilter(filter);
    RxSplitterCos->installEventFilter(filter);

    // --- Commands.
    connect(AZoomOut, &QAction::triggered, this, &TForm_VXMain::AZoomOutExecute);
    connect(AZoomIn, &QAction::triggered, this, &TForm_VXMain::AZoomInExecute);
    connect(AZoomFit, &QAction::triggered, this, &TForm_VXMain::AZoomFitExecute);
    // The three fixed zooms share one slot and are told apart by the action passed in, captured by
    // value for each connection.
    for (QAction *item : {NZoom50, NZoom100, NZoom200})
        connect(item, &QAction::triggered, this, [this, item] { NZoomClick(item); });
    connect(AApplyChangeZoom, &QAction::triggered, this, &TForm_VXMain::AApplyChangeZoomExecute);
    connect(AChangeOrts, &QAction::triggered, this, &TForm_VXMain::AChangeOrtsExecute);
    connect(AApplyChangeOrts, &QAction::triggered, this, &TForm_VXMain::AApplyChangeOrtsExecute);
    connect(AApplyChangeAngle, &QAction::triggered, this, &TForm_VXMain::AApplyChangeAngleExecute);
    connect(AGenerateNormal, &QAction::triggered, this, &TForm_VXMain::AGenerateNormalExecute);
    connect(AEnterNormal, &QAction::triggered, this, &TForm_VXMain::AEnterNormalExecute);
    connect(AShowCos, &QAction::triggered, this, &TForm_VXMain::AShowCosExecute);
    connect(ARankAll, &QAction::triggered, this, &TForm_VXMain::ARankAllExecute);
    connect(ANoRankAll, &QAction::triggered, this, &TForm_VXMain::ANoRankAllExecute);
    connect(ARankDef, &QAction::triggered, this, &TForm_VXMain::ARankDefExecute);
    connect(AApplyChangeRanked, &QAction::triggered, this,
            &TForm_VXMain::AApplyChangeRankedExecute);
    // For the commands here that are checkable, triggered is the signal to use rather than
    // toggled: setChecked from code does not emit it, so a state can be restored without running
    // the command.
    connect(AFlatMode, &QAction::triggered, this, &TForm_VXMain::AFlatModeExecute);
    connect(AAutoProjection, &QAction::triggered, this, &TForm_VXMain::AAutoProjectionExecute);
    connect(AMemorProjections, &QAction::triggered, this, &TForm_VXMain::AMemorProjectionsExecute);
    connect(AUseBMPFrames, &QAction::triggered, this, &TForm_VXMain::AUseBMPFramesExecute);
    connect(AUseSquareFrames, &QAction::triggered, this, &TForm_VXMain::AUseSquareFramesExecute);

    connect(AShowAxis, &QAction::triggered, this, &TForm_VXMain::AShowAxisExecute);
    // The five placement commands differ just in the value passed to PlaceAxis, of the type
    // vx::placeGlyph takes; the lambdas supply it, as triggered carries no such argument.
    connect(AAxisCenter, &QAction::triggered, this,
            [this] { PlaceAxis(vx::GlyphPlacement::Center); });
    connect(AAxisTopLeft, &QAction::triggered, this,
            [this] { PlaceAxis(vx::GlyphPlacement::TopLeft); });
    connect(AAxisTopRight, &QAction::triggered, this,
            [this] { PlaceAxis(vx::GlyphPlacement::TopRight); });
    connect(AAxisBottomLeft, &QAction::triggered, this,
            [this] { PlaceAxis(vx::GlyphPlacement::BottomLeft); });
    connect(AAxisBottomRight, &QAction::triggered, this,
            [this] { PlaceAxis(vx::GlyphPlacement::BottomRight); });
    connect(AMoveX, &QAction::triggered, this, &TForm_VXMain::AMoveXExecute);
    connect(ACenterImageX, &QAction::triggered, this, &TForm_VXMain::ACenterImageXExecute);
    connect(AShowAngleButtons, &QAction::triggered, this, &TForm_VXMain::AShowAngleButtonsExecute);

    // --- The picture and the glyph.
    lastPictureSize = ImageX->size();
    // Tracking delivers mouse moves over the glyph with no button held; without it a widget gets
    // them just during a press.
    ImageAxis->setMouseTracking(true);
    // Connected after lastPictureSize has been filled, so the first resize already has an old size
    // to compare with, as the anchors in vx::resizeGlyph need.
    connect(ImageX, &TXImageView::resized, this, &TForm_VXMain::Panel_ProjPicResize);
    connect(ImageAxis, &TXImageView::mousePressed, this, &TForm_VXMain::ImageAxisMouseDown);
    // The widget pressed keeps receiving moves until the release, even with the pointer outside
    // it, so a drag goes on when the pointer outruns the small glyph.
    connect(ImageAxis, &TXImageView::mouseMoved, this, &TForm_VXMain::ImageAxisMouseMove);
    connect(ImageAxis, &TXImageView::mouseReleased, this, &TForm_VXMain::ImageAxisMouseUp);
    connect(ImageAxis, &TXImageView::mouseLeft, this, &TForm_VXMain::ImageAxisMouseLeave);
    connect(ImageX, &TXImageView::mousePressed, this, &TForm_VXMain::ImageXMouseDown);
    connect(ImageX, &TXImageView::mouseMoved, this, &TForm_VXMain::ImageXMouseMove);
    connect(ImageX, &TXImageView::mouseReleased, this, &TForm_VXMain::ImageXMouseUp);
}
