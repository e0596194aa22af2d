// Benchmarks of the export of a turn: 72 PNG files of a cloud of 1e5 points at 800 x 600 with
// the glyph, encoded on every available core and on one, beside drawing the same frames alone.
#include "BenchSources.h"
#include "engine/XCloud.h"
#include "export/ExportTurn.h"
#include "export/WorkerPool.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

using namespace vx;

namespace {

struct TTurnBench : vxbench::TBenchCloud {
    TTurnBench() : TBenchCloud(800, 600) {}
    QTemporaryDir dir;
};

// 1e5 objects, 10 parameters, point size 2 (the default), frames projected as they are shown.
std::unique_ptr<TTurnBench> MakeTurnBench()
{
    auto b = std::make_unique<TTurnBench>();
    TXCloud &c = b->make(100000, 10, 2);
    c.SetAutoProjection(false);
    vxbench::FillRandom(c, 777);
    c.DataLoaded = true;
    c.GenerateNormal();
    c.Rebuild();
    return b;
}

struct TNoFeedback : TExportFeedback {
    bool Written(int, int) override { return false; }
};

void RunTurn(benchmark::State &state, int threads)
{
    auto b = MakeTurnBench();
    const int count = static_cast<int>(state.range(0));
    TTurnJob job;
    job.chosenName = b->dir.filePath(QStringLiteral("turn.png"));
    job.count = count;
    job.format = ImageFormat::Png;
    job.threads = threads;
    for (auto _ : state) {
        // Frames are projected again in every run, as in a fresh export.
        b->cloud->ClearProjected();
        TCloudFrames frames(*b->cloud, true, QPoint(10, 10));
        TNoFeedback fb;
        const TTurnResult r = ExportTurn(frames, job, fb);
        if (r.outcome != TurnOutcome::Done)
            state.SkipWithError("export failed");
    }
    state.counters["cores"] = threads == 1 ? 1 : AvailableCores();
    state.counters["frames/s"] =
        benchmark::Counter(double(count) * double(state.iterations()), benchmark::Counter::kIsRate);
}

// All available cores encode and write.
void BM_ExportTurn(benchmark::State &state)
{
    RunTurn(state, 0);
}

// The same export on the caller's thread alone.
void BM_ExportTurnOneCore(benchmark::State &state)
{
    RunTurn(state, 1);
}

// Drawing the frames of the same turn as shown (frame, glyph, copy with the glyph), without
// encoding or writing: the part of the export that stays on one thread.
void BM_ExportTurnDrawOnly(benchmark::State &state)
{
    auto b = MakeTurnBench();
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        b->cloud->ClearProjected();
        TCloudFrames frames(*b->cloud, true, QPoint(10, 10));
        for (int k : TurnFrames(0, count)) {
            frames.SetFrame(k);
            QImage img = frames.Render();
            benchmark::DoNotOptimize(img.constBits());
        }
    }
    state.counters["frames/s"] =
        benchmark::Counter(double(count) * double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_ExportTurn)->Arg(72)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExportTurnOneCore)->Arg(72)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExportTurnDrawOnly)->Arg(72)->Unit(benchmark::kMillisecond)->UseRealTime();
