/*
 * Pure calculations for the view controls: they take numbers and small structs and return new
 * ones, touching no widget and keeping no state between calls. Zoom levels and axis pairs are
 * converted to control positions, with pairAt undoing pairPosition. A glyph place is passed from
 * placeGlyph through dragGlyph and releaseGlyph or resizeGlyph, its anchor flags recording which
 * edges it follows. The splitter state goes through resizeSplit in the same way, so the caller
 * must store each result for the next call.
 */
#include "view/ViewRules.h"

#include <QFont>
#include <QFontMetrics>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vx {

TZoomControls zoomControlsFor(int k)
{
    TZoomControls c;
    // Subtracting 1 first keeps full tens in the lower decade, since the slider has no 0: 37 gives
    // 30 + 7, 40 gives 30 + 10 and 100 gives 90 + 10.
    c.spin = ((k - 1) / 10) * 10;
    c.slider = k % 10 == 0 ? 10 : k % 10;
    return c;
}

QString zoomLabel(int k)
{
    return QString::number(k) + QStringLiteral("0%");
}

QString chartValueText(double value, int decimals)
{
    const QLocale locale;
    QString s = locale.toString(value, 'f', decimals);
    const QString dp = locale.decimalPoint();
    // Without a decimal point the zeros belong to the number: "10" written with 0 decimals must
    // not become "1".
    if (s.contains(dp)) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(dp))
            s.chop(dp.size());
    }
    // Checked after the trimming, when a tiny negative value such as "-0,000" has shrunk to "-0".
    if (s == locale.negativeSign() + QLatin1Char('0'))
        s = QStringLiteral("0");
    return s;
}

int pairPosition(int n, int first, int second)
{
    const int lo = first < second ? first : second;
    const int hi = first < second ? second : first;
    const int d = n - lo;
    const int last = pairCount(n) - 1;
    // d * (d - 1) / 2 counts the pairs whose first axis is lo or later, so subtracting it from
    // last lands just before (lo, lo + 1). For n = 4 and the pair (1, 3): last = 5, d = 3, 5 - 3 +
    // 2 = 4.
    return last - d * (d - 1) / 2 + (hi - lo);
}

std::pair<int, int> pairAt(int n, int position)
{
    const int last = pairCount(n) - 1;
    // Solves the triangular count backwards: t is the number of pairs in the row holding the
    // position. For n = 4, position 4: the root of 2.25 is 1.5, t = 2, a = 1 and b = 4 - 2 + 1 =
    // 3. The position must not exceed last, or the root is taken of a negative number.
    const int t = int(std::floor(std::sqrt(2.0 * (last - position) + 0.25) + 0.5));
    const int a = n - 1 - t;
    const int d = n - a;
    const int b = position - (last - d * (d - 1) / 2) + a;
    return {a, b};
}

TAngleButtonLayout angleButtonLayout(int rowWidth, int buttonCount)
{
    TAngleButtonLayout l;
    // The remainder is dropped: a row of 310 with 12 buttons gives 25 each and leaves 10 pixels
    // free at the right.
    l.width = buttonCount > 0 ? rowWidth / buttonCount : 0;
    l.windowFont = l.width >= 25;
    if (l.width > 22)
        l.fontSize = 8;
    else if (l.width > 20)
        l.fontSize = 7;
    else
        l.fontSize = 6;
    return l;
}

int fittingPointSize(const QFont &font, const QStringList &captions, int buttonWidth)
{
    constexpr int smallest = 5;
    const int size = font.pointSize();
    if (size <= 0) // a font given in pixels is left as it is
        return size;
    QFont f = font;
    for (int s = size; s > smallest; --s) {
        f.setPointSize(s);
        const QFontMetrics m(f);
        bool fits = true;
        for (const QString &c : captions)
            fits = fits && m.horizontalAdvance(c) <= buttonWidth - 4;
        if (fits)
            return s;
    }
    // The smallest size is returned without measuring, even if a caption is still too wide. A font
    // already below 5 skips the loop and keeps its size.
    return std::min(size, smallest);
}

TGlyphPlace placeGlyph(GlyphPlacement where, int W, int H, int gw, int gh)
{
    TGlyphPlace p;
    const int right = W - gw - GlyphMargin;
    const int bottom = H - gh - GlyphMargin;
    switch (where) {
    case GlyphPlacement::Center:
        p.x = (W - gw) / 2;
        p.y = (H - gh) / 2;
        p.centered = true;
        break;
    case GlyphPlacement::TopLeft:
        break;
    case GlyphPlacement::TopRight:
        p.x = right;
        p.anchorRight = true;
        break;
    case GlyphPlacement::BottomLeft:
        p.y = bottom;
        p.anchorBottom = true;
        break;
    case GlyphPlacement::BottomRight:
        p.x = right;
        p.y = bottom;
        p.anchorRight = true;
        p.anchorBottom = true;
        break;
    }
    return p;
}

namespace {

// One coordinate of a drag: limit first, then the snapping to the two edges.
void dragAxis(int &pos, bool &farAnchor, int size, int glyph)
{
    const int limit = size - glyph - GlyphMargin;
    if (pos < limit) {
        farAnchor = false;
        if (pos <= 1)
            pos = GlyphMargin;
    } else {
        farAnchor = true;
        pos = limit;
    }
    // With size 200 and glyph 40 the limit is 158: positions up to 11 snap to 2, and those from
    // 149 snap to 158. The far edge is tested last, so it wins when the room is so small that both
    // apply.
    if (pos - GlyphMargin < GlyphSnap) {
        pos = GlyphMargin;
        farAnchor = false;
    }
    if (limit - pos < GlyphSnap) {
        pos = limit;
        farAnchor = true;
    }
}

} // namespace

TGlyphPlace dragGlyph(const TGlyphPlace &place, int dx, int dy, int W, int H, int gw, int gh)
{
    TGlyphPlace p = place;
    p.x += dx;
    p.y += dy;
    dragAxis(p.x, p.anchorRight, W, gw);
    dragAxis(p.y, p.anchorBottom, H, gh);
    const int cx = (W - gw) / 2;
    const int cy = (H - gh) / 2;
    // Both axes must be near the centre at once; this overrides any edge snap made above. Away
    // from the centre the old centered flag is left as it was until releaseGlyph settles it.
    if (std::abs(p.x - cx) < GlyphSnap && std::abs(p.y - cy) < GlyphSnap) {
        p.x = cx;
        p.y = cy;
        p.anchorRight = false;
        p.anchorBottom = false;
        p.centered = true;
    }
    return p;
}

TGlyphPlace releaseGlyph(const TGlyphPlace &place, int W, int H, int gw, int gh)
{
    TGlyphPlace p = place;
    if (p.centered && (p.x != (W - gw) / 2 || p.y != (H - gh) / 2))
        p.centered = false;
    return p;
}

TGlyphPlace resizeGlyph(const TGlyphPlace &place, int oldW, int oldH, int W, int H, int gw, int gh)
{
    TGlyphPlace p = place;
    if (p.centered) {
        p.anchorRight = false;
        p.anchorBottom = false;
        p.x = (W - gw) / 2;
        p.y = (H - gh) / 2;
        return p;
    }
    if (p.anchorRight)
        p.x += W - oldW;
    if (p.anchorBottom)
        p.y += H - oldH;
    // A glyph overtaken by the shrinking edge becomes anchored to it, so it moves back out with
    // that edge when the picture grows.
    if (p.x > W - gw - GlyphMargin) {
        p.x = W - gw - GlyphMargin;
        p.anchorRight = true;
    }
    if (p.y > H - gh - GlyphMargin) {
        p.y = H - gh - GlyphMargin;
        p.anchorBottom = true;
    }
    return p;
}

TSplitState resizeSplit(const TSplitState &state, int total, int limit, int remembered, bool grew)
{
    TSplitState s = state;
    if (s.pinned) {
        s.first = limit;
        s.second = total - limit;
        // With limit 200 and remembered 250, growing to 500 leaves 300 for the second side, more
        // than remembered, so it returns to 250 and the first gets 250. The release cannot pin
        // again below, because total - limit > remembered means the first side is above its limit.
        if (grew && s.second > remembered) {
            s.second = remembered;
            s.first = total - remembered;
            s.pinned = false;
        }
    } else {
        s.first = total - s.second;
    }
    if (!s.pinned && s.first < limit) {
        s.pinned = true;
        s.first = limit;
        s.second = total - limit;
    }
    return s;
}

} // namespace vx
