#include "NormalChart.h"

#include "engine/XImage.h"

#include <QFontMetrics>
#include <QHelpEvent>
#include <QLocale>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <cmath>

TNormalChart::TNormalChart(QWidget *parent) : QWidget(parent)
{
    setAutoFillBackground(true);
}

void TNormalChart::SetCornerWidget(QWidget *w)
{
    corner_ = w;
    if (corner_)
        corner_->move(width() - corner_->width() - 2, 2);
}

void TNormalChart::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (corner_)
        corner_->move(width() - corner_->width() - 2, 2);
}

void TNormalChart::SetTitle(const QString &title)
{
    title_ = title;
    update();
}

void TNormalChart::Clear()
{
    bars_.clear();
    update();
}

void TNormalChart::AddBar(double value, const QString &label, vx::TColor color,
                          const QString &name)
{
    bars_.append({value, label, color, name});
    update();
}

void TNormalChart::SetRoom(int bars)
{
    room_ = std::max(0, bars);
    update();
}

void TNormalChart::SetShowValues(bool on)
{
    showValues_ = on;
    update();
}

QString TNormalChart::ValueText(int i) const
{
    if (i < 0 || i >= bars_.size())
        return QString();
    // Up to three decimals, trailing zeros dropped, in the user's number format.
    QString s = QLocale().toString(bars_[i].value, 'f', 3);
    const QChar dp = QLocale().decimalPoint().at(0);
    if (s.contains(dp)) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(dp))
            s.chop(1);
    }
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    return s;
}

int TNormalChart::titleHeight() const
{
    QFont f = font();
    f.setBold(true);
    return QFontMetrics(f).height() + 4;
}

QRect TNormalChart::plotRect() const
{
    const int labelH = QFontMetrics(font()).height() + 2;
    return QRect(6, titleHeight(), std::max(0, width() - 12),
                 std::max(0, height() - titleHeight() - labelH - 2));
}

QRect TNormalChart::BarRect(int i) const
{
    const int room = std::max(room_, int(bars_.size()));
    if (i < 0 || i >= bars_.size() || room == 0)
        return QRect();
    const QRect pr = plotRect();
    const double slot = double(pr.width()) / room;
    const double v = std::clamp(bars_[i].value, ScaleMin, ScaleMax);
    auto yOf = [&](double val) {
        return pr.top() + int(std::lround((ScaleMax - val) / (ScaleMax - ScaleMin) * pr.height()));
    };
    const int x1 = pr.left() + int(std::lround(slot * i + slot * 0.15));
    const int x2 = pr.left() + int(std::lround(slot * (i + 1) - slot * 0.15));
    const int y0 = yOf(0.0);
    const int yv = yOf(v);
    return QRect(QPoint(x1, std::min(y0, yv)), QPoint(std::max(x1, x2 - 1), std::max(y0, yv)));
}

int TNormalChart::BarAt(const QPoint &pos) const
{
    const QRect pr = plotRect();
    const int room = std::max(room_, int(bars_.size()));
    if (room == 0 || pos.y() < pr.top() || pos.y() >= height())
        return -1;
    for (int i = 0; i < bars_.size(); ++i) {
        const QRect r = BarRect(i);
        if (pos.x() >= r.left() && pos.x() <= r.right())
            return i;
    }
    return -1;
}

QString TNormalChart::BarToolTip(const QPoint &pos) const
{
    const int i = BarAt(pos);
    if (i < 0)
        return QString();
    const Bar &b = bars_[i];
    return (b.name.isEmpty() ? b.label : b.name) + QStringLiteral(": ") + ValueText(i);
}

bool TNormalChart::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *he = static_cast<QHelpEvent *>(event);
        const QString tip = BarToolTip(he->pos());
        // Off the bars the chart shows its own hint.
        QToolTip::showText(he->globalPos(), tip.isEmpty() ? toolTip() : tip, this);
        return true;
    }
    return QWidget::event(event);
}

void TNormalChart::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QFont tf = font();
    tf.setBold(true);
    p.setFont(tf);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(QRect(0, 0, width(), titleHeight()), Qt::AlignCenter, title_);

    const QRect pr = plotRect();
    const int room = std::max(room_, int(bars_.size()));
    if (room == 0 || pr.height() <= 0)
        return;
    QFont lf = font();
    p.setFont(lf);
    const double slot = double(pr.width()) / room;
    QFont vf(QStringLiteral("Arial"));
    vf.setPixelSize(9);
    const QFontMetrics vm(vf);
    for (int i = 0; i < bars_.size(); ++i) {
        const QRect r = BarRect(i);
        const QColor c = QColor::fromRgb(vx::ToPixel(bars_[i].color));
        p.fillRect(r, c);
        p.setPen(c.darker(160));
        p.drawRect(r.adjusted(0, 0, -1, -1));
        // Parameter number under the plot.
        p.setPen(palette().color(QPalette::WindowText));
        p.setFont(lf);
        const int x1 = pr.left() + int(std::lround(slot * i));
        p.drawText(QRect(x1, pr.bottom() + 2, int(std::lround(slot)), height() - pr.bottom() - 2),
                   Qt::AlignHCenter | Qt::AlignTop, bars_[i].label);
        if (showValues_) {
            p.setFont(vf);
            const QString t = ValueText(i);
            const bool up = bars_[i].value >= 0;
            const int ty = up ? r.top() - vm.height() : r.bottom() + 1;
            p.drawText(QRect(x1, ty, int(std::lround(slot)), vm.height()), Qt::AlignCenter, t);
        }
    }
}
