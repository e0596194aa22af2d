// Benchmarks of the projection engine: the memory floor, projecting, painting, ranking.
#include "engine/XCloud.h"
#include "engine/XParallel.h"

#include <QString>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <memory>
#include <vector>

using namespace vx;

namespace {

struct Bench {
    TXImage picture{1280, 1024};
    TXImage axis{80, 80};
    std::unique_ptr<TXCloud> cloud;
};

// A loaded cloud of m objects and n random parameters, without memorised frames, so that each
// frame shown is projected and painted as a turning frame is.
std::unique_ptr<Bench> MakeBench(int m, int n, int pointSize)
{
    auto b = std::make_unique<Bench>();
    b->cloud =
        std::make_unique<TXCloud>(m, n, pointSize, 0x000000, 0xFFFFFF, &b->axis, &b->picture);
    TXCloud &c = *b->cloud;
    c.SetAutoProjection(false);
    c.SetMemorizeFrames(false);
    SeedRandom(12345);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < m; ++i)
            c.SetValue(i, j, float(RandomBelow(1000000)) * 0.001f);
    c.DataLoaded = true;
    c.GenerateNormal();
    c.Rebuild();
    return b;
}

void MatrixArgs(benchmark::internal::Benchmark *b)
{
    for (int m : {10000, 100000, 1000000})
        for (int n : {3, 10, 50})
            b->Args({m, n});
}

void PaintArgs(benchmark::internal::Benchmark *b)
{
    for (int m : {10000, 100000, 1000000})
        for (int s : {0, 2})
            b->Args({m, s});
}

void ProjectPaintArgs(benchmark::internal::Benchmark *b)
{
    for (int m : {10000, 100000, 1000000})
        for (int n : {3, 10, 50})
            for (int s : {0, 2})
                b->Args({m, n, s});
}

void RankArgs(benchmark::internal::Benchmark *b)
{
    for (int m : {10000, 100000, 1000000})
        b->Arg(m);
}

__attribute__((target_clones("avx2", "default"))) float SumColumn(const float *p, std::size_t m)
{
    // Independent partial sums, so that the pass is bound by memory, not by add latency.
    float acc[16] = {};
    std::size_t i = 0;
    for (; i + 16 <= m; i += 16)
        for (int l = 0; l < 16; ++l)
            acc[l] += p[i + l];
    for (; i < m; ++i)
        acc[0] += p[i];
    float s = 0;
    for (float a : acc)
        s += a;
    return s;
}

} // namespace

static void BM_StreamValues(benchmark::State &state)
{
    const int m = int(state.range(0)), n = int(state.range(1));
    auto b = MakeBench(m, n, 0);
    for (auto _ : state) {
        float s = 0;
        for (int j = 0; j < n; ++j)
            s += SumColumn(b->cloud->ParamValues(j), std::size_t(m));
        benchmark::DoNotOptimize(s);
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(m) * n * 4);
}
BENCHMARK(BM_StreamValues)->Apply(MatrixArgs)->Unit(benchmark::kMillisecond);

// The multi-core streaming floor: the columns of BM_StreamValues summed by the engine's threads,
// each thread a contiguous range of objects of every column (as the parallel projection reads).
static void BM_StreamValuesMT(benchmark::State &state)
{
    const int m = int(state.range(0)), n = int(state.range(1));
    auto b = MakeBench(m, n, 0);
    const int parts = EngineThreads();
    std::vector<float> sums(std::size_t(parts) * 16);
    for (auto _ : state) {
        ParallelRun(parts, [&](int p) {
            const std::size_t lo = std::size_t(m) * p / parts, hi = std::size_t(m) * (p + 1) / parts;
            float s = 0;
            for (int j = 0; j < n; ++j)
                s += SumColumn(b->cloud->ParamValues(j) + lo, hi - lo);
            sums[std::size_t(p) * 16] = s; // a cache line apart
        });
        benchmark::DoNotOptimize(sums.data());
    }
    state.counters["threads"] = parts;
    state.SetBytesProcessed(state.iterations() * std::int64_t(m) * n * 4);
}
BENCHMARK(BM_StreamValuesMT)
    ->Args({1000000, 10})
    ->Args({10000000, 10})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

static void BM_ProjectFrame(benchmark::State &state)
{
    const int m = int(state.range(0)), n = int(state.range(1));
    auto b = MakeBench(m, n, 0);
    int k = 0;
    for (auto _ : state) {
        b->cloud->ProjectFrame(k);
        k = (k + 1) % FrameCount;
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(m) * n * 4);
}
BENCHMARK(BM_ProjectFrame)->Apply(MatrixArgs)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_PaintFrame(benchmark::State &state)
{
    const int m = int(state.range(0)), s = int(state.range(1));
    auto b = MakeBench(m, 3, s);
    TXCloud &c = *b->cloud;
    c.ProjectFrame(0);
    for (auto _ : state) {
        c.PaintFrame(c.Picture, 0, c.AreaTop, c.AreaLeft);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(m));
}
BENCHMARK(BM_PaintFrame)->Apply(PaintArgs)->Unit(benchmark::kMillisecond)->UseRealTime();

// The memory floor of painting: the offsets of BM_PaintFrame's frame written into a plain
// 1280 x 1024 pixel buffer by the shortest loop (fill, then one pixel or a ring of radius 2 per
// object, no selection, no colour conversion, only points whose shape lies inside). The
// scattered writes, not the loop, set the cost; PaintFrame cannot go much below this.
static void BM_ScatterPixels(benchmark::State &state)
{
    const int m = int(state.range(0)), s = int(state.range(1));
    auto b = MakeBench(m, 3, s);
    TXCloud &c = *b->cloud;
    c.ProjectFrame(0);
    const int w = 1280, h = 1024;
    const int cx = RoundToInt(c.AreaWidth * 0.5) + c.AreaLeft + c.OffsetX;
    const int cy = RoundToInt(c.AreaHeight * 0.5) + c.AreaTop + c.OffsetY;
    const std::size_t count = std::size_t(m);
    std::vector<std::int32_t> x(count), y(count);
    std::vector<std::uint32_t> px(count);
    for (int i = 0; i < m; ++i) {
        x[std::size_t(i)] = cx + c.GetPoint(i).FrameX(0);
        y[std::size_t(i)] = cy + c.GetPoint(i).FrameY(0);
        px[std::size_t(i)] = 0xFF000000u | std::uint32_t(i);
    }
    std::vector<std::uint32_t> bits(std::size_t(w) * h);
    // Ring of radius 2: the pixels at squared distance 4 or 5.
    std::vector<std::ptrdiff_t> ring;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            if (dx * dx + dy * dy == 4 || dx * dx + dy * dy == 5)
                ring.push_back(std::ptrdiff_t(dy) * w + dx);
    const int r = s > 0 ? 2 : 0;
    for (auto _ : state) {
        std::fill(bits.begin(), bits.end(), 0xFFFFFFFFu);
        std::uint32_t *d = bits.data();
        for (std::size_t i = 0; i < count; ++i) {
            const int xi = x[i], yi = y[i];
            if (xi < r || yi < r || xi + r >= w || yi + r >= h)
                continue;
            std::uint32_t *at = d + std::ptrdiff_t(yi) * w + xi;
            if (r == 0)
                *at = px[i];
            else
                for (std::ptrdiff_t o : ring)
                    at[o] = px[i];
        }
        benchmark::DoNotOptimize(d);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(m));
}
BENCHMARK(BM_ScatterPixels)->Apply(PaintArgs)->Unit(benchmark::kMillisecond);

static void BM_ProjectPaint(benchmark::State &state)
{
    const int m = int(state.range(0)), n = int(state.range(1)), s = int(state.range(2));
    auto b = MakeBench(m, n, s);
    TXCloud &c = *b->cloud;
    for (auto _ : state) {
        c.StepFrame(1);
        c.DrawFrame();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(m));
}
BENCHMARK(BM_ProjectPaint)->Apply(ProjectPaintArgs)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_RankParam(benchmark::State &state)
{
    const int m = int(state.range(0));
    auto b = MakeBench(m, 3, 0);
    for (auto _ : state) {
        b->cloud->RankParam(0);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(m));
}
BENCHMARK(BM_RankParam)->Apply(RankArgs)->Unit(benchmark::kMillisecond);

// The same for a parameter of 1000 distinct values in a scattered order, as a column of codes
// or of rounded measures has (and each column of the grid workbook of the sheet benchmarks).
static void BM_RankParamFewValues(benchmark::State &state)
{
    const int m = int(state.range(0));
    auto b = MakeBench(m, 3, 0);
    for (int i = 0; i < m; ++i)
        b->cloud->SetValue(i, 0, float((i * 31) % 1000) + 0.25f);
    for (auto _ : state) {
        b->cloud->RankParam(0);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(m));
}
BENCHMARK(BM_RankParamFewValues)->Apply(RankArgs)->Unit(benchmark::kMillisecond);

// The geometry of a turn of a cloud of n parameters: the normal and the picture basis of all
// 360 frames into the frame tables.
static void BM_ComputeFrames(benchmark::State &state)
{
    const int n = int(state.range(0));
    auto b = MakeBench(100, n, 0);
    for (auto _ : state) {
        b->cloud->ComputeFrames();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(n) * FrameCount);
}
BENCHMARK(BM_ComputeFrames)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

static void BM_SortBaseline(benchmark::State &state)
{
    const int m = int(state.range(0));
    auto b = MakeBench(m, 3, 0);
    const float *v = b->cloud->ParamValues(0);
    std::vector<float> work(std::size_t(m), 0.0f);
    for (auto _ : state) {
        std::copy(v, v + m, work.begin());
        std::sort(work.begin(), work.end());
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(m));
}
BENCHMARK(BM_SortBaseline)->Apply(RankArgs)->Unit(benchmark::kMillisecond);

namespace {
// Bytes held by the heap now (small blocks in use and mapped large blocks).
double HeapBytes()
{
    const struct mallinfo2 mi = mallinfo2();
    return double(mi.uordblks) + double(mi.hblkhd);
}

// Heap bytes a cloud of m objects and n parameters holds once loaded as the import leaves it:
// values, ranks, every object named by its decimal key (as a database key names them), frames
// not memorised, one frame shown.
double LoadedCloudBytes(int m, int n)
{
    TXImage picture(1280, 1024), axis(80, 80);
    const double before = HeapBytes();
    TXCloud c(m, n, 2, 0x000000, 0xFFFFFF, &axis, &picture);
    c.SetAutoProjection(false);
    c.SetMemorizeFrames(false);
    SeedRandom(7);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < m; ++i)
            c.SetValue(i, j, float(RandomBelow(1000000)) * 0.001f);
    for (int i = 0; i < m; ++i)
        c.GetPoint(i).SetName(QString::number(i + 1));
    c.DataLoaded = true;
    for (int j = 0; j < n; ++j)
        c.RankParam(j);
    c.GenerateNormal();
    c.Rebuild();
    c.DrawFrame();
    return HeapBytes() - before;
}
} // namespace

// Memory of a cloud per object, frames not memorised. bytes_per_object is the cost of one more
// object (the difference to a cloud of 1000 objects drawn on as many threads, so the images,
// tables and per-thread scratch of fixed size drop out); total_per_object divides everything by
// M (it grows with the machine's cores); limit is 24 + 8 N.
static void BM_CloudBytes(benchmark::State &state)
{
    const int m = int(state.range(0)), n = int(state.range(1));
    double perObject = 0, total = 0;
    for (auto _ : state) {
        // The small cloud drawn on as many threads as the large one, so that the threads' own
        // scratch (a mask of the picture each) drops out with the rest of fixed size.
        SetParallelThreshold(1);
        const double small = LoadedCloudBytes(1000, n);
        SetParallelThreshold(0);
        const double large = LoadedCloudBytes(m, n);
        perObject = (large - small) / double(m - 1000);
        total = large / double(m);
    }
    state.counters["bytes_per_object"] = perObject;
    state.counters["total_per_object"] = total;
    state.counters["limit"] = 24.0 + 8.0 * n;
}
BENCHMARK(BM_CloudBytes)->Args({1000000, 10})->Iterations(1)->Unit(benchmark::kMillisecond);
