// The window's side of the import: LoadData and its result codes, the long process that runs the
// import of the data library (data/import/Import.h) with the window's feedback and answers, the
// cloud it takes, and the reload command ARefresh.
#include "app/TForm_VXMain.h"

#include "Vxres.h"
#include "app/LongProcess.h"
#include "app/StatusPanels.h"
#include "app/UiService.h"
#include "data/db/Tdm1.h"
#include "data/import/Import.h"
#include "data/xls/TXLSServer.h"
#include "data/xls/XlsSheetReader.h"

#include "engine/XCloud.h"
#include "engine/XStorage.h"

#include <QAction>
#include <QSignalBlocker>
#include <QApplication>
#include <QLocale>
#include <QProgressBar>
#include <QSlider>
#include <QSpinBox>
#include <exception>
#include <functional>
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

// ---------------------------------------------------------------------------- load

namespace {

// What the import asks of the window: a new cloud drawing into the window's picture with the
// window's view settings (the previous cloud and its ranking list go first), and the question
// of a value that is no number.
class TWindowImportHost : public vx::TImportHost
{
public:
    explicit TWindowImportHost(TForm_VXMain &w) : w_(w) {}

    std::unique_ptr<vx::TXCloud> NewCloud(int pointCount, int paramCount) override
    {
        // The new cloud is measured before the old one is freed (whose memory then counts as
        // free): one that does not fit even with one frame slot per object is refused and the
        // old cloud stays; one that fits only without memorised frames loads with them off.
        const std::uint64_t held =
            w_.cloud ? vx::CloudBytes(std::uint64_t(w_.cloud->PointCount),
                                      std::uint64_t(w_.cloud->ParamCount), 1)
                     : 0;
        const auto fits = [&](std::uint64_t slotCount) {
            const std::uint64_t need =
                vx::CloudBytes(std::uint64_t(pointCount), std::uint64_t(paramCount), slotCount);
            return need > 0 && vx::MemoryAvailable(need > held ? need - held : 1);
        };
        if (!fits(1)) {
            vx::StopBox(Vxres::XCMemAllocError);
            return nullptr;
        }
        if (w_.AMemorProjections->isChecked() && !fits(vx::FrameCount)) {
            const QSignalBlocker block(w_.AMemorProjections);
            w_.AMemorProjections->setChecked(false);
            w_.framesOffForMemory = true;
        }
        w_.ClearRankingList();
        w_.FreeCloud();
        std::unique_ptr<vx::TXCloud> built;
        try {
            built = w_.CreateCloud(pointCount, paramCount);
        } catch (const std::exception &) {
            vx::StopBox(Vxres::XCMemAllocError);
            return nullptr;
        }
        // A cloud whose arrays do not fit has reported the failure itself and holds no objects.
        if (!built || built->PointCount < 1 || built->PointCount != pointCount)
            return nullptr;
        vx::TXCloud &c = *built;
        c.Gamma = 15 * w_.Slider_Angle->value();
        c.Zoom = float((w_.SpinEdit_Zoom->value() + w_.Slider_Zoom->value()) * 0.1);
        c.SetAutoProjection(w_.AAutoProjection->isChecked());
        c.SetMemorizeFrames(w_.AMemorProjections->isChecked());
        c.SetUseBmpFrames(w_.AUseBMPFrames->isChecked());
        c.SetSquareFrames(w_.AUseSquareFrames->isChecked());
        return built;
    }

    bool ContinueAfter(const QString &failure) override
    {
        const QString question = Vxres::StrToFloatError + QStringLiteral(":\n\n") + failure +
                                 QStringLiteral("\n\n") + Vxres::ContinueRequest;
        return vx::ui().question(vx::Buttons::OkCancel, question, Vxres::Error,
                                 vx::QuestionIcon::Warning) == vx::Answer::Ok;
    }

private:
    TForm_VXMain &w_;
};

} // namespace

vx::TImportSource TForm_VXMain::ImportSource() const
{
    vx::TImportSource src;
    std::vector<int> fields;
    for (int j = 0; j < analysisFields.Count(); ++j)
        fields.push_back(*analysisFields.Get(j));
    if (DataSourceSpec.SourceMode == 0) {
        src.kind = vx::TSourceKind::Sheet;
        // Every load reads the workbook that the sheet source opened last, as it is on disk now.
        src.path = xlsServer->FileName;
        src.sheetReader = &vx::sheetReaderFor(src.path);
        src.sheet.fields = std::move(fields);
        src.sheet.nameField = vx::sheetNameField(DataSourceSpec.MainFieldIndex, fieldKinds);
    } else {
        src.kind = vx::TSourceKind::Database;
        src.dm = dm1;
        src.query.fields = std::move(fields);
        src.query.kinds = fieldKinds;
        src.query.nameBoxIndex = DataSourceSpec.MainFieldIndex;
    }
    return src;
}

bool TForm_VXMain::ReadSource()
{
    vx::TImportSource source = ImportSource();
    // A sheet the data-source dialog has just opened to list its fields is read from there
    // while its file is unchanged, instead of reading the workbook a second time.
    const vx::TOpenSheetReader openSheet(*xlsServer);
    if (source.kind == vx::TSourceKind::Sheet) {
        source.sheetReader = &openSheet;
        // A worker holding the sheet reads the records while the window is redrawn for the load.
        openSheet.SendAhead(source.path, source.sheet);
    }
    // The first phase of the source is shown from the start: opening a workbook or running the
    // query comes before the reader's first phase and may take long.
    const QString firstPhase = source.kind == vx::TSourceKind::Sheet ? Vxres::ScanDataTable
                                                                     : Vxres::CreatingStringLists;
    TLongProcess process(this, firstPhase, Vxres::BreakLoadData);
    TProcessFeedback feedback(this, process);
    TWindowImportHost host(*this);
    vx::TImportResult r = vx::RunImport(source, host, feedback);
    process.End();
    // The dialog opens the workbook again when it needs the sheet.
    readWorkbookToClose = source.kind == vx::TSourceKind::Sheet && xlsServer->IsWorkbookOpen();
    vx::showMessages(r.messages);
    // A failure before the allocation leaves the previous cloud; from there on it is gone.
    if (!r.ok())
        return false;
    cloud = std::move(r.cloud);
    cloudSource = CurrentSource();
    sourceValues = r.source;
    for (int j = 0; j < cloud->ParamCount; ++j)
        AddRankingItem(cloud->ParamNames[j], r.rankable[size_t(j)]);

    paramKinds = r.paramKinds; // the defaults that ARankDef brings back
    return true;
}

// ---------------------------------------------------------------------------- LoadData

int TForm_VXMain::LoadData(bool newView)
{
    // Every load starts outside flat mode.
    PauseTimer();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (AFlatMode->isChecked())
        AFlatMode->trigger();
    setEnabled(false);
    EnableCommands(false);

    int code = 0;
    try {
        if (analysisFields.Count() == 0) {
            code = 1;
        } else if (analysisFields.Count() < 3) {
            code = 2;
        } else if (!ReadSource()) {
            code = 3;
        } else if (!cloud) {
            code = 4;
        } else {
            SetStatusText(0, Vxres::CreatingXCloud + QStringLiteral("..."));
            StatusBar1->repaint();
            // The leading axes wanted when both are axes of the data (a second equal to the
            // first becomes the first other axis, as a project's repair makes it), else the
            // first two: a hand-edited project may name any numbers.
            const int n = cloud->ParamCount;
            const bool fit = ort1Index >= 0 && ort1Index < n && ort2Index >= 0 && ort2Index < n;
            if (fit && ort1Index == ort2Index)
                ort2Index = ort1Index == 0 ? 1 : 0;
            if (fit) {
                cloud->SetOrt1(ort1Index);
                cloud->SetOrt2(ort2Index);
            } else {
                ort1Index = 0;
                ort2Index = 1;
                cloud->SetOrt1(0);
                cloud->SetOrt2(1);
            }
            if (newView) {
                cloud->GenerateNormal();
                cloud->Rebuild();
                SetStatusText(0, Vxres::OKCreateXC + QStringLiteral("!"));
            }
            code = 0;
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

    if (newView) {
        if (code == 0)
            ShowCloudState();
        EnableCommands(cloud != nullptr);
        ShowFrame();
        ResumeTimer();
    }
    SetStatusText(1, framesOffForMemory ? Vxres::MemorFramesOffLowMemory : QString());
    framesOffForMemory = false;
    ProgressBar_Main->hide();
    busy = false;
    cancelRequested = false;
    setEnabled(true);
    if (readWorkbookToClose)
        CloseReadWorkbookLater();
    QApplication::restoreOverrideCursor();
    return code;
}

namespace {

// Runs `work` once the events posted before it have been handled: the window's repaints among
// them, which Qt posts at low priority, as this is posted.
void afterPostedRepaints(QObject *context, std::function<void()> work)
{
    class TLater : public QObject
    {
    public:
        TLater(QObject *parent, std::function<void()> work)
            : QObject(parent), work_(std::move(work))
        {
        }
        bool event(QEvent *e) override
        {
            if (e->type() != QEvent::User)
                return QObject::event(e);
            const std::function<void()> work = std::move(work_);
            deleteLater();
            work();
            return true;
        }

    private:
        std::function<void()> work_;
    };
    QCoreApplication::postEvent(new TLater(context, std::move(work)), new QEvent(QEvent::User),
                                Qt::LowEventPriority);
}

} // namespace

void TForm_VXMain::CloseReadWorkbookLater()
{
    // Releasing a parsed workbook (or ending the worker that holds it) takes milliseconds that
    // the first frame need not wait for. The close is for the workbook this load read: not for
    // one opened since, and not while a long process or a dialog runs (what they read may be
    // that workbook, when a click came before this; the next load closes it in turn).
    readWorkbookToClose = false;
    const std::uint64_t serial = xlsServer->OpenSerial();
    afterPostedRepaints(this, [this, serial] {
        if (!busy && !QApplication::activeModalWidget() && xlsServer &&
            xlsServer->IsWorkbookOpen() && xlsServer->OpenSerial() == serial)
            xlsServer->CloseWorkbook();
    });
}

// ---------------------------------------------------------------------------- ARefresh

void TForm_VXMain::ARefreshExecute()
{
    if (busy)
        return;
    bool flat = false;
    if (cloud) {
        ort1Index = cloud->Ort1;
        ort2Index = cloud->Ort2;
        flat = cloud->FlatMode;
    }
    const int code = LoadData(true);
    if (code == 1)
        vx::InfoBox(Vxres::NeedDataSource);
    else if (code == 2)
        vx::InfoBox(Vxres::TooFewFields);
    // After any unsuccessful reload the user chooses the source.
    if (code != 0) {
        ASetDataSourceExecute();
        return;
    }
    // A reload keeps flat mode.
    if (cloud && flat != AFlatMode->isChecked())
        AFlatMode->trigger();
}
