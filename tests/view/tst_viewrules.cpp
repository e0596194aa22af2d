// The arithmetic behind the view controls and the picture layout.
#include "view/ViewRules.h"

#include <QtTest>

using vx::TGlyphPlace;

// Lets a QVariant carry the enum, which is how Qt Test stores the "where" column of
// glyphPlacements_data() and how QFETCH reads it back. It has to stand outside any namespace and
// ahead of the first use.
Q_DECLARE_METATYPE(vx::GlyphPlacement)

class TestViewRules : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs these slots in order. A slot ending in _data is not a test itself: it fills the
    // table for the slot of the same name, which then runs once per row, so the two names must
    // match.
    void zoomControls_data();
    void zoomControls();
    void pairsOfFour();
    void pairInverseForEveryPosition_data();
    void pairInverseForEveryPosition();
    void comboGaps();
    void ortListsShareTheBox();
    void angleButtonFonts_data();
    void angleButtonFonts();
    void glyphPlacements_data();
    void glyphPlacements();
    void glyphDragSnapsToEdges_data();
    void glyphDragSnapsToEdges();
    void glyphCentreSnapAndRelease();
    void glyphAnchorsOnResize();
    void splitPinsAndGivesBack();
};

// A zoom level k counts steps of 10 %, and the controls split it so that k = spin + slider, with
// spin a multiple of ten and slider from 1 to 10, never 0. Full tens therefore stay with the lower
// spin value: 20 is 10 + 10, not 20 + 0, and the spin value first changes at 11.
void TestViewRules::zoomControls_data()
{
    QTest::addColumn<int>("k");
    QTest::addColumn<int>("spin");
    QTest::addColumn<int>("slider");
    QTest::addColumn<QString>("label");
    QTest::newRow("10%") << 1 << 0 << 1 << "10%";
    QTest::newRow("50%") << 5 << 0 << 5 << "50%";
    QTest::newRow("80%") << 8 << 0 << 8 << "80%";
    QTest::newRow("100%") << 10 << 0 << 10 << "100%";
    QTest::newRow("110%") << 11 << 10 << 1 << "110%";
    QTest::newRow("150%") << 15 << 10 << 5 << "150%";
    QTest::newRow("200%") << 20 << 10 << 10 << "200%";
    QTest::newRow("990%") << 99 << 90 << 9 << "990%";
    QTest::newRow("1000%") << 100 << 90 << 10 << "1000%";
}

void TestViewRules::zoomControls()
{
    QFETCH(int, k);
    QFETCH(int, spin);
    QFETCH(int, slider);
    QFETCH(QString, label);
    const vx::TZoomControls c = vx::zoomControlsFor(k);
    QCOMPARE(c.spin, spin);
    QCOMPARE(c.slider, slider);
    // The way back must give the same level, so a zoom survives being written to the two controls
    // and read again.
    QCOMPARE(vx::zoomLevelOf(c.spin, c.slider), k);
    QCOMPARE(vx::zoomLabel(k), label);
}

// Pairs are numbered row by row, the smaller axis first: (0, 1), (0, 2), (0, 3), then (1, 2) and
// so on. Four axes give 4 * 3 / 2 = 6 of them.
void TestViewRules::pairsOfFour()
{
    const QList<std::pair<int, int>> expected = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
    QCOMPARE(vx::pairCount(4), 6);
    for (int p = 0; p < expected.size(); ++p) {
        QCOMPARE(vx::pairAt(4, p), expected[p]);
        QCOMPARE(vx::pairPosition(4, expected[p].first, expected[p].second), p);
        // Either order of the two axes is the same pair.
        QCOMPARE(vx::pairPosition(4, expected[p].second, expected[p].first), p);
    }
}

// Sizes from small to large, since an inverse can be right for a few axes and slip at a row border
// further on; 300 axes already make 44850 positions.
void TestViewRules::pairInverseForEveryPosition_data()
{
    QTest::addColumn<int>("n");
    for (int n : {3, 5, 16, 57, 300})
        QTest::newRow(qPrintable(QStringLiteral("N=%1").arg(n))) << n;
}

void TestViewRules::pairInverseForEveryPosition()
{
    QFETCH(int, n);
    // Lies before every valid pair, so the order check below also holds for the first one, (0, 1).
    std::pair<int, int> prev{-1, -1};
    for (int p = 0; p < vx::pairCount(n); ++p) {
        const auto [a, b] = vx::pairAt(n, p);
        QVERIFY2(a >= 0 && a < b && b < n, qPrintable(QStringLiteral("p=%1").arg(p)));
        QCOMPARE(vx::pairPosition(n, a, b), p);
        // The positions run through the pairs in order: (a, b) comes after the previous pair.
        QVERIFY(prev.first < a || (prev.first == a && prev.second < b));
        prev = {a, b};
    }
    // The walk has to end on the very last pair. A pairCount() that is too small would pass every
    // check inside the loop and be caught only here.
    QCOMPARE(prev, std::make_pair(n - 2, n - 1));
}

// Each axis list omits the axis chosen in the other one, so items before that gap equal their
// parameter and later items are one behind it.
void TestViewRules::comboGaps()
{
    // The first list leaves out the second axis 1: item 1 stands for parameter 2.
    QCOMPARE(vx::comboItemParam(0, 1), 0);
    QCOMPARE(vx::comboItemParam(1, 1), 2);
    QCOMPARE(vx::comboItemParam(2, 1), 3);
    for (int gap = 0; gap < 5; ++gap)
        for (int param = 0; param < 5; ++param) {
            // The omitted parameter has no item in the list, so there is nothing to convert. For
            // the others the round trip must close: with gap 2, parameter 3 is item 2, and item 2
            // is parameter 3 again.
            if (param == gap)
                continue;
            QCOMPARE(vx::comboItemParam(vx::comboParamItem(param, gap), gap), param);
        }
}

void TestViewRules::ortListsShareTheBox()
{
    // Both lists equally wide, the gap between them and the right margin equal to the left.
    for (int box : {300, 301, 330}) {
        // Three gaps of 8 are taken off and the rest is halved. For 330 that is (330 - 24) / 2 =
        // 153 with 8 left on the right; for 301 the half of 277 is cut to 138, and the odd pixel
        // makes the right margin 9.
        const vx::TOrtListsLayout l = vx::ortListsLayout(box, 8);
        QCOMPARE(l.secondLeft - (8 + l.width), 8);
        QVERIFY(box - (l.secondLeft + l.width) >= 8);
        QVERIFY(box - (l.secondLeft + l.width) <= 9);
    }
    QCOMPARE(vx::ortListsLayout(330, 8).width, 153);
}

// Twelve buttons share the row, so the width is row / 12 rounded down. The rows sit on both sides
// of the font changes: width 25 keeps the window font, 24 and 23 take size 8, 22 and 21 size 7,
// and 20 and less size 6.
void TestViewRules::angleButtonFonts_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("windowFont");
    QTest::addColumn<int>("size");
    QTest::newRow("300: window font") << 300 << 25 << true << 0;
    QTest::newRow("299: Arial 8") << 299 << 24 << false << 8;
    QTest::newRow("276: Arial 8") << 276 << 23 << false << 8;
    QTest::newRow("275: Arial 7") << 275 << 22 << false << 7;
    QTest::newRow("252: Arial 7") << 252 << 21 << false << 7;
    QTest::newRow("250: Arial 6") << 250 << 20 << false << 6;
    QTest::newRow("100: Arial 6") << 100 << 8 << false << 6;
}

void TestViewRules::angleButtonFonts()
{
    QFETCH(int, row);
    QFETCH(int, width);
    QFETCH(bool, windowFont);
    QFETCH(int, size);
    const vx::TAngleButtonLayout l = vx::angleButtonLayout(row);
    QCOMPARE(l.width, width);
    QCOMPARE(l.windowFont, windowFont);
    // With the window font the size has no meaning, so the 0 in the first row is only a filler and
    // is not compared.
    if (!windowFont)
        QCOMPARE(l.fontSize, size);
}

// A corner glyph keeps 2 pixels from its edges: 400 - 80 - 2 = 318 across and 300 - 80 - 2 = 218
// down. The centre is half of the free space, 160 and 110. Left and top are the default, so only
// right and bottom have anchor flags.
void TestViewRules::glyphPlacements_data()
{
    QTest::addColumn<vx::GlyphPlacement>("where");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<bool>("right");
    QTest::addColumn<bool>("bottom");
    QTest::addColumn<bool>("centered");
    // Picture 400 x 300, glyph 80 x 80.
    QTest::newRow("centre") << vx::GlyphPlacement::Center << 160 << 110 << false << false << true;
    QTest::newRow("top left") << vx::GlyphPlacement::TopLeft << 2 << 2 << false << false << false;
    QTest::newRow("top right") << vx::GlyphPlacement::TopRight << 318 << 2 << true << false
                               << false;
    QTest::newRow("bottom left") << vx::GlyphPlacement::BottomLeft << 2 << 218 << false << true
                                 << false;
    QTest::newRow("bottom right") << vx::GlyphPlacement::BottomRight << 318 << 218 << true << true
                                  << false;
}

void TestViewRules::glyphPlacements()
{
    QFETCH(vx::GlyphPlacement, where);
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(bool, right);
    QFETCH(bool, bottom);
    QFETCH(bool, centered);
    const TGlyphPlace p = vx::placeGlyph(where, 400, 300, 80, 80);
    QCOMPARE(p.x, x);
    QCOMPARE(p.y, y);
    QCOMPARE(p.anchorRight, right);
    QCOMPARE(p.anchorBottom, bottom);
    QCOMPARE(p.centered, centered);
}

// The snap distance is 9 pixels. Moving by 259 gives x = 309, which is 9 short of 318 and snaps;
// 258 gives 308, 10 short, and stays. On the left, 50 - 39 = 11 is 9 away from the margin of 2.
// Positions past a limit are brought back to it.
void TestViewRules::glyphDragSnapsToEdges_data()
{
    QTest::addColumn<int>("dx");
    QTest::addColumn<int>("dy");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<bool>("right");
    QTest::addColumn<bool>("bottom");
    // From (50, 50) on a 400 x 300 picture with an 80 x 80 glyph (limits 318 and 218).
    QTest::newRow("free move") << 30 << 20 << 80 << 70 << false << false;
    QTest::newRow("9 px from the right edge") << 259 << 0 << 318 << 50 << true << false;
    QTest::newRow("10 px from the right edge") << 258 << 0 << 308 << 50 << false << false;
    QTest::newRow("beyond the right edge") << 500 << 0 << 318 << 50 << true << false;
    QTest::newRow("near the left edge") << -39 << 0 << 2 << 50 << false << false;
    QTest::newRow("beyond the left edge") << -90 << -90 << 2 << 2 << false << false;
    QTest::newRow("near the bottom edge") << 0 << 160 << 50 << 218 << false << true;
    QTest::newRow("bottom right corner") << 400 << 400 << 318 << 218 << true << true;
}

void TestViewRules::glyphDragSnapsToEdges()
{
    QFETCH(int, dx);
    QFETCH(int, dy);
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(bool, right);
    QFETCH(bool, bottom);
    // Only the position is set; the flags keep their defaults, so any anchor in the result comes
    // from the drag.
    TGlyphPlace start;
    start.x = 50;
    start.y = 50;
    const TGlyphPlace p = vx::dragGlyph(start, dx, dy, 400, 300, 80, 80);
    QCOMPARE(p.x, x);
    QCOMPARE(p.y, y);
    QCOMPARE(p.anchorRight, right);
    QCOMPARE(p.anchorBottom, bottom);
    QVERIFY(!p.centered);

    // A glyph snapped to the right edge stays there when the picture grows.
    if (right) {
        // Only the width changes, from 400 to 520, so the right anchor alone decides the new x.
        const TGlyphPlace q = vx::resizeGlyph(p, 400, 300, 520, 300, 80, 80);
        QCOMPARE(q.x, 520 - 80 - 2);
    }
}

// Follows one glyph through a drag to the centre, a resize, a drag away and the release, each step
// working on the place returned by an earlier one.
void TestViewRules::glyphCentreSnapAndRelease()
{
    TGlyphPlace start; // at (2, 2)
    // Centre of a 400 x 300 picture: (160, 110). Within 9 pixels it snaps there.
    TGlyphPlace p = vx::dragGlyph(start, 165 - 2, 101 - 2, 400, 300, 80, 80);
    QCOMPARE(p.x, 160);
    QCOMPARE(p.y, 110);
    QVERIFY(p.centered);
    QVERIFY(!p.anchorRight && !p.anchorBottom);
    QVERIFY(vx::releaseGlyph(p, 400, 300, 80, 80).centered);

    // A centred glyph follows the centre on resize.
    TGlyphPlace r = vx::resizeGlyph(p, 400, 300, 600, 500, 80, 80);
    QCOMPARE(r.x, 260);
    QCOMPARE(r.y, 210);
    QVERIFY(r.centered);

    // Moved 10 pixels away it no longer snaps; released there, the centring is gone.
    TGlyphPlace away = vx::dragGlyph(p, 10, 0, 400, 300, 80, 80);
    QCOMPARE(away.x, 170);
    // While the drag goes on, a glyph that started centred keeps its flag even at x = 170. Only
    // releaseGlyph() compares the place with the centre and drops it.
    QVERIFY(away.centered);
    TGlyphPlace released = vx::releaseGlyph(away, 400, 300, 80, 80);
    QVERIFY(!released.centered);
    TGlyphPlace moved = vx::resizeGlyph(released, 400, 300, 600, 500, 80, 80);
    // No longer centred and without anchors, the glyph keeps its distance to the left and top
    // edges.
    QCOMPARE(moved.x, 170);
    QCOMPARE(moved.y, 110);
}

void TestViewRules::glyphAnchorsOnResize()
{
    // Bottom right keeps its distances to both edges.
    TGlyphPlace br = vx::placeGlyph(vx::GlyphPlacement::BottomRight, 400, 300, 80, 80);
    TGlyphPlace q = vx::resizeGlyph(br, 400, 300, 350, 500, 80, 80);
    QCOMPARE(q.x, 268);
    QCOMPARE(q.y, 418);
    // A left/top glyph stays, unless the picture becomes too small to hold it there.
    TGlyphPlace free;
    free.x = 300;
    free.y = 200;
    TGlyphPlace s = vx::resizeGlyph(free, 400, 300, 500, 400, 80, 80);
    QCOMPARE(s.x, 300);
    QCOMPARE(s.y, 200);
    QVERIFY(!s.anchorRight && !s.anchorBottom);
    // The limits are now 350 - 80 - 2 = 268 and 250 - 80 - 2 = 168. A glyph pushed back to them
    // also gains both anchors, so it counts as sitting at those edges from then on.
    s = vx::resizeGlyph(free, 400, 300, 350, 250, 80, 80);
    QCOMPARE(s.x, 268);
    QCOMPARE(s.y, 168);
    QVERIFY(s.anchorRight && s.anchorBottom);
}

// The calls form a chain, each starting from the state the last one returned, so their order
// matters. In the calls, 200 is the least width of the first side, 338 the width the second side
// returns to, and the last argument is true while widening.
void TestViewRules::splitPinsAndGivesBack()
{
    // Settings side 338 wide; the window narrows and widens again.
    vx::TSplitState s{700, 338, false};
    s = vx::resizeSplit(s, 600, 200, 338, false);
    QCOMPARE(s.first, 262);
    QCOMPARE(s.second, 338);
    QVERIFY(!s.pinned);
    // 450 - 338 would leave the first side only 112, so it is held at 200, the second side gets
    // the remaining 250 and the state becomes pinned.
    s = vx::resizeSplit(s, 450, 200, 338, false);
    QCOMPARE(s.first, 200);
    QCOMPARE(s.second, 250);
    QVERIFY(s.pinned);
    s = vx::resizeSplit(s, 420, 200, 338, false);
    QCOMPARE(s.first, 200);
    QCOMPARE(s.second, 220);
    // Widening: the settings side grows first, until it passes its former width.
    s = vx::resizeSplit(s, 520, 200, 338, true);
    QCOMPARE(s.first, 200);
    QCOMPARE(s.second, 320);
    QVERIFY(s.pinned);
    // 600 - 200 = 400 is more than 338, so the pin ends: the second side stops at 338 and the
    // first takes the remaining 262. At 520 the second side reached only 320 and the pin held.
    s = vx::resizeSplit(s, 600, 200, 338, true);
    QCOMPARE(s.first, 262);
    QCOMPARE(s.second, 338);
    QVERIFY(!s.pinned);
    s = vx::resizeSplit(s, 900, 200, 338, true);
    QCOMPARE(s.first, 562);
    QCOMPARE(s.second, 338);
}

QTEST_APPLESS_MAIN(TestViewRules)
#include "tst_viewrules.moc"
