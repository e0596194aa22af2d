// Showing a frame allocates nothing once the first frame has been shown: every kind of frame
// (projected when shown, memorised, flat), painted through the occupancy mask or in the exact
// order, on one thread and on several. Heap allocations are counted by replacing the global
// operator new of this test program.
#include "EngineFixture.h"

#include "engine/XParallel.h"

#include <QTest>
#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> counting{false};
std::atomic<long long> allocations{0};
} // namespace

void *operator new(std::size_t n)
{
    if (counting.load(std::memory_order_relaxed))
        allocations.fetch_add(1, std::memory_order_relaxed);
    if (void *p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void *p) noexcept
{
    std::free(p);
}
void operator delete(void *p, std::size_t) noexcept
{
    std::free(p);
}

using namespace vx;
using namespace vxtest;

class TestFrameAlloc : public QObject
{
    Q_OBJECT

private slots:
    void showingAFrameAllocatesNothing_data();
    void showingAFrameAllocatesNothing();
};

void TestFrameAlloc::showingAFrameAllocatesNothing_data()
{
    QTest::addColumn<QString>("frames"); // "turning", "memorised", "flat"
    QTest::addColumn<bool>("groups");    // a group colour: the exact order painter
    QTest::addColumn<int>("threads");
    for (const char *frames : {"turning", "memorised", "flat"})
        for (bool groups : {false, true})
            for (int threads : {1, 3})
                QTest::addRow("%s %s, %d threads", frames, groups ? "groups" : "one colour",
                              threads)
                    << QString::fromLatin1(frames) << groups << threads;
}

void TestFrameAlloc::showingAFrameAllocatesNothing()
{
    QFETCH(QString, frames);
    QFETCH(bool, groups);
    QFETCH(int, threads);
    Images im;
    const int m = 5000;
    auto c = MakeCloud(im, m, 5, 2);
    SeedRandom(3);
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < 5; ++j)
            c->SetValue(i, j, float(RandomBelow(1000)));
    c->DataLoaded = true;
    const bool memorised = frames == "memorised";
    c->SetAutoProjection(memorised);
    c->SetMemorizeFrames(memorised);
    c->GenerateNormal();
    c->Rebuild();
    c->SetFlatMode(frames == "flat");
    if (groups)
        for (int i = 0; i < m; i += 2)
            c->GetPoint(i).SetColor(0x00FF00);
    SetEngineThreads(threads);
    SetParallelThreshold(threads > 1 ? 1 : 0);
    c->DrawFrame(); // the first frame makes the shapes, masks and threads
    const long long paintsBefore = c->PaintCount, maskedBefore = c->MaskPaintCount;
    const long long projectedBefore = c->ProjectionCount;
    allocations = 0;
    counting = true;
    for (int k = 0; k < 5; ++k) {
        c->StepFrame(1);
        c->DrawFrame();
    }
    counting = false;
    SetEngineThreads(0);
    SetParallelThreshold(0);
    QCOMPARE(allocations.load(), 0LL);
    // The frames were painted as the row says.
    QCOMPARE(c->PaintCount - paintsBefore, 5LL);
    QCOMPARE(c->MaskPaintCount - maskedBefore, groups ? 0LL : 5LL);
    QCOMPARE(c->ProjectionCount - projectedBefore, frames == "turning" ? 5LL : 0LL);
}

QTEST_MAIN(TestFrameAlloc)
#include "tst_engine_framealloc.moc"
