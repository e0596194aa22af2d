// The main window's side of the settings store: reading both groups at creation, applying the
// settings to the view, and writing both groups at destruction.
#include "app/TForm_VXMain.h"

#include "Vxres.h"
#include "app/UiService.h"
#include "project/SettingsStore.h"
#include "view/PictureView.h"
#include "view/SpinEdit.h"

#include <QAction>
#include <QSlider>
#include <QTimer>

#include "engine/XImage.h"

// The spec is reset before the store path is tested, so an empty path leaves the defaults in
// place. The key file's path is derived from the store's own path, exactly as in
// SaveDataSourceSettings, so both sides look for the same key.
void TForm_VXMain::LoadDataSourceSettings()
{
    const QString file = vx::settings::ProgramStoreFile();
    DataSourceSpec = TDataSourceSpec();
    if (file.isEmpty())
        return;
    const auto r = vx::settings::LoadDataSourceSettings(DataSourceSpec, file,
                                                        vx::settings::KeyFileFor(file));
    if (!r.ok)
        vx::ErrorBox(Vxres::ReadRegDataSrcError + QStringLiteral(":\n\n") + r.error);
}

void TForm_VXMain::LoadConfig()
{
    const QString file = vx::settings::ProgramStoreFile();
    AppConfig = TAppConfig();
    if (!file.isEmpty()) {
        const auto r = vx::settings::LoadConfig(AppConfig, file);
        if (!r.ok)
            vx::ErrorBox(Vxres::ReadRegConfigError + QStringLiteral(":\n\n") + r.error);
    }
    // Clamping comes after the read and outside the branch, so defaults and whatever a failed read
    // left behind are limited too before the timer takes its interval.
    AppConfig.PointSize = vx::config::ClampPointSize(AppConfig.PointSize);
    AppConfig.TimerInterval = vx::config::ClampTimerInterval(AppConfig.TimerInterval);
    // Whatever was read: the timer and the check marks follow the settings.
    Timer1->setInterval(AppConfig.TimerInterval);
    // setChecked does not trigger an action, so ApplyConfig below must bring the view into line.
    // Any nonzero stored value counts as checked and is written back as 1.
    AAutoProjection->setChecked(AppConfig.AutoProjection != 0);
    AMemorProjections->setChecked(AppConfig.MemorProjections != 0);
    AUseBMPFrames->setChecked(AppConfig.UseBMPFrames != 0);
    AUseSquareFrames->setChecked(AppConfig.UseSquareFrames != 0);
    AShowXScroll->setChecked(AppConfig.ShowXScroll != 0);
    AShowAngleButtons->setChecked(AppConfig.ShowAngleButtons != 0);
    AShowCos->setChecked(AppConfig.ShowCos != 0);
    AShowAxis->setChecked(AppConfig.ShowAxis != 0);
    ApplyConfig();
}

// Works from the actions' check marks and the timer, not from the matching AppConfig fields, so
// LoadConfig must set those first. Only RotateStep is read from AppConfig.
void TForm_VXMain::ApplyConfig()
{
    AMemorProjections->setEnabled(!AAutoProjection->isChecked());
    // Hiding the action leaves its check mark alone, so TakeLiveConfig still saves the choice.
    AUseSquareFrames->setVisible(AUseBMPFrames->isChecked());
    const bool axis = AShowAxis->isChecked();
    for (QAction *a : {AAxisCenter, AAxisTopLeft, AAxisTopRight, AAxisBottomLeft, AAxisBottomRight})
        a->setEnabled(axis);
    ImageAxis->setVisible(axis);
    axisImage->SetVisible(axis);
    Panel_XScroll->setVisible(AShowXScroll->isChecked());
    Panel_AngleButtons->setVisible(AShowAngleButtons->isChecked());
    Panel_Cos->setVisible(AShowCos->isChecked());
    {
        // The old flag is put back instead of false, because a caller may already be holding it
        // true.
        const bool saved = updatingControls;
        updatingControls = true;
        SpinEdit_RotateInterval->setValue(Timer1->interval());
        updatingControls = saved;
    }
    // The slider gets only the magnitude: -7 gives 7, 0 gives 1 and 25 gives 10.
    const int step = std::clamp(std::abs(AppConfig.RotateStep), 1, 10);
    Slider_Step->setValue(step);
    // Called directly because setValue signals nothing when the slider already stands at this
    // step.
    Slider_StepChange();
}

// Overwrites only the fields that have a live counterpart; others, such as PointSize, keep their
// value in AppConfig.
void TForm_VXMain::TakeLiveConfig()
{
    AppConfig.RotateStep = RotateStep;
    AppConfig.TimerInterval = Timer1->interval();
    AppConfig.AutoProjection = AAutoProjection->isChecked() ? 1 : 0;
    AppConfig.MemorProjections = AMemorProjections->isChecked() ? 1 : 0;
    AppConfig.UseBMPFrames = AUseBMPFrames->isChecked() ? 1 : 0;
    AppConfig.UseSquareFrames = AUseSquareFrames->isChecked() ? 1 : 0;
    AppConfig.ShowXScroll = AShowXScroll->isChecked() ? 1 : 0;
    AppConfig.ShowAngleButtons = AShowAngleButtons->isChecked() ? 1 : 0;
    AppConfig.ShowCos = AShowCos->isChecked() ? 1 : 0;
    AppConfig.ShowAxis = AShowAxis->isChecked() ? 1 : 0;
}

// The live values are taken before the path test, so AppConfig is current even when there is no
// store to write.
void TForm_VXMain::SaveConfig()
{
    TakeLiveConfig();
    const QString file = vx::settings::ProgramStoreFile();
    if (file.isEmpty())
        return;
    const auto r = vx::settings::SaveConfig(AppConfig, file);
    if (!r.ok)
        vx::ErrorBox(Vxres::WriteRegConfigError + QStringLiteral(":\n\n") + r.error);
}

// DataSourceSpec is written as it stands; unlike SaveConfig, nothing is collected from controls
// first.
void TForm_VXMain::SaveDataSourceSettings()
{
    const QString file = vx::settings::ProgramStoreFile();
    if (file.isEmpty())
        return;
    const auto r = vx::settings::SaveDataSourceSettings(DataSourceSpec, file,
                                                        vx::settings::KeyFileFor(file));
    if (!r.ok)
        vx::ErrorBox(Vxres::WriteRegDataSrcError + QStringLiteral(":\n\n") + r.error);
}
