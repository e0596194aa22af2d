/*
 * Draws a row of captions under a horizontal slider, each centred on the spot where the slider's
 * handle would stand for its value. paintEvent asks labelCentre for each position, and labelCentre
 * takes the geometry from the slider's own style, so nothing is cached and a repaint picks up the
 * current size and range. The slider is held by plain pointer and must outlive the painting.
 */
#include "view/ScaleLabels.h"

#include <QPainter>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

TScaleLabels::TScaleLabels(QSlider *slider, const QStringList &labels, QWidget *parent)
    : QWidget(parent), slider_(slider), labels_(labels)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

int TScaleLabels::labelCentre(int i) const
{
    QStyleOptionSlider opt;
    opt.initFrom(slider_);
    opt.orientation = slider_->orientation();
    opt.minimum = slider_->minimum();
    opt.maximum = slider_->maximum();
    opt.tickPosition = slider_->tickPosition();
    opt.tickInterval = slider_->tickInterval();
    // The handle is measured at the minimum; just its width is used below, so the slider's current
    // value has no effect.
    opt.sliderPosition = slider_->minimum();
    opt.sliderValue = slider_->minimum();
    opt.rect = slider_->rect();
    const QStyle *st = slider_->style();
    const QRect groove =
        st->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, slider_);
    const QRect handle =
        st->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, slider_);
    // The handle's centre travels the groove less one handle width, half of it cut off at either
    // end. With a groove 200 wide from 0 and a handle of 20, ten values run from 10 to 190.
    const int span = groove.width() - handle.width();
    const int x = groove.left() + handle.width() / 2 +
                  QStyle::sliderPositionFromValue(opt.minimum, opt.maximum, opt.minimum + i, span);
    return mapFromGlobal(slider_->mapToGlobal(QPoint(x, 0))).x();
}

QSize TScaleLabels::sizeHint() const
{
    return {slider_->sizeHint().width(), fontMetrics().height() + 1};
}

QSize TScaleLabels::minimumSizeHint() const
{
    return {0, fontMetrics().height() + 1};
}

void TScaleLabels::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    const QFontMetrics fm(font());
    for (int i = 0; i < labels_.size(); ++i) {
        const int w = fm.horizontalAdvance(labels_[i]);
        // The end captions are pushed inwards rather than cut off. The inner max keeps the upper
        // bound from dropping below 0 when a caption is wider than the widget, which std::clamp
        // does not allow.
        const int x = std::clamp(labelCentre(i) - w / 2, 0, std::max(0, width() - w));
        p.drawText(x, fm.ascent(), labels_[i]);
    }
}
