#include "app/WorkbookReader.h"

#include "data/db/Tdm1.h"
#include "data/xls/TXLSServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>

namespace {

// Watches input while a workbook is read: every key and mouse press is held back, Esc stops the
// read. A read is going on while the reader's wait asked within the last quarter second.
class TReadingInput : public QObject
{
public:
    using QObject::QObject;

    bool reading() const { return lastPoll_.isValid() && lastPoll_.elapsed() < 250; }

    // One turn of the reader's wait: handles the pending events; false when Esc was pressed.
    bool keepWaiting()
    {
        if (!reading())
            stop_ = false; // a new read
        lastPoll_.restart();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        lastPoll_.restart();
        return !stop_;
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
    QElapsedTimer lastPoll_;
    bool stop_ = false;
};

} // namespace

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
}
