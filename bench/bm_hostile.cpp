// What the hostile workbooks cost the program itself: each is opened 20 times the way the
// program opens a workbook (through the worker program, set up by installWorkbookReader as main
// does) and, for comparison, 20 times in this process. The counters are the growth of this
// process's resident memory and of its heap in use (mallinfo2) from after the first open to after
// the 21st; a leak per open shows as growth. The workbooks are the test fixtures
// (tests/data/make_xls.py), written once per run.
#include "BenchApp.h"
#include "data/XlsTestUtil.h"
#include "app/WorkbookReader.h"
#include "data/db/Tdm1.h"
#include "data/xls/TXLSServer.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <fstream>
#include <malloc.h>
#include <memory>
#include <unistd.h>

namespace {

double residentBytes()
{
    std::ifstream f("/proc/self/statm");
    long pages = 0, resident = 0;
    f >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE));
}

double heapInUseBytes()
{
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks) + double(m.hblkhd);
}

const QString &fixtureDir()
{
    static std::unique_ptr<QTemporaryDir> dir;
    static QString path;
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>();
        vxbench::AtAppExit([] { dir.reset(); });
        if (dir->isValid() && vxtest::makeXlsFixtures(dir->path()))
            path = dir->path();
    }
    return path;
}

void BM_HostileOpens(benchmark::State &state, const char *file, bool throughWorker)
{
    const QString dir = fixtureDir();
    if (dir.isEmpty()) {
        state.SkipWithError("the fixtures cannot be written");
        return;
    }
    const QString path = dir + QLatin1Char('/') + QLatin1String(file);
    const auto previousWait = TIBQuery::WaitHook;
    if (throughWorker)
        installWorkbookReader();
    else
        vx::TXLSServer::setReader(QString());
    int messages = 0, opened = 0;
    double rssGrowth = 0, heapGrowth = 0;
    {
        vx::TXLSServer xls;
        xls.Report = [&](const vx::TMessage &) { ++messages; };
        const auto openOnce = [&] {
            if (xls.OpenFile(path, 1)) {
                ++opened;
                xls.CloseWorkbook();
            }
        };
        openOnce(); // first use: converters, caches, the worker program's pages
        for (auto _ : state) {
            const double rss0 = residentBytes(), heap0 = heapInUseBytes();
            for (int i = 0; i < 20; ++i)
                openOnce();
            rssGrowth = residentBytes() - rss0;
            heapGrowth = heapInUseBytes() - heap0;
        }
    }
    vx::TXLSServer::setReader(QString());
    TIBQuery::WaitHook = previousWait;
    state.counters["rss_growth_KB"] = rssGrowth / 1024.0;
    state.counters["heap_growth_KB"] = heapGrowth / 1024.0;
    state.counters["opened"] = opened;
    state.counters["refused"] = messages;
}

#define VX_HOSTILE(name, file)                                                                  \
    BENCHMARK_CAPTURE(BM_HostileOpens, name##_worker, file, true)                               \
        ->Unit(benchmark::kMillisecond)                                                         \
        ->Iterations(1);                                                                        \
    BENCHMARK_CAPTURE(BM_HostileOpens, name##_in_process, file, false)                          \
        ->Unit(benchmark::kMillisecond)                                                         \
        ->Iterations(1)

VX_HOSTILE(nodimension, "hostile-nodimension.xls");
VX_HOSTILE(twodimensions, "hostile-twodimensions.xls");
VX_HOSTILE(dates, "hostile-dates.xls");

} // namespace
