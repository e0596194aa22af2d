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

} // namespace vx
