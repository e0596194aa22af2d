// vx-bench: the benchmarks run inside a QApplication on the offscreen platform,
// so benchmarks of windows work without a display.
#include "BenchApp.h"

#include "project/SettingsStore.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <vector>

namespace {
std::vector<std::function<void()>> &releases()
{
    static std::vector<std::function<void()>> all;
    return all;
}
} // namespace

void vxbench::AtAppExit(std::function<void()> release)
{
    releases().push_back(std::move(release));
}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The windows of benchmarks neither read nor write the user's settings.
    vx::settings::ReplaceProgramStoreFile(QString());
    int status = 0;
    {
        QApplication app(argc, argv);
        benchmark::Initialize(&argc, argv);
        if (benchmark::ReportUnrecognizedArguments(argc, argv))
            status = 1;
        else
            benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        // Windows and databases kept between runs go while the application object exists.
        for (auto it = releases().rbegin(); it != releases().rend(); ++it)
            (*it)();
        releases().clear();
    }
    return status;
}
