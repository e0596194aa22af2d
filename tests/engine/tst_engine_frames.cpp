// Frames and caches: ranges, scale, drawing area, projection, and what each change recomputes.
#include "EngineFixture.h"
#include "support/MachineMemory.h"

#include "engine/XParallel.h"

#include <QTest>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using namespace vx;
using namespace vxtest;

namespace {
// Fills a cloud with random values in -range..range (with repeats) and ranks every parameter.
void FillRandom(TXCloud &c, std::uint32_t seed, float range)
{
    // The fixed seed makes a failing run repeatable. The draw 0..20000 is shifted and divided, so
    // 0 gives -range, 10000 gives 0 and 20000 gives +range.
    SeedRandom(seed);
    for (int i = 0; i < c.PointCount; ++i)
        for (int j = 0; j < c.ParamCount; ++j)
            c.SetValue(i, j, (RandomBelow(20001) - 10000) / 10000.0f * range);
    // Ranks are prepared for every parameter here, but they count only for those a test later
    // switches with SetRanked.
    for (int j = 0; j < c.ParamCount; ++j)
        c.RankParam(j);
    // Set last, once values and ranks are in place: with this flag on, switching on automatic
    // projection projects frames at once.
    c.DataLoaded = true;
}

std::int16_t Sat(int v)
{
    // Clamps before the cast, since a bare cast would wrap: 40000 would become -25536 on the
    // opposite side of the picture, while here it becomes 32767.
    return std::int16_t(v < -32768 ? -32768 : (v > 32767 ? 32767 : v));
}

// Offsets of frame k computed object by object and parameter by parameter.
void PlainProjection(const TXCloud &c, int k, std::vector<std::int16_t> &fx,
                     std::vector<std::int16_t> &fy)
{
    // The reference the engine is compared with value for value, so the arithmetic matters: sums
    // are kept in float and parameters are added in index order. Another order or wider sums could
    // round differently and move an offset by a pixel.
    const int m = c.PointCount;
    std::vector<float> X(m, 0.0f), Y(m, 0.0f);
    float cx = 0, cy = 0;
    for (int j = 0; j < c.ParamCount; ++j) {
        // The directions are stored parameter by parameter, with FrameCount entries for each;
        // frame k of parameter j is at j * FrameCount + k.
        const float u = c.FrameU[j * FrameCount + k], w = c.FrameV[j * FrameCount + k];
        for (int i = 0; i < m; ++i) {
            const float v = c.GetRanked(j) ? float(c.GetRank(i, j)) : c.GetValue(i, j);
            X[i] += v * u;
            Y[i] += v * w;
        }
        // The projected centre of the ranges is added up in double but rounded back to float after
        // each parameter, so it picks up a rounding step per parameter.
        cx = float(double(cx) + double(c.ParamMid[j]) * u);
        cy = float(double(cy) + double(c.ParamMid[j]) * w);
    }
    fx.resize(m);
    fy.resize(m);
    for (int i = 0; i < m; ++i) {
        // The centre is subtracted before scaling, so an object in the middle of every range lands
        // on offset 0.
        const float tx = (X[i] - cx) * c.Scale;
        const float ty = (Y[i] - cy) * c.Scale;
        fx[i] = Sat(RoundToInt(tx));
        // Picture rows grow downwards, hence the minus. It is applied after rounding and before
        // clamping: a rounded 40000 becomes -40000 and then -32768, whereas clamping first would
        // give -32767.
        fy[i] = Sat(-RoundToInt(ty));
    }
}

// A loaded cloud of m objects and n random parameters, rebuilt with the given switches.
std::unique_ptr<TXCloud> Loaded(Images &im, int m, int n, bool autoProj, bool memo, bool bmp)
{
    // The switches are set while no data is loaded, so they project nothing themselves. With
    // autoProj the 360 projections then come from Rebuild alone, which is the starting count the
    // tests rely on.
    auto c = MakeCloud(im, m, n, 1);
    c->SetAutoProjection(autoProj);
    c->SetMemorizeFrames(memo);
    c->SetUseBmpFrames(bmp);
    FillRandom(*c, 99, 50.0f);
    // Reseeded so that the normal does not depend on how many random numbers the data used up.
    SeedRandom(5);
    c->GenerateNormal();
    c->Rebuild();
    return c;
}
} // namespace

// Qt Test runs each slot once, or once per row where a slot of the same name ending in _data fills
// a table. Every test builds its own images and cloud; what carries over between them is global:
// the random generator, the thread count and the parallel threshold.
class TestFrames : public QObject
{
    Q_OBJECT

private slots:
    void rangesAndScale_data();
    void rangesAndScale();
    void rangesUseRanksOfRankedParameters();
    void rangesOfLongColumns_data();
    void rangesOfLongColumns();
    void calcArea_data();
    void calcArea();
    void squareFramesResize();
    void projectFrameMatchesPlainLoop_data();
    void projectFrameMatchesPlainLoop();
    void turnProjectedOnThreadsAsOnOne();
    void constructionSwitchesProjectOnRebuildOnly();
    void withoutMemorisingEveryShowProjects();
    void memorisedFramesProjectOnFirstShow();
    void bitmapFramesCopyOnSecondShow();
    void autoProjectionBeforeAndAfterLoading();
    void zoomRecomputesOnlyOnChange();
    void normalKeepsComputedRanges();
    void changesThatClearBitmaps_data();
    void changesThatClearBitmaps();
    void bitmapFramesNeedTheirMemory_data();
    void bitmapFramesNeedTheirMemory();
};

void TestFrames::rangesAndScale_data()
{
    // Values of parameter 0 and parameter 1 (three objects each) and the ranges they give.
    QTest::addColumn<QList<float>>("a");
    QTest::addColumn<QList<float>>("b");
    QTest::addColumn<float>("rangeMax");
    QTest::addColumn<float>("rangeLow");
    QTest::addColumn<float>("scale"); // at zoom 1.5 in a 190-pixel area
    // The larger minimum (1000) as the low end would give r = 1 and a scale that throws the
    // first parameter's 0..1 far off the picture.
    QTest::newRow("minima differ") << QList<float>{0.0f, 1.0f, 0.5f}
                                   << QList<float>{1000.0f, 1001.0f, 1000.25f} << 1001.0f << 0.0f
                                   << float(190.0 / 1001.0 * 1.5);
    // The same two columns swapped, so a low end taken simply from the first or the last parameter
    // fails in one of the two rows.
    QTest::newRow("larger minimum first") << QList<float>{1000.0f, 1001.0f, 1000.25f}
                                          << QList<float>{0.0f, 1.0f, 0.5f} << 1001.0f << 0.0f
                                          << float(190.0 / 1001.0 * 1.5);
    // The spread runs from -5 to 3, which is 8, so the scale is 190 / 8 * 1.5 = 35.625.
    QTest::newRow("negative values") << QList<float>{-5.0f, -1.0f, -2.0f}
                                     << QList<float>{2.0f, 3.0f, 2.5f} << 3.0f << -5.0f
                                     << float(190.0 / 8.0 * 1.5);
    // Each parameter constant, but not equal to each other: that is spread.
    QTest::newRow("constant parameters") << QList<float>{3.0f, 3.0f, 3.0f}
                                         << QList<float>{7.0f, 7.0f, 7.0f} << 7.0f << 3.0f
                                         << float(190.0 / 4.0 * 1.5);
    // Every value equal: data without spread, the scale before zoom is 1.
    QTest::newRow("every value equal") << QList<float>{7.0f, 7.0f, 7.0f}
                                       << QList<float>{7.0f, 7.0f, 7.0f} << 7.0f << 7.0f << 1.5f;
}

void TestFrames::rangesAndScale()
{
    QFETCH(QList<float>, a);
    QFETCH(QList<float>, b);
    QFETCH(float, rangeMax);
    QFETCH(float, rangeLow);
    QFETCH(float, scale);
    Images im;
    auto c = MakeCloud(im, 3, 2);
    for (int i = 0; i < 3; ++i) {
        c->SetValue(i, 0, a[i]);
        c->SetValue(i, 1, b[i]);
    }
    // Fills the limits of each parameter and the common RangeLow and RangeMax over all of them;
    // ComputeScale below works from these, so the order of the two calls matters.
    c->ComputeRanges();
    QCOMPARE(c->RangeMax, rangeMax);
    QCOMPARE(c->RangeLow, rangeLow);
    // The middle belongs to the parameter, not to the common range: in the first row it is (1 + 0)
    // * 0.5 = 0.5, although the common range ends at 1001.
    QCOMPARE(c->ParamMid[0], (*std::max_element(a.begin(), a.end()) +
                              *std::min_element(a.begin(), a.end())) * 0.5f);
    // The smaller area side in pixels per data unit, times the zoom; true only on a change.
    c->Zoom = 1.5f;
    QVERIFY(c->ComputeScale());
    QCOMPARE(c->Scale, scale);
    // Nothing changed since the last call, so it reports false; callers can use this to keep
    // projections and bitmaps.
    QVERIFY(!c->ComputeScale());
}

void TestFrames::rangesUseRanksOfRankedParameters()
{
    Images im;
    auto c = MakeCloud(im, 4, 3);
    // Equal values share a rank, so 3, 5, 5, 900 give the ranks 0, 1, 1, 2 and the largest is 2.
    // Separate ranks for the two fives would give 3, and raw values 900.
    const float v[] = {5, 3, 5, 900};
    for (int i = 0; i < 4; ++i)
        c->SetValue(i, 2, v[i]);
    // RankParam works out the ranks and SetRanked makes the parameter use them; ComputeRanges must
    // come after both.
    c->RankParam(2);
    c->SetRanked(2, 1);
    c->ComputeRanges();
    QCOMPARE(c->ParamMax[2], 2.0f);
    QCOMPARE(c->ParamMin[2], 0.0f);
    QCOMPARE(c->ParamMid[2], 1.0f);
}

// A parameter's largest and smallest value are those of one pass over its values in order by
// "greater" and "smaller" from the first value: a NaN first spreads, a later NaN is passed over,
// and of two equal zeros the first one met stays; the same for every length and wherever the
// special value stands (the columns are taken several values at a time).
void TestFrames::rangesOfLongColumns_data()
{
    QTest::addColumn<int>("m");
    QTest::addColumn<QString>("special"); // what stands where
    QTest::addColumn<bool>("ranked");
    // Lengths at a multiple of eight (16, 24), one past it (9, 17, 25), very short ones, and 1003,
    // which leaves three over. A loop that takes values in groups has its group ends and leftovers
    // tried.
    for (int m : {1, 2, 9, 16, 17, 24, 25, 1003}) {
        QTest::addRow("%d values", m) << m << QString() << false;
        QTest::addRow("%d ranks", m) << m << QString() << true;
        QTest::addRow("%d, NaN first", m) << m << QStringLiteral("nan@0") << false;
        // With a single value, "last" and "second" have no place of their own. At two values they
        // are the same place, and both rows still run.
        if (m > 1) {
            QTest::addRow("%d, NaN last", m) << m << QStringLiteral("nan@last") << false;
            QTest::addRow("%d, NaN second", m) << m << QStringLiteral("nan@1") << false;
            QTest::addRow("%d, largest last", m) << m << QStringLiteral("max@last") << false;
            QTest::addRow("%d, zeros, minus first", m) << m << QStringLiteral("-0+0") << false;
            QTest::addRow("%d, zeros, plus first", m) << m << QStringLiteral("+0-0") << false;
        }
    }
}

void TestFrames::rangesOfLongColumns()
{
    QFETCH(int, m);
    QFETCH(QString, special);
    QFETCH(bool, ranked);
    Images im;
    auto c = MakeCloud(im, m, 2);
    SeedRandom(std::uint32_t(m));
    std::vector<float> v(static_cast<std::size_t>(m));
    // Gives -300 to 699.5 in steps of one half, so both signs occur, repeats are common in the
    // long column, and the 1e6 used below is beyond all of them.
    for (float &x : v)
        x = float(RandomBelow(2000)) * 0.5f - 300.0f;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // "nan@0" also ends in 0, so it must be matched before the branch for the zeros. In that
    // branch "-0+0" puts -0 first and +0 everywhere else, and "+0-0" the reverse.
    if (special == "nan@0")
        v[0] = nan;
    else if (special == "nan@last")
        v[size_t(m) - 1] = nan;
    else if (special == "nan@1")
        v[1] = nan;
    else if (special == "max@last")
        v[size_t(m) - 1] = 1e6f;
    else if (special.endsWith("0"))
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = (i == 0) == special.startsWith("-") ? -0.0f : 0.0f;
    for (int i = 0; i < m; ++i)
        c->SetValue(i, 1, v[size_t(i)]);
    // For a ranked parameter the expected limits are those of the ranks, so the ranks replace the
    // values before the reference pass.
    if (ranked) {
        c->RankParam(1);
        c->SetRanked(1, 1);
        for (int i = 0; i < m; ++i)
            v[size_t(i)] = float(c->GetRank(i, 1));
    }
    // Strict comparisons give the required rules: any comparison with NaN is false, so a NaN start
    // is never replaced and a later NaN never taken, and since -0 and +0 compare equal, the first
    // one met stays.
    float mx = v[0], mn = v[0];
    for (float x : v) {
        if (x > mx)
            mx = x;
        if (x < mn)
            mn = x;
    }
    c->ComputeRanges();
    // Plain equality will not do: NaN differs from itself, and -0 equals +0. The sign bit tells
    // the zeros apart.
    const auto same = [](float a, float b) {
        return (std::isnan(a) && std::isnan(b)) || (a == b && std::signbit(a) == std::signbit(b));
    };
    QVERIFY2(same(c->ParamMax[1], mx), qPrintable(QString::number(c->ParamMax[1])));
    QVERIFY2(same(c->ParamMin[1], mn), qPrintable(QString::number(c->ParamMin[1])));
}

void TestFrames::calcArea_data()
{
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<bool>("square");
    QTest::addColumn<bool>("bmp");
    QTest::addColumn<QRect>("area");
    // A margin of 5 pixels is left on every side, so 300 x 200 leaves 290 x 190.
    QTest::newRow("plain") << 300 << 200 << false << false << QRect(5, 5, 290, 190);
    QTest::newRow("square wide") << 300 << 200 << true << true << QRect(55, 5, 190, 190);
    // The side is min(190, 291) = 190. The spare 101 rows are split in two, and the half pixel
    // goes to the top: 5 + 50.5 becomes 56.
    QTest::newRow("square tall") << 200 << 301 << true << true << QRect(5, 56, 190, 190);
    // Square frames take effect only together with bitmap frames; without them the area stays the
    // whole picture less its margins.
    QTest::newRow("square without bitmaps") << 300 << 200 << true << false << QRect(5, 5, 290, 190);
    // A picture smaller than its margins gives a negative size, 6 - 10 = -4 and 4 - 10 = -6, which
    // is kept as it is and not raised to zero.
    QTest::newRow("tiny picture") << 6 << 4 << false << false << QRect(5, 5, -4, -6);
}

void TestFrames::calcArea()
{
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(bool, square);
    QFETCH(bool, bmp);
    QFETCH(QRect, area);
    Images im;
    im.picture.SetSize(w, h);
    auto c = MakeCloud(im, 2, 3);
    // Nothing asks for a new area explicitly: the setters themselves must leave it up to date.
    c->SetUseBmpFrames(bmp);
    c->SetSquareFrames(square);
    QCOMPARE(c->AreaLeft, area.left());
    QCOMPARE(c->AreaTop, area.top());
    QCOMPARE(c->AreaWidth, float(area.width()));
    QCOMPARE(c->AreaHeight, float(area.height()));
    // The area may be negative but a bitmap may not, so the frame image is then empty.
    QCOMPARE(c->FrameImage.Bitmap().width(), std::max(0, area.width()));
    QCOMPARE(c->FrameImage.Bitmap().height(), std::max(0, area.height()));
}

void TestFrames::squareFramesResize()
{
    Images im;
    auto c = Loaded(im, 50, 3, true, true, true);
    c->SetSquareFrames(true);
    QCOMPARE(c->AreaLeft, 55);
    QCOMPARE(c->AreaTop, 5);
    QCOMPARE(c->AreaWidth, 190.0f);
    const float scale = c->Scale;
    // Showing frames 0 to 2 makes their bitmaps, which gives the resizes below something to keep
    // or to drop.
    for (int k = 0; k < 3; ++k) {
        c->SetFrame(k);
        c->DrawFrame();
    }
    QCOMPARE(c->BmpReady[2], std::uint8_t(1));
    const long long projections = c->ProjectionCount;

    // Wider only: the square moves, nothing is rescaled, the bitmaps stay.
    im.picture.SetSize(310, 200);
    c->Resize();
    // The height still limits the side to 190, so only the position changes: (310 - 190) / 2 = 60.
    QCOMPARE(c->AreaLeft, 60);
    QCOMPARE(c->AreaTop, 5);
    QCOMPARE(c->AreaWidth, 190.0f);
    QCOMPARE(c->Scale, scale);
    QCOMPARE(c->BmpReady[2], std::uint8_t(1));
    QCOMPARE(c->ProjectionCount, projections);
    QCOMPARE(im.picture.Bitmap().size(), QSize(310, 200));

    // Taller: the side grows, the frames are rescaled and the bitmaps are stale.
    im.picture.SetSize(310, 250);
    c->Resize();
    // The area is now 300 x 240, so the side is 240. The scale follows the smaller side, and with
    // automatic projection on a new scale projects the whole turn again, hence the 360 more.
    QCOMPARE(c->AreaWidth, 240.0f);
    QVERIFY(c->Scale != scale);
    QCOMPARE(c->BmpReady[2], std::uint8_t(0));
    QCOMPARE(c->ProjectionCount, projections + 360);
}

void TestFrames::projectFrameMatchesPlainLoop_data()
{
    QTest::addColumn<int>("m");
    QTest::addColumn<int>("n");
    // Bit j switches parameter j to its ranks: 0b10110 means parameters 1, 2 and 4.
    QTest::addColumn<int>("rankedMask");
    QTest::addColumn<float>("zoom");
    QTest::addColumn<bool>("memo");
    QTest::addColumn<int>("threads"); // > 1: projected in parallel parts
    QTest::newRow("one object") << 1 << 3 << 0 << 1.0f << true << 1;
    QTest::newRow("across block ends, some ranked") << 2049 << 5 << 0b10110 << 1.0f << true << 1;
    QTest::newRow("fifty parameters") << 3001 << 50 << 0 << 2.0f << true << 1;
    QTest::newRow("single slot") << 777 << 4 << 0b0001 << 1.0f << false << 1;
    QTest::newRow("saturating offsets") << 1500 << 6 << 0b100 << 400.0f << true << 1;
    QTest::newRow("parallel parts, uneven, ranked") << 5121 << 5 << 0b01101 << 1.0f << true << 3;
    QTest::newRow("parallel, more parts than blocks") << 2500 << 4 << 0 << 1.0f << false << 7;
    QTest::newRow("parallel, saturating") << 9000 << 12 << 0b100 << 4000.0f << true << 4;
}

void TestFrames::projectFrameMatchesPlainLoop()
{
    QFETCH(int, m);
    QFETCH(int, n);
    QFETCH(int, rankedMask);
    QFETCH(float, zoom);
    QFETCH(bool, memo);
    QFETCH(int, threads);
    SetEngineThreads(threads);
    // A threshold of 1 lets even these small clouds be split among the threads.
    SetParallelThreshold(threads > 1 ? 1 : 0);
    // A failing check leaves the function early. The destructor still runs then, so the settings
    // do not leak into the tests that follow.
    struct Restore {
        ~Restore()
        {
            SetEngineThreads(0);
            SetParallelThreshold(0);
        }
    } restore;
    Images im;
    auto c = MakeCloud(im, m, n);
    // With automatic projection off, Rebuild projects nothing, and each frame compared below comes
    // from the direct ProjectFrame call.
    c->SetAutoProjection(false);
    c->SetMemorizeFrames(memo);
    FillRandom(*c, std::uint32_t(m * 31 + n), 1000.0f);
    // There can be 50 parameters, and shifting an int by 32 or more is undefined, so j < 31 is
    // tested first; the later parameters are never ranked.
    for (int j = 0; j < n; ++j)
        c->SetRanked(j, j < 31 && ((rankedMask >> j) & 1));
    // Set before Rebuild, which works out the scale from it; PlainProjection then reads that same
    // scale from the cloud.
    c->Zoom = zoom;
    SeedRandom(std::uint32_t(n));
    c->GenerateNormal();
    c->Rebuild();
    bool saturated = false;
    // Both ends of the turn, a neighbour and one frame from inside it.
    for (int k : {0, 1, 137, 359}) {
        c->ProjectFrame(k);
        QCOMPARE(c->Projected[k], std::uint8_t(1));
        std::vector<std::int16_t> fx, fy;
        PlainProjection(*c, k, fx, fy);
        // Without memorising, all frames share slot 0, so a frame must be compared before the next
        // one is projected over it.
        const int slot = memo ? k : 0;
        const std::int16_t *px = c->SlotX(slot), *py = c->SlotY(slot);
        for (int i = 0; i < m; ++i) {
            if (px[i] != fx[i] || py[i] != fy[i])
                QFAIL(qPrintable(QStringLiteral("frame %1 object %2: (%3, %4) instead of (%5, %6)")
                                     .arg(k)
                                     .arg(i)
                                     .arg(px[i])
                                     .arg(py[i])
                                     .arg(fx[i])
                                     .arg(fy[i])));
            saturated = saturated || fx[i] == 32767 || fx[i] == -32768;
        }
    }
    // Makes sure the rows test what they claim: the rows with a large zoom must really reach the
    // limits, and the others must stay clear of them.
    QCOMPARE(saturated, zoom > 100.0f);
}

void TestFrames::constructionSwitchesProjectOnRebuildOnly()
{
    Images im;
    auto c = Loaded(im, 100, 4, true, true, false);
    QCOMPARE(c->ProjectionCount, 360);
    for (int k = 0; k < FrameCount; ++k)
        QCOMPARE(c->Projected[k], std::uint8_t(1));
    // Showing 52 frames spread over the turn leaves the count at 360, because each was already
    // projected by Rebuild.
    for (int k = 0; k < FrameCount; k += 7) {
        c->SetFrame(k);
        c->DrawFrame();
    }
    QCOMPARE(c->ProjectionCount, 360);
}

void TestFrames::withoutMemorisingEveryShowProjects()
{
    Images im;
    auto c = Loaded(im, 100, 4, false, false, false);
    QCOMPARE(c->SlotCount(), 1);
    QCOMPARE(c->ProjectionCount, 0);
    // Frame 0 comes twice on purpose: even showing the same frame again projects it, so four shows
    // give four projections.
    for (int k : {0, 0, 45, 300}) {
        c->SetFrame(k);
        c->DrawFrame();
    }
    QCOMPARE(c->ProjectionCount, 4);
    // The single slot holds the last frame shown.
    std::vector<std::int16_t> fx, fy;
    PlainProjection(*c, 300, fx, fy);
    QCOMPARE(c->GetPoint(17).FrameX(0), fx[17]);
    QCOMPARE(c->GetPoint(17).FrameY(0), fy[17]);
}

void TestFrames::memorisedFramesProjectOnFirstShow()
{
    Images im;
    auto c = Loaded(im, 100, 4, false, true, false);
    QCOMPARE(c->ProjectionCount, 0);
    // Five shows of two different frames: only the first show of frame 3 and of frame 4 projects.
    for (int k : {3, 3, 4, 3, 4})
        c->SetFrame(k), c->DrawFrame();
    QCOMPARE(c->ProjectionCount, 2);
    // A new normal makes the memorised frames stale.
    c->GenerateNormal();
    c->ApplyNormal();
    // ApplyNormal goes back to frame 0, so frame 3 has to be chosen again. Only the frame shown is
    // projected anew, which brings the count to 3.
    c->SetFrame(3);
    c->DrawFrame();
    QCOMPARE(c->ProjectionCount, 3);
}

void TestFrames::bitmapFramesCopyOnSecondShow()
{
    Images im;
    // Neither projected ahead nor memorised, so a second show that did not use the bitmap would be
    // seen in both counters.
    auto c = Loaded(im, 200, 4, false, false, true);
    c->SetFrame(10);
    const long long p0 = c->ProjectionCount, paint0 = c->PaintCount;
    c->DrawFrame();
    QCOMPARE(c->ProjectionCount, p0 + 1);
    QCOMPARE(c->PaintCount, paint0 + 1);
    QVERIFY(c->HasBmpFrame(10));
    // A deep copy, because the next frames are painted into the same picture.
    const QImage first = im.picture.Bitmap().copy();

    c->SetFrame(11);
    c->DrawFrame();
    QVERIFY(im.picture.Bitmap() != first);
    c->SetFrame(10);
    c->DrawFrame();
    // Two frames were projected and painted once each; the return to frame 10 added nothing and
    // still gave the same picture.
    QCOMPARE(c->ProjectionCount, p0 + 2);
    QCOMPARE(c->PaintCount, paint0 + 2);
    QCOMPARE(im.picture.Bitmap(), first);

    // Inside the drawing area the bitmap shows what direct painting shows (direct painting
    // may also reach into the margins).
    c->SetUseBmpFrames(false);
    QVERIFY(!c->HasBmpFrame(10));
    c->DrawFrame();
    const QRect area(c->AreaLeft, c->AreaTop, int(c->AreaWidth), int(c->AreaHeight));
    QCOMPARE(im.picture.Bitmap().copy(area), first.copy(area));
    // Two empty pictures would also be equal, so this checks that something was drawn. QRect's
    // bottom() and right() are the last pixels inside, hence <= in the loops.
    int drawn = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            drawn += im.picture.Pixel(x, y) != c->BackColor;
    QVERIFY(drawn > 100);
}

void TestFrames::autoProjectionBeforeAndAfterLoading()
{
    Images im;
    auto c = MakeCloud(im, 60, 3);
    c->SetAutoProjection(false);
    c->SetMemorizeFrames(false);
    QCOMPARE(c->SlotCount(), 1);
    // Projecting ahead needs a slot for every frame, so this also switches memorising on and the
    // slots go from 1 to 360. There is no data yet, so nothing is projected.
    c->SetAutoProjection(true);
    QVERIFY(c->MemorizeFrames);
    QCOMPARE(c->SlotCount(), 360);
    QCOMPARE(c->ProjectionCount, 0);
    FillRandom(*c, 3, 10.0f);
    c->GenerateNormal();
    c->Rebuild();
    QCOMPARE(c->ProjectionCount, 360);

    // Turning it on with data loaded projects only the frames not yet projected.
    c->SetAutoProjection(false);
    c->ClearProjected();
    // Marked by hand as done; with this one frame skipped, 359 are left to project.
    c->Projected[5] = 1;
    c->SetAutoProjection(true);
    QCOMPARE(c->ProjectionCount, 360 + 359);
}

void TestFrames::zoomRecomputesOnlyOnChange()
{
    Images im;
    auto c = Loaded(im, 80, 3, true, true, true);
    c->DrawFrame();
    QCOMPARE(c->BmpReady[0], std::uint8_t(1));
    // The zoom is the one already in use, so neither projections nor bitmaps are touched.
    c->ApplyZoom();
    QCOMPARE(c->ProjectionCount, 360);
    QCOMPARE(c->BmpReady[0], std::uint8_t(1));
    c->Zoom = 2.0f;
    c->ApplyZoom();
    QCOMPARE(c->ProjectionCount, 720);
    QCOMPARE(c->BmpReady[0], std::uint8_t(0));
    // Flat mode keeps the scale.
    const float scale = c->Scale;
    c->SetFlatMode(true);
    c->Zoom = 3.0f;
    c->ApplyZoom();
    QCOMPARE(c->Scale, scale);
    QCOMPARE(c->ProjectionCount, 720);
}

void TestFrames::normalKeepsComputedRanges()
{
    Images im;
    auto c = Loaded(im, 80, 3, true, true, false);
    const float scale = c->Scale;
    c->Zoom = 2.0f; // not applied: a new normal recomputes the scale only without ranges
    c->GenerateNormal();
    c->ApplyNormal();
    QCOMPARE(c->Scale, scale);
    // 360 from Rebuild and 360 for the new normal; ranking below adds a third turn, 1080.
    QCOMPARE(c->ProjectionCount, 720);
    QCOMPARE(c->Frame, 0);
    // Ranking recomputes ranges and scale and reprojects.
    c->SetRanked(1, 1);
    c->ApplyRanking();
    // Looked up and not taken as PointCount - 1, because equal values share a rank and can make
    // the largest rank smaller.
    int maxRank = 0;
    for (int i = 0; i < c->PointCount; ++i)
        maxRank = std::max(maxRank, c->GetRank(i, 1));
    QCOMPARE(c->ParamMax[1], float(maxRank));
    QCOMPARE(c->ParamMin[1], 0.0f);
    // Two things move the scale here: ranks replace the values of parameter 1, and the zoom of 2
    // set above is finally applied.
    QVERIFY(c->Scale != scale);
    QCOMPARE(c->ProjectionCount, 1080);
}

void TestFrames::changesThatClearBitmaps_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("clears");
    QTest::newRow("move the image") << "offset" << true;
    QTest::newRow("same offset") << "same offset" << false;
    QTest::newRow("flat mode") << "flat" << true;
    QTest::newRow("picture options") << "options" << true;
    QTest::newRow("same picture options") << "same options" << false;
    QTest::newRow("ranking") << "ranking" << true;
    QTest::newRow("square frames") << "square" << true;
    QTest::newRow("frame step") << "step" << false;
}

void TestFrames::changesThatClearBitmaps()
{
    QFETCH(QString, change);
    QFETCH(bool, clears);
    Images im;
    auto c = Loaded(im, 80, 3, true, true, true);
    // Marks all bitmaps as ready without drawing 360 frames, so every flag found cleared
    // afterwards was cleared by the change.
    c->BmpReady.fill(1);
    const long long projections = c->ProjectionCount;
    if (change == "offset")
        c->SetOffset(4, -3);
    else if (change == "same offset")
        c->SetOffset(0, 0);
    else if (change == "flat")
        c->SetFlatMode(true);
    else if (change == "options")
        c->SetPicOptions(0x00FF00, c->BackColor, c->PointSize);
    else if (change == "same options")
        c->SetPicOptions(c->PointColor, c->BackColor, c->PointSize);
    else if (change == "ranking")
        c->ApplyRanking();
    else if (change == "square")
        c->SetSquareFrames(true);
    else if (change == "step")
        c->StepFrame(5);
    // Redrawing refills exactly the frame shown; count the stale ones among the others.
    int stale = 0;
    for (int k = 0; k < FrameCount; ++k)
        if (k != c->Frame && !c->BmpReady[k])
            ++stale;
    QCOMPARE(stale, clears ? FrameCount - 1 : 0);
    // Moving, flat mode, colours and square frames change the painting but not the offsets. Square
    // frames keep the scale too, since the smaller side is 190 before and after. Only ranking
    // projects again.
    if (change != "ranking")
        QCOMPARE(c->ProjectionCount, projections);
}

void TestFrames::bitmapFramesNeedTheirMemory_data()
{
    // How the bitmap frames are asked for, and whether the whole set of a turn fits.
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("fits");
    QTest::newRow("small picture") << "on" << true;
    QTest::newRow("switched on at a large picture") << "on" << false;
    QTest::newRow("picture grows") << "grow" << false;
    QTest::newRow("square frames switched off") << "unsquare" << false;
}

void TestFrames::bitmapFramesNeedTheirMemory()
{
    QFETCH(QString, how);
    QFETCH(bool, fits);
    const double avail = AvailableBytes();
    if (avail <= 0)
        QSKIP("the memory of the machine is not known");
    // An area whose 360 bitmaps need half as much again as the machine has: square, or 290
    // pixels high for the set that only the non-square area overflows.
    const auto [side, wide] = OversizedPicture(avail);

    // Made before the cloud, so that it catches messages from the first step on.
    MessageRecorder rec;
    Images im;
    auto c = Loaded(im, 200, 4, true, true, false);
    auto resize = [&](int w, int h) {
        im.picture.SetSize(w, h);
        c->Resize();
    };
    if (how == "on") {
        if (!fits)
            resize(side, side);
        c->SetUseBmpFrames(true);
    } else if (how == "grow") {
        c->SetUseBmpFrames(true);
        c->DrawFrame();
        QVERIFY(c->HasBmpFrame(0));
        resize(side, side);
    } else {
        // 300 rows less the margins leave 290, so the square is 290 x 290 however wide the picture
        // is. Switching the square off brings back the full width, and only then is the set too
        // large.
        resize(wide, 300);
        c->SetSquareFrames(true);
        c->SetUseBmpFrames(true); // a square of 290 x 290 fits
        QVERIFY(c->UseBmpFrames);
        c->DrawFrame();
        QVERIFY(c->HasBmpFrame(0));
        QVERIFY(rec.messages.isEmpty());
        c->SetSquareFrames(false);
    }
    // On refusal the switch itself goes back to off, so this member tells whether bitmaps are
    // really in use.
    QCOMPARE(c->UseBmpFrames, fits);
    if (fits) {
        QVERIFY(rec.messages.isEmpty());
    } else {
        // Refused with the memory message; no bitmap is kept, the area is the whole picture.
        QCOMPARE(rec.messages.size(), 1);
        QCOMPARE(rec.messages[0].text, QStringLiteral("Ошибка при выделении памяти под многомерные объекты"));
        QCOMPARE(rec.messages[0].title, QStringLiteral("VX - Ошибка многомерного проецирования"));
        for (int k = 0; k < FrameCount; ++k)
            QVERIFY(!c->HasBmpFrame(k));
        QCOMPARE(c->AreaWidth, float(im.picture.Width() - 10));
        QCOMPARE(c->AreaHeight, float(im.picture.Height() - 10));
        QCOMPARE(c->FrameImage.Bitmap().size(), QSize(im.picture.Width() - 10, im.picture.Height() - 10));
    }
    // Frames are shown either way: painted straight into the picture without bitmaps.
    const long long painted = c->PaintCount;
    c->SetFrame(7);
    c->DrawFrame();
    // One painting in both cases: with bitmaps the first show of a frame has to paint it too.
    QCOMPARE(c->PaintCount, painted + 1);
    QCOMPARE(c->HasBmpFrame(7), fits);
    long long lit = 0;
    const QImage &pic = im.picture.Bitmap();
    for (int y = 0; y < pic.height(); ++y) {
        // Reads whole rows as 32-bit pixels, as the picture can be huge; constScanLine does not
        // make the image copy its data. Any pixel other than opaque black counts as drawn.
        const auto *row = reinterpret_cast<const QRgb *>(pic.constScanLine(y));
        for (int x = 0; x < pic.width(); ++x)
            lit += row[x] != 0xFF000000u;
    }
    QVERIFY(lit > 0);
    // Drawing after a refusal must not repeat the message.
    QCOMPARE(rec.messages.size(), fits ? 0 : 1);
}

// Rebuild projects the frames of a turn side by side on the engine's threads; every slot holds
// what projecting frame by frame on one core gives.
void TestFrames::turnProjectedOnThreadsAsOnOne()
{
    Images im;
    auto c = MakeCloud(im, 3001, 6);
    FillRandom(*c, 41, 300.0f);
    // One ranked parameter among plain ones, so both kinds of input go through the threads.
    c->SetRanked(2, 1);
    SeedRandom(8);
    c->GenerateNormal();
    // The turn projected on one thread is the reference; x and then y of every slot are joined in
    // frame order, 360 * 2 * 3001 values.
    SetEngineThreads(1);
    c->Rebuild();
    std::vector<std::int16_t> one;
    for (int k = 0; k < FrameCount; ++k) {
        one.insert(one.end(), c->SlotX(k), c->SlotX(k) + c->PointCount);
        one.insert(one.end(), c->SlotY(k), c->SlotY(k) + c->PointCount);
    }
    // 360 frames divide evenly among 4 threads but not among 7, which leaves 3 over.
    for (int threads : {4, 7}) {
        SetEngineThreads(threads);
        SetParallelThreshold(1);
        const long long before = c->ProjectionCount;
        // The flags are cleared first, so a flag of 1 below shows that the frame was projected in
        // this round and not left from the one before.
        c->ClearProjected();
        c->Reproject();
        QCOMPARE(c->ProjectionCount - before, 360LL);
        std::vector<std::int16_t> many;
        for (int k = 0; k < FrameCount; ++k) {
            QCOMPARE(c->Projected[k], std::uint8_t(1));
            many.insert(many.end(), c->SlotX(k), c->SlotX(k) + c->PointCount);
            many.insert(many.end(), c->SlotY(k), c->SlotY(k) + c->PointCount);
        }
        QVERIFY(many == one);
    }
    SetEngineThreads(0);
    SetParallelThreshold(0);
}

QTEST_MAIN(TestFrames)
#include "tst_engine_frames.moc"
