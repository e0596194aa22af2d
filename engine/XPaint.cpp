// Painting a frame, the flat picture and the axes glyph; the hit test of the selection.
#include "XCloud.h"
#include "XStorage.h"

#include "Vxres.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

namespace vx {

namespace {

using Shape = TXShape;

int ClampInt(long long v)
{
    constexpr long long lo = -(1LL << 30), hi = 1LL << 30;
    return static_cast<int>(v < lo ? lo : (v > hi ? hi : v));
}

// Truncation toward zero that saturates at the int32 range (NaN gives 0).
int TruncToInt(double x)
{
    if (!(x == x))
        return 0;
    if (x >= 2147483647.0)
        return std::numeric_limits<int>::max();
    if (x <= -2147483648.0)
        return std::numeric_limits<int>::min();
    return static_cast<int>(x);
}

// Ring of radius r: pixels at distance r, rounded (r*r - r < d*d <= r*r + r).
// Disc of radius r: pixels with d*d <= r*r + r.
void MakeShape(Shape &sh, int r, bool filled, std::ptrdiff_t stride)
{
    sh.radius = r;
    sh.dx.clear();
    sh.dy.clear();
    sh.off.clear();
    const int lo = r * r - r, hi = r * r + r;
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
            const int d2 = dx * dx + dy * dy;
            if (d2 <= hi && (filled || d2 > lo)) {
                sh.dx.push_back(dx);
                sh.dy.push_back(dy);
                sh.off.push_back(dy * stride + dx);
            }
        }
}

struct Canvas {
    std::uint32_t *bits;
    std::ptrdiff_t stride; // in pixels
    int w, h;

    inline void stamp(const Shape &sh, int x, int y, std::uint32_t px) const
    {
        const int r = sh.radius;
        if (x - r >= 0 && y - r >= 0 && x + r < w && y + r < h) {
            std::uint32_t *base = bits + static_cast<std::ptrdiff_t>(y) * stride + x;
            for (std::ptrdiff_t o : sh.off)
                base[o] = px;
            return;
        }
        if (x + r < 0 || y + r < 0 || x - r >= w || y - r >= h)
            return;
        const std::size_t n = sh.dx.size();
        for (std::size_t k = 0; k < n; ++k) {
            const int px_ = x + sh.dx[k], py_ = y + sh.dy[k];
            if (static_cast<unsigned>(px_) < static_cast<unsigned>(w) &&
                static_cast<unsigned>(py_) < static_cast<unsigned>(h))
                bits[static_cast<std::ptrdiff_t>(py_) * stride + px_] = px;
        }
    }
};

// Draws every object in index order at pos(i) (later objects cover earlier ones).
template <class Pos>
void PaintObjects(const Canvas &c, const Shape &ring, const Shape &disc, int pointSize,
                  std::size_t m, const std::uint8_t *selected, const TColor *color, Pos pos)
{
    if (c.w <= 0 || c.h <= 0)
        return;
    const unsigned w = static_cast<unsigned>(c.w), h = static_cast<unsigned>(c.h);
    if (pointSize == 0) {
        for (std::size_t i = 0; i < m; ++i) {
            int x, y;
            pos(i, x, y);
            const std::uint32_t px = ToPixel(color[i]);
            if (selected[i]) {
                c.stamp(disc, x, y, px);
            } else if (static_cast<unsigned>(x) < w && static_cast<unsigned>(y) < h) {
                c.bits[static_cast<std::ptrdiff_t>(y) * c.stride + x] = px;
            }
        }
    } else {
        for (std::size_t i = 0; i < m; ++i) {
            int x, y;
            pos(i, x, y);
            c.stamp(selected[i] ? disc : ring, x, y, ToPixel(color[i]));
        }
    }
}

Canvas CanvasOf(QImage &img)
{
    Canvas c{nullptr, 0, 0, 0};
    if (img.isNull() || img.width() <= 0 || img.height() <= 0)
        return c;
    if (img.format() != QImage::Format_RGB32)
        img = img.convertToFormat(QImage::Format_RGB32);
    c.bits = reinterpret_cast<std::uint32_t *>(img.bits());
    c.stride = img.bytesPerLine() / 4;
    c.w = img.width();
    c.h = img.height();
    return c;
}

void FillBitmap(QImage &img, TColor color)
{
    if (!img.isNull())
        img.fill(ToPixel(color));
}

} // namespace

void TXCloud::PaintFrame(TXImage *image, int slot, int top, int left)
{
    if (!st_->ok || !image || slot < 0 || slot >= slots_)
        return;
    ++PaintCount;
    try {
        Storage &s = *st_;
        const int cx =
            ClampInt(static_cast<long long>(RoundToInt(AreaWidth * 0.5)) + left + OffsetX);
        const int cy =
            ClampInt(static_cast<long long>(RoundToInt(AreaHeight * 0.5)) + top + OffsetY);
        QImage &img = image->Bitmap();
        FillBitmap(img, BackColor);
        const Canvas c = CanvasOf(img);
        if (s.shapeSize != PointSize || s.shapeStride != c.stride) {
            if (PointSize == 0) {
                MakeShape(s.ring, 0, false, c.stride);
                MakeShape(s.disc, 2, true, c.stride);
            } else {
                MakeShape(s.ring, PointSize, false, c.stride);
                MakeShape(s.disc, PointSize + 1, true, c.stride);
            }
            s.shapeSize = PointSize;
            s.shapeStride = c.stride;
        }
        const std::size_t m = static_cast<std::size_t>(PointCount);
        const std::int16_t *fx = s.fx.data() + static_cast<std::size_t>(slot) * m;
        const std::int16_t *fy = s.fy.data() + static_cast<std::size_t>(slot) * m;
        PaintObjects(c, s.ring, s.disc, PointSize, m, s.selected.data(), s.color.data(),
                     [=](std::size_t i, int &x, int &y) {
                         x = cx + fx[i];
                         y = cy + fy[i];
                     });
        image->Changed();
    } catch (const std::exception &) {
        ShowEngineError(Vxres::CreateBMPFrameError);
    }
}

TXFlatTransform TXCloud::GetFlatTransform() const
{
    TXFlatTransform t;
    if (!st_->ok)
        return t;
    const int a = Ort1, b = Ort2;
    const int W = Picture ? Picture->Width() : 0;
    const int H = Picture ? Picture->Height() : 0;
    const double ra = double(ParamMax[a]) - double(ParamMin[a]);
    const double rb = double(ParamMax[b]) - double(ParamMin[b]);
    const double w1 = W - 2 * Margin, h1 = H - 2 * Margin;
    double s = 1.0;
    if (rb / h1 >= ra / w1) {
        if (rb > 0)
            s = h1 / rb;
    } else if (ra > 0) {
        s = w1 / ra;
    }
    t.Scale = static_cast<float>(s * double(Zoom));
    const double sc = t.Scale;
    t.CentreA = TruncToInt((double(ParamMax[a]) + double(ParamMin[a])) * 0.5);
    t.CentreB = TruncToInt((double(ParamMax[b]) + double(ParamMin[b])) * 0.5);
    t.OffsetX = ClampInt(
        static_cast<long long>(RoundToInt(w1 * 0.5 + t.CentreA * sc -
                                          (double(ParamMin[a]) + double(ParamMax[a])) * sc * 0.5)) +
        Margin + OffsetX);
    t.OffsetY = ClampInt(
        static_cast<long long>(RoundToInt(
            h1 * 0.5 - (t.CentreB * sc - (double(ParamMin[b]) + double(ParamMax[b])) * sc * 0.5))) +
        Margin + OffsetY);
    return t;
}

namespace {
// The flat position of an object with values A (on Ort1) and B (on Ort2).
inline void FlatPos(const TXFlatTransform &t, float A, float B, int &x, int &y)
{
    const double s = t.Scale;
    x = ClampInt(static_cast<long long>(RoundToInt((double(A) - t.CentreA) * s)) + t.OffsetX);
    y = ClampInt(static_cast<long long>(RoundToInt((t.CentreB - double(B)) * s)) + t.OffsetY);
}
} // namespace

void TXCloud::PaintFlat()
{
    if (!st_->ok || !Picture)
        return;
    ++PaintCount;
    Storage &s = *st_;
    const TXFlatTransform t = GetFlatTransform();
    QImage &img = Picture->Bitmap();
    FillBitmap(img, BackColor);
    const Canvas c = CanvasOf(img);
    Shape ring, disc;
    if (PointSize == 0) {
        MakeShape(ring, 0, false, c.stride);
        MakeShape(disc, 2, true, c.stride);
    } else {
        MakeShape(ring, PointSize, false, c.stride);
        MakeShape(disc, PointSize + 1, true, c.stride);
    }
    const std::size_t m = static_cast<std::size_t>(PointCount);
    const std::size_t ca = static_cast<std::size_t>(Ort1) * m;
    const std::size_t cb = static_cast<std::size_t>(Ort2) * m;
    const bool ra = s.ranked[Ort1] != 0, rb = s.ranked[Ort2] != 0;
    const float *va = s.values.data() + ca, *vb = s.values.data() + cb;
    const std::int32_t *qa = s.ranks.data() + ca, *qb = s.ranks.data() + cb;
    PaintObjects(c, ring, disc, PointSize, m, s.selected.data(), s.color.data(),
                 [&](std::size_t i, int &x, int &y) {
                     FlatPos(t, ra ? static_cast<float>(qa[i]) : va[i],
                             rb ? static_cast<float>(qb[i]) : vb[i], x, y);
                 });
    Picture->Changed();
}

void TXCloud::DrawAxes()
{
    if (!st_->ok || !AxisImage || !AxisImage->Visible())
        return;
    TXImage &g = *AxisImage;
    const int W = g.Width(), H = g.Height();
    FillImage(&g, BackColor);
    if (g.HoverMark()) {
        g.SetPenStyle(PenStyle::Dot);
        g.SetBrushStyle(BrushStyle::Clear);
        g.Rectangle(1, 1, W - 1, H - 1);
        g.SetBrushStyle(BrushStyle::Solid);
    }
    g.SetPenStyle(PenStyle::Solid);
    g.SetPenMode(PenMode::Copy);
    g.SetPenColor(PointColor);
    g.SetFontColor(PointColor);
    g.SetFontSize(5);
    if (FlatMode) {
        g.MoveTo(10, H - 10);
        g.LineTo(W - 10, H - 10);
        g.MoveTo(10, H - 10);
        g.LineTo(10, 10);
        g.TextOut(W - 22, H - 24, QString::number(Ort1 + 1));
        g.TextOut(14, 10, QString::number(Ort2 + 1));
        return;
    }
    if (W <= 0 || H <= 0)
        return;
    const int f = frameIndex();
    const int n = ParamCount;
    auto u = [&](int j) { return FrameU[static_cast<std::size_t>(j) * FrameCount + f]; };
    auto v = [&](int j) { return FrameV[static_cast<std::size_t>(j) * FrameCount + f]; };
    float umax = u(0), umin = u(0), vmax = v(0), vmin = v(0);
    for (int j = 1; j < n; ++j) {
        umax = std::max(umax, u(j));
        umin = std::min(umin, u(j));
        vmax = std::max(vmax, v(j));
        vmin = std::min(vmin, v(j));
    }
    const double kx =
        2.0 * (std::fabs(umax) > std::fabs(umin) ? std::fabs(umax) : std::fabs(umin)) / W;
    const double ky =
        2.0 * (std::fabs(vmax) > std::fabs(vmin) ? std::fabs(vmax) : std::fabs(vmin)) / H;
    double k = 1.0;
    if (kx > ky) {
        if (kx > 0)
            k = kx;
    } else if (ky > 0) {
        k = ky;
    }
    k *= 1.5;
    const int cx = W / 2, cy = H / 2;
    for (int j = 0; j < n; ++j) {
        GlyphX[j] = static_cast<float>(RoundToInt(u(j) / k) + cx);
        GlyphY[j] = static_cast<float>(cy - RoundToInt(v(j) / k));
    }
    g.TextOut(static_cast<int>(GlyphX[Ort1]) + 2, static_cast<int>(GlyphY[Ort1]),
              QString::number(Ort1 + 1));
    g.TextOut(static_cast<int>(GlyphX[Ort2]) + 2, static_cast<int>(GlyphY[Ort2]),
              QString::number(Ort2 + 1));
    for (int j = 0; j < n; ++j) {
        g.MoveTo(cx, cy);
        g.LineTo(static_cast<int>(GlyphX[j]), static_cast<int>(GlyphY[j]));
    }
}

void TXCloud::SetPicOptions(TColor pointColor, TColor backColor, int pointSize)
{
    if (!st_->ok)
        return;
    if (pointColor == PointColor && backColor == BackColor && pointSize == PointSize)
        return;
    if (pointColor != PointColor) {
        PointColor = pointColor;
        const std::size_t m = static_cast<std::size_t>(PointCount);
        for (std::size_t i = 0; i < m; ++i)
            if (st_->groupId[i] == -1)
                st_->color[i] = pointColor;
    }
    BackColor = backColor;
    PointSize = pointSize < 0 ? 0 : pointSize;
    ClearBmpReady();
    FillImage(Picture, BackColor);
    DrawFrame();
    if (AxisImage) {
        FillImage(AxisImage, BackColor);
        AxisImage->SetPenColor(PointColor);
        AxisImage->SetFontColor(PointColor);
    }
    DrawAxes();
}

int TXCloud::SelectInRect(const TXRect &rect, TSelectionList *list, bool *anyGrouped)
{
    if (anyGrouped)
        *anyGrouped = false;
    if (!st_->ok)
        return 0;
    Storage &s = *st_;
    const std::size_t m = static_cast<std::size_t>(PointCount);
    if (list)
        list->Clear();
    int hits = 0;
    bool grouped = false;
    auto test = [&](std::size_t i, int x, int y) {
        const bool hit = rect.Left < x && x < rect.Right && rect.Top < y && y < rect.Bottom;
        s.selected[i] = hit ? 1 : 0;
        Listed[i] = hit ? 1 : 0;
        if (hit) {
            ++hits;
            if (s.groupId[i] >= 0)
                grouped = true;
            if (list)
                list->AddChecked(QString::number(hits) + QStringLiteral(". ") +
                                 GetPoint(static_cast<int>(i)).Name());
        }
    };
    if (FlatMode) {
        const TXFlatTransform t = GetFlatTransform();
        const bool ra = s.ranked[Ort1] != 0, rb = s.ranked[Ort2] != 0;
        for (std::size_t i = 0; i < m; ++i) {
            const std::size_t ia = static_cast<std::size_t>(Ort1) * m + i;
            const std::size_t ib = static_cast<std::size_t>(Ort2) * m + i;
            int x, y;
            FlatPos(t, ra ? static_cast<float>(s.ranks[ia]) : s.values[ia],
                    rb ? static_cast<float>(s.ranks[ib]) : s.values[ib], x, y);
            test(i, x, y);
        }
    } else {
        int slot = MemorizeFrames ? frameIndex() : 0;
        if (slot >= slots_)
            slot = 0;
        const int cx =
            ClampInt(static_cast<long long>(RoundToInt(AreaWidth * 0.5)) + AreaLeft + OffsetX);
        const int cy =
            ClampInt(static_cast<long long>(RoundToInt(AreaHeight * 0.5)) + AreaTop + OffsetY);
        const std::int16_t *fx = s.fx.data() + static_cast<std::size_t>(slot) * m;
        const std::int16_t *fy = s.fy.data() + static_cast<std::size_t>(slot) * m;
        for (std::size_t i = 0; i < m; ++i)
            test(i, cx + fx[i], cy + fy[i]);
    }
    if (hits > 0 || previousSelectionCount > 0) {
        ClearBmpReady();
        DrawFrame();
    }
    previousSelectionCount = hits;
    if (anyGrouped)
        *anyGrouped = grouped;
    return hits;
}

} // namespace vx
