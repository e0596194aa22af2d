/*
 * Implements an integer-pixel canvas over a 32-bit QImage. Lines, rectangles, fills and image
 * copies write scan lines directly after clipping, while ellipses and text go through QPainter.
 * Callers set pen, brush and font state first and the drawing calls read it. The control size is
 * stored apart from the bitmap, so clipping uses the bitmap's own dimensions.
 */
#include "XImage.h"

#include <QFont>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vx {

TXImage::TXImage(int width, int height)
{
    // The size is clamped first, because the bitmap is made from width_ and height_.
    SetSize(width, height);
    bitmap_ = QImage(width_, height_, QImage::Format_RGB32);
    bitmap_.fill(ToPixel(0xFFFFFF));
}

void TXImage::SetSize(int width, int height)
{
    width_ = std::max(0, width);
    height_ = std::max(0, height);
}

void TXImage::SetBitmap(const QImage &image)
{
    // Scan lines are accessed here as 32-bit words, so another pixel format has to be converted
    // before it is stored.
    bitmap_ = image.format() == QImage::Format_RGB32 ? image
                                                     : image.convertToFormat(QImage::Format_RGB32);
    Changed();
}

void TXImage::Changed()
{
    if (onChanged_)
        onChanged_();
}

inline void TXImage::plot(int x, int y, std::uint32_t pixel)
{
    if (x < 0 || y < 0 || x >= bitmap_.width() || y >= bitmap_.height())
        return;
    reinterpret_cast<std::uint32_t *>(bitmap_.scanLine(y))[x] = pixel;
}

void TXImage::penPixel(int x, int y, long &dotCounter)
{
    // The counter advances even for pixels that are then clipped, so the dot pattern keeps its
    // place along the line.
    const long n = dotCounter++;
    if (penStyle_ == PenStyle::Dot && (n & 1))
        return;
    if (x < 0 || y < 0 || x >= bitmap_.width() || y >= bitmap_.height())
        return;
    std::uint32_t &p = reinterpret_cast<std::uint32_t *>(bitmap_.scanLine(y))[x];
    // Drawing the same pixel twice in this mode restores it: white FFFFFF with a black pen gives
    // 000000, then FFFFFF again.
    if (penMode_ == PenMode::NotXor)
        p = 0xFF000000u | (~(p ^ ToPixel(penColor_)) & 0x00FFFFFFu);
    else
        p = ToPixel(penColor_);
}

void TXImage::FillRect(int x1, int y1, int x2, int y2)
{
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, bitmap_.width());
    y2 = std::min(y2, bitmap_.height());
    // An empty or reversed box changes nothing and sends no notification.
    if (x1 >= x2 || y1 >= y2)
        return;
    const std::uint32_t px = ToPixel(brushColor_);
    for (int y = y1; y < y2; ++y) {
        auto *row = reinterpret_cast<std::uint32_t *>(bitmap_.scanLine(y));
        std::fill(row + x1, row + x2, px);
    }
    Changed();
}

void TXImage::SetPixel(int x, int y, TColor c)
{
    plot(x, y, ToPixel(c));
    Changed();
}

TColor TXImage::Pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= bitmap_.width() || y >= bitmap_.height())
        return 0;
    return FromPixel(reinterpret_cast<const std::uint32_t *>(bitmap_.constScanLine(y))[x]);
}

void TXImage::Ellipse(int x1, int y1, int x2, int y2)
{
    if (bitmap_.isNull() || x2 - x1 < 1 || y2 - y1 < 1)
        return;
    QPainter p(&bitmap_);
    QPen pen(QColor::fromRgb(ToPixel(penColor_)));
    pen.setWidth(0);
    pen.setStyle(penStyle_ == PenStyle::Dot ? Qt::DotLine : Qt::SolidLine);
    p.setPen(pen);
    if (brushStyle_ == BrushStyle::Solid)
        p.setBrush(QColor::fromRgb(ToPixel(brushColor_)));
    else
        p.setBrush(Qt::NoBrush);
    if (penMode_ == PenMode::NotXor)
        p.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
    // Qt's outline reaches one pixel past the given width, hence the minus one: x1 = 0, x2 = 10
    // passes width 9 and covers columns 0 to 9.
    p.drawEllipse(x1, y1, x2 - x1 - 1, y2 - y1 - 1);
    p.end();
    Changed();
}

void TXImage::MoveTo(int x, int y)
{
    penX_ = x;
    penY_ = y;
}

namespace {
// Clips the segment (x0,y0)-(x1,y1) to the box lo..hi in both axes (Liang-Barsky); false when
// nothing of it is inside.
bool ClipSegment(double &x0, double &y0, double &x1, double &y1, double lox, double loy, double hix,
                 double hiy)
{
    double t0 = 0.0, t1 = 1.0;
    const double dx = x1 - x0, dy = y1 - y0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - lox, hix - x0, y0 - loy, hiy - y0};
    for (int k = 0; k < 4; ++k) {
        if (p[k] == 0.0) {
            if (q[k] < 0.0)
                return false;
            continue;
        }
        const double r = q[k] / p[k];
        // A negative p means the segment enters across this edge, a positive one that it leaves.
        // From x = -10 to 10 with lox = 0, p is -20 and q is -10, so t0 becomes 0.5.
        if (p[k] < 0.0)
            t0 = std::max(t0, r);
        else
            t1 = std::min(t1, r);
        if (t0 > t1)
            return false;
    }
    const double ax = x0 + t0 * dx, ay = y0 + t0 * dy;
    // x0 and y0 are replaced last, because the new end is computed from the old start.
    x1 = x0 + t1 * dx;
    y1 = y0 + t1 * dy;
    x0 = ax;
    y0 = ay;
    return true;
}
} // namespace

void TXImage::LineTo(int x, int y)
{
    // Bresenham from the pen position; the end point is not drawn.
    long dots = 0;
    int x0 = penX_, y0 = penY_, x1 = x, y1 = y;
    bool whole = true;
    constexpr int Far = 1 << 15;
    if (std::abs(x0) > Far || std::abs(y0) > Far || std::abs(x1) > Far || std::abs(y1) > Far) {
        // Only the part near the bitmap can show: walk that part instead of the whole line.
        double a = x0, b = y0, c = x1, d = y1;
        // The box is two pixels larger than the bitmap, so an end made by the cut falls outside
        // the visible area.
        whole = ClipSegment(a, b, c, d, -2.0, -2.0, bitmap_.width() + 2.0, bitmap_.height() + 2.0);
        x0 = static_cast<int>(std::lround(a));
        y0 = static_cast<int>(std::lround(b));
        x1 = static_cast<int>(std::lround(c));
        y1 = static_cast<int>(std::lround(d));
    }
    if (whole) {
        const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
        const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
        // dy is negative, so err balances the two axes. From (0,0) to (2,1) it starts at 1 and the
        // pixels are (0,0) and (1,1).
        int err = dx + dy;
        while (x0 != x1 || y0 != y1) {
            penPixel(x0, y0, dots);
            const int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x0 += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y0 += sy;
            }
        }
    }
    // The pen goes to the requested point, not the clipped one, so a following LineTo continues
    // from the true position.
    penX_ = x;
    penY_ = y;
    Changed();
}

void TXImage::Rectangle(int x1, int y1, int x2, int y2)
{
    if (x2 < x1)
        std::swap(x1, x2);
    if (y2 < y1)
        std::swap(y1, y2);
    // Edges far outside the bitmap are pulled in to just outside it, so the walk stays short
    // and nothing visible changes.
    x1 = std::max(x1, -1);
    y1 = std::max(y1, -1);
    x2 = std::min(x2, bitmap_.width() + 2);
    y2 = std::min(y2, bitmap_.height() + 2);
    if (x2 - x1 < 1 || y2 - y1 < 1)
        return;
    if (brushStyle_ == BrushStyle::Solid && x2 - x1 > 2 && y2 - y1 > 2)
        FillRect(x1 + 1, y1 + 1, x2 - 1, y2 - 1);
    // Outline x1..x2-1, y1..y2-1, each pixel once, clockwise from the top left corner.
    const int r = x2 - 1, b = y2 - 1;
    long dots = 0;
    for (int x = x1; x <= r; ++x)
        penPixel(x, y1, dots);
    for (int y = y1 + 1; y <= b; ++y)
        penPixel(r, y, dots);
    // Without this test and the next, a box one pixel high or wide would be walked twice, and
    // NotXor would erase its own line. A 3 x 3 box draws 3 + 2 + 2 + 1 = 8 pixels.
    if (b > y1)
        for (int x = r - 1; x >= x1; --x)
            penPixel(x, b, dots);
    if (r > x1)
        for (int y = b - 1; y > y1; --y)
            penPixel(x1, y, dots);
    Changed();
}

void TXImage::TextOut(int x, int y, const QString &text)
{
    if (bitmap_.isNull() || text.isEmpty())
        return;
    QPainter p(&bitmap_);
    QFont f = p.font();
    // Points are converted at 96 dots per inch: 8 points is 10.67 before rounding. Qt needs a
    // pixel size above zero.
    f.setPixelSize(std::max(1, RoundToInt(fontSize_ * 96.0 / 72.0)));
    p.setFont(f);
    p.setPen(QColor::fromRgb(ToPixel(fontColor_)));
    p.drawText(QRect(x, y, 1000, 1000), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text);
    p.end();
    Changed();
}

void TXImage::Draw(int x, int y, const QImage &image)
{
    if (bitmap_.isNull() || image.isNull())
        return;
    // 64-bit arithmetic keeps the differences from overflowing. With x = -30, an image 100 wide
    // and a bitmap 80 wide, source columns 30 to 99 land on columns 0 to 69.
    const long long lx = x, ly = y;
    const int sx0 = static_cast<int>(std::min<long long>(std::max(0LL, -lx), image.width()));
    const int sy0 = static_cast<int>(std::min<long long>(std::max(0LL, -ly), image.height()));
    const int sx1 = static_cast<int>(
        std::max<long long>(0, std::min<long long>(image.width(), bitmap_.width() - lx)));
    const int sy1 = static_cast<int>(
        std::max<long long>(0, std::min<long long>(image.height(), bitmap_.height() - ly)));
    if (sx0 >= sx1 || sy0 >= sy1)
        return;
    const QImage src = image.format() == QImage::Format_RGB32
                           ? image
                           : image.convertToFormat(QImage::Format_RGB32);
    for (int sy = sy0; sy < sy1; ++sy) {
        const auto *s = reinterpret_cast<const std::uint32_t *>(src.constScanLine(sy));
        auto *d = reinterpret_cast<std::uint32_t *>(bitmap_.scanLine(sy + y));
        std::copy(s + sx0, s + sx1, d + x + sx0);
    }
    Changed();
}

void FillImage(TXImage *image, TColor color)
{
    if (!image)
        return;
    // The brush stays solid and in this colour afterwards.
    image->SetBrushStyle(BrushStyle::Solid);
    image->SetBrushColor(color);
    image->FillRect(0, 0, image->Width(), image->Height());
}

void ResetImage(TXImage *image, TColor color)
{
    if (!image)
        return;
    // Here the bitmap takes up the control size set by SetSize(); pen and brush state are kept.
    QImage fresh(image->Width(), image->Height(), QImage::Format_RGB32);
    fresh.fill(ToPixel(color));
    image->SetBitmap(fresh);
}

} // namespace vx
