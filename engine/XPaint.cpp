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

// Turns object positions into pixels and, for selection, finds which objects lie under a rectangle
// or a pixel. PaintFrame and PaintFlat differ in how a position is computed and share PaintCloud,
// which marks centres in occupancy masks when painting order cannot show, and otherwise stamps
// shapes one by one in index order. paintProjecting takes the mask route while the projection is
// still running, block by block. SelectInRect and ObjectAt walk the positions again through
// visitShownPositions, so its formulas must stay equal to those of the painters. The answer about
// painting order is kept in the storage between paints, and code here that changes colours or
// selection calls objectsChanged() afterwards.
int ClampInt(long long v)
{
    // The limits of 2^30 leave headroom in an int: a centre of 1073741824 plus a 16-bit offset of
    // 32767 gives 1073774591, still below 2147483647, so later additions of offsets and radii do
    // not overflow.
    constexpr long long lo = -(1LL << 30), hi = 1LL << 30;
    return static_cast<int>(v < lo ? lo : (v > hi ? hi : v));
}

// A view of an image's pixels that does not own them; it must not outlive the image's buffer. A
// width or height of 0 means there is nothing to paint.
struct Canvas {
    std::uint32_t *bits;
    std::ptrdiff_t stride; // in pixels
    int w, h;

    inline void stamp(const Shape &sh, int x, int y, std::uint32_t px) const
    {
        const int r = sh.radius;
        // When the whole bounding square is inside, no pixel needs its own test. With w = 100 and
        // r = 3, x from 3 to 96 qualifies.
        if (x - r >= 0 && y - r >= 0 && x + r < w && y + r < h) {
            // The offsets in sh.off already contain the row length, so the shape must have been
            // made for this canvas's stride; EnsureShapes sees to that before painting.
            std::uint32_t *base = bits + static_cast<std::ptrdiff_t>(y) * stride + x;
            for (std::ptrdiff_t o : sh.off)
                base[o] = px;
            return;
        }
        // The bounding square misses the picture completely, so the slower loop is skipped.
        if (x + r < 0 || y + r < 0 || x - r >= w || y - r >= h)
            return;
        const std::size_t n = sh.dx.size();
        for (std::size_t k = 0; k < n; ++k) {
            const int px_ = x + sh.dx[k], py_ = y + sh.dy[k];
            // As unsigned, a negative coordinate becomes huge (-1 turns into 4294967295), so one
            // comparison checks both the lower and the upper bound.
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
    // CanvasOf gives an empty canvas null bits, so nothing may be written through it.
    if (c.w <= 0 || c.h <= 0)
        return;
    const unsigned w = static_cast<unsigned>(c.w), h = static_cast<unsigned>(c.h);
    // At size 0 an unselected object is one pixel, written directly without the shape; only
    // selected ones need the disc.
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
            // Drawing strictly by index makes the highest index win where shapes overlap, and
            // ObjectAt relies on the same order.
            c.stamp(selected[i] ? disc : ring, x, y, ToPixel(color[i]));
        }
    }
}

Canvas CanvasOf(QImage &img)
{
    Canvas c{nullptr, 0, 0, 0};
    if (img.isNull() || img.width() <= 0 || img.height() <= 0)
        return c;
    // The painters write whole 32-bit pixels. The conversion replaces the caller's image, not a
    // copy of it.
    if (img.format() != QImage::Format_RGB32)
        img = img.convertToFormat(QImage::Format_RGB32);
    // Taken after the conversion, which gives the image another buffer. The non-const bits() also
    // detaches an image that shares its data, so other copies are not painted on.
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


// Ring and disc of the point size, kept while the size and the row length stay.
void EnsureShapes(TXCloud::Storage &s, int pointSize, std::ptrdiff_t stride)
{
    // The row length is part of the key because the linear pixel offsets change with it, even at
    // the same point size.
    if (s.shapeSize == pointSize && s.shapeStride == stride)
        return;
    // Size 0 breaks the rule of a disc one larger than the ring: radius 2 makes a selected object
    // stand out from single pixels.
    if (pointSize == 0) {
        detail::MakeShape(s.ring, 0, false, stride);
        detail::MakeShape(s.disc, 2, true, stride);
    } else {
        detail::MakeShape(s.ring, pointSize, false, stride);
        detail::MakeShape(s.disc, pointSize + 1, true, stride);
    }
    // The key is stored only after both shapes are made, so if making one throws, the next call
    // builds them again.
    s.shapeSize = pointSize;
    s.shapeStride = stride;
}

// Whether all objects share one colour and none is selected: then the picture does not depend
// on the order in which objects are painted.
bool OrderInvisible(TXCloud::Storage &s, std::size_t m)
{
    if (!s.paintStateKnown) {
        // An empty cloud counts as uniform with colour 0.
        const TColor c0 = m > 0 ? s.color[0] : 0;
        unsigned differ = 0, sel = 0;
        for (std::size_t i = 0; i < m; ++i) {
            // XOR leaves bits only where colours differ, and OR collects them: differ ends at 0
            // only if every colour equals the first.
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

// Readies the occupancy masks for painting into img in parts when the order of painting cannot
// be seen; false when the exact order is needed. c is the picture's canvas (empty: nothing to
// paint).
bool BeginMasked(TXCloud::Storage &s, QImage &img, int pointSize, std::size_t m, int parts,
                 Canvas &c)
{
    // Masks record where pixels are covered, not by which object, so they can serve only when one
    // colour is enough for all.
    if (pointSize > detail::MaxMaskRadius || !OrderInvisible(s, m))
        return false;
    c = CanvasOf(img);
    // True with an empty canvas means that the masks were not begun; callers must check c before
    // using them.
    if (c.w <= 0 || c.h <= 0)
        return true;
    // Bits of the mask are numbered in 32 bits (pictures of up to about 4e9 pixels).
    if (detail::MaskGeometryOf(c.w, c.h, pointSize).outsideBit() >= (std::uint64_t(1) << 32))
        return false;
    EnsureShapes(s, pointSize, c.stride);
    static const int centre = 0; // size 0: the single pixel at the centre
    // Only the ring's shape is handed over, since nothing is selected on this route and no disc is
    // needed.
    if (pointSize == 0)
        s.maskPainter.begin(parts, c.w, c.h, 0, &centre, &centre, 1);
    else
        s.maskPainter.begin(parts, c.w, c.h, pointSize, s.ring.dx.data(), s.ring.dy.data(),
                            s.ring.dx.size());
    return true;
}

// Paints the objects through occupancy masks when their order cannot be seen: the objects are
// split into parts (one per thread for large clouds), each part sets the centres of its shapes
// in its own mask, and the union is expanded into the picture in one pass over its rows,
// background included; stamp(geometry, mask, b, e) sets the centres of objects [b, e) in a
// part's mask. Returns false (nothing painted) when the exact order is needed.
template <class Stamp>
bool PaintMasked(TXCloud::Storage &s, QImage &img, int pointSize, std::size_t m, TColor back,
                 const Stamp &stamp)
{
    const int parts = PartsFor(m);
    Canvas c{};
    if (!BeginMasked(s, img, pointSize, m, parts, c))
        return false;
    // Without pixels there is nothing to stamp, but the call still counts as painted, so the exact
    // path is not tried.
    if (c.w <= 0 || c.h <= 0) {
        FillBitmap(img, back);
        return true;
    }
    detail::TMaskPainter &painter = s.maskPainter;
    const detail::MaskGeometry &g = painter.geometry();
    ParallelRun(parts, [&](int p) {
        painter.clear(p);
        // Each part ends where the next begins, so no object is lost or taken twice: m = 10 in 3
        // parts gives [0, 3), [3, 6) and [6, 10).
        const std::size_t b = m * static_cast<std::size_t>(p) / static_cast<std::size_t>(parts);
        const std::size_t e =
            m * static_cast<std::size_t>(p + 1) / static_cast<std::size_t>(parts);
        stamp(g, painter.mask(p), b, e);
    });
    // Runs after ParallelRun has returned, when every mask is complete. OrderInvisible has stored
    // the common colour in s.colour.
    painter.expand(c.bits, c.stride, ToPixel(s.colour), ToPixel(back));
    return true;
}

// Paints the objects into the picture, background included: through the masks when allowed and
// the order cannot be seen, otherwise in the exact order, object by object, with pos(i, x, y)
// giving an object's centre. Returns whether the masks painted it.
template <class Stamp, class Pos>
bool PaintCloud(TXCloud::Storage &s, QImage &img, int pointSize, std::size_t m, TColor back,
                bool exactOrder, const Stamp &stamp, const Pos &pos)
{
    if (!exactOrder && PaintMasked(s, img, pointSize, m, back, stamp))
        return true;
    // PaintObjects writes only the shapes, so the background must be laid down first; the masks do
    // both in one pass.
    FillBitmap(img, back);
    const Canvas c = CanvasOf(img);
    EnsureShapes(s, pointSize, c.stride);
    PaintObjects(c, s.ring, s.disc, pointSize, m, s.selected.data(), s.color.data(), pos);
    return false;
}

} // namespace

void TXCloud::PaintFrame(TXImage *image, int slot, int top, int left)
{
    if (!st_->ok || !image || slot < 0 || slot >= slots_)
        return;
    // Counted before the work, so a paint that ends in an exception is included.
    ++PaintCount;
    try {
        Storage &s = *st_;
        // The sum is formed in 64 bits and clamped afterwards, so large offsets cannot overflow on
        // the way.
        const int cx =
            ClampInt(static_cast<long long>(RoundToInt(AreaWidth * 0.5)) + left + OffsetX);
        const int cy =
            ClampInt(static_cast<long long>(RoundToInt(AreaHeight * 0.5)) + top + OffsetY);
        QImage &img = image->Bitmap();
        const std::size_t m = static_cast<std::size_t>(PointCount);
        // Slots follow one another with m entries each: with m = 1000, slot 2 starts at entry
        // 2000.
        const std::int16_t *fx = s.fx.data() + static_cast<std::size_t>(slot) * m;
        const std::int16_t *fy = s.fy.data() + static_cast<std::size_t>(slot) * m;
        // The stored values are offsets from the centre. The projection has already negated the
        // vertical one, so both are simply added.
        auto pos = [=](std::size_t i, int &x, int &y) {
            x = cx + fx[i];
            y = cy + fy[i];
        };
        auto stamp = [=](const detail::MaskGeometry &g, std::uint64_t *mask, std::size_t b,
                         std::size_t e) { detail::StampOffsets(g, mask, fx, fy, cx, cy, b, e); };
        if (PaintCloud(s, img, PointSize, m, BackColor, ForceExactOrder, stamp, pos))
            ++MaskPaintCount;
        image->Changed();
    } catch (const std::exception &) {
        ShowEngineError(Vxres::CreateBMPFrameError);
    }
}

// Projects frame k and paints it in one go, setting centres from each block as soon as the kernel
// has finished it. False means the picture was not painted here and the caller must paint it
// another way.
bool TXCloud::paintProjecting(int k, TXImage *image, int top, int left)
{
    if (!st_->ok || !image || ForceExactOrder)
        return false;
    Storage &s = *st_;
    const std::size_t m = static_cast<std::size_t>(PointCount);
    // The same number goes to BeginMasked and projectFrame, because each projecting part writes to
    // the mask of its own number.
    const int parts = PartsFor(m);
    QImage &img = image->Bitmap();
    Canvas c{};
    try {
        if (!BeginMasked(s, img, PointSize, m, parts, c) || c.w <= 0 || c.h <= 0)
            return false;
    } catch (const std::exception &) {
        return false; // no room for the masks: the ordinary path reports it
    }
    // Lives on this stack frame and is reached by the callbacks through ctx; that holds because
    // projectFrame returns only when all parts are done.
    struct Job {
        detail::TMaskPainter *painter;
        int cx, cy;
    } job{&s.maskPainter,
          ClampInt(static_cast<long long>(RoundToInt(AreaWidth * 0.5)) + left + OffsetX),
          ClampInt(static_cast<long long>(RoundToInt(AreaHeight * 0.5)) + top + OffsetY)};
    BlockSink sink;
    sink.ctx = &job;
    // projectFrame calls this for every part, even one that gets no blocks, so no mask keeps marks
    // from an earlier paint.
    sink.start = [](void *ctx, int part) { static_cast<Job *>(ctx)->painter->clear(part); };
    sink.block = [](void *ctx, int part, const std::int16_t *fx, const std::int16_t *fy,
                    std::size_t count) {
        const Job &j = *static_cast<const Job *>(ctx);
        // fx and fy point at the start of the block, not of the cloud, so the range is 0 to count.
        detail::StampOffsets(j.painter->geometry(), j.painter->mask(part), fx, fy, j.cx, j.cy, 0,
                             count);
    };
    if (!projectFrame(k, parts, &sink))
        return false;
    ++PaintCount;
    ++MaskPaintCount;
    s.maskPainter.expand(c.bits, c.stride, ToPixel(s.colour), ToPixel(BackColor));
    image->Changed();
    return true;
}

// Fits the ranges of the two shown parameters into the picture less its margins, with one scale
// for both axes, then applies Zoom. PaintFlat and the hit test both use it, which keeps them in
// agreement.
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
    // The axis with more data per pixel decides. With w1 = 400, h1 = 200 and both ranges 100, 0.5
    // >= 0.25 holds and s = 200 / 100 = 2. A zero range leaves the scale at 1.
    if (rb / h1 >= ra / w1) {
        if (rb > 0)
            s = h1 / rb;
    } else if (ra > 0) {
        s = w1 / ra;
    }
    t.Scale = static_cast<float>(s * double(Zoom));
    // Read back from the float, so the offsets below use exactly the scale that FlatPos will use.
    const double sc = t.Scale;
    // The centres are cut to whole numbers and the offsets make up the lost part. For a range of 0
    // to 5 at scale 10, CentreA is 2 and OffsetX gets 20 - 25 = -5, so the value 2.5 still lands
    // in the middle.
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
    // The distance from the centre is rounded before the offset is added, so shifting the picture
    // moves all objects by the same whole pixels.
    x = ClampInt(static_cast<long long>(RoundToInt((double(A) - t.CentreA) * s)) + t.OffsetX);
    // The subtraction is reversed because B grows upwards while rows are numbered downwards.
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
    // A ranked parameter is placed by its rank instead of its value, decided for each axis
    // separately.
    const bool ra = s.ranked[Ort1] != 0, rb = s.ranked[Ort2] != 0;
    const float *va = s.values.data() + ca, *vb = s.values.data() + cb;
    const std::int32_t *qa = s.ranks.data() + ca, *qb = s.ranks.data() + cb;
    auto pos = [&](std::size_t i, int &x, int &y) {
        FlatPos(t, ra ? static_cast<float>(qa[i]) : va[i], rb ? static_cast<float>(qb[i]) : vb[i],
                x, y);
    };
    auto stamp = [&](const detail::MaskGeometry &g, std::uint64_t *mask, std::size_t b,
                     std::size_t e) { detail::StampCentres(g, mask, b, e, pos); };
    if (PaintCloud(s, img, PointSize, m, BackColor, ForceExactOrder, stamp, pos))
        ++MaskPaintCount;
    Picture->Changed();
}

// In flat mode draws two perpendicular axes; otherwise draws a line from the middle for each
// parameter, along its direction in the current frame, and keeps the end points in GlyphX and
// GlyphY.
void TXCloud::DrawAxes()
{
    if (!st_->ok || !AxisImage || !AxisImage->Visible())
        return;
    TXImage &g = *AxisImage;
    const int W = g.Width(), H = g.Height();
    FillImage(&g, BackColor);
    if (g.HoverMark()) {
        g.SetPenStyle(PenStyle::Dot);
        // A clear brush leaves the inside of the hover frame unfilled; the solid one is restored
        // right after it.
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
    // The scales below divide by W and H.
    if (W <= 0 || H <= 0)
        return;
    const int f = frameIndex();
    const int n = ParamCount;
    // Each parameter holds FrameCount consecutive entries, so parameter 2 at frame 5 is at 2 *
    // FrameCount + 5.
    auto u = [&](int j) { return FrameU[static_cast<std::size_t>(j) * FrameCount + f]; };
    auto v = [&](int j) { return FrameV[static_cast<std::size_t>(j) * FrameCount + f]; };
    float umax = u(0), umin = u(0), vmax = v(0), vmin = v(0);
    for (int j = 1; j < n; ++j) {
        umax = std::max(umax, u(j));
        umin = std::min(umin, u(j));
        vmax = std::max(vmax, v(j));
        vmin = std::min(vmin, v(j));
    }
    // Units per pixel needed for the longest reach to fit half the width: a largest |u| of 0.8
    // with W = 100 gives 1.6 / 100 = 0.016.
    const double kx =
        2.0 * (std::fabs(umax) > std::fabs(umin) ? std::fabs(umax) : std::fabs(umin)) / W;
    const double ky =
        2.0 * (std::fabs(vmax) > std::fabs(vmin) ? std::fabs(vmax) : std::fabs(vmin)) / H;
    // The larger need of the two serves both axes, so directions are not distorted; if all
    // components are zero, k stays 1 and avoids a division by zero.
    double k = 1.0;
    if (kx > ky) {
        if (kx > 0)
            k = kx;
    } else if (ky > 0) {
        k = ky;
    }
    // Leaves room around the lines: in the example k becomes 0.024, and 0.8 reaches 33 of the 50
    // pixels.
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
    // Normalised before the comparison, so a request that comes to the size already in use does
    // not cause a redraw.
    pointSize = DrawnPointSize(pointSize);
    if (pointColor == PointColor && backColor == BackColor && pointSize == PointSize)
        return;
    if (pointColor != PointColor) {
        PointColor = pointColor;
        const std::size_t m = static_cast<std::size_t>(PointCount);
        // Only objects with group -1 follow the point colour; the others keep theirs.
        for (std::size_t i = 0; i < m; ++i)
            if (st_->groupId[i] == -1)
                st_->color[i] = pointColor;
        st_->objectsChanged();
    }
    BackColor = backColor;
    PointSize = pointSize;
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

// Makes sure the current frame has been projected and returns the slot to read its positions from.
int TXCloud::shownSlot()
{
    const int f = frameIndex();
    // With a slot for every frame, the slot number is the frame number and each frame is projected
    // once until its flag is cleared.
    if (MemorizeFrames && slots_ == FrameCount) {
        if (!Projected[f])
            ProjectFrame(f);
        return f;
    }
    // Otherwise slot 0 is reused, and slotFrame tells which frame it holds; showing another one
    // overwrites it.
    if (st_->slotFrame != f)
        ProjectFrame(f);
    return 0;
}

// Calls fn(i, x, y) for every object in index order, with the position in picture coordinates.
// Outside flat mode this may project the current frame first.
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
    // The same centre as in PaintFrame, with AreaLeft and AreaTop in place of its left and top
    // arguments.
    const int cx =
        ClampInt(static_cast<long long>(RoundToInt(AreaWidth * 0.5)) + AreaLeft + OffsetX);
    const int cy =
        ClampInt(static_cast<long long>(RoundToInt(AreaHeight * 0.5)) + AreaTop + OffsetY);
    const std::int16_t *fx = s.fx.data() + static_cast<std::size_t>(slot) * m;
    const std::int16_t *fy = s.fy.data() + static_cast<std::size_t>(slot) * m;
    for (std::size_t i = 0; i < m; ++i)
        fn(i, cx + fx[i], cy + fy[i]);
}

// Replaces the whole selection with the objects whose centres lie in the rectangle and returns
// their number. The shape drawn around a centre plays no part.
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
        // The edges are excluded: Left = 10 and Right = 20 take x from 11 to 19. An empty or
        // reversed rectangle hits nothing and so clears the selection.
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
    // Comes after the flags are written and before DrawFrame, so the redraw does not go by the
    // painting state of the old selection.
    s.objectsChanged();
    if (list)
        list->Done();
    // A redraw is also needed when nothing is hit but something was selected before, to remove the
    // old discs.
    if (hits > 0 || previousSelectionCount > 0) {
        ClearBmpReady();
        DrawFrame();
    }
    previousSelectionCount = hits;
    if (anyGrouped)
        *anyGrouped = grouped;
    return hits;
}

// Returns the index of the topmost object whose shape reaches the pixel, or -1 if there is none.
int TXCloud::ObjectAt(int px, int py)
{
    if (!st_->ok)
        return -1;
    const std::uint8_t *selected = st_->selected.data();
    // Radii of what PaintFrame draws: a ring of PointSize, a disc of PointSize + 1, and for
    // PointSize 0 a single pixel or a disc of radius 2. A pixel belongs to a shape of radius r
    // when dx*dx + dy*dy <= r*r + r, as the shapes are made.
    const int ring = PointSize, disc = PointSize == 0 ? 2 : PointSize + 1;
    // With PointSize 3 the ring limit is 9 + 3 = 12: an offset of (2, 2) gives 8 and hits, (3, 2)
    // gives 13 and misses. A selected object has radius 4 and limit 20, so (3, 2) hits it.
    const long long ringLimit = 1LL * ring * ring + ring, discLimit = 1LL * disc * disc + disc;
    int found = -1;
    visitShownPositions([&](std::size_t i, int x, int y) {
        // Far-off objects have coordinates near 2^30, whose squares do not fit an int.
        const long long dx = static_cast<long long>(px) - x, dy = static_cast<long long>(py) - y;
        const long long d2 = dx * dx + dy * dy;
        // The search goes on after a hit, so a later object replaces an earlier one, just as it
        // covers it in the picture.
        if (d2 <= (selected[i] ? discLimit : ringLimit))
            found = static_cast<int>(i);
    });
    return found;
}

} // namespace vx
