// The main window's command "Настройка изображения...": runs the picture options dialog and
// applies the three options to the picture, the glyph and the objects without a group.
#include "app/TForm_VXMain.h"

#include "app/UiService.h"
#include "dialogs/TForm_VXOptions.h"
#include "view/PictureView.h"

#include "engine/XCloud.h"
#include "engine/XImage.h"

#include <QAbstractItemView>
#include <QAction>
#include <QTableView>

void TForm_VXMain::PicOptionsCreate()
{
    connect(APicOptions, &QAction::triggered, this, [this] { APicOptionsExecute(); });
}

void TForm_VXMain::APicOptionsExecute()
{
    if (busy)
        return;
    PauseTimer();
    bool accepted = false;
    {
        TForm_VXOptions dialog(this);
        dialog.SetOptions(AppConfig.Col_bg, AppConfig.Col_def, AppConfig.PointSize);
        dialog.FormShow();
        accepted = vx::ui().runDialog(&dialog) == QDialog::Accepted;
        if (accepted) {
            AppConfig.Col_bg = dialog.ColBG;
            AppConfig.Col_def = dialog.ColDef;
            AppConfig.PointSize = dialog.PointSize;
        }
    }
    if (accepted) {
        if (cloud) {
            // Objects without a group take the new point colour; the picture and the glyph are
            // drawn again in the new colours and size.
            cloud->SetPicOptions(AppConfig.Col_def, AppConfig.Col_bg, AppConfig.PointSize);
        } else {
            vx::FillImage(pictureImage.get(), AppConfig.Col_bg);
            vx::FillImage(axisImage.get(), AppConfig.Col_bg);
            axisImage->SetPenColor(AppConfig.Col_def);
        }
        ImageX->update();
        ImageAxis->update();
        if (StringGrid_Data)
            StringGrid_Data->viewport()->update();
        MarkModified();
    }
    ResumeTimer();
}
