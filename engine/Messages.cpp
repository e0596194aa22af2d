/*
 * Routes every message through one replaceable function, falling back to stderr, and settles the
 * title before either sees it.
 */
#include "Messages.h"

#include "Vxres.h"

#include <cstdio>

namespace vx {

namespace {
// A local static is built on first use, so messages work even during static initialisation.
MessageFunction &current()
{
    static MessageFunction fn;
    return fn;
}
} // namespace

MessageFunction setMessageFunction(MessageFunction fn)
{
    // Moved out before the overwrite, so the caller can put the previous function back later.
    MessageFunction prev = std::move(current());
    current() = std::move(fn);
    return prev;
}

QString defaultTitle(MsgKind kind)
{
    switch (kind) {
    case MsgKind::Info:
        return Vxres::MainMessageTitle;
    case MsgKind::Warning:
        return Vxres::WarningMessageTitle;
    case MsgKind::Error:
    case MsgKind::Stop:
        return Vxres::ErrorMessageTitle;
    case MsgKind::Engine:
        return Vxres::VXDeviceErrorTitle;
    case MsgKind::Plain:
        break;
    }
    return QString();
}

void report(const TMessageSink &sink, const TMessage &message)
{
    if (sink)
        sink(message);
    else
        showMessage(message.kind, message.text, message.title);
}

void showMessage(MsgKind kind, const QString &text, const QString &title)
{
    QString t = title;
    // Engine messages ignore the title passed in; the other kinds use their default only when it
    // is empty.
    if (kind == MsgKind::Engine)
        t = Vxres::VXDeviceErrorTitle;
    else if (t.isEmpty())
        t = defaultTitle(kind);
    if (current()) {
        current()(kind, text, t);
        return;
    }
    std::fprintf(stderr, "%s: %s\n", t.toUtf8().constData(), text.toUtf8().constData());
}

} // namespace vx
