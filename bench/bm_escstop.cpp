// The time from the user's Esc to control back while a statement runs: the program's own wait
// (installWorkbookReader's input watch) takes an Esc key event posted from another thread at a
// moment the statement is busy, cancels the statement on the server, and the caller's call
// returns. Each iteration's time is that latency alone (manual time), not the statement's run.
//   cross_join_count: the SQL dialog's check of a count over 1e8 combinations (nothing fetched).
//   fetch_1e7: a load's read of a 1e7-row result, stopped while the rows arrive.
#include "BenchSources.h"
#include "app/WorkbookReader.h"
#include "data/db/Tdm1.h"
#include "data/xls/TXLSServer.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// The program's wait for statements and its input watch, installed once (without the workbook
// worker, which the other benchmarks do not read through); on only while this benchmark runs.
std::function<bool()> programWait()
{
    static std::function<bool()> wait;
    if (!wait) {
        const auto previous = TIBQuery::WaitHook;
        installWorkbookReader();
        vx::TXLSServer::setReader(QString());
        wait = TIBQuery::WaitHook;
        TIBQuery::WaitHook = previous;
    }
    return wait;
}

void BM_EscStopsQuery(benchmark::State &state, int kind)
{
    // 1e4 rows for the cross join (1e8 combinations to count), 1e7 rows for the fetch.
    const QString path = vxbench::LoadDatabase(kind == 0 ? 10000 : 10000000);
    if (path.isEmpty()) {
        state.SkipWithError("no database");
        return;
    }
    const auto previousWait = TIBQuery::WaitHook;
    TIBQuery::WaitHook = programWait();
    Tdm1 dm;
    bool reconnect = true;
    if (!dm.Connect(path, "SYSDBA", reconnect, "", "UTF8", "bench")) {
        state.SkipWithError("the database cannot be opened");
        TIBQuery::WaitHook = previousWait;
        return;
    }
    TIBQuery &q = dm.IBQ_Data;
    q.SetSQL(kind == 0 ? QStringLiteral("select count(*) from T a cross join T b")
                       : QStringLiteral("select * from T"));
    QWidget window; // the window the key goes to
    // Esc comes this long after the statement starts, while it is surely still running.
    const auto pressAfter = std::chrono::milliseconds(400);
    double worst = 0;
    for (auto _ : state) {
        std::atomic<bool> posted{false};
        Clock::time_point pressed;
        const Clock::time_point start = Clock::now();
        // Made here: a key event's first construction sets up the keyboard on this thread.
        auto *esc = new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        std::thread presser([&] {
            std::this_thread::sleep_until(start + pressAfter);
            pressed = Clock::now();
            posted.store(true);
            QCoreApplication::postEvent(&window, esc);
        });
        q.Close();
        if (kind == 0)
            q.Open(1);
        else
            q.Open();
        const Clock::time_point back = Clock::now();
        presser.join();
        if (q.Active() || !posted.load() || back < pressed) {
            state.SkipWithError("the statement ended before Esc or was not stopped");
            break;
        }
        const double latency = std::chrono::duration<double>(back - pressed).count();
        worst = std::max(worst, latency);
        state.SetIterationTime(latency);
        QCoreApplication::processEvents(); // the key event, when it came after the return
        // The input watch takes a statement started within a quarter second of the last one's
        // wait for the same command (one Esc stops it all): the next one starts later.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // The connection is usable afterwards: the next iteration runs on it.
    }
    TIBQuery::WaitHook = previousWait;
    state.counters["worst_ms"] = worst * 1000.0;
}
BENCHMARK_CAPTURE(BM_EscStopsQuery, cross_join_count, 0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK_CAPTURE(BM_EscStopsQuery, fetch_1e7, 1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

} // namespace
