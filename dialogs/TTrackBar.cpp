#include "dialogs/TTrackBar.h"

#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionSlider>

namespace {

// Gives the slider's thumb the length the track bar asks for.
class TThumbStyle : public QProxyStyle
{
public:
    explicit TThumbStyle(const TTrackBar *bar) : bar_(bar) {}
    int pixelMetric(PixelMetric metric, const QStyleOption *option,
                    const QWidget *widget) const override
    {
        if (metric == PM_SliderLength && widget == bar_ && bar_->thumbLength() > 0)
            return bar_->thumbLength();
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

private:
    const TTrackBar *bar_;
};

} // namespace

TTrackBar::TTrackBar(Qt::Orientation orientation, QWidget *parent) : QSlider(orientation, parent)
{
    style_ = new TThumbStyle(this);
    setStyle(style_);
}

TTrackBar::~TTrackBar()
{
    setStyle(nullptr);
    delete style_;
}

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
