// The main window with a generated cloud of three clusters, for looking at the object commands
// on a real display, driven by a window manager and xdotool:  vx_objectshots
// Once the cloud is shown, and whenever a dialog opens, it prints where its controls are on the
// screen ("name x y width height"), so that a script can click them.
#include "app/TForm_VXMain.h"
#include "engine/XCloud.h"
#include "support/ClusterCloud.h"
#include "objects/TForm_VXGroup.h"

#include "view/PictureView.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <cstdio>

namespace {

void print(const char *name, const QWidget *w, QRect r = QRect())
{
    if (!w)
        return;
    if (r.isNull())
        r = w->rect();
    const QPoint p = w->mapToGlobal(r.topLeft());
    std::printf("%s %d %d %d %d\n", name, p.x(), p.y(), r.width(), r.height());
    std::fflush(stdout);
}

class TDialogWatch : public QObject
{
protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Show)
            if (auto *d = qobject_cast<TForm_VXGroup *>(o))
                QTimer::singleShot(200, d, [d] {
                    print("GroupDialog", d);
                    print("BitBtn_OK", d->BitBtn_OK);
                    print("RadioButton_AddToGroup", d->RadioButton_AddToGroup);
                    print("Edit_GrName", d->Edit_GrName);
                    print("RichEdit_Note", d->RichEdit_Note);
                });
        return false;
    }
};

// The window's controls, printed again whenever another page is shown.
void printWindow(TForm_VXMain &w)
{
    print("ImageX", w.ImageX);
    QTabBar *tabs = w.PageControl1->tabBar();
    print("TabGroup", tabs, tabs->tabRect(1));
    print("TabData", tabs, tabs->tabRect(2));
    print("ToolBar_SelX", w.ToolBar_SelX->widgetForAction(w.AGrouping));
    print("ToolBar_Groups", w.ToolBar_Groups->widgetForAction(w.AEditGroup));
    print("TreeView_Groups", w.TreeView_Groups);
    for (int i = 0; i < 3; ++i)
        print(qPrintable(QStringLiteral("GridMode%1").arg(i)), w.GridModeButtons->button(i));
    // Where object 0 is drawn in the frame shown.
    if (const vx::TXCloud *c = w.cloud.get(); c && !c->FlatMode) {
        const int slot = c->MemorizeFrames ? c->Frame : 0;
        const QPoint at(
            vx::RoundToInt(c->AreaWidth * 0.5) + c->AreaLeft + c->OffsetX + c->SlotX(slot)[0],
            vx::RoundToInt(c->AreaHeight * 0.5) + c->AreaTop + c->OffsetY + c->SlotY(slot)[0]);
        print("Object0", w.ImageX, QRect(at, QSize(1, 1)));
    }
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TDialogWatch watch;
    app.installEventFilter(&watch);
    TForm_VXMain w;
    w.show();
    QObject::connect(w.PageControl1, &QTabWidget::currentChanged, &w,
                     [&w] { QTimer::singleShot(300, &w, [&w] { printWindow(w); }); });
    QTimer::singleShot(800, &w, [&w] {
        // Three clusters in six parameters, the objects named after their sample.
        w.TakeCloud(vxtest::ThreeClusters(w, true));
        QTimer::singleShot(500, &w, [&w] { printWindow(w); });
    });
    return app.exec();
}
