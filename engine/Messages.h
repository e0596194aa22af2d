// The one replaceable message function through which lower layers report.
// The program routes it to message boxes; tests record what was reported.
#pragma once

#include <QString>
#include <functional>

namespace vx {

enum class MsgKind {
    Info,    // information icon, default title MainMessageTitle
    Warning, // warning icon, default title WarningMessageTitle
    Error,   // warning icon, default title ErrorMessageTitle
    Stop,    // error icon, default title ErrorMessageTitle
    Engine,  // error icon, title VXDeviceErrorTitle, no owner window
    Plain    // no icon, the given title (list errors)
};

using MessageFunction =
    std::function<void(MsgKind kind, const QString &text, const QString &title)>;

// Installs a new message function and returns the previous one.
MessageFunction setMessageFunction(MessageFunction fn);

// Reports a message through the installed function (stderr when none is installed).
void showMessage(MsgKind kind, const QString &text, const QString &title = QString());

// Default title for a kind of message.
QString defaultTitle(MsgKind kind);

// A message a lower layer met, carried in its result for the caller to show (or not).
struct TMessage {
    MsgKind kind = MsgKind::Stop;
    QString text;
    QString title; // empty: the default title of the kind
    bool operator==(const TMessage &o) const
    {
        return kind == o.kind && text == o.text && title == o.title;
    }
};

// Where an object of a lower layer sends the messages it meets. Empty: the installed message
// function shows them at once.
using TMessageSink = std::function<void(const TMessage &message)>;
// Sends a message to a sink, or shows it when the sink is empty.
void report(const TMessageSink &sink, const TMessage &message);
// Shows messages through the installed function, in order.
template <typename List> void showMessages(const List &messages)
{
    for (const TMessage &m : messages)
        showMessage(m.kind, m.text, m.title);
}

} // namespace vx
