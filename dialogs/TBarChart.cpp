/*
 * Draws a bar chart whose vertical scale stays fixed whatever the values are. The setters and
 * addBar only store state and request a repaint; paintEvent then derives the whole layout from the
 * current size and font. plotArea sets aside the text margins, slotCount and barSlot divide the
 * width, and labelStep thins out the texts.
 */
#include "dialogs/TBarChart.h"

#include "view/ViewRules.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

TBarChart::TBarChart(QWidget *parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
}

void TBarChart::setTitle(const QString &title, const QColor &color, bool bold)
{
    title_ = title;
    titleColor_ = color;
    titleBold_ = bold;
    update();
}

// An empty or reversed range becomes one unit high, so setScale(2, 2) gives 2 to 3. This keeps the
// divisor in paintEvent above zero and the clamp bounds in order.
void TBarChart::setScale(double low, double high)
{
    low_ = low;
    high_ = high > low ? high : low + 1.0;
    update();
}

void TBarChart::setBarsPerPage(int count)
{
    barsPerPage_ = std::max(1, count);
    update();
}

void TBarChart::setShowValues(bool show, int decimals)
{
    showValues_ = show;
    decimals_ = std::max(0, decimals);
    update();
}

void TBarChart::clearBars()
{
    bars_.clear();
    update();
}

void TBarChart::addBar(double value, const QString &label, const QColor &color)
{
    bars_.append({value, label, color});
    update();
}

QString TBarChart::valueText(double value) const
{
    return vx::chartValueText(value, decimals_);
}

// With 20 bars per page, 3 bars give 3 slots and 25 give 20. No bars still give 1, so callers can
// divide by the result.
int TBarChart::slotCount() const
{
    // A single page is spread over the whole width; more bars than a page show the first page.
    return std::max(1, std::min<int>(barsPerPage_, int(bars_.size())));
}

QRect TBarChart::plotArea() const
{
    const QFontMetrics fm(font());
    const int top = (title_.isEmpty() ? 2 : fm.height() + 4);
    const int bottom = fm.height() + 2;
    return rect().adjusted(4, top, -4, -bottom);
}

int TBarChart::labelStep() const
{
    if (bars_.isEmpty())
        return 1;
    const double slot = double(plotArea().width()) / slotCount();
    const QFontMetrics fm(font());
    int widest = 0;
    // Labels are numbers: the longest ones are the widest, and they are at the end.
    const int shown = std::min<int>(int(bars_.size()), slotCount());
    // At most the last ten drawn labels are measured, which keeps the cost flat for long charts.
    for (int i = shown - 1; i >= 0 && i >= shown - 10; --i)
        widest = std::max(widest, fm.horizontalAdvance(bars_[i].label));
    if (slot <= 0 || widest <= slot)
        return 1;
    const int gap = fm.horizontalAdvance(QLatin1Char(' '));
    // A slot of 10 pixels, a widest label of 24 and a space of 4 give 28 / 10, rounded up to 3:
    // bars 0, 3, 6 and so on get a label.
    return int(std::ceil((widest + gap) / slot));
}

QRect TBarChart::barSlot(int i) const
{
    const QRect area = plotArea();
    const int n = slotCount();
    // Both edges come from the same formula, so neighbouring slots meet without gaps and the
    // rounding does not add up: 100 pixels over 3 slots give widths 33, 33 and 34. The 64-bit
    // product cannot overflow.
    const int x0 = area.left() + int(qint64(area.width()) * i / n);
    const int x1 = area.left() + int(qint64(area.width()) * (i + 1) / n);
    return QRect(x0, area.top(), std::max(1, x1 - x0), area.height());
}

void TBarChart::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QFontMetrics fm(font());
    if (!title_.isEmpty()) {
        QFont f = font();
        f.setBold(titleBold_);
        p.setFont(f);
        p.setPen(titleColor_);
        p.drawText(QRect(0, 1, width(), fm.height() + 2), Qt::AlignHCenter | Qt::AlignTop, title_);
        p.setFont(font());
    }
    const QRect area = plotArea();
    if (area.height() <= 0 || area.width() <= 0)
        return;
    // Larger values lie higher, at a smaller y. On a scale of -1.5 to 1.5 over 90 pixels, 1.5 maps
    // to the top and 0 to 45 pixels below it.
    auto yOf = [&](double v) {
        v = std::clamp(v, low_, high_);
        return area.top() + int((high_ - v) / (high_ - low_) * area.height());
    };
    // If the scale leaves out zero, this is the nearer end of the scale, and the bars start there.
    const int zero = yOf(0.0);
    QFont small = font();
    // The lower bound also covers a font sized in pixels, for which Qt reports a point size of -1.
    small.setPointSizeF(std::max(5.0, font().pointSizeF() * 0.8));
    const int step = labelStep();
    for (int i = 0; i < std::min<int>(int(bars_.size()), slotCount()); ++i) {
        const Bar &b = bars_[i];
        const QRect slot = barSlot(i);
        const int gap = std::max(1, slot.width() / 6);
        const int y = yOf(b.value);
        // Ordering the two ends keeps the rectangle upright for negative values, which hang below
        // the zero line.
        QRect bar(QPoint(slot.left() + gap, std::min(y, zero)),
                  QPoint(slot.right() - gap, std::max(y, zero)));
        p.fillRect(bar, b.color);
        p.setPen(b.color.darker(150));
        p.drawRect(bar);
        // Labels that would overlap are written every step-th, and so are the values.
        if (i % step != 0)
            continue;
        p.setPen(palette().color(QPalette::WindowText));
        // A label written for step bars has their room, centred on its bar.
        const int room = step == 1 ? slot.width() : int(std::lround(double(area.width()) * step / slotCount()));
        const int left = step == 1 ? slot.left() : slot.center().x() - room / 2;
        p.drawText(QRect(left, area.bottom() + 1, room, fm.height() + 1),
                   Qt::AlignHCenter | Qt::AlignTop, b.label);
        if (showValues_) {
            p.setFont(small);
            const QFontMetrics sm(small);
            const int ty = b.value >= 0 ? bar.top() - sm.height() : bar.bottom() + 1;
            // The value gets three slot widths centred on its bar, since its text is often wider
            // than one slot.
            p.drawText(QRect(slot.left() - slot.width(), ty, slot.width() * 3, sm.height()),
                       Qt::AlignHCenter | Qt::AlignVCenter, valueText(b.value));
            p.setFont(font());
        }
    }
    // Drawn last so that the bars do not cover the zero line.
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(area.left(), zero, area.right(), zero);
}
