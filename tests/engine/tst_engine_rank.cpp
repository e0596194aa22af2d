// The rank transform.
#include "EngineFixture.h"
#include "engine/XParallel.h"

#include <QTest>
#include <algorithm>
#include <cmath>

using namespace vx;
using namespace vxtest;

namespace {
// Ranks as the plain method gives them: distinct values in order of appearance, sorted, then
// the position of each value among them.
QList<int> PlainRanks(const QList<float> &v)
{
    // The search through d makes this quadratic in the number of distinct values, so
    // matchesPlainRanks uses it only up to 3000 values. {5, 3, 5, 9} gives d = {3, 5, 9} after
    // sorting and the ranks 1, 0, 1, 2. NaN must not come in: it equals nothing, itself included,
    // so each one would be appended again and the sort would have no valid order.
    QList<float> d;
    for (float x : v)
        if (!d.contains(x))
            d.append(x);
    std::sort(d.begin(), d.end());
    QList<int> r;
    for (float x : v)
        r.append(int(d.indexOf(x)));
    return r;
}

// Puts the values into the middle one of three parameters, ranks that parameter alone and reads
// its ranks back in the order of the objects.
QList<int> Ranked(const QList<float> &values)
{
    // Declared before the cloud made with it, so it is destroyed after the cloud.
    Images im;
    auto c = MakeCloud(im, int(values.size()), 3);
    for (int i = 0; i < values.size(); ++i) {
        c->SetValue(i, 1, values[i]);
        // A rank is never negative, so an object that RankParam leaves out shows up as -7.
        c->SetRank(i, 1, -7);
    }
    c->RankParam(1);
    QList<int> r;
    for (int i = 0; i < values.size(); ++i)
        r.append(c->GetRank(i, 1));
    return r;
}
} // namespace

// Qt Test calls the slot ending in _data first, then runs the test of the same name once for each
// row it made.
class TestRank : public QObject
{
    Q_OBJECT

private slots:
    void examples_data();
    void examples();
    void matchesPlainRanks_data();
    void matchesPlainRanks();
    void fewAndManyDistinctValues_data();
    void fewAndManyDistinctValues();
    void severalSideBySideAsOneByOne_data();
    void severalSideBySideAsOneByOne();
    void constantRankedParameterAddsNothing();
    void badParameterIsIgnored();
};

void TestRank::examples_data()
{
    QTest::addColumn<QList<float>>("values");
    QTest::addColumn<QList<int>>("ranks");
    QTest::newRow("5 3 5 9") << QList<float>{5, 3, 5, 9} << QList<int>{1, 0, 1, 2};
    QTest::newRow("constant") << QList<float>{4, 4, 4} << QList<int>{0, 0, 0};
    // Just above 2 the next float is about 0.00000024 away, so 2.0000001f is rounded to 2.0f when
    // compiled.
    QTest::newRow("2.0 and 2.0000001 are one float")
        << QList<float>{2.0f, 2.0000001f, 1.0f} << QList<int>{1, 1, 0};
    QTest::newRow("negative values")
        << QList<float>{-1.5f, 3, -100, 0, -1.5f} << QList<int>{1, 3, 0, 2, 1};
    // The two zeros differ in their bits but compare equal, so they must share one rank; comparing
    // bit patterns alone would part them.
    QTest::newRow("minus zero equals zero") << QList<float>{-0.0f, 0.0f, -1} << QList<int>{1, 1, 0};
    QTest::newRow("one object") << QList<float>{42} << QList<int>{0};
    QTest::newRow("neighbouring floats differ")
        << QList<float>{1.0f, std::nextafter(1.0f, 2.0f), std::nextafter(1.0f, 0.0f)}
        << QList<int>{1, 2, 0};
    // The first two differ by more than a float can hold, so ranking by subtraction would
    // overflow. The last two are below the smallest normal float and must not be taken for zero.
    QTest::newRow("extremes") << QList<float>{3.4e38f, -3.4e38f, 1e-38f, -1e-38f}
                              << QList<int>{3, 0, 2, 1};
}

void TestRank::examples()
{
    QFETCH(QList<float>, values);
    QFETCH(QList<int>, ranks);
    QCOMPARE(Ranked(values), ranks);
}

void TestRank::matchesPlainRanks_data()
{
    QTest::addColumn<int>("m");
    QTest::addColumn<int>("distinct");
    QTest::newRow("few distinct values") << 3000 << 7;
    QTest::newRow("mostly distinct") << 3000 << 1000000;
    QTest::newRow("all equal") << 500 << 1;
    QTest::newRow("a short column, mostly distinct") << 100 << 1000000;
    QTest::newRow("a short column with repeats") << 300 << 20;
    QTest::newRow("just over a short column") << 1025 << 400;
    QTest::newRow("many objects, many repeats") << 20000 << 5000;
}

void TestRank::matchesPlainRanks()
{
    QFETCH(int, m);
    QFETCH(int, distinct);
    // The seed depends on the row alone, so a failing row can be repeated with the same values.
    SeedRandom(std::uint32_t(m + distinct));
    QList<float> v;
    // distinct bounds the values drawn and is no exact count. Taking off half of it brings in
    // negative numbers: 7 gives the integers -3 to 3, which become -1.11 to 1.11.
    for (int i = 0; i < m; ++i)
        v.append(float(RandomBelow(distinct) - distinct / 2) * 0.37f);
    const QList<int> got = Ranked(v);
    if (m <= 3000) {
        QCOMPARE(got, PlainRanks(v));
    } else {
        // Ranks are consecutive from 0 and follow the order of the values.
        QList<int> order(m);
        for (int i = 0; i < m; ++i)
            order[i] = i;
        // Equal values may come out in either order; the loop below only asks that they share a
        // rank.
        std::sort(order.begin(), order.end(), [&](int a, int b) { return v[a] < v[b]; });
        QCOMPARE(got[order[0]], 0);
        // With the first rank fixed at 0, each step between neighbours fixes the next one, so the
        // whole column is checked without the quadratic search.
        for (int k = 1; k < m; ++k) {
            const int a = order[k - 1], b = order[k];
            QCOMPARE(got[b], v[a] == v[b] ? got[a] : got[a] + 1);
        }
    }
}

// Long columns are ranked through a table of their distinct values while there are few, and
// sorted once there are more: both ways give the same ranks, about the table's size too, with
// NaN (rank 0, no value of its own) and both zeros among the values.
void TestRank::fewAndManyDistinctValues_data()
{
    QTest::addColumn<int>("m");
    QTest::addColumn<int>("distinct");
    QTest::addColumn<int>("nanEvery"); // every k-th value NaN (0: none)
    QTest::newRow("two values") << 5000 << 2 << 0;
    QTest::newRow("1000 values, as in a grid") << 65000 << 1000 << 0;
    QTest::newRow("one short of the table's limit") << 9000 << 2047 << 0;
    QTest::newRow("the table's limit") << 9000 << 2048 << 0;
    QTest::newRow("one over the limit") << 9000 << 2049 << 0;
    QTest::newRow("far over it") << 9000 << 8000 << 0;
    QTest::newRow("few values and NaN") << 3000 << 5 << 7;
    QTest::newRow("only NaN and one value") << 2000 << 1 << 2;
    QTest::newRow("the limit and NaN") << 9000 << 2048 << 3;
    QTest::newRow("over the limit and NaN") << 9000 << 2049 << 3;
}

void TestRank::fewAndManyDistinctValues()
{
    QFETCH(int, m);
    QFETCH(int, distinct);
    QFETCH(int, nanEvery);
    // Exactly `distinct` values (minus and plus zero among them, as one), in a scattered order,
    // with NaN between them.
    QList<float> v;
    for (int i = 0; i < m; ++i) {
        // The NaN goes in before value i, not in its place, so the column grows: m = 2000 with
        // nanEvery = 2 gives 3000 entries.
        if (nanEvery > 0 && i % nanEvery == 1)
            v.append(std::nanf(""));
        // 7919 shares no factor with distinct in these rows, so any run of distinct objects meets
        // each k once; m is at least distinct, so none is missing. With distinct = 5, k runs 0, 4,
        // 3, 2, 1.
        const int k = int((std::int64_t(i) * 7919) % distinct);
        v.append(k == 0 ? (i % 2 ? -0.0f : 0.0f) : (float(k - distinct / 3) - 0.5f) * 1.25f);
    }
    QList<float> d;
    // NaN would break the order that the sort and the binary search rely on.
    for (float x : v)
        if (!std::isnan(x))
            d.append(x == 0.0f ? 0.0f : x);
    std::sort(d.begin(), d.end());
    d.erase(std::unique(d.begin(), d.end()), d.end());
    QList<int> expected;
    // The place in the sorted distinct values is the rank. NaN shares rank 0 with the smallest
    // value: {NaN, 2, 1} gives 0, 1, 0.
    for (float x : v)
        expected.append(std::isnan(x) ? 0
                                      : int(std::lower_bound(d.begin(), d.end(), x) - d.begin()));
    QCOMPARE(Ranked(v), expected);
}

void TestRank::severalSideBySideAsOneByOne_data()
{
    QTest::addColumn<int>("threads");
    QTest::addColumn<int>("threshold"); // objects from which the engine's work is split
    QTest::addColumn<QList<int>>("params");
    QTest::newRow("3 threads, 4 of 6") << 3 << 1000 << QList<int>{0, 2, 3, 5};
    QTest::newRow("more threads than parameters") << 7 << 1000 << QList<int>{5, 1, 4};
    QTest::newRow("one thread") << 1 << 1000 << QList<int>{0, 1, 2, 3, 4, 5};
    QTest::newRow("below the threshold") << 4 << 100000 << QList<int>{1, 2, 3};
    // With six parameters -1 and 6 lie just outside, and the good indexes between them must still
    // be ranked.
    QTest::newRow("bad indexes skipped") << 3 << 1000 << QList<int>{-1, 2, 6, 4};
}

void TestRank::severalSideBySideAsOneByOne()
{
    QFETCH(int, threads);
    QFETCH(int, threshold);
    QFETCH(QList<int>, params);
    SetEngineThreads(threads);
    SetParallelThreshold(std::size_t(threshold));
    const int m = 5000, n = 6;
    Images im1, im2;
    auto side = MakeCloud(im1, m, n);
    auto one = MakeCloud(im2, m, n);
    SeedRandom(11);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < m; ++i) {
            // Columns of few and of many distinct values, with a NaN now and then.
            const int spread = j % 2 ? 50 : 1000000;
            // Each column gets six NaN, at objects j, j + 997 and so on. Odd columns have at most
            // 50 other values, even ones nearly all different.
            const float v = i % 997 == j ? std::nanf("") : float(RandomBelow(spread)) * 0.5f;
            for (TXCloud *c : {side.get(), one.get()}) {
                c->SetValue(i, j, v);
                c->SetRank(i, j, -7);
            }
        }
    side->RankParams(std::vector<int>(params.begin(), params.end()));
    for (int j : params)
        one->RankParam(j);
    // Done before the checks, because a failing check leaves the method at once and the row's
    // settings would stay for the next test.
    SetEngineThreads(0);
    SetParallelThreshold(0);
    // Goes over all six columns, so a column that was not listed must be left alone in both
    // clouds.
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < m; ++i)
            if (side->GetRank(i, j) != one->GetRank(i, j))
                QFAIL(qPrintable(QStringLiteral("rank of object %1, parameter %2: %3, not %4")
                                     .arg(i).arg(j).arg(side->GetRank(i, j))
                                     .arg(one->GetRank(i, j))));
    // A parameter not listed keeps its ranks.
    if (!params.contains(1))
        QCOMPARE(side->GetRank(0, 1), -7);
}

void TestRank::constantRankedParameterAddsNothing()
{
    // A constant parameter projected by its ranks contributes nothing to the picture: the same
    // offsets as with the parameter at 0.
    Images im1, im2;
    auto a = MakeCloud(im1, 50, 3);
    auto b = MakeCloud(im2, 50, 3);
    SeedRandom(4);
    for (int i = 0; i < 50; ++i)
        for (int j = 0; j < 2; ++j) {
            const float x = float(RandomBelow(1000));
            a->SetValue(i, j, x);
            b->SetValue(i, j, x);
        }
    for (int i = 0; i < 50; ++i)
        a->SetValue(i, 2, 123.0f);
    // Equal values all get rank 0, so the projection by ranks multiplies the weight of parameter 2
    // by zero.
    a->RankParam(2);
    a->SetRanked(2, 1);
    for (TXCloud *c : {a.get(), b.get()}) {
        // The squares 0.2304, 0.36 and 0.4096 add up to 1. The weight of parameter 2 is not zero,
        // so the test cannot pass merely because that parameter has no weight.
        c->SetNormal(0, 0.48f);
        c->SetNormal(1, 0.6f);
        c->SetNormal(2, 0.64f);
        c->Rebuild();
    }
    for (int k : {0, 90, 200})
        for (int i = 0; i < 50; ++i) {
            QCOMPARE(a->GetPoint(i).FrameX(k), b->GetPoint(i).FrameX(k));
            QCOMPARE(a->GetPoint(i).FrameY(k), b->GetPoint(i).FrameY(k));
        }
}

void TestRank::badParameterIsIgnored()
{
    MessageRecorder rec;
    Images im;
    auto c = MakeCloud(im, 3, 3);
    // -1 and 3 are the nearest indexes outside 0 to 2. The recorder is made first, so that it is
    // there when the calls run.
    c->RankParam(-1);
    c->RankParam(3);
    QVERIFY(rec.messages.isEmpty());
}

QTEST_MAIN(TestRank)
#include "tst_engine_rank.moc"
