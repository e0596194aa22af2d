/*
 * Lets the user set the direction of a normal with one vertical track bar per cloud parameter, and
 * charts the resulting direction cosines. On the first show the bars are created and placed from
 * the cloud's current normal. After that, a moved bar leads to TrackBar1Change, which reads all
 * positions, scales them to a unit vector in vector_ and redraws the chart. The length before
 * scaling stays in length_, which decides whether OK may close the dialog.
 */
#include "dialogs/TForm_VXEnterNormal.h"

#include "Vxres.h"
#include "app/UiService.h"
#include "dialogs/TBarChart.h"
#include "dialogs/TTrackBar.h"
#include "engine/XCloud.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace vx {

// The middle position 100 stands for 0, and each unit is 40 steps: 1 gives 60, 0.5 gives 80 and -1
// gives 140. Cosines therefore stay within the 60 to 140 selection marked on the bars.
int normalPosition(float v)
{
    return 100 - RoundToInt(40.0 * double(v));
}

// Spreads the left edges evenly from 18 to panelWidth - 53, which leaves 20 pixels to the right of
// the last 33-pixel bar. For 3 bars on a 568-pixel panel the edges are 18, 266 and 515. A single
// bar is handled apart because n - 1 would be a zero divisor.
int trackBarLeft(int i, int n, int panelWidth)
{
    if (n < 2)
        return 18;
    return 18 + i * (panelWidth - 71) / (n - 1);
}

} // namespace vx

namespace {
const QColor OrdinaryBar(128, 0, 0);  // maroon
const QColor LeadingBar(0, 255, 255); // aqua
constexpr int ChartBarsPerPage = 20;
} // namespace

TForm_VXEnterNormal::TForm_VXEnterNormal(vx::TXCloud *cloud, QWidget *parent)
    : QDialog(parent), cloud_(cloud)
{
    setObjectName(QStringLiteral("Form_VXEnterNormal"));
    setWindowTitle(QStringLiteral("Задание нормали плоскости проекции"));
    setWindowFlags(windowFlags() | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint);
    setMinimumSize(515, 290);
    resize(568, 290);
    setProperty("helpContext", 17);

    auto *top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);

    chart_ = new TBarChart(this);
    chart_->setObjectName(QStringLiteral("Chart"));
    chart_->setFixedHeight(113);
    chart_->setTitle(QStringLiteral("Направляющие косинусы нормали"), QColor(0, 0, 128), true);
    chart_->setScale(-1.5, 1.5);
    chart_->setBarsPerPage(ChartBarsPerPage);
    chart_->setShowValues(true, 3);
    top->addWidget(chart_);

    panelControls_ = new QWidget(this);
    panelControls_->setObjectName(QStringLiteral("Panel_Controls"));
    // The panel is a plain widget, so its resizes are caught through eventFilter to place the
    // track bars again.
    panelControls_->installEventFilter(this);
    top->addWidget(panelControls_, 1);

    auto *buttons = new QWidget(this);
    buttons->setObjectName(QStringLiteral("Panel_Buttons"));
    buttons->setFixedHeight(40);
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(8, 6, 8, 6);
    top->addWidget(buttons);

    auto makeAction = [this](const QString &caption, const QString &hint) {
        auto *a = new QAction(caption, this);
        a->setToolTip(hint);
        a->setStatusTip(hint);
        return a;
    };
    ARestore = makeAction(QStringLiteral("Исходные значения"),
                          QStringLiteral("Восстановить исходные значения"));
    AReset = makeAction(QStringLiteral("Сбросить в ноль"),
                        QStringLiteral("Установить нулевые значения координат нормали"));
    A_OK = makeAction(QStringLiteral("OK"), QStringLiteral("Выход с сохранением изменений"));
    ACancel =
        makeAction(QStringLiteral("Отмена"), QStringLiteral("Выход без сохранения изменений"));
    connect(ARestore, &QAction::triggered, this, &TForm_VXEnterNormal::ARestoreExecute);
    connect(AReset, &QAction::triggered, this, &TForm_VXEnterNormal::AResetExecute);
    connect(A_OK, &QAction::triggered, this, &TForm_VXEnterNormal::A_OKExecute);
    connect(ACancel, &QAction::triggered, this, &TForm_VXEnterNormal::ACancelExecute);

    auto makeButton = [buttons](QAction *action, const char *name) {
        auto *b = new QPushButton(action->text(), buttons);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(action->toolTip());
        // Without auto-default, a focused button does not take over the Enter key from OK.
        b->setAutoDefault(false);
        QObject::connect(b, &QPushButton::clicked, action, &QAction::trigger);
        return b;
    };
    BitBtn_Restore = makeButton(ARestore, "BitBtn_Restore");
    BitBtn_Reset = makeButton(AReset, "BitBtn_Reset");
    BitBtn_OK = makeButton(A_OK, "BitBtn_OK");
    BitBtn_Cancel = makeButton(ACancel, "BitBtn_Cancel");
    BitBtn_OK->setDefault(true);
    row->addWidget(BitBtn_Restore);
    row->addWidget(BitBtn_Reset);
    row->addStretch(1);
    row->addWidget(BitBtn_OK);
    row->addWidget(BitBtn_Cancel);
}

// The track bars are children of the controls panel and go with it.
TForm_VXEnterNormal::~TForm_VXEnterNormal() = default;

int TForm_VXEnterNormal::paramCount() const
{
    return cloud_ ? cloud_->ParamCount : 0;
}

float TForm_VXEnterNormal::normalCos(int j) const
{
    return cloud_ ? cloud_->GetNormalCos(j) : 0.0f;
}

// Picks the bar colour in addChartBar. Without a cloud no axis counts as leading.
bool TForm_VXEnterNormal::isLeadingAxis(int j) const
{
    return cloud_ && (j == cloud_->Ort1 || j == cloud_->Ort2);
}

// A dialog can be shown more than once, but FormShow appends a new set of track bars on each call,
// so it runs on the first show only.
void TForm_VXEnterNormal::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

bool TForm_VXEnterNormal::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == panelControls_ && event->type() == QEvent::Resize)
        Panel_ControlsResize();
    return QDialog::eventFilter(watched, event);
}

void TForm_VXEnterNormal::FormShow()
{
    if (!cloud_) {
        vx::StopBox(Vxres::NullXC);
        // Closing from inside the show would leave a modal loop without an exit.
        QTimer::singleShot(0, this, &TForm_VXEnterNormal::ACancelExecute);
        return;
    }
    n_ = paramCount();
    // Sized before the bars exist, because TrackBar1Change compares this size with the number of
    // bars and ignores changes until the set is complete.
    vector_.assign(std::size_t(std::max(0, n_)), 0.0f);
    for (int i = 0; i < n_; ++i) {
        auto *bar = new TTrackBar(Qt::Vertical, panelControls_);
        bar->setObjectName(QStringLiteral("TrackBar%1").arg(i + 1));
        bar->setRange(0, 200);
        // Zero lies outside the 60 to 140 range of cosines, so the first setBarsFromNormal moves
        // the bars and thereby gets vector_ and length_ calculated.
        bar->setValue(0);
        bar->setTickPosition(QSlider::TicksBothSides);
        bar->setTickInterval(20);
        bar->setSelection(60, 140);
        bar->setThumbLength(15);
        bar->setSingleStep(1);
        bar->setPageStep(20);
        // Position 0 stands at the top, and the arrow keys move the thumb the way they point.
        bar->setInvertedAppearance(true);
        bar->setInvertedControls(true);
        bar->show();
        connect(bar, &QSlider::valueChanged, this, &TForm_VXEnterNormal::TrackBar1Change);
        trackBars_.append(bar);
    }
    placeTrackBars();
    QWidget *prev = BitBtn_Cancel;
    for (TTrackBar *bar : trackBars_) {
        setTabOrder(prev, bar);
        prev = bar;
    }
    // Every parameter gets a slot: up to 20 share the normal page, and a larger count widens the
    // page to fit.
    chart_->setBarsPerPage(n_ > ChartBarsPerPage ? n_ : ChartBarsPerPage);
    // The order matters: moving the bars redraws the chart from whole-number positions, and
    // chartFromNormal then replaces that with the cloud's own cosines. For example, 0.50 and 0.51
    // both give position 80 but are charted as different values.
    setBarsFromNormal();
    chartFromNormal();
}

void TForm_VXEnterNormal::setPositions(const std::function<int(int)> &positionOf)
{
    // The change handler reads every bar: run for each bar moved, setting N bars would cost
    // N x N. It runs once after all have moved instead, which leaves the same vector and
    // chart; and, as before, not at all when no bar moved.
    bool moved = false;
    {
        // The inner block ends the rollback before TrackBar1Change is called below; with the flag
        // still set, that call would return at once.
        const QScopedValueRollback<bool> waiting(settingBars_, true);
        for (int i = 0; i < trackBars_.size(); ++i) {
            const int before = trackBars_[i]->value();
            trackBars_[i]->setValue(positionOf(i));
            // The value is read back instead of compared with the requested one, because a slider
            // limits it to its range.
            moved = moved || trackBars_[i]->value() != before;
        }
    }
    if (moved)
        TrackBar1Change();
}

void TForm_VXEnterNormal::setBarsFromNormal()
{
    setPositions([this](int i) { return vx::normalPosition(normalCos(i)); });
}

void TForm_VXEnterNormal::addChartBar(int j, double value)
{
    chart_->addBar(value, QString::number(j + 1), isLeadingAxis(j) ? LeadingBar : OrdinaryBar);
}

void TForm_VXEnterNormal::chartFromNormal()
{
    chart_->clearBars();
    for (int j = 0; j < n_; ++j)
        addChartBar(j, normalCos(j));
}

void TForm_VXEnterNormal::TrackBar1Change()
{
    // Skips the changes made inside setPositions, which makes one call of its own afterwards.
    if (settingBars_ || int(vector_.size()) != trackBars_.size())
        return;
    double sum = 0.0;
    for (int i = 0; i < trackBars_.size(); ++i) {
        vector_[std::size_t(i)] = float(vx::normalRaw(trackBars_[i]->value()));
        sum += double(vector_[std::size_t(i)]) * double(vector_[std::size_t(i)]);
    }
    // Keeps the length from before scaling; afterwards vector_ has length 1 or is all zeros. Raw
    // components 3 and 4 give length 5 and cosines 0.6 and 0.8, while a zero length gives zeros
    // instead of a division by zero.
    length_ = float(std::sqrt(sum));
    for (float &c : vector_)
        c = length_ > 0.0f ? float(double(c) / double(length_)) : 0.0f;
    chart_->clearBars();
    for (int j = 0; j < int(vector_.size()); ++j)
        addChartBar(j, vector_[std::size_t(j)]);
}

// Goes back to the normal held by the cloud, with the same two steps in the same order as
// FormShow.
void TForm_VXEnterNormal::ARestoreExecute()
{
    if (!cloud_)
        return;
    setBarsFromNormal();
    chartFromNormal();
}

void TForm_VXEnterNormal::AResetExecute()
{
    // Position 100 is where normalPosition puts a zero component. The chart and vector_ follow
    // through TrackBar1Change if at least one bar moved.
    setPositions([](int) { return 100; });
}

void TForm_VXEnterNormal::A_OKExecute()
{
    // A zero vector has no direction, so the dialog warns and stays open. The test needs length_
    // because it is the raw length, not that of the scaled vector.
    if (length_ != 0.0f) {
        accept();
        return;
    }
    vx::WarningBox(Vxres::NullNormalWarning1 + QStringLiteral(".\n") + Vxres::NullNormalWarning2 +
                   QStringLiteral("."));
}

void TForm_VXEnterNormal::ACancelExecute()
{
    reject();
}

void TForm_VXEnterNormal::Panel_ControlsResize()
{
    placeTrackBars();
}

// Also runs for resizes that come before FormShow, when there are no bars yet and the loop does
// nothing.
void TForm_VXEnterNormal::placeTrackBars()
{
    const int height = std::max(1, panelControls_->height() - 12);
    const int width = panelControls_->width();
    for (int i = 0; i < trackBars_.size(); ++i) {
        // The edges run in one direction along the panel, so bars at the same place are neighbours
        // and comparing with the next one is enough. With 1000 bars on 568 pixels, bars 0, 1 and 2
        // all land at 18 and bar 3 at 19, so 0 and 1 are marked covered and 2 is painted.
        const int left = vx::trackBarLeft(i, n_, width);
        trackBars_[i]->setGeometry(left, 8, 33, height);
        // With more bars than pixels across, many stand at the same place; only the last of
        // them (drawn over the others) is painted.
        trackBars_[i]->setCoveredExactly(i + 1 < trackBars_.size() &&
                                         vx::trackBarLeft(i + 1, n_, width) == left);
    }
}
