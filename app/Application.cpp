/*
 * Sets the title and Qt's translations at construction, then passes each event to Qt inside a try
 * block that turns an exception into a message box.
 */
#include "Application.h"

#include "MainLayout.h"
#include "UiService.h"

#include <exception>

TVXApplication::TVXApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(VxLayout::Text(VxLayout::ApplicationTitle));
    vx::InstallQtTranslations();
}

void TVXApplication::ShowException(const QString &message)
{
    vx::StopBox(message, VxLayout::Text(VxLayout::ApplicationTitle));
}

bool TVXApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        ShowException(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        ShowException(QStringLiteral("Unknown error"));
    }
    // An event whose handler threw counts as not handled.
    return false;
}
