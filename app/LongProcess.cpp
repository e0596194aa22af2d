#include "LongProcess.h"

#include "TForm_VXMain.h"
#include "UiService.h"
#include "Vxres.h"
#include "app/StatusPanels.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QProgressBar>
#include <QWindow>

namespace {
qint64 SystemClock()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.nsecsElapsed();
}

TPollClock &Clock()
{
    static TPollClock clock;
    return clock;
}

qint64 Now()
{
    const TPollClock &c = Clock();
    return c ? c() : SystemClock();
}
} // namespace

TPollClock SetPollClock(TPollClock clock)
{
    TPollClock previous = std::move(Clock());
    Clock() = std::move(clock);
    return previous;
}

TLongProcess::TLongProcess(TForm_VXMain *form, const QString &phase, const QString &question)
    : form_(form)
{
    lastYield_ = lastBar_ = lastText_ = Now();
    form_->busy = true;
    form_->cancelRequested = false;
    if (!question.isEmpty())
        form_->escQuestion = question;
    wasEnabled_ = form_->isEnabled();
    form_->setEnabled(false);
    form_->EnableCommands(false);
    SetPhase(phase);
    form_->repaint();
    lastPhasePaint_ = Now();
}

TLongProcess::~TLongProcess()
{
    End();
}

void TLongProcess::SetPhase(const QString &phase)
{
    form_->SetStatusText(0, phase + QStringLiteral("..."));
}

void TLongProcess::SetProgressMax(int steps)
{
    QProgressBar *bar = form_->ProgressBar_Main;
    bar->setRange(0, std::max(1, steps));
    bar->setValue(bar->minimum());
    bar->show();
    steps_ = 0;
    lastBar_ = Now();
}

bool TLongProcess::Poll()
{
    return PollAt(steps_ + 1);
}

bool TLongProcess::PollAt(int progress)
{
    steps_ = progress;
    const qint64 now = Now();
    if (now - lastYield_ < YieldInterval)
        return form_->cancelRequested;
    if (now - lastBar_ >= ShowInterval) {
        QProgressBar *bar = form_->ProgressBar_Main;
        const int value = std::min(bar->maximum(), bar->minimum() + steps_);
        if (bar->isVisible() && bar->value() != value)
            bar->setValue(value);
        lastBar_ = now;
    }
    QApplication::processEvents(QEventLoop::AllEvents);
    // The next interval starts after the events, so a slow pass does not make the next poll
    // yield at once.
    lastYield_ = Now();
    return form_->cancelRequested;
}

bool TLongProcess::DueSince(qint64 &last)
{
    const qint64 now = Now();
    if (now - last < ShowInterval)
        return false;
    last = now;
    return true;
}

bool TLongProcess::PhasePaintDue()
{
    return DueSince(lastPhasePaint_);
}

bool TLongProcess::ShowDue()
{
    return DueSince(lastText_);
}

void TLongProcess::End()
{
    if (ended_)
        return;
    ended_ = true;
    form_->busy = false;
    form_->cancelRequested = false;
    form_->ProgressBar_Main->hide();
    form_->ProgressBar_Main->setRange(0, 100);
    form_->ProgressBar_Main->setValue(0);
    if (wasEnabled_)
        form_->setEnabled(true);
}

void TProcessFeedback::OnPhase()
{
    if (Steps() > 0)
        process_.SetProgressMax(Steps());
    else
        form_->ProgressBar_Main->hide();
    process_.SetPhase(Phase());
    if (process_.PhasePaintDue())
        form_->StatusBar1->repaint();
}

void TProcessFeedback::OnCounter()
{
    // A running count changes at most every ShowInterval; clearing it is always shown.
    if (Counter().isEmpty() || process_.ShowDue())
        form_->SetStatusText(1, Counter());
}

void TProcessFeedback::OnPoll()
{
    if (process_.PollAt(Progress()))
        Cancel();
}

TEscFilter::TEscFilter(TForm_VXMain *form) : QObject(form), form_(form) {}

bool TEscFilter::eventFilter(QObject *watched, QEvent *event)
{
    // Every key press from the window system reaches a top-level window first and is then
    // passed on to the focused control (and its parents): looking at the window delivery alone
    // sees each press exactly once, before any control does.
    if (event->type() != QEvent::KeyPress || !watched->isWindowType())
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_Escape || !form_->busy || form_->cancelRequested || asking_)
        return false;
    // Esc in a modal box that the process itself shows (a question, or the Esc question)
    // belongs to that box.
    if (QApplication::activeModalWidget())
        return false;
    asking_ = true;
    ++asked_;
    const vx::Answer a = vx::YesNoBox(form_->escQuestion, Vxres::EscapeProcRequestTitle);
    asking_ = false;
    if (a == vx::Answer::Yes)
        form_->cancelRequested = true;
    return false;
}
