// Data ranges, scale, drawing area, the frame caches and the recomputation chains.
#include "XCloud.h"
#include "XStorage.h"

#include "Vxres.h"

#include <cstdint>
#include <exception>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace vx {

namespace {

#ifdef __SSE2__
inline __m128 LoadFloats(const float *p) { return _mm_loadu_ps(p); }
inline __m128 LoadFloats(const std::int32_t *p)
{
    return _mm_cvtepi32_ps(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)));
}
#endif

// The largest and the smallest of the m values p[i] as floats (m >= 1), by the comparisons
// "greater" and "smaller" from the first value on: a NaN met later is passed over, equal values
// keep the one met first. MAXPS and MINPS are exactly these comparisons (v > x ? v : x), so
// lanes that each start from the first value and are merged the same way at the end give what
// one pass in order gives.
template <class T> void ColumnRange(const T *p, std::size_t m, float &mx, float &mn)
{
    const float first = static_cast<float>(p[0]);
    mx = mn = first;
    std::size_t i = 1;
#ifdef __SSE2__
    if (m > 16) {
        __m128 hi0 = _mm_set1_ps(first), hi1 = hi0, lo0 = hi0, lo1 = hi0;
        for (; i + 8 <= m; i += 8) {
            const __m128 a = LoadFloats(p + i), b = LoadFloats(p + i + 4);
            hi0 = _mm_max_ps(a, hi0);
            hi1 = _mm_max_ps(b, hi1);
            lo0 = _mm_min_ps(a, lo0);
            lo1 = _mm_min_ps(b, lo1);
        }
        alignas(16) float hi[8], lo[8];
        _mm_store_ps(hi, hi0);
        _mm_store_ps(hi + 4, hi1);
        _mm_store_ps(lo, lo0);
        _mm_store_ps(lo + 4, lo1);
        for (int k = 0; k < 8; ++k) {
            mx = hi[k] > mx ? hi[k] : mx;
            mn = lo[k] < mn ? lo[k] : mn;
        }
    }
#endif
    for (; i < m; ++i) {
        const float v = static_cast<float>(p[i]);
        mx = v > mx ? v : mx;
        mn = v < mn ? v : mn;
    }
}

} // namespace

void TXCloud::ComputeRanges()
{
    if (!st_->ok)
        return;
    const std::size_t m = static_cast<std::size_t>(PointCount);
    for (int j = 0; j < ParamCount; ++j) {
        const std::size_t col = static_cast<std::size_t>(j) * m;
        float mx, mn;
        if (st_->ranked[j])
            ColumnRange(st_->ranks.data() + col, m, mx, mn);
        else
            ColumnRange(st_->values.data() + col, m, mx, mn);
        ParamMax[j] = mx;
        ParamMin[j] = mn;
    }
    // The common range of all parameters: from the smallest minimum to the largest maximum,
    // so that the scale fits every parameter and "no spread" means every value is equal.
    RangeMax = ParamMax[0];
    RangeLow = ParamMin[0];
    for (int j = 0; j < ParamCount; ++j) {
        if (ParamMax[j] > RangeMax)
            RangeMax = ParamMax[j];
        if (ParamMin[j] < RangeLow)
            RangeLow = ParamMin[j];
        ParamMid[j] = static_cast<float>((double(ParamMax[j]) + double(ParamMin[j])) * 0.5);
    }
}

// Fits the common range into the shorter side of the area, then applies Zoom: a range of 0 to 10
// in a 400 by 300 area gives 30 pixels per unit at Zoom 1. With no spread the factor is 1, which
// avoids dividing by zero. The result tells ApplyZoom and Resize whether stored offsets are
// outdated.
bool TXCloud::ComputeScale()
{
    const double r = double(RangeMax) - double(RangeLow);
    double s = 1.0;
    if (r > 0)
        s = (AreaWidth < AreaHeight ? double(AreaWidth) : double(AreaHeight)) / r;
    const float scale = static_cast<float>(s * double(Zoom));
    const bool changed = scale != Scale;
    Scale = scale;
    return changed;
}

std::uint64_t BmpFramesBytes(int width, int height)
{
    // An area can be negative when the picture is smaller than its margins; 0 tells CalcArea there
    // is nothing to measure.
    if (width <= 0 || height <= 0)
        return 0;
    // A bitmap for every frame of a turn and the off-screen image, 32 bits a pixel.
    return std::uint64_t(FrameCount + 1) * std::uint64_t(width) * std::uint64_t(height) * 4u;
}

void TXCloud::CalcArea(bool resize)
{
    areaFromPicture();
    if (!resize)
        return;
    if (UseBmpFrames && st_->ok) {
        const int w = static_cast<int>(AreaWidth), h = static_cast<int>(AreaHeight);
        // Bitmaps of another size are stale: their memory is given back before the new set is
        // measured, so that the set is measured against what the machine has.
        const QSize made = FrameImage.Bitmap().size();
        if (made != QSize(w, h))
            releaseBitmaps();
        const std::uint64_t need = BmpFramesBytes(w, h);
        if (need > 0 && !MemoryAvailable(need)) {
            // The whole set would not fit: the program goes on without bitmap frames.
            releaseBitmaps();
            st_->bmpSlots = false;
            UseBmpFrames = false;
            ClearBmpReady();
            // Square areas apply only with bitmap frames on, so switching those off can change the
            // area just computed.
            areaFromPicture();
            ShowEngineError(Vxres::XCMemAllocError);
        }
    }
    FrameImage.SetSize(static_cast<int>(AreaWidth), static_cast<int>(AreaHeight));
    ResetImage(&FrameImage, BackColor);
}

// Without the square, the area is the picture less Margin on each side. With it, the shorter side
// sets the size and the longer one is centred: a picture of 800 by 600 with Margin 5 gives a side
// of 590 at left 105, top 5.
void TXCloud::areaFromPicture()
{
    const int w = Picture ? Picture->Width() : 0;
    const int h = Picture ? Picture->Height() : 0;
    if (SquareFrames && UseBmpFrames) {
        int side;
        if (w < h) {
            side = w - 2 * Margin;
            AreaLeft = Margin;
            AreaTop = RoundToInt((h - side) * 0.5);
        } else {
            side = h - 2 * Margin;
            AreaLeft = RoundToInt((w - side) * 0.5);
            AreaTop = Margin;
        }
        AreaWidth = AreaHeight = static_cast<float>(side);
    } else {
        AreaWidth = static_cast<float>(w - 2 * Margin);
        AreaHeight = static_cast<float>(h - 2 * Margin);
        AreaLeft = AreaTop = Margin;
    }
}

void TXCloud::releaseBitmaps()
{
    // The vector keeps FrameCount empty images, so DrawFrame can still index it by frame.
    st_->bmp.assign(FrameCount, QImage());
    ClearBmpReady();
}

void TXCloud::ClearProjected()
{
    Projected.fill(0);
    // slotFrame names the frame held when there is one slot; -1 matches none. The storage may not
    // exist yet when this is called.
    if (st_)
        st_->slotFrame = -1;
}

void TXCloud::ClearBmpReady()
{
    BmpReady.fill(0);
}

bool TXCloud::memorisedSlotsReady()
{
    if (!MemorizeFrames || (slotsChecked_ && slots_ == FrameCount))
        return true;
    Storage &s = *st_;
    const std::size_t m = static_cast<std::size_t>(PointCount);
    // Two 16-bit offsets per object and frame make 4 bytes: a million objects need 1.44 GB.
    bool ok = MemoryAvailable(static_cast<std::uint64_t>(m) * FrameCount * 4);
    if (ok && slots_ != FrameCount) {
        try {
            s.fx.allocate(m * FrameCount);
            s.fy.allocate(m * FrameCount);
            slots_ = FrameCount;
        } catch (const std::bad_alloc &) {
            ok = false;
        }
    }
    if (ok) {
        slotsChecked_ = true;
        return true;
    }
    // One array may have been allocated before the other failed, so both are released before the
    // single slot is made.
    s.fx.release();
    s.fy.release();
    s.fx.allocate(m);
    s.fy.allocate(m);
    slots_ = 1;
    // DrawFrame chooses the slot by this switch, so it must agree with slots_ being 1.
    MemorizeFrames = false;
    AutoProjection = false;
    ClearProjected();
    ShowEngineError(Vxres::XCMemAllocError);
    return false;
}

void TXCloud::Reproject()
{
    if (!st_->ok)
        return;
    st_->slotFrame = -1; // scale or ranks changed: slot 0 holds an outdated frame
    if (AutoProjection) {
        projectAllFrames(false);
    } else if (MemorizeFrames) {
        // Clearing the marks is enough here: DrawFrame projects each frame again when it is next
        // shown.
        ClearProjected();
    }
}

void TXCloud::Rebuild()
{
    if (!st_->ok)
        return;
    ComputeFrames();
    ComputeRanges();
    ComputeScale();
    if (AutoProjection)
        projectAllFrames(false);
}

void TXCloud::ApplyNormal()
{
    if (!st_->ok)
        return;
    ComputeFrames();
    // Equal limits mean the ranges were never computed or the data has no spread. Otherwise a new
    // direction leaves ranges and scale valid.
    if (RangeMax == RangeLow) {
        ComputeRanges();
        ComputeScale();
    }
    Reproject();
}

void TXCloud::ApplyDirection()
{
    if (!st_->ok)
        return;
    TakeFrameNormal();
    ApplyNormal();
}

void TXCloud::ApplyRanking()
{
    if (!st_->ok)
        return;
    ComputeRanges();
    ComputeScale();
    // Runs even if the scale came out the same, because the ranks themselves move the objects.
    Reproject();
    ClearBmpReady();
}

void TXCloud::ApplyZoom()
{
    if (!st_->ok || FlatMode)
        return;
    // An unchanged scale leaves both offsets and bitmaps valid, so nothing is redone.
    if (ComputeScale()) {
        Reproject();
        ClearBmpReady();
    }
}

void TXCloud::Resize()
{
    if (!st_->ok)
        return;
    const int w = Picture ? Picture->Width() : 0;
    const int h = Picture ? Picture->Height() : 0;
    bool rescale = true;
    if (UseBmpFrames && SquareFrames) {
        // Must be decided before CalcArea overwrites the old area. A square limited by height
        // survives a change of width: going from 800 by 600 to 900 by 600 keeps the side at 590
        // and only moves AreaLeft from 105 to 155, so scale, offsets and bitmaps stay usable.
        if (AreaLeft > AreaTop)
            rescale = h > w || static_cast<int>(AreaHeight) != h - 2 * Margin;
        else
            rescale = w > h || static_cast<int>(AreaWidth) != w - 2 * Margin;
    }
    CalcArea(true);
    ResetImage(Picture, BackColor);
    ResetImage(&FrameImage, BackColor);
    if (rescale) {
        if (RangeMax == RangeLow)
            ComputeRanges();
        if (ComputeScale())
            Reproject();
        ClearBmpReady();
    }
}

void TXCloud::DrawFrame()
{
    if (!st_->ok)
        return;
    if (FlatMode) {
        PaintFlat();
        return;
    }
    try {
        const int f = frameIndex();
        // Whether the frame is to be projected first; when it is painted through the occupancy
        // mask, each block of offsets is painted as soon as it is projected.
        bool project = !AutoProjection && (!MemorizeFrames || !Projected[f]) &&
                       (!UseBmpFrames || !BmpReady[f]);
        auto paint = [&](TXImage *image, int top, int left) {
            if (project) {
                project = false;
                // A false result means nothing was done, so the whole frame is projected and then
                // painted from its slot.
                if (paintProjecting(f, image, top, left))
                    return;
                ProjectFrame(f);
            }
            int slot = MemorizeFrames ? f : 0;
            if (slot >= slots_)
                slot = 0;
            PaintFrame(image, slot, top, left);
        };
        if (UseBmpFrames && st_->bmpSlots) {
            QImage &bmp = st_->bmp[static_cast<std::size_t>(f)];
            if (!BmpReady[f]) {
                // FrameImage has the size of the area, so it is painted from 0, 0; the area's
                // position is applied when the bitmap is drawn into the picture.
                paint(&FrameImage, 0, 0);
                // FrameImage is reused for the next frame, so each bitmap needs pixels of its own.
                bmp = FrameImage.Bitmap().copy();
                // A null copy of a non-null image means memory ran out. Throwing here leaves
                // BmpReady unset, so the frame is tried again at the next drawing.
                if (bmp.isNull() && !FrameImage.Bitmap().isNull())
                    throw std::bad_alloc();
                BmpReady[f] = 1;
            }
            if (Picture)
                Picture->Draw(AreaLeft, AreaTop, bmp);
        } else if (Picture) {
            paint(Picture, AreaTop, AreaLeft);
        }
        if (project) // nothing painted: the offsets are still brought up to date
            ProjectFrame(f);
    } catch (const std::exception &) {
        ShowEngineError(Vxres::DrawFrameError);
    }
}

void TXCloud::SetAutoProjection(bool on)
{
    if (on == AutoProjection)
        return;
    AutoProjection = on;
    if (!on || !st_->ok)
        return;
    // Automatic projection needs a slot for every frame, so it brings memorising with it.
    if (!MemorizeFrames) {
        SetMemorizeFrames(true);
        if (!MemorizeFrames) { // no memory for the frames: stay without automatic projection
            AutoProjection = false;
            return;
        }
    }
    if (DataLoaded)
        projectAllFrames(true);
}

void TXCloud::SetMemorizeFrames(bool on)
{
    if (on == MemorizeFrames)
        return;
    if (!st_->ok) {
        MemorizeFrames = on;
        return;
    }
    const int slotCount = on ? FrameCount : 1;
    const std::size_t m = static_cast<std::size_t>(PointCount);
    Storage &s = *st_;
    s.slotFrame = -1;
    // The old slots are given back first, so that the memory check counts them as free.
    s.fx.release();
    s.fy.release();
    slots_ = 0;
    bool ok = !on || MemoryAvailable(static_cast<std::uint64_t>(m) * FrameCount * 4);
    if (ok) {
        try {
            s.fx.allocate(m * static_cast<std::size_t>(slotCount));
            s.fy.allocate(m * static_cast<std::size_t>(slotCount));
            slots_ = slotCount;
        } catch (const std::bad_alloc &) {
            ok = false;
        }
    }
    if (!ok) {
        // Keep one slot so that drawing still works, and report the failure.
        s.fx.release();
        s.fy.release();
        s.fx.allocate(m);
        s.fy.allocate(m);
        slots_ = 1;
        MemorizeFrames = false;
        ClearProjected();
        ShowEngineError(Vxres::XCMemAllocError);
        return;
    }
    MemorizeFrames = on;
    slotsChecked_ = on;
    // New slots hold no offsets, so no frame may count as projected. With one slot DrawFrame does
    // not consult these marks.
    if (on)
        ClearProjected();
}

void TXCloud::SetUseBmpFrames(bool on)
{
    if (on == UseBmpFrames)
        return;
    UseBmpFrames = on;
    CalcArea(true); // refuses a set that would not fit (UseBmpFrames is then off again)
    if (!st_->ok)
        return;
    // UseBmpFrames is tested again because CalcArea may have refused; it has then released the
    // bitmaps itself.
    if (on && UseBmpFrames) {
        st_->bmpSlots = true;
        FillImage(Picture, BackColor);
    } else if (!on) {
        releaseBitmaps();
        st_->bmpSlots = false;
    }
    if (DataLoaded)
        DrawFrame();
}

void TXCloud::SetSquareFrames(bool on)
{
    if (on == SquareFrames)
        return;
    SquareFrames = on;
    CalcArea(true);
    ResetImage(&FrameImage, BackColor);
    ClearBmpReady();
    if (on)
        FillImage(Picture, BackColor);
    if (DataLoaded)
        DrawFrame();
}

void TXCloud::SetOffset(int dx, int dy)
{
    if (dx == OffsetX && dy == OffsetY)
        return;
    OffsetX = dx;
    OffsetY = dy;
    // The offset is part of the painted bitmaps but not of the projected offsets, which stay
    // valid.
    ClearBmpReady();
    if (DataLoaded)
        DrawFrame();
}

// Shifts do not carry over between the modes. Unlike the setters above, this one does not redraw,
// so the caller has to call DrawFrame.
void TXCloud::SetFlatMode(bool on)
{
    if (on == FlatMode)
        return;
    FlatMode = on;
    OffsetX = OffsetY = 0;
    ClearBmpReady();
}

} // namespace vx
