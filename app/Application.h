// The application object: an error that escapes an event handler is shown in an error box
// with its message, and the program goes on.
#pragma once

#include <QApplication>

class TVXApplication : public QApplication
{
    Q_OBJECT
public:
    TVXApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
    // Shows an escaped error (title: the application title).
    static void ShowException(const QString &message);
};
