// The end of the program from outside: SIGTERM (logout, kill) and SIGINT (Ctrl+C in a terminal)
// end it as a confirmed exit, so that the main window's destruction steps run (the settings are
// written) instead of the process dying on the spot.
//
//     TExitSignals::Block();                       // first thing in main, before any thread
//     QApplication app(argc, argv);
//     TExitSignals exits([&] { form.ConfirmedExit(); });
//
// The two signals stay blocked in every thread and are read from a signalfd on the event loop;
// handlers that libraries install later (the Firebird client installs its own) never see them.
#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

class TExitSignals : public QObject
{
    Q_OBJECT
public:
    // Blocks SIGTERM and SIGINT in the calling thread; threads started later inherit the block.
    static bool Block();

    explicit TExitSignals(std::function<void()> onExit, QObject *parent = nullptr);
    ~TExitSignals() override;

private:
    void readSignal();

    std::function<void()> onExit_;
    int fd_ = -1;
    QSocketNotifier *notifier_ = nullptr;
};
