// Vantorix: start-up of the program.
#include "app/Application.h"
#include "app/ExitSignals.h"
#include "app/HeadlessExport.h"
#include "app/TForm_VXMain.h"
#include "app/UiService.h"
#include "app/WorkbookReader.h"
#include "data/db/Tdm1.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTimer>
#include <exception>

int main(int argc, char **argv)
{
    // An export from the command line runs without windows.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    if (vx::headless::IsExportCommand(args))
        return vx::headless::Main(argc, argv);

    // SIGTERM and SIGINT are read on the event loop (blocked before any thread starts).
    TExitSignals::Block();
    TVXApplication app(argc, argv);
    try {
        vx::installMessageRouting();
        // Workbooks are read in the worker program; Esc ends a read, or a running statement.
        installWorkbookReader();
        // The data module lives for the whole run, before and after the main window.
        Tdm1 dataModule;
        TForm_VXMain form;
        TExitSignals exits([&form] { form.ConfirmedExit(); });
        form.show();
        // "vantorix FILE.vx2" opens that project once the window is up.
        const QStringList appArgs = QCoreApplication::arguments();
        if (appArgs.size() > 1 && !appArgs[1].startsWith(QLatin1Char('-'))) {
            const QString project = appArgs[1];
            QTimer::singleShot(0, &form, [&form, project] { form.OpenProjectAtStart(project); });
        }
        return app.exec();
    } catch (const std::exception &e) {
        TVXApplication::ShowException(QString::fromLocal8Bit(e.what()));
    }
    return 1;
}
