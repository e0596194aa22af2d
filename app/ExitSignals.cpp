/*
 * Turns two process signals into an ordinary callback: a signalfd collects them, a socket notifier
 * wakes the event loop, and readSignal calls the stored function. Block has to run first, or the
 * signals keep their usual effect.
 */
#include "app/ExitSignals.h"

#include <QSocketNotifier>

#include <csignal>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

sigset_t exitSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    return set;
}

} // namespace

bool TExitSignals::Block()
{
    const sigset_t set = exitSignals();
    return pthread_sigmask(SIG_BLOCK, &set, nullptr) == 0;
}

TExitSignals::TExitSignals(std::function<void()> onExit, QObject *parent)
    : QObject(parent), onExit_(std::move(onExit))
{
    const sigset_t set = exitSignals();
    fd_ = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (fd_ < 0)
        return;
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TExitSignals::readSignal);
}

TExitSignals::~TExitSignals()
{
    // Goes before the close, so that the event loop never watches a closed descriptor.
    delete notifier_;
    if (fd_ >= 0)
        ::close(fd_);
}

void TExitSignals::readSignal()
{
    signalfd_siginfo info{};
    bool any = false;
    // Empties the non-blocking descriptor; SIGTERM and SIGINT waiting together make one call of
    // onExit_.
    while (::read(fd_, &info, sizeof info) == ssize_t(sizeof info))
        any = true;
    if (any && onExit_)
        onExit_();
}
