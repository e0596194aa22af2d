/*
 * Draws a bar chart of signed values with a title, a label under the bars and, if wanted, the
 * value at each bar. The bars live in one list that the setters change before asking for a
 * repaint. Painting and the search for the bar under the mouse both take their geometry from
 * plotRect() and barRect(), so tooltips match what is on screen.
 */
#include "NormalChart.h"

#include "engine/XImage.h"
#include "view/ViewRules.h"

#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <cmath>

TNormalChart::TNormalChart(QWidget *parent) : QWidget(parent)
{
    setAutoFillBackground(true);
}

// Only the pointer is kept, and null removes it. The position is in the chart's coordinates, so
// the widget should be a child of the chart; resizeEvent() repeats the move because the right edge
// shifts.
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

// Changes a bar in place, keeping its label and name. An index outside the list is ignored, and an
// unchanged bar causes no repaint.
void TNormalChart::SetBar(int i, double value, vx::TColor color)
{
    if (i < 0 || i >= bars_.size())
        return;
    Bar &b = bars_[i];
    if (b.value == value && b.color == color)
        return;
    b.value = value;
    b.color = color;
    update();
}

// Reserves slots for this many bars, so the bars keep their width while the list is still filling.
// If there are more bars than room, their count is used instead.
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
    return vx::chartValueText(bars_[i].value, 3);
}

int TNormalChart::titleHeight() const
{
    QFont f = font();
    f.setBold(true);
    // Measured in bold because paintEvent() draws the title in bold; the two must stay alike.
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
    return barRect(i, plotRect());
}

QRect TNormalChart::barRect(int i, const QRect &pr) const
{
    const int room = std::max(room_, int(bars_.size()));
    if (i < 0 || i >= bars_.size() || room == 0)
        return QRect();
    // Each bar leaves 15 % of its slot free on both sides. With slots of 20 pixels, bar 1 runs
    // from 23 to 36 counted from the left of the plot.
    const double slot = double(pr.width()) / room;
    const double v = std::clamp(bars_[i].value, ScaleMin, ScaleMax);
    auto yOf = [&](double val) {
        return pr.top() + int(std::lround((ScaleMax - val) / (ScaleMax - ScaleMin) * pr.height()));
    };
    const int x1 = pr.left() + int(std::lround(slot * i + slot * 0.15));
    const int x2 = pr.left() + int(std::lround(slot * (i + 1) - slot * 0.15));
    const int y0 = yOf(0.0);
    const int yv = yOf(v);
    // Both corners belong to the rectangle, hence x2 - 1. Very narrow slots still give one pixel
    // of width, and a value of 0 gives a line one pixel high. Negative values hang below the zero
    // line.
    return QRect(QPoint(x1, std::min(y0, yv)), QPoint(std::max(x1, x2 - 1), std::max(y0, yv)));
}

int TNormalChart::BarAt(const QPoint &pos) const
{
    const QRect pr = plotRect();
    const int room = std::max(room_, int(bars_.size()));
    // The area reaches down to the widget's lower edge, so pointing at a label finds its bar as
    // well. The height of the bar does not count, only its column.
    if (room == 0 || pos.y() < pr.top() || pos.y() >= height())
        return -1;
    // Bars are laid out left to right: start a few bars before the one whose slot holds the
    // point (rounding), and take the first bar whose column holds it.
    const double slot = double(pr.width()) / room;
    const int from = slot > 0 ? std::max(0, int((pos.x() - pr.left()) / slot) - 2) : 0;
    for (int i = from; i < bars_.size(); ++i) {
        const QRect r = barRect(i, pr);
        // Left edges never decrease, so no later bar can hold the point either.
        if (r.left() > pos.x())
            break;
        if (pos.x() <= r.right())
            return i;
    }
    return -1;
}

int TNormalChart::LabelStep() const
{
    const int room = std::max(room_, int(bars_.size()));
    if (bars_.isEmpty() || room == 0)
        return 1;
    const double slot = double(plotRect().width()) / room;
    const QFontMetrics fm(font());
    int widest = 0;
    // Labels are numbers: the longest ones are the widest, and they are at the end.
    for (int i = int(bars_.size()) - 1; i >= 0 && i >= int(bars_.size()) - 10; --i)
        widest = std::max(widest, fm.horizontalAdvance(bars_[i].label));
    // Also keeps a slot of zero width away from the division below.
    if (slot <= 0 || widest <= slot)
        return 1;
    // Room for the label and a space between two labels.
    const int gap = fm.horizontalAdvance(QLatin1Char(' '));
    // With slots of 8 pixels, a widest label of 18 and a space of 3, this is 21 / 8 rounded up:
    // every third bar gets a label.
    return int(std::ceil((widest + gap) / slot));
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
        // Reporting the event as handled keeps QWidget from showing its own tooltip over this one.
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
    // The title is already drawn, so a chart without bars still shows it.
    if (room == 0 || pr.height() <= 0)
        return;
    QFont lf = font();
    p.setFont(lf);
    const double slot = double(pr.width()) / room;
    QFont vf(QStringLiteral("Arial"));
    vf.setPixelSize(9);
    const QFontMetrics vm(vf);
    const int labelStep = LabelStep();
    for (int i = 0; i < bars_.size(); ++i) {
        const QRect r = barRect(i, pr);
        const QColor c = QColor::fromRgb(vx::ToPixel(bars_[i].color));
        p.fillRect(r, c);
        p.setPen(c.darker(160));
        // An outline drawn by a pen extends one pixel beyond the given size, so the rectangle is
        // shrunk to keep it on the filled area.
        p.drawRect(r.adjusted(0, 0, -1, -1));
        const int x1 = pr.left() + int(std::lround(slot * i));
        // Parameter number under the plot (every labelStep-th when they would overlap).
        if (i % labelStep == 0) {
            p.setPen(palette().color(QPalette::WindowText));
            // The value text of the previous bar may have left the small font set.
            p.setFont(lf);
            // A label written for labelStep bars has their room, centred on its bar.
            const int room = int(std::lround(slot * labelStep));
            // Here room is a width in pixels, not the number of slots. With slots of 8 and a step
            // of 3 it is 24, so the label of bar 3, centred at 28, starts at 16.
            const int left = labelStep == 1 ? x1 : int(std::lround(pr.left() + slot * (i + 0.5))) - room / 2;
            p.drawText(QRect(left, pr.bottom() + 2, room, height() - pr.bottom() - 2),
                       Qt::AlignHCenter | Qt::AlignTop, bars_[i].label);
        }
        if (showValues_) {
            p.setFont(vf);
            const QString t = ValueText(i);
            const bool up = bars_[i].value >= 0;
            // The number stands beyond the free end of the bar: above it for zero and positive
            // values, below it for negative ones.
            const int ty = up ? r.top() - vm.height() : r.bottom() + 1;
            p.drawText(QRect(x1, ty, int(std::lround(slot)), vm.height()), Qt::AlignCenter, t);
        }
    }
}
