#include "SpinEdit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

static int droppedKeys = 0;

void TDigitKeyFilter::Install(TSpinEdit *edit)
{
    auto *f = new TDigitKeyFilter(edit);
    edit->lineEdit()->installEventFilter(f);
}

bool TDigitKeyFilter::Passes(const QKeyEvent *event)
{
    const QString t = event->text();
    // Keys that type no character (arrows, Home, Delete, function keys) are not filtered, nor
    // focus moves; Ctrl and Alt combinations are commands, not typing.
    if (t.isEmpty() || event->key() == Qt::Key_Delete || event->key() == Qt::Key_Tab ||
        event->key() == Qt::Key_Backtab ||
        (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return true;
    const QChar c = t.at(0);
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') ||
           event->key() == Qt::Key_Backspace;
}

int TDigitKeyFilter::Dropped()
{
    return droppedKeys;
}

bool TDigitKeyFilter::eventFilter(QObject *, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    if (Passes(static_cast<QKeyEvent *>(event)))
        return false;
    ++droppedKeys;
    QApplication::beep();
    return true;
}
