// Long processes (loading data, exporting the frames of a turn) and their Esc cancellation.
//
//     TLongProcess proc(form, phaseText, Vxres::BreakLoadData);   // busy, window disabled
//     proc.SetProgressMax(steps);                                  // bar shown at its minimum
//     for (...) {
//         ... one step ...
//         if (proc.Poll()) { discard what was built; return; }     // Esc confirmed
//     }
//     proc.End();                                                  // (the destructor ends too)
//
// Poll counts one step of the bar and, when at least YieldInterval has passed since the event
// loop last ran, lets it handle pending input; there the application-wide key filter sees Esc
// and asks the process's question. Polling by time rather than by count keeps a load of a
// million records from spending its time in the event loop while Esc is still answered within
// a few tens of milliseconds. The bar and texts shown through ShowDue() change at most every
// ShowInterval. End (or destruction) clears busy and cancelRequested, hides the bar and gives
// the window back the state it had at the start: enabled again, unless it was disabled already
// (the load disables the window itself for the whole command and enables it at its end, so it is
// not enabled, and wholly repainted, between reading the source and showing the first frame).
// Enabling the commands afterwards is up to the process (the load does it by the cloud it
// leaves).
#pragma once

#include "data/import/Feedback.h"

#include <QObject>
#include <QString>
#include <QtGlobal>
#include <functional>

class TForm_VXMain;

// The clock of the long processes, in nanoseconds (monotonic); tests replace it to step time by
// hand. An empty function restores the system clock; returns the previous function.
using TPollClock = std::function<qint64()>;
TPollClock SetPollClock(TPollClock clock);

class TLongProcess
{
public:
    static constexpr qint64 YieldInterval = 10'000'000; // 10 ms between passes of the event loop
    static constexpr qint64 ShowInterval = 50'000'000;  // 50 ms between changes of bar and texts

    // Sets busy, clears cancelRequested, sets escQuestion to question (kept when empty),
    // disables the window and the commands that need data, shows phase + "..." in status
    // panel 0 and redraws the window.
    TLongProcess(TForm_VXMain *form, const QString &phase, const QString &question);
    ~TLongProcess();
    TLongProcess(const TLongProcess &) = delete;
    TLongProcess &operator=(const TLongProcess &) = delete;

    // Sets the bar's maximum to the number of steps, puts it at its minimum and shows it.
    void SetProgressMax(int steps);
    // A polling point: counts one step of the bar, handles pending input when YieldInterval has
    // passed, and tells whether the user has confirmed to stop (cancelRequested).
    bool Poll();
    // The same with the bar's progress given (steps since SetProgressMax).
    bool PollAt(int progress);
    // Whether a status text (a running record count, say) may change now: true at most once
    // per ShowInterval. The text set then is painted at the next pass of the event loop.
    bool ShowDue();
    // Writes a new phase text (followed by "...") into status panel 0.
    void SetPhase(const QString &phase);
    // Whether a new phase is painted at once: when the process last painted its status at least
    // ShowInterval ago (the start's redraw counts). Otherwise the phase shows at the next pass
    // of the event loop, so a run of short phases costs one paint, not one each.
    bool PhasePaintDue();
    // Ends the process (idempotent).
    void End();
    bool Ended() const { return ended_; }

private:
    // Whether ShowInterval has passed since `last`; if so, `last` becomes now.
    static bool DueSince(qint64 &last);

    TForm_VXMain *form_;
    bool wasEnabled_ = true; // the window was enabled when the process started
    bool ended_ = false;
    qint64 lastYield_ = 0;
    qint64 lastBar_ = 0;
    qint64 lastText_ = 0;
    qint64 lastPhasePaint_ = 0;
    int steps_ = 0; // steps counted since the bar was set up
};

// The feedback of a long process of the window: a phase's text goes into status panel 0 (with
// "...") and is painted at once unless the last one was painted less than ShowInterval ago
// (TLongProcess::PhasePaintDue), its steps set the progress bar (none: the bar is hidden), the
// counter goes into status panel 1 (at most every ShowInterval), and a polling point steps the
// bar, handles pending input (where Esc may ask to stop) and takes a confirmed stop, all by the
// time rules of TLongProcess::Poll.
class TProcessFeedback : public vx::TFeedback
{
public:
    TProcessFeedback(TForm_VXMain *form, TLongProcess &process) : form_(form), process_(process)
    {
    }

protected:
    void OnPhase() override;
    void OnCounter() override;
    void OnPoll() override;

private:
    TForm_VXMain *form_;
    TLongProcess &process_;
};

// The application-wide key filter: Esc during a long process asks escQuestion with Yes/No,
// titled "VX - " + EscapeProcRequestTitle; Yes sets cancelRequested. The key goes on unchanged.
class TEscFilter : public QObject
{
    Q_OBJECT
public:
    explicit TEscFilter(TForm_VXMain *form);
    // Number of times the question was asked (for diagnostics and tests).
    int QuestionsAsked() const { return asked_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TForm_VXMain *form_;
    bool asking_ = false;
    int asked_ = 0;
};
