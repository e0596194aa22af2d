#include "dialogs/TTrackBar.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOptionSlider>

namespace {

// Gives a track bar's thumb the length the bar asks for. One style serves every track bar: a
// proxy style makes a whole style of its own, too much to make per bar when a dialog has
// thousands of them.
class TThumbStyle : public QProxyStyle
{
public:
    int pixelMetric(PixelMetric metric, const QStyleOption *option,
                    const QWidget *widget) const override
    {
        if (metric == PM_SliderLength)
            if (const auto *bar = qobject_cast<const TTrackBar *>(widget);
                bar && bar->thumbLength() > 0)
                return bar->thumbLength();
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

// Made on first use; released with the application (a widget whose style is gone falls back on
// the application's).
QStyle *thumbStyle()
{
    static QPointer<TThumbStyle> style;
    if (!style) {
        style = new TThumbStyle;
        style->setParent(QCoreApplication::instance());
    }
    return style;
}

} // namespace

TTrackBar::TTrackBar(Qt::Orientation orientation, QWidget *parent) : QSlider(orientation, parent)
{
    setStyle(thumbStyle());
}

TTrackBar::~TTrackBar() = default;

void TTrackBar::setSelection(int start, int end)
{
    selStart_ = std::min(start, end);
    selEnd_ = std::max(start, end);
    update();
}

void TTrackBar::setThumbLength(int pixels)
{
    thumbLength_ = pixels;
    updateGeometry();
    update();
}

void TTrackBar::setCoveredExactly(bool covered)
{
    if (covered_ == covered)
        return;
    covered_ = covered;
    update();
}

void TTrackBar::paintEvent(QPaintEvent *)
{
    if (covered_)
        return;
    QPainter p(this);
    QStyleOptionSlider opt;
    initStyleOption(&opt);

    // The groove without the style's fill up to the thumb: the highlight marks the selection.
    QStyleOptionSlider plain = opt;
    plain.palette.setColor(QPalette::Highlight, palette().color(QPalette::Button));
    plain.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderTickmarks;
    style()->drawComplexControl(QStyle::CC_Slider, &plain, &p, this);

    if (selEnd_ > selStart_) {
        const QRect groove =
            style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, this);
        const QRect handle =
            style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
        const bool vertical = orientation() == Qt::Vertical;
        const int len = vertical ? handle.height() : handle.width();
        const int span = (vertical ? groove.height() : groove.width()) - len;
        auto at = [&](int value) {
            return QStyle::sliderPositionFromValue(minimum(), maximum(), value, span,
                                                   opt.upsideDown) +
                   len / 2;
        };
        const int a = at(selStart_);
        const int b = at(selEnd_);
        QRect band;
        if (vertical)
            band = QRect(groove.center().x() - 2, groove.top() + std::min(a, b), 5,
                         std::abs(b - a) + 1);
        else
            band = QRect(groove.left() + std::min(a, b), groove.center().y() - 2,
                         std::abs(b - a) + 1, 5);
        p.fillRect(band, palette().color(QPalette::Highlight));
    }

    opt.subControls = QStyle::SC_SliderHandle;
    style()->drawComplexControl(QStyle::CC_Slider, &opt, &p, this);
}
