/*
 * Turns a value on an integer scale into the angle of a needle and paints it on a half dial. The
 * setters keep the value inside the scale and request a repaint; painting then reads the angle
 * from needleDegrees(), so the drawing holds no state of its own.
 */
#include "view/NeedleGauge.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <numbers>

TNeedleGauge::TNeedleGauge(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void TNeedleGauge::setRange(int minValue, int maxValue)
{
    min_ = minValue;
    // A reversed range shrinks to the single value minValue, because std::clamp in setProgress()
    // needs its lower bound not above the upper.
    max_ = std::max(minValue, maxValue);
    setProgress(progress_);
    update();
}

void TNeedleGauge::setProgress(int value)
{
    const int v = std::clamp(value, min_, max_);
    if (v == progress_)
        return;
    progress_ = v;
    update();
}

double TNeedleGauge::needleDegrees() const
{
    if (max_ == min_)
        return 180.0;
    // On a scale of 0 to 100, the value 25 gives 180 - 45 = 135 degrees, halfway up the left side.
    return 180.0 - 180.0 * double(progress_ - min_) / double(max_ - min_);
}

QSize TNeedleGauge::sizeHint() const
{
    return {80, 44};
}

QSize TNeedleGauge::minimumSizeHint() const
{
    return {40, 24};
}

void TNeedleGauge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect()).adjusted(3, 3, -3, -3);
    // Largest half disc that fits: radius limited by half the width and the full height.
    const double r = std::max(1.0, std::min(area.width() / 2.0, area.height()));
    // Centres the half disc vertically: its flat side lies at this y and its top r above.
    const QPointF centre(area.center().x(), area.top() + (area.height() + r) / 2.0);
    const QRectF dial(centre.x() - r, centre.y() - r, 2 * r, 2 * r);

    QPainterPath half;
    half.moveTo(centre);
    half.arcTo(dial, 0, 180);
    half.closeSubpath();
    p.setPen(QPen(palette().color(QPalette::Dark), 1));
    p.setBrush(palette().color(QPalette::Base));
    p.drawPath(half);

    // Ticks every 15 degrees of the dial.
    p.setPen(QPen(palette().color(QPalette::Mid), 1));
    for (int deg = 0; deg <= 180; deg += 15) {
        const double a = deg * std::numbers::pi / 180.0;
        // Widget y grows downwards, so the sine is negated to point up.
        const QPointF dir(std::cos(a), -std::sin(a));
        p.drawLine(centre + dir * (r * 0.85), centre + dir * r);
    }

    const double a = needleDegrees() * std::numbers::pi / 180.0;
    const QPointF tip = centre + QPointF(std::cos(a), -std::sin(a)) * (r * 0.9);
    p.setPen(QPen(palette().color(QPalette::WindowText), 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(centre, tip);
}
