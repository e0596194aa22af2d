// Painting a frame, the flat picture and the axes glyph; the hit test of the selection.
#include "XCloud.h"
#include "XParallel.h"
#include "XStorage.h"

#include "Vxres.h"

#include <algorithm>
#include <cmath>
#include <cstring>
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


// Ring and disc of the point size, kept while the size and the row length stay, and the ring
// as tile patterns for the occupancy mask (see below).
void MakeTilePatterns(TXCloud::Storage &s, int pointSize);

void EnsureShapes(TXCloud::Storage &s, int pointSize, std::ptrdiff_t stride)
{
    if (s.shapeSize == pointSize && s.shapeStride == stride)
        return;
    if (pointSize == 0) {
        MakeShape(s.ring, 0, false, stride);
        MakeShape(s.disc, 2, true, stride);
    } else {
        MakeShape(s.ring, pointSize, false, stride);
        MakeShape(s.disc, pointSize + 1, true, stride);
    }
    MakeTilePatterns(s, pointSize);
    s.shapeSize = pointSize;
    s.shapeStride = stride;
}

// Whether all objects share one colour and none is selected: then the picture does not depend
// on the order in which objects are painted.
bool OrderInvisible(TXCloud::Storage &s, std::size_t m)
{
    if (!s.paintStateKnown) {
        const TColor c0 = m > 0 ? s.color[0] : 0;
        unsigned differ = 0, sel = 0;
        for (std::size_t i = 0; i < m; ++i) {
            differ |= s.color[i] ^ c0;
            sel |= s.selected[i];
        }
        s.uniformColour = differ == 0;
        s.anySelected = sel != 0;
        s.colour = c0;
        s.paintStateKnown = true;
    }
    return s.uniformColour && !s.anySelected;
}

// The occupancy mask: one bit per pixel of the picture in tiles of 8 x 8 pixels, one 64-bit word
// each (bit 8 * row + column), with a margin of MaskPad pixels on every side, so that a shape
// that touches the picture lies wholly inside the mask and needs no clipping. A ring of radius r
// placed at a pixel offset (ox, oy) inside its first tile covers T x T tiles; its bits for each
// of the 64 offsets are made once, so that painting an object is T * T or-ed words in T
// neighbouring cache lines.
constexpr int MaskPad = 64;
constexpr int MaxMaskRadius = 28; // 2r + 1 + 7 pixels span at most 8 tiles; 2r fits the margin

int TilesOf(int r)
{
    return (2 * r + 1 + 7 + 7) / 8;
}

void MakeTilePatterns(TXCloud::Storage &s, int pointSize)
{
    s.ringRows.clear();
    if (pointSize > MaxMaskRadius)
        return;
    const int r = pointSize, t = TilesOf(r);
    s.ringRows.assign(static_cast<std::size_t>(64 * t * t), 0);
    std::vector<std::pair<int, int>> pixels; // (dx, dy) from the top left of the box
    if (r == 0)
        pixels.push_back({0, 0}); // a single pixel
    else
        for (std::size_t k = 0; k < s.ring.dx.size(); ++k)
            pixels.push_back({s.ring.dx[k] + r, s.ring.dy[k] + r});
    for (int oy = 0; oy < 8; ++oy)
        for (int ox = 0; ox < 8; ++ox) {
            std::uint64_t *pat = s.ringRows.data() + static_cast<std::size_t>((oy * 8 + ox) * t * t);
            for (const auto &[dx, dy] : pixels) {
                const int px = ox + dx, py = oy + dy;
                pat[(py / 8) * t + px / 8] |= std::uint64_t(1) << ((py % 8) * 8 + px % 8);
            }
        }
}

struct MaskShape {
    int w, h;              // picture size
    std::size_t tilesX;    // tiles per mask row
    std::size_t tilesY;    // tile rows
    std::size_t words() const { return tilesX * tilesY; }
};

MaskShape MaskOf(int w, int h)
{
    MaskShape g;
    g.w = w;
    g.h = h;
    g.tilesX = static_cast<std::size_t>((w + MaskPad + 7) / 8 + MaskPad / 8);
    g.tilesY = static_cast<std::size_t>((h + MaskPad + 7) / 8 + MaskPad / 8);
    return g;
}

// Sets the bits of the ring of every object in [b, e); T tiles a side.
template <int T, class Pos>
void StampRange(const MaskShape &g, std::uint64_t *mask, const std::uint64_t *patterns, int r,
                std::size_t b, std::size_t e, const Pos &pos)
{
    const unsigned spanX = static_cast<unsigned>(g.w + 2 * r);
    const unsigned spanY = static_cast<unsigned>(g.h + 2 * r);
    const std::size_t tx = g.tilesX;
    for (std::size_t i = b; i < e; ++i) {
        int x, y;
        pos(i, x, y);
        // Skip shapes wholly outside the picture: x + r < 0 or x - r >= w, and so for y.
        if (static_cast<unsigned>(x + r) >= spanX || static_cast<unsigned>(y + r) >= spanY)
            continue;
        const unsigned x0 = static_cast<unsigned>(x - r + MaskPad);
        const unsigned y0 = static_cast<unsigned>(y - r + MaskPad);
        std::uint64_t *at = mask + (y0 >> 3) * tx + (x0 >> 3);
        const std::uint64_t *pat = patterns + ((y0 & 7) * 8 + (x0 & 7)) * (T * T);
        for (int ty = 0; ty < T; ++ty)
            for (int tc = 0; tc < T; ++tc)
                at[static_cast<std::size_t>(ty) * tx + tc] |= pat[ty * T + tc];
    }
}

template <class Pos>
void StampObjects(const MaskShape &g, std::uint64_t *mask, const std::uint64_t *patterns, int r,
                  std::size_t b, std::size_t e, const Pos &pos)
{
    switch (TilesOf(r)) {
    case 1: StampRange<1>(g, mask, patterns, r, b, e, pos); break;
    case 2: StampRange<2>(g, mask, patterns, r, b, e, pos); break;
    case 3: StampRange<3>(g, mask, patterns, r, b, e, pos); break;
    case 4: StampRange<4>(g, mask, patterns, r, b, e, pos); break;
    case 5: StampRange<5>(g, mask, patterns, r, b, e, pos); break;
    case 6: StampRange<6>(g, mask, patterns, r, b, e, pos); break;
    case 7: StampRange<7>(g, mask, patterns, r, b, e, pos); break;
    default: StampRange<8>(g, mask, patterns, r, b, e, pos); break;
    }
}

// Writes the picture rows of tile rows [t0, t1) (counted from the picture's top): the background
// where the mask is clear, the colour where it is set. With several parts, the masks of the
// others are or-ed into the first one on the way.
void ExpandTileRows(const Canvas &c, const MaskShape &g, std::vector<std::uint64_t> *masks,
                    int maskCount, int t0, int t1, std::uint32_t fore, std::uint32_t back)
{
    std::uint32_t lut[256][8];
    for (int v = 0; v < 256; ++v)
        for (int k = 0; k < 8; ++k)
            lut[v][k] = (v >> k) & 1 ? fore : back;
    const std::size_t pad = MaskPad / 8;
    for (int t = t0; t < t1; ++t) {
        std::uint64_t *row = masks[0].data() + (static_cast<std::size_t>(t) + pad) * g.tilesX;
        for (int q = 1; q < maskCount; ++q) {
            const std::uint64_t *other =
                masks[q].data() + (static_cast<std::size_t>(t) + pad) * g.tilesX;
            for (std::size_t k = 0; k < g.tilesX; ++k)
                row[k] |= other[k];
        }
        const std::uint64_t *tiles = row + pad;
        const int y1 = std::min(c.h, 8 * t + 8);
        for (int y = 8 * t; y < y1; ++y) {
            const int shift = (y & 7) * 8;
            std::uint32_t *dst = c.bits + static_cast<std::ptrdiff_t>(y) * c.stride;
            int x = 0;
            for (; x + 8 <= c.w; x += 8)
                std::memcpy(dst + x, lut[(tiles[x >> 3] >> shift) & 0xFF], sizeof lut[0]);
            if (x < c.w) {
                const unsigned bits = static_cast<unsigned>(tiles[x >> 3] >> shift) & 0xFF;
                for (int k = 0; x < c.w; ++x, ++k)
                    dst[x] = (bits >> k) & 1 ? fore : back;
            }
        }
    }
}

// Paints the objects through occupancy masks when their order cannot be seen: the objects are
// split into parts (one per thread for large clouds), each part sets the bits of its shapes in
// its own mask, and the merged mask is expanded into the picture in one pass over its rows,
// background included. Returns false (nothing painted) when the exact order is needed.
template <class Pos>
bool PaintMasked(TXCloud::Storage &s, QImage &img, int pointSize, std::size_t m, TColor back,
                 const Pos &pos)
{
    if (pointSize > MaxMaskRadius || !OrderInvisible(s, m))
        return false;
    const Canvas c = CanvasOf(img);
    if (c.w <= 0 || c.h <= 0) {
        FillBitmap(img, back);
        return true;
    }
    EnsureShapes(s, pointSize, c.stride);
    const MaskShape g = MaskOf(c.w, c.h);
    const int parts = PartsFor(m);
    if (s.masks.size() < static_cast<std::size_t>(parts))
        s.masks.resize(static_cast<std::size_t>(parts));
    const std::uint64_t *patterns = s.ringRows.data();
    const int r = pointSize;
    auto stamp = [&](int p) {
        std::vector<std::uint64_t> &mask = s.masks[static_cast<std::size_t>(p)];
        if (mask.size() != g.words())
            mask.assign(g.words(), 0);
        else
            std::fill(mask.begin(), mask.end(), 0);
        const std::size_t b = m * static_cast<std::size_t>(p) / static_cast<std::size_t>(parts);
        const std::size_t e =
            m * static_cast<std::size_t>(p + 1) / static_cast<std::size_t>(parts);
        StampObjects(g, mask.data(), patterns, r, b, e, pos);
    };
    const std::uint32_t fore = ToPixel(s.colour), bg = ToPixel(back);
    const int tileRows = (c.h + 7) / 8;
    if (parts == 1) {
        stamp(0);
        ExpandTileRows(c, g, s.masks.data(), 1, 0, tileRows, fore, bg);
        return true;
    }
    ParallelRun(parts, stamp);
    ParallelRun(parts, [&](int p) {
        ExpandTileRows(c, g, s.masks.data(), parts, tileRows * p / parts,
                       tileRows * (p + 1) / parts, fore, bg);
    });
    return true;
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
        const std::size_t m = static_cast<std::size_t>(PointCount);
        const std::int16_t *fx = s.fx.data() + static_cast<std::size_t>(slot) * m;
        const std::int16_t *fy = s.fy.data() + static_cast<std::size_t>(slot) * m;
        auto pos = [=](std::size_t i, int &x, int &y) {
            x = cx + fx[i];
            y = cy + fy[i];
        };
        if (!ForceExactOrder && PaintMasked(s, img, PointSize, m, BackColor, pos)) {
            ++MaskPaintCount;
        } else {
            FillBitmap(img, BackColor);
            const Canvas c = CanvasOf(img);
            EnsureShapes(s, PointSize, c.stride);
            PaintObjects(c, s.ring, s.disc, PointSize, m, s.selected.data(), s.color.data(), pos);
        }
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
    const std::size_t m = static_cast<std::size_t>(PointCount);
    const std::size_t ca = static_cast<std::size_t>(Ort1) * m;
    const std::size_t cb = static_cast<std::size_t>(Ort2) * m;
    const bool ra = s.ranked[Ort1] != 0, rb = s.ranked[Ort2] != 0;
    const float *va = s.values.data() + ca, *vb = s.values.data() + cb;
    const std::int32_t *qa = s.ranks.data() + ca, *qb = s.ranks.data() + cb;
    auto pos = [&](std::size_t i, int &x, int &y) {
        FlatPos(t, ra ? static_cast<float>(qa[i]) : va[i], rb ? static_cast<float>(qb[i]) : vb[i],
                x, y);
    };
    if (!ForceExactOrder && PaintMasked(s, img, PointSize, m, BackColor, pos)) {
        ++MaskPaintCount;
    } else {
        FillBitmap(img, BackColor);
        const Canvas c = CanvasOf(img);
        EnsureShapes(s, PointSize, c.stride);
        PaintObjects(c, s.ring, s.disc, PointSize, m, s.selected.data(), s.color.data(), pos);
    }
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
        st_->objectsChanged();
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

int TXCloud::shownSlot()
{
    const int f = frameIndex();
    if (MemorizeFrames && slots_ == FrameCount) {
        if (!Projected[f])
            ProjectFrame(f);
        return f;
    }
    if (st_->slotFrame != f)
        ProjectFrame(f);
    return 0;
}

template <class Fn> void TXCloud::visitShownPositions(Fn fn)
{
    Storage &s = *st_;
    const std::size_t m = static_cast<std::size_t>(PointCount);
    if (FlatMode) {
        const TXFlatTransform t = GetFlatTransform();
        const bool ra = s.ranked[Ort1] != 0, rb = s.ranked[Ort2] != 0;
        const std::size_t ca = static_cast<std::size_t>(Ort1) * m;
        const std::size_t cb = static_cast<std::size_t>(Ort2) * m;
        const float *va = s.values.data() + ca, *vb = s.values.data() + cb;
        const std::int32_t *qa = s.ranks.data() + ca, *qb = s.ranks.data() + cb;
        for (std::size_t i = 0; i < m; ++i) {
            int x, y;
            FlatPos(t, ra ? static_cast<float>(qa[i]) : va[i],
                    rb ? static_cast<float>(qb[i]) : vb[i], x, y);
            fn(i, x, y);
        }
        return;
    }
    const int slot = shownSlot();
    const int cx =
        ClampInt(static_cast<long long>(RoundToInt(AreaWidth * 0.5)) + AreaLeft + OffsetX);
    const int cy =
        ClampInt(static_cast<long long>(RoundToInt(AreaHeight * 0.5)) + AreaTop + OffsetY);
    const std::int16_t *fx = s.fx.data() + static_cast<std::size_t>(slot) * m;
    const std::int16_t *fy = s.fy.data() + static_cast<std::size_t>(slot) * m;
    for (std::size_t i = 0; i < m; ++i)
        fn(i, cx + fx[i], cy + fy[i]);
}

int TXCloud::SelectInRect(const TXRect &rect, TSelectionList *list, bool *anyGrouped)
{
    if (anyGrouped)
        *anyGrouped = false;
    if (!st_->ok)
        return 0;
    Storage &s = *st_;
    if (list)
        list->Clear();
    int hits = 0;
    bool grouped = false;
    std::uint8_t *selected = s.selected.data();
    std::uint8_t *listed = Listed.data();
    const std::int16_t *groupId = s.groupId.data();
    visitShownPositions([&](std::size_t i, int x, int y) {
        const bool hit = rect.Left < x && x < rect.Right && rect.Top < y && y < rect.Bottom;
        selected[i] = hit ? 1 : 0;
        listed[i] = hit ? 1 : 0;
        if (hit) {
            ++hits;
            grouped = grouped || groupId[i] >= 0;
            if (list)
                list->AddChecked(static_cast<int>(i));
        }
    });
    s.objectsChanged();
    if (list)
        list->Done();
    if (hits > 0 || previousSelectionCount > 0) {
        ClearBmpReady();
        DrawFrame();
    }
    previousSelectionCount = hits;
    if (anyGrouped)
        *anyGrouped = grouped;
    return hits;
}

int TXCloud::ObjectAt(int px, int py)
{
    if (!st_->ok)
        return -1;
    const std::uint8_t *selected = st_->selected.data();
    // Radii of what PaintFrame draws: a ring of PointSize, a disc of PointSize + 1, and for
    // PointSize 0 a single pixel or a disc of radius 2. A pixel belongs to a shape of radius r
    // when dx*dx + dy*dy <= r*r + r, as the shapes are made.
    const int ring = PointSize, disc = PointSize == 0 ? 2 : PointSize + 1;
    const long long ringLimit = 1LL * ring * ring + ring, discLimit = 1LL * disc * disc + disc;
    int found = -1;
    visitShownPositions([&](std::size_t i, int x, int y) {
        const long long dx = static_cast<long long>(px) - x, dy = static_cast<long long>(py) - y;
        const long long d2 = dx * dx + dy * dy;
        if (d2 <= (selected[i] ? discLimit : ringLimit))
            found = static_cast<int>(i);
    });
    return found;
}

} // namespace vx
