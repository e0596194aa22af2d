// Placeholder-free baseline: the cost of an empty QImage fill, a floor for painting benchmarks.
#include <QImage>
#include <benchmark/benchmark.h>

static void BM_FillImage(benchmark::State &state)
{
    QImage img(1280, 1024, QImage::Format_RGB32);
    for (auto _ : state) {
        img.fill(0x000000);
        benchmark::DoNotOptimize(img.constBits());
    }
}
BENCHMARK(BM_FillImage);
