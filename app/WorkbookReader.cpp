#include "app/WorkbookReader.h"

#include "data/db/Tdm1.h"
#include "data/xls/TXLSServer.h"

#include <QApplication>
#include <QAbstractEventDispatcher>
#include <QTimer>
#include <QKeyEvent>

namespace {

// How deep the program is in wait turns (TReadingInput::keepWaiting) just now.
int waitTurnDepth = 0;

// How long the program stays idle before a spare reader starts.
constexpr int kSpareSettleMs = 200;
// A spare could not be started (the reader program cannot run here): no more tries until the
// spare is turned on again.
bool spareRefused = false;

// Watches input while a step waits (a workbook read, a connect, a statement): the reader's or
// statement's wait calls keepWaiting() again and again until it ends, and the windows are
// repainted there. Keys and clicks delivered in those turns are held back; Esc stops the wait it
// was pressed in. Outside the turns input reaches the windows as usual, so a click right after a
// step ended is not lost. The wait cursor shows from a wait's first turn until the program is idle
// again (the event loop is about to block), also when the wait was stopped or failed.
class TReadingInput : public QObject
{
public:
    explicit TReadingInput(QObject *parent) : QObject(parent)
    {
        if (auto *dispatcher = QAbstractEventDispatcher::instance())
            connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
                    [this] { stepEnded(); });
    }

    // True while the windows' events are handled inside a wait's turn.
    bool reading() const { return turnDepth_ > 0; }

    // One turn of a wait: handles the pending events; false when Esc was pressed in it. Every
    // wait stops polling at its first false, so the Esc is spent there and the next wait runs.
    bool keepWaiting()
    {
        if (!cursorSet_) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            cursorSet_ = true;
        }
        ++turnDepth_;
        ++waitTurnDepth;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        --waitTurnDepth;
        --turnDepth_;
        if (turnDepth_ > 0 || !stop_)
            return !stop_;
        stop_ = false;
        return false;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!reading())
            return QObject::eventFilter(watched, event);
        switch (event->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
                stop_ = true;
            return true;
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
            return true;
        default:
            return QObject::eventFilter(watched, event);
        }
    }

private:
    // The event loop is about to wait for events: no wait is running any more.
    void stepEnded()
    {
        if (turnDepth_ > 0 || !cursorSet_)
            return;
        cursorSet_ = false;
        stop_ = false;
        QApplication::restoreOverrideCursor();
    }

    int turnDepth_ = 0;
    bool cursorSet_ = false;
    bool stop_ = false;
};

} // namespace

void keepSpareReaderReady(bool on)
{
    static QMetaObject::Connection idle;
    // The event loop is about to wait for events: nothing runs, and nobody waits for the program.
    // (The turns of a wait and of a long process handle events without waiting: never here.)
    // The spare starts at such a moment once the program has stayed idle a little while: the loop
    // first comes here right after a command, before the repaints it left (the first frame of a
    // load), which a spare starting then would slow down on a single core.
    static QTimer *settle = nullptr;
    static bool settled = false;
    auto *dispatcher = QAbstractEventDispatcher::instance();
    if (!on) {
        QObject::disconnect(idle);
        idle = {};
        return;
    }
    spareRefused = false;
    if (!dispatcher)
        return;
    if (!settle) {
        settle = new QTimer(qApp);
        settle->setSingleShot(true);
        settle->setInterval(kSpareSettleMs);
        QObject::connect(settle, &QTimer::timeout, [] { settled = true; });
    }
    // Asked again (a new reader, or a spare refused before): the idle time counts from now, not
    // from an idle moment that came before the ask.
    settle->stop();
    settled = false;
    if (idle)
        return;
    idle = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, qApp, [] {
        if (waitTurnDepth != 0 || spareRefused || vx::TXLSServer::sparePid() > 0)
            return;
        if (settled) {
            settled = false;
            spareRefused = !vx::TXLSServer::startSpare();
        } else if (!settle->isActive()) {
            settle->start();
        }
    });
}

void installWorkbookReader()
{
    auto *input = new TReadingInput(qApp);
    qApp->installEventFilter(input);
    // Limits: twice the cells the workbook check lets FreeXL allocate, and time for the largest
    // sheet on a slow machine.
    vx::worker::TLimits limits;
    limits.addressSpace = std::uint64_t(4) << 30;
    limits.residentMemory = std::uint64_t(2) << 30;
    limits.cpuSeconds = 60;
    limits.wallMillis = 120000;
    vx::TXLSServer::setReader(QCoreApplication::applicationDirPath() +
                                  QStringLiteral("/" VX_READER_NAME),
                              limits, [input] { return input->keepWaiting(); });
    TIBQuery::WaitHook = [input] { return input->keepWaiting(); };
    keepSpareReaderReady(true);
}
