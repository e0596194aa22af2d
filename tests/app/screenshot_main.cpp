// Developer tool: shows the real main window with a generated cloud turning, and after the
// given time saves a picture of the window (grab) to the given PNG file and ends.
//     vx-screenshot shot.png [milliseconds] [objects] [parameters]
#include "project/SettingsStore.h"
#include "support/WindowCloud.h"

#include "app/Application.h"
#include "app/TForm_VXMain.h"
#include "app/UiService.h"

#include <QAction>
#include <QTimer>
#include <cstdio>

int main(int argc, char **argv)
{
    // A developer tool: the user's settings are neither read nor written.
    vx::settings::ReplaceProgramStoreFile(QString());
    TVXApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QString file = QString::fromLocal8Bit(argv[1]);
    const int ms = argc > 2 ? std::atoi(argv[2]) : 1500;
    const int m = argc > 3 ? std::atoi(argv[3]) : 3000;
    const int n = argc > 4 ? std::atoi(argv[4]) : 6;
    vx::installMessageRouting();
    TForm_VXMain form;
    form.resize(1280, 1000);
    form.show();
    QTimer::singleShot(300, &form, [&] {
        vxtest::LoadTestCloud(form, m, n);
        form.AGoStop->trigger();
    });
    int ticks = 0;
    QObject::connect(form.Timer1, &QTimer::timeout, &form, [&] { ++ticks; });
    QTimer::singleShot(300 + ms, &form, [&] {
        std::fprintf(stderr, "%d ticks in %d ms\n", ticks, ms);
        form.grab().save(file);
        app.quit();
    });
    return app.exec();
}
