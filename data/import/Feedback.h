// Progress and cancellation of a long piece of work (a load), polled by the code that does it.
//
//     fb.SetPhase(Vxres::ReadData, steps);     // a phase: its text and the steps of its bar
//     for (...) {
//         ... one step ...
//         if (fb.Poll()) return canceled;      // a polling point: progress, then input handling
//     }
//
// The worker only reports and asks; whoever holds the feedback decides what it shows and when
// the user's request to stop is taken (a window handles its pending input in OnPoll and calls
// Cancel when the user confirms). A plain TFeedback shows nothing and is never cancelled unless
// Cancel is called.
#pragma once

#include <QString>
#include <atomic>

namespace vx {

class TFeedback
{
public:
    virtual ~TFeedback() = default;

    // A new phase: its text (without "...") and the number of steps of its bar (0: no bar).
    void SetPhase(const QString &phase, int steps = 0)
    {
        phase_ = phase;
        steps_ = steps;
        progress_ = 0;
        OnPhase();
    }
    // A running count beside the phase ("" clears it).
    void SetCounter(const QString &text)
    {
        counter_ = text;
        OnCounter();
    }
    // A polling point: one step of progress, then the holder's chance to handle input. Gives
    // whether the work is to stop.
    bool Poll()
    {
        if (progress_ < steps_)
            ++progress_;
        OnPoll();
        return IsCanceled();
    }

    // A polling point that is no step of the bar (waiting on work done elsewhere).
    bool Wait()
    {
        OnPoll();
        return IsCanceled();
    }

    void Cancel() { canceled_.store(true, std::memory_order_relaxed); }
    bool IsCanceled() const { return canceled_.load(std::memory_order_relaxed); }

    const QString &Phase() const { return phase_; }
    const QString &Counter() const { return counter_; }
    int Steps() const { return steps_; }
    int Progress() const { return progress_; }

protected:
    virtual void OnPhase() {}
    virtual void OnCounter() {}
    virtual void OnPoll() {}

private:
    QString phase_;
    QString counter_;
    int steps_ = 0;
    int progress_ = 0;
    std::atomic<bool> canceled_{false};
};

// Large tables are reported in coarser steps: from 100 records (or rows) on, one bar step and
// one polling point per 10 records, the bar's maximum being the count divided by 10 plus 1.
inline int barMaximum(int count)
{
    return count >= 100 ? count / 10 + 1 : count;
}
inline int pollInterval(int count)
{
    return count >= 100 ? 10 : 1;
}

} // namespace vx
