// Vantorix: start-up of the program.
#include "app/Application.h"
#include "app/TForm_VXMain.h"
#include "app/UiService.h"

#include <exception>

int main(int argc, char **argv)
{
    TVXApplication app(argc, argv);
    try {
        vx::installMessageRouting();
        TForm_VXMain form;
        form.show();
        return app.exec();
    } catch (const std::exception &e) {
        TVXApplication::ShowException(QString::fromLocal8Bit(e.what()));
    }
    return 1;
}
