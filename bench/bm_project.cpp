// A project of a cloud of N parameters (100 objects, 20 groups of 5 objects), the way the window
// saves and reopens it, without the source's load:
//   BM_ProjectSave/N  the cloud's view taken and the file written;
//   BM_ProjectOpen/N  the file read and its view put back on the cloud (ranking flags, normal,
//                     groups; the turn rebuilt from that normal).
#include "engine/XCloud.h"
#include "project/ProjectFile.h"
#include "project/ProjectView.h"

#include <QDir>
#include <benchmark/benchmark.h>
#include <memory>

using namespace vx;

namespace {

// Members are destroyed in reverse order, so the cloud goes before the two images it was given
// pointers to. Keep it declared after them.
struct ProjectBench {
    TXImage picture{400, 300};
    TXImage axis{80, 80};
    std::unique_ptr<TXCloud> cloud;
    project::TProject project;
    QString file;
};

// The bench object lives on the heap, so the image addresses handed to the cloud stay valid when
// the pointer is returned.
std::unique_ptr<ProjectBench> MakeProject(int n)
{
    auto b = std::make_unique<ProjectBench>();
    const int m = 100;
    b->cloud = std::make_unique<TXCloud>(m, n, 0, 0x000000, 0xFFFFFF, &b->axis, &b->picture);
    TXCloud &c = *b->cloud;
    // A fixed seed gives the same cell values on every run, so timings are compared on equal data.
    SeedRandom(7);
    for (int j = 0; j < n; ++j) {
        c.ParamNames[j] = QStringLiteral("P%1").arg(j + 1);
        for (int i = 0; i < m; ++i)
            c.SetValue(i, j, float(RandomBelow(1000)));
        // Odd columns get flag 1 and even ones 0, so the saved view holds both values: P1 gets 0,
        // P2 gets 1.
        c.SetRanked(j, std::uint8_t(j % 2));
    }
    c.DataLoaded = true;
    c.GenerateNormal();
    c.Rebuild();
    project::TProject &p = b->project;
    p.SourceMode = 0;
    p.Path = QDir::tempPath() + QStringLiteral("/vx-bench-project-source.csv");
    for (int j = 0; j < n; ++j)
        p.AnalysisFields.append(j);
    // The groups split the objects without overlap: group 0 takes 0 to 4, group 19 takes 95 to 99.
    // Changing m, 20 or 5 alone breaks this fit.
    for (int g = 0; g < 20; ++g) {
        project::TProjectGroup group;
        group.Name = QStringLiteral("Группа %1").arg(g + 1);
        for (int i = 0; i < 5; ++i)
            group.Members.append(g * 5 + i);
        p.Groups.append(group);
    }
    // BM_ProjectOpen writes this project as it stands, so the view must be taken here, after the
    // normal is generated.
    project::TakeCloudView(c, p);
    b->file = QDir::tempPath() + QStringLiteral("/vx-bench-project-%1.vx2").arg(n);
    return b;
}

void BM_ProjectSave(benchmark::State &state)
{
    auto b = MakeProject(int(state.range(0)));
    project::TWriteContext ctx;
    ctx.programDir = QDir::tempPath();
    for (auto _ : state) {
        // A fresh copy each pass, so that no pass starts from the view taken by the one before;
        // the copying is timed too.
        project::TProject p = b->project;
        project::TakeCloudView(*b->cloud, p);
        const auto written = project::WriteProject(b->file, p, ctx);
        if (!written.ok) {
            state.SkipWithError("the project was not written");
            break;
        }
    }
}
BENCHMARK(BM_ProjectSave)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ProjectOpen(benchmark::State &state)
{
    auto b = MakeProject(int(state.range(0)));
    project::TWriteContext write;
    write.programDir = QDir::tempPath();
    // Written before the timed loop, so the benchmark can run without BM_ProjectSave and times
    // only reading and applying.
    if (!project::WriteProject(b->file, b->project, write).ok) {
        state.SkipWithError("the project was not written");
        return;
    }
    project::TReadContext ctx;
    ctx.programDir = QDir::tempPath();
    for (auto _ : state) {
        const auto read = project::ReadProject(b->file, ctx);
        if (!read.ok) {
            state.SkipWithError("the project was not read");
            break;
        }
        QList<project::TMessage> messages;
        // Every pass applies the view to the same cloud, which from the second pass on has already
        // received it.
        project::ApplyCloudView(*b->cloud, read.project, &messages);
        benchmark::DoNotOptimize(messages.size());
    }
}
BENCHMARK(BM_ProjectOpen)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
