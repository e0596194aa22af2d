// The import: LoadData and its result codes, the cloud's allocation, the settings a new cloud
// takes from the window, the conversion of sheet cells, and the reload command ARefresh.
#include "app/TForm_VXMain.h"

#include "Vxres.h"
#include "app/LongProcess.h"
#include "app/StatusPanels.h"
#include "app/UiService.h"
#include "data/ImportSteps.h"
#include "data/import/ImportValues.h"
#include "data/db/Tdm1.h"
#include "data/xls/TXLSServer.h"

#include "engine/XCloud.h"

#include <QAction>
#include <QApplication>
#include <QLocale>
#include <QProgressBar>
#include <QSlider>
#include <QSpinBox>
#include <exception>
#include <new>

// ---------------------------------------------------------------------------- life

void TForm_VXMain::ImportCreate()
{
    // The program creates its data module before the window; a window made without one (a
    // tool, a test) makes its own.
    if (!dm1)
        importOwnedDm = new Tdm1;
    connect(ASetDataSource, &QAction::triggered, this, [this] { ASetDataSourceExecute(); });
    connect(ARefresh, &QAction::triggered, this, [this] { ARefreshExecute(); });
}

void TForm_VXMain::ImportDestroy()
{
    // The spreadsheet source is closed; the window's destruction closes the database.
    if (xlsServer)
        xlsServer->CloseAll();
    if (importOwnedDm) {
        importOwnedDm->IBTable1.Close();
        importOwnedDm->IBDatabase1.Close();
        delete importOwnedDm;
        importOwnedDm = nullptr;
    }
}

// ---------------------------------------------------------------------------- cloud

bool TForm_VXMain::AllocateCloud(int pointCount, int paramCount)
{
    if (cloud)
        return false;
    std::unique_ptr<vx::TXCloud> built;
    try {
        built = CreateCloud(pointCount, paramCount);
    } catch (const std::exception &) {
        vx::StopBox(Vxres::XCMemAllocError);
        return false;
    }
    // A cloud whose arrays do not fit has reported the failure itself and holds no objects.
    if (!built || built->PointCount < 1 || built->PointCount != pointCount)
        return false;
    cloud = std::move(built);
    return true;
}

void vx::import::showPhase(TForm_VXMain &w, TLongProcess &process, const QString &phase)
{
    process.SetPhase(phase);
    w.StatusBar1->repaint();
}

void vx::import::takeViewSettings(TForm_VXMain &w, vx::TXCloud &c)
{
    c.Gamma = 15 * w.Slider_Angle->value();
    c.Zoom = float((w.SpinEdit_Zoom->value() + w.Slider_Zoom->value()) * 0.1);
    c.SetAutoProjection(w.AAutoProjection->isChecked());
    c.SetMemorizeFrames(w.AMemorProjections->isChecked());
    c.SetUseBmpFrames(w.AUseBMPFrames->isChecked());
    c.SetSquareFrames(w.AUseSquareFrames->isChecked());
}

// ---------------------------------------------------------------------------- values

float TForm_VXMain::CellToNumber(const QString &text)
{
    if (text.isEmpty())
        return 0.0f;
    double v = 0;
    QString failure;
    if (vx::LocaleTextToFloat(text, QLocale(), v, failure))
        return float(v);
    // Once the user has chosen to stop, the rest of the record reads as 0 without asking again.
    if (cancelRequested)
        return 0.0f;
    const QString question = Vxres::StrToFloatError + QStringLiteral(":\n\n") + failure +
                             QStringLiteral("\n\n") + Vxres::ContinueRequest;
    if (vx::ui().question(vx::Buttons::OkCancel, question, Vxres::Error,
                          vx::QuestionIcon::Warning) != vx::Answer::Ok)
        cancelRequested = true;
    return 0.0f;
}

// ---------------------------------------------------------------------------- LoadData

int TForm_VXMain::LoadData(bool newView)
{
    // 1. Every load starts outside flat mode.
    PauseTimer();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (AFlatMode->isChecked())
        AFlatMode->trigger();
    setEnabled(false);
    EnableCommands(false);

    int code = 0;
    // 2.
    try {
        if (analysisFields.Count() == 0) {
            code = 1; // 3.
        } else if (analysisFields.Count() < 3) {
            code = 2;
        } else {
            // 4.
            const bool read = DataSourceSpec.SourceMode == 0 ? ReadSheetData() : ReadDatabaseData();
            if (!read) {
                code = 3;
            } else if (!cloud) {
                code = 4; // 5.
            } else {
                // 6.
                SetStatusText(0, Vxres::CreatingXCloud + QStringLiteral("..."));
                StatusBar1->repaint();
                // 7. The leading axes wanted when they fit, else the first two.
                const int n = cloud->ParamCount;
                if (ort1Index < n && ort2Index < n) {
                    cloud->SetOrt1(ort1Index);
                    cloud->SetOrt2(ort2Index);
                } else {
                    ort1Index = 0;
                    ort2Index = 1;
                    cloud->SetOrt1(0);
                    cloud->SetOrt2(1);
                }
                // 8.
                if (newView) {
                    cloud->GenerateNormal();
                    cloud->Rebuild();
                    SetStatusText(0, Vxres::OKCreateXC + QStringLiteral("!"));
                }
                code = 0; // 9.
            }
        }
    } catch (const std::bad_alloc &) {
        vx::ErrorBox(Vxres::ReadDataError + QStringLiteral(":\n\n") + Vxres::XCMemAllocError);
        FreeCloud(); // a cloud interrupted while it was being filled is not shown
        code = 4;
    } catch (const std::exception &e) {
        vx::ErrorBox(Vxres::ReadDataError + QStringLiteral(":\n\n") +
                     QString::fromLocal8Bit(e.what()));
        FreeCloud();
        code = 4;
    }

    // 10.
    if (newView) {
        if (code == 0)
            ShowCloudState();
        EnableCommands(cloud != nullptr);
        ShowFrame();
        ResumeTimer();
    }
    // 11.
    SetStatusText(1, QString());
    ProgressBar_Main->hide();
    busy = false;
    cancelRequested = false;
    setEnabled(true);
    QApplication::restoreOverrideCursor();
    return code;
}

// ---------------------------------------------------------------------------- ARefresh

void TForm_VXMain::ARefreshExecute()
{
    // 1.
    if (busy)
        return;
    // 2.
    bool flat = false;
    if (cloud) {
        ort1Index = cloud->Ort1;
        ort2Index = cloud->Ort2;
        flat = cloud->FlatMode;
    }
    // 3.
    const int code = LoadData(true);
    // 4.
    if (code == 1)
        vx::InfoBox(Vxres::NeedDataSource);
    else if (code == 2)
        vx::InfoBox(Vxres::TooFewFields);
    // 5. After any unsuccessful reload the user chooses the source.
    if (code != 0) {
        ASetDataSourceExecute();
        return;
    }
    // 6. A reload keeps flat mode.
    if (cloud && flat != AFlatMode->isChecked())
        AFlatMode->trigger();
}
