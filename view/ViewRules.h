// The arithmetic of the view controls and the picture layout, kept apart from the widgets so
// that every rule the user feels (zoom split, pair enumeration, list gaps, glyph snapping,
// button fonts, panel pinning) can be checked on its own.
#pragma once

#include <QString>
#include <QStringList>
#include <utility>

class QFont;

namespace vx {

// --- Zoom: level k in 1..100 (Zoom = k * 0.1) split over the tens box and the units slider.
inline constexpr int ZoomMinLevel = 1;
inline constexpr int ZoomMaxLevel = 100;

struct TZoomControls {
    int spin;   // tens: 0..90 in steps of 10
    int slider; // units: 1..10
};

// The control values that show level k.
TZoomControls zoomControlsFor(int k);
// The level the controls stand for.
inline int zoomLevelOf(int spin, int slider)
{
    return spin + slider;
}
// The label under the zoom controls: k followed by "0%" (k = 10 reads "100%").
QString zoomLabel(int k);

// --- Charts of the normal: a value written on its bar with up to `decimals` decimals in the
// user's number format, trailing zeros and a negative zero dropped ("0,423", "-0,2", "1").
QString chartValueText(double value, int decimals = 3);

// --- Leading axes: unordered pairs (a, b), a < b, enumerated (0,1), (0,2), ..., (N-2,N-1).

// Number of pairs of n parameters.
inline int pairCount(int n)
{
    return n * (n - 1) / 2;
}
// Position of the pair of two different axes (in either order) on the pair scroll bar.
int pairPosition(int n, int first, int second);
// The pair (a, b), a < b, at a position of the pair scroll bar.
std::pair<int, int> pairAt(int n, int position);

// A combo box lists every parameter but one (the gap): the parameter an item stands for...
inline int comboItemParam(int item, int gap)
{
    return item < gap ? item : item + 1;
}
// ...and the item that stands for a parameter (never the gap itself).
inline int comboParamItem(int param, int gap)
{
    return param > gap ? param - 1 : param;
}

// Layout of the two lists of the leading axes sharing their group box: the first list stands
// at left; each list gets the returned width, the second starts at the returned x.
struct TOrtListsLayout {
    int width;
    int secondLeft;
};
inline TOrtListsLayout ortListsLayout(int boxWidth, int left)
{
    const int w = (boxWidth - left) / 2 - left;
    return {w, w + 2 * left};
}

// --- Direction: twelve directions 15 degrees apart.
inline constexpr int AngleCount = 12;
inline int gammaOfIndex(int index)
{
    return 15 * index;
}
// The needle gauge shows 180 - 15 * index.
inline int gaugeValueOfIndex(int index)
{
    return 180 - 15 * index;
}

// --- Direction buttons sharing their row.
struct TAngleButtonLayout {
    int width;       // each button's width, edge to edge from left 0
    bool windowFont; // the window's font; otherwise Arial at fontSize
    int fontSize;    // Arial size when not windowFont
};
TAngleButtonLayout angleButtonLayout(int rowWidth, int buttonCount = AngleCount);
// The point size at which the buttons show their captions: the font's own size when every
// caption fits a button of the given width with two pixels to spare on each side, else the largest
// smaller size (down to 5) that fits. The sizes of the rule above suit narrow faces; a wider
// window font or a stand-in for Arial is taken down a size or two instead of crowding.
int fittingPointSize(const QFont &font, const QStringList &captions, int buttonWidth);

// --- The axes glyph on the picture.
inline constexpr int GlyphMargin = 2;
inline constexpr int GlyphSnap = 10;

struct TGlyphPlace {
    int x = GlyphMargin;
    int y = GlyphMargin;
    bool anchorRight = false;  // keeps its distance to the right edge on resize
    bool anchorBottom = false; // keeps its distance to the bottom edge on resize
    bool centered = false;     // stands centred and stays centred on resize
};

enum class GlyphPlacement { Center, TopLeft, TopRight, BottomLeft, BottomRight };

// The glyph (gw x gh) placed on a picture of W x H by one of the placement commands.
TGlyphPlace placeGlyph(GlyphPlacement where, int W, int H, int gw, int gh);
// One step of a drag: the glyph, now at place, moved by (dx, dy) on a picture of W x H.
TGlyphPlace dragGlyph(const TGlyphPlace &place, int dx, int dy, int W, int H, int gw, int gh);
// The button released after a drag: the centring holds only if the glyph stands at the centre.
TGlyphPlace releaseGlyph(const TGlyphPlace &place, int W, int H, int gw, int gh);
// The picture resized from oldW x oldH to W x H: anchors move the glyph, then it is kept inside.
TGlyphPlace resizeGlyph(const TGlyphPlace &place, int oldW, int oldH, int W, int H, int gw, int gh);

// --- Panels: the picture side keeps at least its limit, the settings side gives way.
inline constexpr int PictureMinWidth = 200;  // left side of the main splitter
inline constexpr int PictureMinHeight = 155; // upper side of the chart splitter
inline constexpr int ChartMinHeight = 80;    // lower side of the chart splitter

// State of one splitter between the picture side (first) and the other side (second).
struct TSplitState {
    int first = 0;       // size of the picture side
    int second = 0;      // size of the other side
    bool pinned = false; // the picture side is held at its limit, the other side takes the rest
};

// The splitter's available length changed to total (handle excluded). Unpinned, the second side
// keeps its size and the first takes the rest; when the first would fall below limit, it is
// pinned at limit. Pinned, the second takes the rest; once the length grew and the second is
// wider than remembered, it gets remembered back and the pin is released.
TSplitState resizeSplit(const TSplitState &state, int total, int limit, int remembered, bool grew);

} // namespace vx
