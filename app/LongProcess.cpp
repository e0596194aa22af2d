#include "LongProcess.h"

#include "TForm_VXMain.h"
#include "UiService.h"
#include "Vxres.h"
#include "app/StatusPanels.h"

#include <QApplication>
#include <QKeyEvent>
#include <QProgressBar>
#include <QWindow>

TLongProcess::TLongProcess(TForm_VXMain *form, const QString &phase, const QString &question)
    : form_(form)
{
    form_->busy = true;
    form_->cancelRequested = false;
    if (!question.isEmpty())
        form_->escQuestion = question;
    form_->setEnabled(false);
    form_->EnableCommands(false);
    SetPhase(phase);
    form_->repaint();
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
}

bool TLongProcess::Poll()
{
    QProgressBar *bar = form_->ProgressBar_Main;
    if (bar->value() < bar->maximum())
        bar->setValue(bar->value() + 1);
    QApplication::processEvents(QEventLoop::AllEvents);
    return form_->cancelRequested;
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
    form_->setEnabled(true);
}

void TProcessFeedback::OnPhase()
{
    if (Steps() > 0)
        process_.SetProgressMax(Steps());
    else
        form_->ProgressBar_Main->hide();
    process_.SetPhase(Phase());
    form_->StatusBar1->repaint();
}

void TProcessFeedback::OnCounter()
{
    form_->SetStatusText(1, Counter());
}

void TProcessFeedback::OnPoll()
{
    QProgressBar *bar = form_->ProgressBar_Main;
    if (bar->isVisible())
        bar->setValue(std::min(bar->minimum() + Progress(), bar->maximum()));
    QApplication::processEvents(QEventLoop::AllEvents);
    if (form_->cancelRequested)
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
