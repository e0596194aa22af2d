// Shows the main window with a generated cloud and saves pictures of it: two window sizes,
// flat mode and the normal entry dialog. Run it on a real display (for example under
// xvfb-run) to look at the window:  vx_viewshots <output folder>
#include "project/SettingsStore.h"
#include "app/TForm_VXMain.h"
#include "dialogs/TForm_VXEnterNormal.h"
#include "engine/XCloud.h"
#include "support/ClusterCloud.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QTimer>
#include <cmath>

namespace {

void settle(int ms = 300)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void save(QWidget *w, const QString &dir, const QString &name)
{
    settle();
    w->grab().save(dir + QLatin1Char('/') + name, "PNG");
}

} // namespace

int main(int argc, char **argv)
{
    // A developer tool: the user's settings are neither read nor written.
    vx::settings::ReplaceProgramStoreFile(QString());
    QApplication app(argc, argv);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(dir);

    TForm_VXMain w;
    w.setWindowState(Qt::WindowNoState);
    w.resize(1200, 860);
    w.move(0, 0);
    w.show();
    settle();

    w.TakeCloud(vxtest::ThreeClusters(w, false));
    for (int i = 0; i < 25; ++i)
        w.ANextFrame->trigger();
    w.AZoomIn->trigger();
    w.AAxisBottomRight->trigger();
    save(&w, dir, QStringLiteral("window-1200x860.png"));

    w.resize(700, 560);
    settle();
    save(&w, dir, QStringLiteral("window-700x560.png"));

    // The smallest window the program allows.
    w.resize(w.minimumSize());
    settle();
    save(&w, dir, QStringLiteral("window-smallest.png"));

    w.resize(1200, 860);
    settle();
    w.AFlatMode->trigger();
    save(&w, dir, QStringLiteral("window-flat.png"));
    w.AFlatMode->trigger();

    TForm_VXEnterNormal dialog(w.cloud.get(), &w);
    dialog.show();
    save(&dialog, dir, QStringLiteral("normal-dialog.png"));
    dialog.resize(800, 400);
    save(&dialog, dir, QStringLiteral("normal-dialog-800x400.png"));
    dialog.close();

    if (argc > 2 && QString::fromLatin1(argv[2]) == QLatin1String("--stay")) {
        QTimer::singleShot(10000, &app, &QApplication::quit);
        return app.exec();
    }
    return 0;
}
