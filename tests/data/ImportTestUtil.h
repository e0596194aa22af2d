// Helpers of the import and data-source dialog tests: workbooks written by write_xls.py, the
// main window with its data module, a run of the data-source dialog answered by the test, and a
// sampler that looks at the window at every polling point of a load.
#pragma once

#include "WorkbookWriter.h"
#include "support/TestUi.h"

#include "app/LongProcess.h"
#include "app/TForm_VXMain.h"
#include "data/TForm_VXDataSource.h"
#include "data/db/Tdm1.h"

#include <QAction>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QProcess>
#include <QProgressBar>
#include <QString>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <memory>

namespace vxtest {

// The program's data module and its main window (the module made first becomes dm1), shown on
// the offscreen platform.
// The long processes' clock advances 50 ms at every reading, so that every polling point of a
// load lets the event loop run and shows the bar and the record count (as on a slow machine);
// polling by time itself is tested with the long process (tst_longprocess).
struct TImportWindow {
    Tdm1 dm;
    TForm_VXMain form;
    qint64 now = 0;
    TPollClock previousClock;
    TImportWindow()
    {
        previousClock = SetPollClock([this] { return now += TLongProcess::ShowInterval; });
        form.show();
        QApplication::processEvents();
    }
    ~TImportWindow() { SetPollClock(std::move(previousClock)); }
};

// Runs ASetDataSource for a source record: the dialog is set up from it, then adjust (may be
// empty) acts on the dialog, and then OK is pressed. Gives whether the dialog was accepted.
inline bool loadThroughDialog(TImportWindow &w, TTestUi &ui, const TDataSourceSpec &spec,
                              const std::function<void(TForm_VXDataSource &)> &adjust = {})
{
    w.form.DataSourceSpec = spec;
    bool accepted = false;
    ui.dialogHandler = [&](QDialog *d) {
        auto *dlg = qobject_cast<TForm_VXDataSource *>(d);
        if (!dlg)
            return int(QDialog::Rejected);
        if (adjust)
            adjust(*dlg);
        dlg->AExitOK->trigger();
        accepted = dlg->result() == QDialog::Accepted;
        return dlg->result();
    };
    w.form.ASetDataSource->trigger();
    ui.dialogHandler = nullptr;
    return accepted;
}

inline TDataSourceSpec sheetSpec(const QString &file, int nameIndex = 0,
                                 const QString &fields = QString())
{
    TDataSourceSpec s;
    s.SourceMode = 0;
    s.SrcFileName = file;
    s.MainFieldIndex = nameIndex;
    s.SelFieldIndexes = fields;
    return s;
}

inline TDataSourceSpec databaseSpec(const QString &file, const QString &sql,
                                    const QString &fields = QString(), int nameIndex = 0)
{
    TDataSourceSpec s;
    s.SourceMode = 1;
    s.SrcFileName = file;
    s.IB_User = QStringLiteral("SYSDBA");
    s.IB_Password = QStringLiteral("test");
    s.IB_Charset = QStringLiteral("UTF8");
    s.IB_Sql = sql;
    s.MainFieldIndex = nameIndex;
    s.SelFieldIndexes = fields;
    return s;
}

// Presses Esc as the user would: the key reaches the window first.
inline void pressEscape(TForm_VXMain &form)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(form.windowHandle(), &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(form.windowHandle(), &release);
}

// What the window shows at one polling point of a load.
struct TSample {
    QString phase;   // status panel 0
    QString counter; // status panel 1
    int barMaximum = 0;
    int barValue = 0;
    bool barVisible = false;
    bool busy = false;
};

// Samples the window at every pass of the event loop (a zero timer fires at each polling point
// of a long process); onSample may act (for example press Esc).
class TSampler
{
public:
    explicit TSampler(TForm_VXMain &form) : form_(form)
    {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            TSample s;
            s.phase = form_.StatusText(0);
            s.counter = form_.StatusText(1);
            s.barMaximum = form_.ProgressBar_Main->maximum();
            s.barValue = form_.ProgressBar_Main->value();
            s.barVisible = form_.ProgressBar_Main->isVisible();
            s.busy = form_.busy;
            samples.append(s);
            if (onSample)
                onSample(s);
        });
        timer_.start();
    }
    ~TSampler() { timer_.stop(); }

    // The samples taken during a phase (its text followed by "...").
    QList<TSample> during(const QString &phase) const
    {
        QList<TSample> out;
        for (const TSample &s : samples)
            if (s.phase == phase + QStringLiteral("..."))
                out.append(s);
        return out;
    }

    // Presses Esc once, at the first sample taken during a phase; escapePressed tells whether
    // that phase was reached.
    void pressEscapeDuring(const QString &phase)
    {
        onSample = [this, phase](const TSample &s) {
            if (!escapePressed && s.phase == phase + QStringLiteral("...")) {
                escapePressed = true;
                pressEscape(form_);
            }
        };
    }

    QList<TSample> samples;
    std::function<void(const TSample &)> onSample;
    bool escapePressed = false;

private:
    TForm_VXMain &form_;
    QTimer timer_;
};

} // namespace vxtest
