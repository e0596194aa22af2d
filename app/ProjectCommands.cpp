// The project lifecycle of the main window: new, open, save and save as, the save question, the
// close questions and the caption; SaveProject and OpenProject over the project file module.
#include "app/TForm_VXMain.h"

#include "Vxres.h"
#include "app/StatusPanels.h"
#include "app/UiService.h"
#include "data/TForm_VXDataSource.h"
#include "data/db/Tdm1.h"
#include "data/xls/TXLSServer.h"
#include "project/ProjectFile.h"
#include "project/ProjectView.h"
#include "project/SettingsStore.h"

#include "engine/XCloud.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <exception>

namespace {

// Given without a dot to both the open and the save dialog as the project suffix, so the two stay
// in agreement.
const QString projectSuffix = QStringLiteral("vx2");

QString projectFilter()
{
    return Vxres::ProjFilter;
}

// Shows the reader's messages of one phase, as boxes of their kinds and titles.
void showMessages(const QList<vx::project::TMessage> &messages)
{
    for (const auto &m : messages)
        vx::showMessage(m.kind, m.text, m.title);
}

} // namespace

// ---------------------------------------------------------------------------- hook-up

void TForm_VXMain::ProjectCreate()
{
    // The lambdas drop the checked flag that triggered carries. The actions must exist already, so
    // CreateActions has to come first.
    connect(ANewProj, &QAction::triggered, this, [this] { ANewProjExecute(); });
    connect(AOpenProj, &QAction::triggered, this, [this] { AOpenProjExecute(); });
    connect(ASaveProj, &QAction::triggered, this, [this] { ASaveProjExecute(); });
    connect(ASaveProjAs, &QAction::triggered, this, [this] { ASaveProjAsExecute(); });
}

QString TForm_VXMain::ProgramDir()
{
    return QCoreApplication::applicationDirPath();
}

// SaveProject and OpenProjectFile both pass this path on as the key file. Writing and reading must
// keep using the same one.
QString TForm_VXMain::PasswordKeyFile()
{
    return vx::settings::KeyFileFor(vx::settings::ProgramStoreFile());
}

void TForm_VXMain::SetProjectCaption()
{
    // completeBaseName drops the folder and only the last suffix, so a file run.a.vx2 shows as
    // "run.a". An empty projectFileName stands for a project that has not been saved yet.
    const QString name = projectFileName.isEmpty() ? Vxres::NewProj
                                                   : QFileInfo(projectFileName).completeBaseName();
    setWindowTitle(baseCaption + QStringLiteral(" - ") + name);
}

// The enabled state of ASaveProj doubles as the "changed" mark: a successful save or open switches
// it off, and a new project switches it on. Enabling or disabling that action for another reason
// would also change when the save questions appear. Without a cloud there is nothing to save.
bool TForm_VXMain::HasUnsavedChanges() const
{
    return cloud && ASaveProj->isEnabled();
}

// ---------------------------------------------------------------------------- SaveProject

TForm_VXMain::TCloudSource TForm_VXMain::CurrentSource() const
{
    // Takes a snapshot of the window's source settings. Mode 0 reads the path from xlsServer, mode
    // 1 the database name and the SQL text from dm1; in any other case path and SQL stay empty.
    TCloudSource s;
    s.mode = DataSourceSpec.SourceMode;
    if (s.mode == 0) {
        s.path = xlsServer->FileName;
    } else if (s.mode == 1 && dm1) {
        s.path = dm1->IBDatabase1.DatabaseName();
        s.sql = dm1->IBQ_Data.SQL();
    }
    // The connection's own values (empty when no connection was ever made).
    if (dm1) {
        s.user = dm1->IBDatabase1.Param(QStringLiteral("user_name"));
        s.password = dm1->IBDatabase1.Param(QStringLiteral("password"));
        s.charset = dm1->IBDatabase1.Param(QStringLiteral("lc_ctype"));
        s.role = dm1->IBDatabase1.Param(QStringLiteral("sql_role_name"));
    }
    s.mainField = DataSourceSpec.MainFieldIndex;
    for (int i = 0; i < analysisFields.Count(); ++i)
        s.fields.append(*analysisFields.Get(i));
    return s;
}

// Returns true only when the file has been written. projectFileName changes last, so a cancelled
// dialog or a failed write leaves the project under its old name. The caption and the state of
// ASaveProj are left to the callers.
bool TForm_VXMain::SaveProject(bool askName)
{
    if (!cloud) {
        vx::ErrorBox(Vxres::NoDataToSave);
        return false;
    }
    // The source of the cloud shown (a cloud that no load made: the window's source now).
    const TCloudSource source = cloudSource ? *cloudSource : CurrentSource();
    vx::project::TProject p;
    p.SourceMode = source.mode;
    // A database project is saved only while the connection is open. The test stands before the
    // file dialog, so the user is not asked for a name that would then go unused.
    if (p.SourceMode == 1 && (!dm1 || !dm1->IBDatabase1.Connected())) {
        vx::ErrorBox(Vxres::NoConnectDB);
        return false;
    }
    p.Path = source.path;
    p.Sql = source.sql;
    p.User = source.user;
    p.Password = source.password;
    p.Charset = source.charset;
    p.Role = source.role;

    // askName forces the dialog even when the project has a name. Without it the dialog still
    // appears if there is no name yet.
    QString fileName = askName ? QString() : projectFileName;
    if (fileName.isEmpty()) {
        fileName = vx::ui().saveFileName(this, Vxres::SaveProjTitle, projectSaveDir,
                                         projectFilter(), nullptr, projectSuffix);
        if (fileName.isEmpty())
            return false;
        // The folder is remembered as soon as a name is chosen, even if the write below fails.
        // Opening keeps its own folder in projectOpenDir.
        projectSaveDir = QFileInfo(fileName).absolutePath();
    }

    p.AnalysisFields = source.fields;
    p.MainField = source.mainField;
    p.RotateStep = RotateStep;
    p.TimerInterval = Timer1->interval();
    p.PointSize = AppConfig.PointSize;
    p.ColorBg = AppConfig.Col_bg;
    p.ColorDef = AppConfig.Col_def;
    p.AutoProjection = AAutoProjection->isChecked();
    p.MemorProjections = AMemorProjections->isChecked();
    p.UseBMPFrames = AUseBMPFrames->isChecked();
    p.UseSquareFrames = AUseSquareFrames->isChecked();
    p.ShowXScroll = AShowXScroll->isChecked();
    p.ShowAngleButtons = AShowAngleButtons->isChecked();
    p.ShowCos = AShowCos->isChecked();
    p.ShowAxis = AShowAxis->isChecked();
    vx::project::TakeCloudView(*cloud, p);

    vx::project::TWriteContext context;
    context.programDir = ProgramDir();
    context.keyFile = PasswordKeyFile();
    const auto written = vx::project::WriteProject(fileName, p, context);
    if (!written.ok) {
        vx::ErrorBox(written.message.text);
        return false;
    }
    projectFileName = fileName;
    return true;
}

// Saves under a newly asked name and then updates the mark and the caption. An exception counts as
// "not written", so AskSaveProject returns false and its caller stops instead of discarding the
// changes.
bool TForm_VXMain::SaveProjectAs()
{
    bool written = false;
    try {
        written = SaveProject(true);
    } catch (const std::exception &) {
        written = false;
    }
    if (written) {
        ASaveProj->setEnabled(false);
        SetProjectCaption();
    }
    return written;
}

// True means the caller may go on: nothing was unsaved, the project was saved, or the user chose
// No. Cancel gives false, and so does Yes followed by a cancelled file dialog or a failed write.
bool TForm_VXMain::AskSaveProject(const QString &titleText)
{
    if (!HasUnsavedChanges())
        return true;
    const QString text = Vxres::SaveProjectRequest + QStringLiteral("\n\n(") +
                         Vxres::PressCancelToResumeProj + QLatin1Char(')');
    switch (vx::YesNoCancelBox(text, titleText)) {
    case vx::Answer::Yes:
        return SaveProjectAs();
    case vx::Answer::No:
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------- OpenProject

bool TForm_VXMain::OpenProject()
{
    // The save question comes first, so a Cancel here ends the command before any file is chosen.
    if (!AskSaveProject(Vxres::OpenProjRequestTitle))
        return false;
    const QString fileName = vx::ui().openFileName(this, Vxres::OpenProjTitle, projectOpenDir,
                                                   projectFilter(), nullptr, projectSuffix);
    if (fileName.isEmpty())
        return false;
    projectOpenDir = QFileInfo(fileName).absolutePath();
    return OpenProjectFile(fileName);
}

// Goes through fixed stages: read the file, let the user confirm the source, take over settings
// and controls, load the data, then apply the saved view to the new cloud. It does not ask about
// unsaved changes; OpenProject does that beforehand. projectFileName is set at the very end, so a
// failure on the way keeps the old name.
bool TForm_VXMain::OpenProjectFile(const QString &fileName)
{
    // The file: its source, connection, fields and view.
    vx::project::TReadContext context;
    context.programDir = ProgramDir();
    context.currentSource = DataSourceSpec;
    context.keyFile = PasswordKeyFile();
    const auto read = vx::project::ReadProject(fileName, context);
    // Shown before the result is tested, so the messages of a failed read reach the user too.
    showMessages(read.MessagesOf(vx::project::Phase::Source));
    if (!read.ok)
        return false;
    const vx::project::TProject &p = read.project;

    // The user confirms the source (the dialog opens it and lists its fields).
    {
        // The block ends the dialog's life before the settings are applied and the data is loaded.
        TForm_VXDataSource dialog(DataSourceLinks(), this);
        dialog.Setup(p.SourceMode, p.LocatedPath, p.SelFields, p.MainField, p.Sql, p.Role,
                     p.Charset, p.Password, p.User);
        dialog.PrepareShow();
        if (vx::ui().runDialog(&dialog) != QDialog::Accepted) {
            dialog.CloseUnconfirmed();
            return false;
        }
    }

    // The view settings the file has; from here on they stay in force.
    if (p.RotateStep)
        AppConfig.RotateStep = std::abs(*p.RotateStep);
    // Each of these settings is optional, and a missing one leaves the current value alone. The
    // number comes from a file, so it is clamped before use, as is the timer interval below.
    if (p.PointSize)
        AppConfig.PointSize = vx::config::ClampPointSize(*p.PointSize);
    if (p.ColorBg)
        AppConfig.Col_bg = *p.ColorBg;
    if (p.ColorDef)
        AppConfig.Col_def = *p.ColorDef;
    if (p.TimerInterval)
        Timer1->setInterval(vx::config::ClampTimerInterval(*p.TimerInterval));
    const std::pair<const std::optional<bool> *, QAction *> checks[] = {
        {&p.AutoProjection, AAutoProjection}, {&p.MemorProjections, AMemorProjections},
        {&p.UseBMPFrames, AUseBMPFrames},     {&p.UseSquareFrames, AUseSquareFrames},
        {&p.ShowXScroll, AShowXScroll},       {&p.ShowAngleButtons, AShowAngleButtons},
        {&p.ShowCos, AShowCos},               {&p.ShowAxis, AShowAxis}};
    // *value tests whether the file has the setting and **value is the setting itself. A stored
    // false therefore unchecks the action, while a missing entry leaves it as it is.
    for (const auto &[value, action] : checks)
        if (*value)
            action->setChecked(**value);
    showMessages(read.MessagesOf(vx::project::Phase::View));

    // The controls the load builds the cloud from.
    const auto zoom = vx::project::ZoomControlsOf(p.Zoom);
    {
        // The old state of the flag is put back rather than plain false, so a caller that had
        // already raised it keeps it raised.
        const bool saved = updatingControls;
        updatingControls = true;
        SpinEdit_Zoom->setValue(zoom.tens);
        Slider_Zoom->setValue(zoom.units);
        // The slider counts steps of 15 degrees: a Gamma of 75 sets it to 5.
        Slider_Angle->setValue(p.Gamma / 15);
        updatingControls = saved;
    }
    ort1Index = p.Ort1;
    ort2Index = p.Ort2;
    ApplyConfig();

    // The data, keeping this view. A load that fails leaves what a failed load leaves: the
    // previous cloud (its controls and commands back, as the project's zoom and direction were
    // already put into them) or no data, shown as such rather than the phase it stopped in.
    if (LoadData(false) != 0 || !cloud) {
        ShowCloudState();
        ShowFrame();
        return false;
    }

    // The window takes no input while the view is applied. If an exception leaves this stretch,
    // OpenProjectCommand enables the window again.
    setEnabled(false);
    QList<vx::project::TMessage> listMessages;
    // Runs after LoadData because it works on the cloud that the load produced. Messages are
    // collected and shown once the whole view is in place.
    vx::project::ApplyCloudView(*cloud, p, &listMessages);
    showMessages(listMessages);

    SetStatusText(0, Vxres::OKCreateXC + QStringLiteral("!"));
    updatingControls = true;
    ShowCloudState();
    updatingControls = false;
    EnableCommands(true);
    ShowFrame();
    setEnabled(true);
    projectFileName = fileName;
    return true;
}

// ---------------------------------------------------------------------------- commands

void TForm_VXMain::ANewProjExecute()
{
    if (busy)
        return;
    PauseTimer();
    // The source dialog opens only if the save question allowed it. If either step is refused, the
    // current project keeps its name and caption.
    if (AskSaveProject(Vxres::CreateNewProjRequestTitle) && RunDataSourceDialog()) {
        projectFileName.clear();
        // A new project counts as unsaved from the start, so closing or opening another one will
        // ask about it.
        ASaveProj->setEnabled(true);
        SetProjectCaption();
        if (rotating)
            AGoStopExecute();
    }
    ResumeTimer();
}

// An empty name means "ask the user"; a given name goes straight to OpenProjectFile, without the
// save question. An exception from either becomes one error box and counts as not opened.
void TForm_VXMain::OpenProjectCommand(const QString &fileName)
{
    bool opened = false;
    try {
        opened = fileName.isEmpty() ? OpenProject() : OpenProjectFile(fileName);
    } catch (const std::exception &) {
        vx::ErrorBox(Vxres::OpenProjError);
    }
    if (opened) {
        // The window now matches the file, so there is nothing to save.
        ASaveProj->setEnabled(false);
        SetProjectCaption();
        if (rotating)
            AGoStopExecute();
    }
    // An exception in OpenProjectFile can skip its closing setEnabled(true), which would leave the
    // whole window dead to input.
    if (!isEnabled())
        setEnabled(true);
}

void TForm_VXMain::AOpenProjExecute()
{
    if (busy)
        return;
    PauseTimer();
    OpenProjectCommand(QString());
    ResumeTimer();
}

void TForm_VXMain::OpenProjectAtStart(const QString &fileName)
{
    // As "Открыть проект..." after its file dialog; a relative name is taken from the current
    // folder.
    const QString absolute = QFileInfo(fileName).absoluteFilePath();
    // The next open dialog starts in this folder. The absolute name is also what projectFileName
    // keeps, so a later change of the current folder does not redirect a save.
    projectOpenDir = QFileInfo(absolute).absolutePath();
    OpenProjectCommand(absolute);
}

void TForm_VXMain::ASaveProjExecute()
{
    if (busy)
        return;
    PauseTimer();
    // A project that already has a name is written without a dialog; only an unnamed one asks.
    if (SaveProject(projectFileName.isEmpty())) {
        ASaveProj->setEnabled(false);
        SetProjectCaption();
    }
    ResumeTimer();
}

void TForm_VXMain::ASaveProjAsExecute()
{
    if (busy)
        return;
    PauseTimer();
    // The result is not needed, since SaveProjectAs updates the caption and the save action
    // itself.
    SaveProjectAs();
    ResumeTimer();
}

// ---------------------------------------------------------------------------- closing

bool TForm_VXMain::CloseAllowed()
{
    // Set by ConfirmedExit, which has settled the question already. The test comes before the busy
    // check, so such an exit also goes through during a long process.
    if (exitConfirmed)
        return true;
    // A long process owns the window until it ends.
    if (busy)
        return false;
    PauseTimer();
    bool allowed = false;
    if (HasUnsavedChanges()) {
        const QString text = Vxres::SaveProjectRequest + QStringLiteral("\n\n(") +
                             Vxres::PressCancelToResume + QLatin1Char(')');
        switch (vx::YesNoCancelBox(text, Vxres::EndOfWorkRequestTitle)) {
        case vx::Answer::Yes:
            // Asks for a file name even if the project has one. A cancelled dialog or a failed
            // write keeps the window open.
            allowed = SaveProject(true);
            break;
        case vx::Answer::No:
            allowed = true;
            break;
        default:
            allowed = false;
        }
    } else {
        // With nothing to save, the user still has to confirm leaving the program.
        allowed = vx::YesNoBox(Vxres::EndOfWorkRequest, Vxres::EndOfWorkRequestTitle) ==
                  vx::Answer::Yes;
    }
    // The timer restarts only if the window stays. When closing is allowed it remains paused.
    if (!allowed)
        ResumeTimer();
    return allowed;
}

void TForm_VXMain::ConfirmedExit()
{
    // Must be set before close(), because closeEvent calls CloseAllowed, which would otherwise ask
    // the user.
    exitConfirmed = true;
    close();
    // Modal dialogs and boxes that are open end too: every event loop leaves.
    QCoreApplication::exit(0);
}

void TForm_VXMain::closeEvent(QCloseEvent *event)
{
    if (CloseAllowed())
        event->accept();
    else
        event->ignore();
}
