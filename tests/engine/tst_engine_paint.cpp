// Drawing: point shapes by their pixels, clipping, flat mode, the axes glyph, picture options,
// the hit test of the selection, and the fast painting paths against the exact order painter.
#include "EngineFixture.h"

#include "engine/XMask.h"
#include "engine/XParallel.h"

#include <QSet>
#include <QTest>
#include <cmath>

using namespace vx;
using namespace vxtest;

namespace {
constexpr TColor Back = 0x000000;
constexpr TColor White = 0xFFFFFF;

using Pixels = QSet<QPair<int, int>>;

// The pixels of the image that are not the background, relative to (ox, oy).
Pixels Painted(const TXImage &img, int ox = 0, int oy = 0, TColor back = Back)
{
    Pixels s;
    for (int y = 0; y < img.Bitmap().height(); ++y)
        for (int x = 0; x < img.Bitmap().width(); ++x)
            if (img.Pixel(x, y) != back)
                s.insert({x - ox, y - oy});
    return s;
}

// One object with all values 0, shown at the centre of the 300 x 200 picture: (150, 100).
std::unique_ptr<TXCloud> CentredPoint(Images &im, int pointSize, bool selected)
{
    auto c = MakeCloud(im, 1, 3, pointSize, Back, White);
    c->DataLoaded = true;
    c->SetNormal(0, 0.6f);
    c->SetNormal(1, 0.0f);
    c->SetNormal(2, 0.8f);
    c->Rebuild();
    c->GetPoint(0).SetSelected(selected);
    return c;
}

// A cloud whose objects sit at chosen picture positions through the flat mapping: values
// (x, -y) on the leading axes, two extra objects fixing the ranges so that one data unit is one
// pixel and (0, 0) is the picture's top left corner.
std::unique_ptr<TXCloud> PlacedPoints(Images &im, const QList<QPoint> &at, int pointSize = 0)
{
    const int m = at.size() + 2;
    im.picture.SetSize(410, 210);
    auto c = MakeCloud(im, m, 3, pointSize, Back, White);
    // Ranges 0..400 and -200..0 over a 400 x 200 area: scale 1, origin at the margin.
    c->SetValue(m - 2, 0, 5.0f);
    c->SetValue(m - 2, 1, -5.0f);
    c->SetValue(m - 1, 0, 405.0f);
    c->SetValue(m - 1, 1, -205.0f);
    for (int i = 0; i < at.size(); ++i) {
        c->SetValue(i, 0, float(at[i].x()));
        c->SetValue(i, 1, float(-at[i].y()));
    }
    c->DataLoaded = true;
    c->ComputeRanges();
    c->SetFlatMode(true);
    c->GetPoint(m - 2).SetColor(Back);
    c->GetPoint(m - 1).SetColor(Back);
    return c;
}
} // namespace

class TestPaint : public QObject
{
    Q_OBJECT

private slots:
    void pointShapes_data();
    void pointShapes();
    void coloursAndOrder();
    void clipping_data();
    void clipping();
    void flatTransform_data();
    void flatTransform();
    void flatPicturePlacesByValues();
    void flatGlyphIsAnL();
    void hiddenGlyphIsNotDrawn();
    void hoverMarkIsDotted();
    void rotatingGlyphShowsAllAxes();
    void pictureOptions();
    void pointSizeStaysInItsRange_data();
    void pointSizeStaysInItsRange();
    void selectInRect_data();
    void selectInRect();
    void selectionRedrawRule();
    void flatSelectionUsesFlatPositions();
    void imageCanvas();
    void fastPathsMatchExactOrder_data();
    void fastPathsMatchExactOrder();
};

void TestPaint::pointShapes_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<int>("minRadius2"); // every painted pixel: dx^2+dy^2 within [min, max]
    QTest::addColumn<int>("maxRadius2");
    QTest::addColumn<int>("fullRadius"); // every pixel up to this distance is painted (-1: none)
    QTest::addColumn<int>("count");
    QTest::newRow("size 0: one pixel") << 0 << false << 0 << 0 << 0 << 1;
    QTest::newRow("size 0 selected: 5x5 disc") << 0 << true << 0 << 6 << 2 << 21;
    QTest::newRow("size 2: ring of radius 2") << 2 << false << 3 << 6 << -1 << 12;
    QTest::newRow("size 2 selected: disc of radius 3") << 2 << true << 0 << 12 << 3 << 37;
    QTest::newRow("size 5: ring of radius 5") << 5 << false << 21 << 30 << -1 << 28;
}

void TestPaint::pointShapes()
{
    QFETCH(int, size);
    QFETCH(bool, selected);
    QFETCH(int, minRadius2);
    QFETCH(int, maxRadius2);
    QFETCH(int, fullRadius);
    QFETCH(int, count);
    Images im;
    auto c = CentredPoint(im, size, selected);
    c->DrawFrame();
    QCOMPARE(c->GetPoint(0).FrameX(0), std::int16_t(0));
    const Pixels p = Painted(im.picture, 150, 100);
    QCOMPARE(p.size(), count);
    for (const auto &q : p) {
        const int d2 = q.first * q.first + q.second * q.second;
        QVERIFY2(d2 >= minRadius2 && d2 <= maxRadius2,
                 qPrintable(QStringLiteral("(%1, %2)").arg(q.first).arg(q.second)));
        // Symmetric under reflections and the swap of the axes.
        QVERIFY(p.contains({-q.first, q.second}) && p.contains({q.first, -q.second}));
        QVERIFY(p.contains({q.second, q.first}));
    }
    for (int dy = -fullRadius; dy <= fullRadius; ++dy)
        for (int dx = -fullRadius; dx <= fullRadius; ++dx)
            if (fullRadius >= 0 && dx * dx + dy * dy <= fullRadius * fullRadius)
                QVERIFY(p.contains({dx, dy}));
    // A ring is open in the middle and reaches its radius on both axes.
    if (!selected && size > 0) {
        QVERIFY(!p.contains({0, 0}));
        QVERIFY(p.contains({size, 0}) && p.contains({0, size}));
        QVERIFY(!p.contains({size + 1, 0}));
    }
    if (selected && size == 0) {
        QVERIFY(p.contains({2, 1}) && !p.contains({2, 2}) && !p.contains({3, 0}));
    }
    for (const auto &q : p)
        QCOMPARE(im.picture.Pixel(150 + q.first, 100 + q.second), White);
}

void TestPaint::coloursAndOrder()
{
    Images im;
    auto c = PlacedPoints(im, {QPoint(100, 50), QPoint(100, 50), QPoint(120, 60)});
    c->GetPoint(0).SetColor(0x0000FF);
    c->GetPoint(1).SetColor(0x00FF00);
    c->GetPoint(2).SetColor(0x123456);
    c->DrawFrame();
    // Later objects cover earlier ones; colours are 0x00BBGGRR, the bitmap 0xAARRGGBB.
    QCOMPARE(im.picture.Pixel(100, 50), TColor(0x00FF00));
    QCOMPARE(im.picture.Bitmap().pixel(100, 50), 0xFF00FF00u);
    QCOMPARE(im.picture.Pixel(120, 60), TColor(0x123456));
    QCOMPARE(im.picture.Bitmap().pixel(120, 60), 0xFF563412u);
}

void TestPaint::clipping_data()
{
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("dx"); // offset of the image
    QTest::addColumn<int>("dy");
    QTest::addColumn<int>("visible"); // expected painted pixels
    QTest::newRow("far right") << 300 << 200 << 2 << 100000 << 0 << 0;
    QTest::newRow("far up, selected size") << 300 << 200 << 3 << 0 << -70000 << 0;
    QTest::newRow("on the left edge: half a ring") << 300 << 200 << 2 << -150 << 0 << 7;
    QTest::newRow("top left corner pixel") << 300 << 200 << 0 << -150 << -100 << 1;
    QTest::newRow("just outside the right edge") << 300 << 200 << 0 << 150 << 0 << 0;
    QTest::newRow("ring past the bottom edge") << 300 << 200 << 2 << 0 << 101 << 3;
    QTest::newRow("zero-sized picture") << 0 << 0 << 2 << 0 << 0 << 0;
    QTest::newRow("one pixel picture") << 1 << 1 << 4 << 0 << 0 << 0;
    QTest::newRow("picture smaller than the margins") << 7 << 3 << 3 << 0 << 0 << -1;
}

void TestPaint::clipping()
{
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(int, size);
    QFETCH(int, dx);
    QFETCH(int, dy);
    QFETCH(int, visible);
    Images im;
    im.picture.SetSize(w, h);
    auto c = CentredPoint(im, size, false);
    for (bool flat : {false, true}) {
        c->SetFlatMode(flat);
        c->SetOffset(dx, dy);
        c->DrawFrame();
        QCOMPARE(im.picture.Bitmap().size(), QSize(w, h));
        if (visible >= 0 && !flat)
            QCOMPARE(Painted(im.picture).size(), visible);
    }
    // The same through the off-screen image of bitmap frames and into the glyph (no write may
    // leave its image; the sanitizer build checks that).
    c->SetFlatMode(false);
    c->SetUseBmpFrames(true);
    c->SetSquareFrames(true);
    c->SetOffset(dx + 1, dy);
    c->DrawFrame();
    c->DrawAxes();
}

void TestPaint::flatTransform_data()
{
    QTest::addColumn<float>("zoom");
    QTest::addColumn<float>("scale");
    QTest::newRow("zoom 1") << 1.0f << 2.0f;
    QTest::newRow("zoom 1.5") << 1.5f << 3.0f;
}

// Ort1 values 0..10 and Ort2 values 0..100 in a 410 x 210 picture: 100/200 >= 10/400, so the
// vertical range decides and s = 200/100 times the zoom.
void TestPaint::flatTransform()
{
    QFETCH(float, zoom);
    QFETCH(float, scale);
    Images im;
    im.picture.SetSize(410, 210);
    auto c = MakeCloud(im, 3, 3);
    const float a[] = {0, 10, 5}, b[] = {0, 100, 50};
    for (int i = 0; i < 3; ++i) {
        c->SetValue(i, 0, a[i]);
        c->SetValue(i, 1, b[i]);
        c->SetValue(i, 2, 1000.0f * i);
    }
    c->ComputeRanges();
    c->Zoom = zoom;
    const TXFlatTransform t = c->GetFlatTransform();
    QCOMPARE(t.Scale, scale);
    QCOMPARE(t.CentreA, 5);
    QCOMPARE(t.CentreB, 50);
    // The midpoints of both ranges meet at the centre of the picture less the margins.
    QCOMPARE(t.OffsetX, 205);
    QCOMPARE(t.OffsetY, 105);
    c->SetOffset(7, -3);
    QCOMPARE(c->GetFlatTransform().OffsetX, 212);
    QCOMPARE(c->GetFlatTransform().OffsetY, 102);
}

void TestPaint::flatPicturePlacesByValues()
{
    Images im;
    im.picture.SetSize(410, 210);
    auto c = MakeCloud(im, 3, 3, 0, Back, White);
    const float a[] = {0, 10, 5}, b[] = {0, 100, 50};
    for (int i = 0; i < 3; ++i) {
        c->SetValue(i, 0, a[i]);
        c->SetValue(i, 1, b[i]);
    }
    c->DataLoaded = true;
    c->ComputeRanges();
    c->SetFlatMode(true);
    c->DrawFrame();
    // s = 2: (0,0) at (195, 205), (10,100) at (215, 5), (5,50) at the centre (205, 105).
    QCOMPARE(Painted(im.picture), Pixels({{195, 205}, {215, 5}, {205, 105}}));
    // Ranked, the ranks 0, 2, 1 take the place of the values of parameter 1.
    c->RankParam(1);
    c->SetRanked(1, 1);
    c->ComputeRanges();
    c->DrawFrame();
    const TXFlatTransform t = c->GetFlatTransform();
    QCOMPARE(t.Scale, 40.0f); // ranges 10 and 2: 2/200 < 10/400, the horizontal one decides
    QCOMPARE(t.CentreB, 1);
    // (10, rank 2) at x = 5*40 + 205, y = (1-2)*40 + 105.
    QVERIFY(Painted(im.picture).contains({405, 65}));
}

void TestPaint::flatGlyphIsAnL()
{
    Images im;
    auto c = CentredPoint(im, 0, false);
    c->SetOrt1(2);
    c->SetOrt2(0);
    c->SetFlatMode(true);
    c->DrawAxes();
    const int W = 80, H = 80;
    // The horizontal line on row H-10 from x = 10, the vertical one on column 10 up to y = 10.
    for (int x = 10; x < W - 10; ++x)
        QCOMPARE(im.axis.Pixel(x, H - 10), White);
    for (int y = 11; y <= H - 10; ++y)
        QCOMPARE(im.axis.Pixel(10, y), White);
    // Apart from the lines, only the two labels are drawn: "3" near (W-22, H-24), "1" near
    // (14, 10).
    int labelA = 0, labelB = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            if (im.axis.Pixel(x, y) == Back || y == H - 10 || x == 10)
                continue;
            if (x >= W - 22 && x < W - 10 && y >= H - 24 && y < H - 10)
                ++labelA;
            else if (x >= 14 && x < 26 && y >= 10 && y < 24)
                ++labelB;
            else
                QFAIL(qPrintable(QStringLiteral("stray pixel at (%1, %2)").arg(x).arg(y)));
        }
    QVERIFY(labelA > 0);
    QVERIFY(labelB > 0);
    QCOMPARE(im.axis.Pixel(9, H - 10), Back);
    QCOMPARE(im.axis.Pixel(W - 10, H - 10), Back);
}

void TestPaint::hiddenGlyphIsNotDrawn()
{
    Images im;
    auto c = CentredPoint(im, 0, false);
    im.axis.Bitmap().fill(Qt::red);
    im.axis.SetVisible(false);
    c->DrawAxes();
    QCOMPARE(im.axis.Bitmap().pixel(40, 40), QColor(Qt::red).rgb());
    im.axis.SetVisible(true);
    c->DrawAxes();
    QCOMPARE(im.axis.Pixel(0, 0), Back);
}

void TestPaint::hoverMarkIsDotted()
{
    Images im;
    auto c = CentredPoint(im, 0, false);
    im.axis.SetHoverMark(1);
    c->DrawAxes();
    // The dotted outline (1,1)-(78,78): every other pixel of its top row.
    QCOMPARE(im.axis.Pixel(1, 1), White);
    QCOMPARE(im.axis.Pixel(2, 1), Back);
    QCOMPARE(im.axis.Pixel(3, 1), White);
    QCOMPARE(im.axis.Pixel(79, 1), Back);
    QCOMPARE(im.axis.Pixel(0, 0), Back);
    im.axis.SetHoverMark(0);
    c->DrawAxes();
    QCOMPARE(im.axis.Pixel(1, 1), Back);
    QCOMPARE(im.axis.GetPenStyle(), PenStyle::Solid);
}

void TestPaint::rotatingGlyphShowsAllAxes()
{
    Images im;
    auto c = MakeCloud(im, 2, 6, 0, Back, White);
    SeedRandom(11);
    c->GenerateNormal();
    c->Rebuild();
    c->SetFrame(40);
    c->DrawAxes();
    // Every axis is a ray from the centre; the longest reaches two thirds of the half side.
    int longest = 0;
    for (int j = 0; j < 6; ++j) {
        const int gx = int(c->GlyphX[j]), gy = int(c->GlyphY[j]);
        longest = std::max({longest, std::abs(gx - 40), std::abs(gy - 40)});
        const int mx = (gx + 40) / 2, my = (gy + 40) / 2; // a pixel near the ray's middle
        bool near = false;
        for (int ddy = -1; ddy <= 1; ++ddy)
            for (int ddx = -1; ddx <= 1; ++ddx)
                near = near || im.axis.Pixel(mx + ddx, my + ddy) == White;
        QVERIFY2(near, qPrintable(QString::number(j)));
    }
    QVERIFY2(std::abs(longest - 27) <= 1, qPrintable(QString::number(longest)));
    QCOMPARE(im.axis.Pixel(40, 40), White);
}

void TestPaint::pictureOptions()
{
    Images im;
    auto c = PlacedPoints(im, {QPoint(50, 50), QPoint(60, 50)}, 0);
    c->GetPoint(1).SetGroupId(0);
    c->GetPoint(1).SetColor(0x0000FF);
    c->DrawFrame();
    const long long paints = c->PaintCount;
    c->SetPicOptions(c->PointColor, c->BackColor, c->PointSize);
    QCOMPARE(c->PaintCount, paints);

    c->SetPicOptions(0x00FF00, 0x404040, -2);
    QCOMPARE(c->PointSize, 0);
    QCOMPARE(c->GetPoint(0).Color(), TColor(0x00FF00));
    QCOMPARE(c->GetPoint(1).Color(), TColor(0x0000FF));
    QCOMPARE(im.picture.Pixel(50, 50), TColor(0x00FF00));
    QCOMPARE(im.picture.Pixel(60, 50), TColor(0x0000FF));
    QCOMPARE(im.picture.Pixel(0, 0), TColor(0x404040));
    QCOMPARE(im.axis.Pixel(0, 0), TColor(0x404040));
    QCOMPARE(im.axis.PenColor(), TColor(0x00FF00));
    QCOMPARE(c->PaintCount, paints + 1);
}

void TestPaint::pointSizeStaysInItsRange_data()
{
    // Sizes as a settings store or a project file may hold them; drawn within 0..100.
    QTest::addColumn<int>("given");
    QTest::addColumn<int>("drawn");
    QTest::newRow("negative") << -3 << 0;
    QTest::newRow("zero") << 0 << 0;
    QTest::newRow("largest offered") << 10 << 10;
    QTest::newRow("largest drawn") << 100 << 100;
    QTest::newRow("one above") << 101 << 100;
    QTest::newRow("huge") << 30000 << 100;
}

void TestPaint::pointSizeStaysInItsRange()
{
    QFETCH(int, given);
    QFETCH(int, drawn);
    Images im;
    auto made = PlacedPoints(im, {QPoint(50, 50)}, given);
    QCOMPARE(made->PointSize, drawn);
    made->DrawFrame();
    // A ring of the drawn radius around the point, nothing beyond it.
    if (drawn > 0) {
        QCOMPARE(im.picture.Pixel(50 + drawn, 50), White);
        QCOMPARE(im.picture.Pixel(50 + drawn + 1, 50), Back);
    }
    auto set = PlacedPoints(im, {QPoint(50, 50)}, 2);
    set->SetPicOptions(set->PointColor, set->BackColor, given);
    QCOMPARE(set->PointSize, drawn);
}

namespace {
struct List : TSelectionList {
    QList<int> items;
    int clears = 0;
    int done = 0;
    void Clear() override
    {
        items.clear();
        ++clears;
    }
    void AddChecked(int object) override { items.append(object); }
    void Done() override { ++done; }
};
} // namespace

void TestPaint::selectInRect_data()
{
    QTest::addColumn<QRect>("band"); // left, top, right, bottom as x, y, x2, y2 of the QRect
    QTest::addColumn<QList<int>>("hits");
    // Objects at (100,100), (110,100), (120,120), (300,50).
    QTest::newRow("around the first two")
        << QRect(QPoint(95, 95), QPoint(115, 105)) << QList<int>{0, 1};
    QTest::newRow("on the border is not inside")
        << QRect(QPoint(100, 95), QPoint(110, 105)) << QList<int>{};
    QTest::newRow("one pixel inside the border")
        << QRect(QPoint(99, 99), QPoint(101, 101)) << QList<int>{0};
    QTest::newRow("empty click") << QRect(QPoint(100, 100), QPoint(100, 100)) << QList<int>{};
    QTest::newRow("everything") << QRect(QPoint(0, 0), QPoint(409, 209)) << QList<int>{0, 1, 2, 3};
}

void TestPaint::selectInRect()
{
    QFETCH(QRect, band);
    QFETCH(QList<int>, hits);
    Images im;
    auto c =
        PlacedPoints(im, {QPoint(100, 100), QPoint(110, 100), QPoint(120, 120), QPoint(300, 50)});
    c->SetFlatMode(false);
    c->SetFlatMode(true);
    c->GetPoint(1).SetName(QStringLiteral("Альфа"));
    c->GetPoint(3).SetGroupId(2);
    c->GetPoint(2).SetSelected(1);
    c->Listed[2] = 1;
    List list;
    bool grouped = true;
    const TXRect r{band.left(), band.top(), band.right(), band.bottom()};
    // The two range-fixing objects sit on the picture's edges (5,5) and (405,205).
    QList<int> expected = hits;
    if (hits.size() == 4)
        expected << 4 << 5;
    const int n = c->SelectInRect(r, &list, &grouped);
    QCOMPARE(n, int(expected.size()));
    QCOMPARE(list.clears, 1);
    QCOMPARE(list.done, 1);
    // The hits are listed in cloud order.
    QCOMPARE(list.items, expected);
    QCOMPARE(grouped, expected.contains(3));
    for (int i = 0; i < c->PointCount; ++i) {
        QCOMPARE(bool(c->GetPoint(i).Selected()), expected.contains(i));
        QCOMPARE(bool(c->Listed[i]), expected.contains(i));
    }
}

void TestPaint::selectionRedrawRule()
{
    Images im;
    auto c = CentredPoint(im, 0, false);
    previousSelectionCount = 0;
    const TXRect around{140, 90, 160, 110}, empty{10, 10, 10, 10};
    long long paints = c->PaintCount;
    QCOMPARE(c->SelectInRect(empty, nullptr, nullptr), 0);
    QCOMPARE(c->PaintCount, paints); // nothing hit before, nothing now: no redraw
    QCOMPARE(c->SelectInRect(around, nullptr, nullptr), 1);
    QCOMPARE(c->PaintCount, ++paints);
    QCOMPARE(Painted(im.picture, 150, 100).size(), 21); // drawn as a selected disc
    QCOMPARE(c->SelectInRect(empty, nullptr, nullptr), 0);
    QCOMPARE(c->PaintCount, ++paints); // the previous hit is erased
    QCOMPARE(Painted(im.picture, 150, 100).size(), 1);
    QCOMPARE(c->SelectInRect(empty, nullptr, nullptr), 0);
    QCOMPARE(c->PaintCount, paints);

    // The hit test follows the frame shown and the image's offset.
    c->SetOffset(100, 0);
    QCOMPARE(c->SelectInRect(around, nullptr, nullptr), 0);
    QCOMPARE(c->SelectInRect({240, 90, 260, 110}, nullptr, nullptr), 1);
}

void TestPaint::flatSelectionUsesFlatPositions()
{
    Images im;
    auto c = PlacedPoints(im, {QPoint(30, 40), QPoint(200, 100)});
    QCOMPARE(c->SelectInRect({25, 35, 35, 45}, nullptr, nullptr), 1);
    QCOMPARE(c->GetPoint(0).Selected(), std::uint8_t(1));
    QCOMPARE(c->SelectInRect({195, 95, 205, 105}, nullptr, nullptr), 1);
    QCOMPARE(c->GetPoint(1).Selected(), std::uint8_t(1));
    QCOMPARE(c->GetPoint(0).Selected(), std::uint8_t(0));
}

void TestPaint::imageCanvas()
{
    TXImage img(20, 10);
    FillImage(&img, 0x112233);
    QCOMPARE(img.Pixel(19, 9), TColor(0x112233));
    // The control may be larger than its bitmap until the next ResetImage.
    img.SetSize(30, 12);
    QCOMPARE(img.Bitmap().size(), QSize(20, 10));
    FillImage(&img, 0x000001);
    ResetImage(&img, 0x445566);
    QCOMPARE(img.Bitmap().size(), QSize(30, 12));
    QCOMPARE(img.Pixel(29, 11), TColor(0x445566));

    // The inverting dotted rectangle of the rubber band restores the picture when drawn twice.
    img.SetPixel(5, 3, 0xABCDEF);
    const QImage before = img.Bitmap().copy();
    img.SetPenColor(0x808080);
    img.SetPenStyle(PenStyle::Dot);
    img.SetPenMode(PenMode::NotXor);
    img.SetBrushStyle(BrushStyle::Clear);
    img.Rectangle(2, 1, 40, 9);
    QVERIFY(img.Bitmap() != before);
    img.Rectangle(2, 1, 40, 9);
    QCOMPARE(img.Bitmap(), before);

    // Lines stop short of their end point and are clipped.
    img.SetPenMode(PenMode::Copy);
    img.SetPenStyle(PenStyle::Solid);
    img.SetPenColor(0xFFFFFF);
    img.MoveTo(-5, 0);
    img.LineTo(4, 0);
    QCOMPARE(img.Pixel(3, 0), TColor(0xFFFFFF));
    QCOMPARE(img.Pixel(4, 0), TColor(0x445566));
    // Far-away end points draw the visible part at once.
    img.MoveTo(-1000000000, 5);
    img.LineTo(1000000000, 5);
    for (int x = 0; x < 30; ++x)
        QCOMPARE(img.Pixel(x, 5), TColor(0xFFFFFF));
    img.SetPenColor(0x000080);
    img.SetBrushStyle(BrushStyle::Clear);
    img.Rectangle(-2000000000, 2, 2000000000, 2000000000);
    QCOMPARE(img.Pixel(17, 2), TColor(0x000080));
    QCOMPARE(img.Pixel(0, 7), TColor(0x445566)); // the left edge lies outside
    TXImage empty;
    FillImage(&empty, 0);
    empty.MoveTo(0, 0);
    empty.LineTo(10, 10);
    empty.TextOut(0, 0, QStringLiteral("1"));
    empty.Ellipse(0, 0, 5, 5);
    QVERIFY(empty.Bitmap().isNull());
}

// Every way of painting gives the picture the exact order painter gives: the occupancy mask
// (one colour, none selected), the same on several threads, and the exact order path itself
// (groups, selection) on one or several threads. The cloud is dense enough that shapes overlap,
// its colours make the order visible where it matters, and the offsets push shapes across every
// edge of the picture.
void TestPaint::fastPathsMatchExactOrder_data()
{
    QTest::addColumn<int>("size");
    // "flat"; "turning" (each frame projected when shown, painted as it is projected);
    // "memorised" (frames projected beforehand); "bitmaps" (painted into bitmap frames)
    QTest::addColumn<QString>("frames");
    QTest::addColumn<QString>("marks"); // "none", "groups", "selected", "one group colour"
    QTest::addColumn<bool>("masked");   // the occupancy mask is expected to paint
    const QStringList marks = {"none", "groups", "selected", "one group colour"};
    // Every small size, and the largest shapes the mask paints and the first it leaves to the
    // exact order painter.
    QList<int> sizes;
    for (int size = 0; size <= 10; ++size)
        sizes << size;
    sizes << 28 << detail::MaxMaskRadius << detail::MaxMaskRadius + 1;
    for (int size : sizes)
        for (const char *frames : {"turning", "memorised", "bitmaps", "flat"})
            for (const QString &m : marks)
                QTest::addRow("size %d %s %s", size, frames, qPrintable(m))
                    << size << QString::fromLatin1(frames) << m
                    << ((m == "none" || m == "one group colour") &&
                        size <= detail::MaxMaskRadius);
}

void TestPaint::fastPathsMatchExactOrder()
{
    QFETCH(int, size);
    QFETCH(QString, frames);
    QFETCH(QString, marks);
    QFETCH(bool, masked);
    Images im;
    im.picture.SetSize(173, 131); // rows not a multiple of 8 pixels
    const int m = 900;
    auto c = MakeCloud(im, m, 4, size, 0x102030, 0xF0E0D0);
    SeedRandom(77);
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < 4; ++j) // a dense core and a thin halo well beyond the picture
            c->SetValue(i, j, float(RandomBelow(1000)) * (i % 7 == 0 ? 0.004f : 0.001f));
    c->DataLoaded = true;
    const bool memorised = frames == "memorised";
    c->SetAutoProjection(memorised);
    c->SetMemorizeFrames(memorised);
    c->SetUseBmpFrames(frames == "bitmaps");
    c->GenerateNormal();
    c->Rebuild();
    c->SetFlatMode(frames == "flat");
    if (marks == "groups") {
        for (int i = 0; i < m; i += 3)
            c->GetPoint(i).SetColor(TColor(0x00FF00 + i));
    } else if (marks == "selected") {
        for (int i = 0; i < m; i += 5)
            c->GetPoint(i).SetSelected(1);
    } else if (marks == "one group colour") {
        for (int i = 0; i < m; ++i)
            c->GetPoint(i).SetColor(0x3366FF);
    }
    const struct {
        int dx, dy, frame;
    } views[] = {{0, 0, 0}, {80, 60, 37}, {-85, -64, 211}, {-3, 70, 359}};
    for (const auto &v : views) {
        c->SetFrame(v.frame);
        c->SetOffset(v.dx, v.dy);
        c->ForceExactOrder = true;
        SetEngineThreads(1);
        c->ClearBmpReady();
        im.picture.Bitmap().fill(0xFF00FF);
        c->DrawFrame();
        const QImage exact = im.picture.Bitmap().copy();
        c->ForceExactOrder = false;
        for (int threads : {1, 3}) {
            SetEngineThreads(threads);
            SetParallelThreshold(threads > 1 ? 1 : 0);
            const long long maskedBefore = c->MaskPaintCount;
            const long long projectedBefore = c->ProjectionCount;
            c->ClearBmpReady(); // paint the bitmap frame again
            im.picture.Bitmap().fill(0xFF00FF); // nothing of the previous picture may remain
            c->DrawFrame();
            QCOMPARE(c->ProjectionCount - projectedBefore,
                     frames == "turning" || frames == "bitmaps" ? 1LL : 0LL);
            QCOMPARE(c->MaskPaintCount - maskedBefore, masked ? 1LL : 0LL);
            const QImage &got = im.picture.Bitmap();
            QCOMPARE(got.size(), exact.size());
            for (int y = 0; y < got.height(); ++y)
                for (int x = 0; x < got.width(); ++x)
                    if (got.pixel(x, y) != exact.pixel(x, y))
                        QFAIL(qPrintable(QStringLiteral("threads %1, offset (%2, %3), frame %4: "
                                                        "pixel (%5, %6) is %7, not %8")
                                             .arg(threads)
                                             .arg(v.dx)
                                             .arg(v.dy)
                                             .arg(v.frame)
                                             .arg(x)
                                             .arg(y)
                                             .arg(got.pixel(x, y), 0, 16)
                                             .arg(exact.pixel(x, y), 0, 16)));
        }
    }
    SetEngineThreads(0);
    SetParallelThreshold(0);
    // The picture shows something in every case: the test is not comparing two blank images.
    QVERIFY(Painted(im.picture, 0, 0, 0x102030).size() > 50);
}

QTEST_MAIN(TestPaint)
#include "tst_engine_paint.moc"
