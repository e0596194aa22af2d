// The normal of the projection plane: a random one, one entered by hand, and the chart of its
// components under the picture.
#include "app/TForm_VXMain.h"

#include "app/UiService.h"
#include "dialogs/TForm_VXEnterNormal.h"

#include "engine/XCloud.h"

#include <QAction>
#include <QWidget>

void TForm_VXMain::AGenerateNormalExecute()
{
    if (busy || !cloud)
        return;
    PauseTimer();
    cloud->GenerateNormal();
    cloud->ApplyNormal();
    ShowFrame();
    MarkModified();
    ResumeTimer();
}

void TForm_VXMain::AEnterNormalExecute()
{
    if (busy || !cloud)
        return;
    PauseTimer();
    {
        TForm_VXEnterNormal dialog(cloud.get(), this);
        if (vx::ui().runDialog(&dialog) == QDialog::Accepted) {
            const std::vector<float> &v = dialog.Vector();
            for (int j = 0; j < cloud->ParamCount && j < int(v.size()); ++j)
                cloud->SetNormal(j, v[std::size_t(j)]);
            dialog.close();
            cloud->ApplyNormal();
            ShowFrame();
            MarkModified();
        }
    }
    ResumeTimer();
}

void TForm_VXMain::AShowCosExecute()
{
    if (busy) {
        AShowCos->setChecked(!AShowCos->isChecked());
        return;
    }
    // Hiding the chart panel hides its splitter handle with it.
    Panel_Cos->setVisible(AShowCos->isChecked());
    // Shown again while the turn stands, the chart would keep the bars of the moment it was
    // hidden until the next frame; fill it now.
    if (AShowCos->isChecked() && cloud)
        FillNormalChart();
    MarkModified();
}
