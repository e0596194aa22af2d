// The export commands of the main window: the picture as shown, and the frames of a turn as
// files or one animation, as a long process with progress, Esc and the frame restored.
#include "app/TForm_VXMain.h"

#include "Vxres.h"
#include "app/LongProcess.h"
#include "app/UiService.h"
#include "export/ExportTurn.h"
#include "export/TForm_VXExportBMP.h"
#include "view/PictureView.h"

#include "engine/XCloud.h"
#include "engine/XImage.h"

#include <QAction>
#include <QFileInfo>
#include <QProgressBar>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>

namespace {

// The export's feedback in the window: the navigator follows the frame drawn, each file
// written is a polling point of the long process.
class TWindowFeedback : public vx::TExportFeedback
{
public:
    TWindowFeedback(TForm_VXMain &form, TLongProcess &process) : form_(form), process_(process) {}
    void FrameShown(int frame) override
    {
        // The export has already drawn this frame. Blocking the signals keeps slots connected to
        // the scroll bar from reacting as if the user had moved it.
        const QSignalBlocker b(form_.ScrollBar_Rotate);
        form_.ScrollBar_Rotate->setValue(frame);
    }
    bool Written(int, int) override { return process_.Poll(); }

private:
    // Both are references, not owned, so this object must end before the process does.
    // ASaveFramesExecute declares it after the process in the same block, which gives that order.
    TForm_VXMain &form_;
    TLongProcess &process_;
};

QString Quoted(const QString &text, const QString &fileName)
{
    return text + QStringLiteral(" \"") + fileName + QLatin1Char('"');
}

} // namespace

void TForm_VXMain::ExportCreate()
{
    connect(ASavePicture, &QAction::triggered, this, &TForm_VXMain::ASavePictureExecute);
    connect(ASaveFrames, &QAction::triggered, this, &TForm_VXMain::ASaveFramesExecute);
}

// Each pos() is relative to the widget's parent, so the difference is the glyph's place within the
// picture while both share a parent: (110, 60) - (100, 40) = (10, 20).
QPoint TForm_VXMain::GlyphPosition() const
{
    return ImageAxis->pos() - ImageX->pos();
}

QImage TForm_VXMain::ShownPicture() const
{
    const bool glyph = axisImage->Visible();
    return vx::ComposePicture(pictureImage->Bitmap(), glyph ? &axisImage->Bitmap() : nullptr,
                              GlyphPosition());
}

// An empty result means the dialog was cancelled; pictureDir and format then keep their values.
QString TForm_VXMain::RunExportSaveDialog(bool turn, vx::ImageFormat &format)
{
    QString filter = Vxres::ExportBmpFilter + QStringLiteral(";;") + Vxres::ExportPngFilter;
    if (turn)
        filter += QStringLiteral(";;") + Vxres::ExportGifFilter;
    QString selected = Vxres::ExportBmpFilter;
    const QString name = vx::ui().saveFileName(this, Vxres::ExportDialogTitle, pictureDir, filter,
                                               &selected, QStringLiteral("bmp"));
    if (name.isEmpty())
        return name;
    // The folder of the chosen file is where the next export starts.
    pictureDir = QFileInfo(name).absolutePath();
    // The extension in the name wins over the selected filter: a.png saved under the BMP filter
    // gives Png.
    format = vx::ChosenFormat(name, selected);
    return name;
}

void TForm_VXMain::ASavePictureExecute()
{
    if (!cloud || busy)
        return;
    PauseTimer();
    // Taken before the dialog opens and with the timer paused, so the file shows the picture as it
    // was when the command was chosen.
    QImage picture = ShownPicture();
    vx::ImageFormat format = vx::ImageFormat::Bmp;
    const QString name = RunExportSaveDialog(false, format);
    if (!name.isEmpty()) {
        // Built only for its palette, hence no glyph and an empty position.
        const vx::TCloudFrames colours(*cloud, false, QPoint());
        if (!vx::WritePictureFile(picture, name, format, colours.Palette()))
            vx::WarningBox(Quoted(Vxres::CouldNotCreateFile, name), Vxres::ExportBMPError);
    }
    // QImage shares pixels until one side writes. Dropping this reference before the timer resumes
    // keeps it from forcing a copy at the next drawing.
    picture = QImage();
    ResumeTimer();
}

void TForm_VXMain::ASaveFramesExecute()
{
    if (!cloud || busy || cloud->FlatMode)
        return;
    // From here on every way out must call ResumeTimer, the two cancelled dialogs included.
    PauseTimer();
    vx::ImageFormat format = vx::ImageFormat::Bmp;
    const QString name = RunExportSaveDialog(true, format);
    if (name.isEmpty()) {
        ResumeTimer();
        return;
    }
    // Declared outside the block so that the count survives the dialog, which is destroyed before
    // the long process starts.
    int count = 0;
    {
        TForm_VXExportBMP dialog(this);
        connect(&dialog, &TForm_VXExportBMP::helpRequested, this, &TForm_VXMain::ShowHelpTopic);
        connect(&dialog, &TForm_VXExportBMP::contextHelpRequested, this,
                &TForm_VXMain::SetHelpTopic);
        dialog.SetFramesCnt(AppConfig.ExportFramesCnt);
        if (vx::ui().runDialog(&dialog) != QDialog::Accepted) {
            ResumeTimer();
            return;
        }
        count = dialog.FramesCnt();
        // Stored only after acceptance; a cancelled dialog leaves the remembered count alone.
        AppConfig.ExportFramesCnt = count;
    }

    vx::TTurnResult result;
    {
        TLongProcess process(this, Vxres::ExportProjProc, Vxres::BreakExportProjReqest);
        process.SetProgressMax(count);
        vx::TCloudFrames frames(*cloud, axisImage->Visible(), GlyphPosition());
        vx::TTurnJob job;
        job.chosenName = name;
        job.count = count;
        job.format = format;
        // The delay comes from the rotation timer's interval, so the animation's pace follows the
        // one set in the window.
        job.gifDelay = vx::GifDelayFor(Timer1->interval());
        if (format == vx::ImageFormat::Gif)
            job.palette = frames.Palette();
        TWindowFeedback feedback(*this, process);
        result = vx::ExportTurn(frames, job, feedback);
        // Only a failure opens a box; any other outcome ends quietly.
        if (result.outcome == vx::TurnOutcome::Failed)
            vx::WarningBox(Quoted(Vxres::CouldNotCreateBMPFile, result.failedFile),
                           Vxres::ExportBMPError);
        process.End();
    }
    // Runs after the process object is gone, whatever the outcome. The frame is shown before the
    // timer can advance it.
    EnableCommands(true);
    ShowFrame();
    ResumeTimer();
}
