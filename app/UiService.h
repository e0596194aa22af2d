// The one service through which every message box, question, file dialog, colour dialog and
// modal dialog of the program passes. The program installs the Qt implementation; tests install
// a service that records what was asked and answers it, so commands run headless.
#pragma once

#include "engine/Messages.h"

#include <QColor>
#include <QString>

class QDialog;
class QMessageBox;
class QWidget;

namespace vx {

enum class Buttons { YesNo, YesNoCancel, OkCancel };
enum class Answer { Yes, No, Cancel, Ok };
// The icon a question box shows.
enum class QuestionIcon { Question, Warning };

class TUiService
{
public:
    virtual ~TUiService() = default;

    // A message box with one OK button; title already resolved (never empty for boxed kinds).
    virtual void message(MsgKind kind, const QString &text, const QString &title) = 0;
    // A question box with the given buttons and icon (the question icon unless told).
    virtual Answer question(Buttons buttons, const QString &text, const QString &title,
                            QuestionIcon icon = QuestionIcon::Question) = 0;
    // File dialogs: empty result on cancel. selectedFilter may be null. defaultSuffix (without
    // the dot) is appended to a typed name that has no extension.
    virtual QString openFileName(QWidget *parent, const QString &caption, const QString &dir,
                                 const QString &filter, QString *selectedFilter,
                                 const QString &defaultSuffix = QString()) = 0;
    virtual QString saveFileName(QWidget *parent, const QString &caption, const QString &dir,
                                 const QString &filter, QString *selectedFilter,
                                 const QString &defaultSuffix = QString()) = 0;
    // Colour dialog: invalid colour on cancel.
    virtual QColor chooseColor(QWidget *parent, const QColor &initial, const QString &title) = 0;
    // Runs a modal dialog and returns its result (QDialog::Accepted / Rejected).
    virtual int runDialog(QDialog *dialog) = 0;
};

// The installed service (a Qt one unless replaced).
TUiService &ui();
// Installs a service (not owned) and returns the previous one; null restores the Qt service.
TUiService *setUi(TUiService *service);
// Routes the engine's message function to the installed service.
void installMessageRouting();

// Message functions: an empty title takes the default title of the kind.
void InfoBox(const QString &text, const QString &title = QString());
void WarningBox(const QString &text, const QString &title = QString());
void ErrorBox(const QString &text, const QString &title = QString());
void StopBox(const QString &text, const QString &title = QString());
// Questions: the title is "VX - " followed by titleText.
Answer YesNoBox(const QString &text, const QString &titleText);
Answer YesNoCancelBox(const QString &text, const QString &titleText);
Answer OkCancelBox(const QString &text, const QString &titleText);

// Loads Qt's own Russian texts (standard buttons of message boxes, file and colour dialogs), so
// that every box of the program speaks the language of its interface. False when not found.
bool InstallQtTranslations();

// The Qt implementation: QMessageBox, QFileDialog, QColorDialog, QDialog::exec.
// The width a box needs for its title in the window manager's title bar, and a message box
// made at least that wide.
int BoxWidthForTitle(const QWidget &box, const QString &title);
void FitBoxToTitle(QMessageBox &box);

class TQtUiService : public TUiService
{
public:
    void message(MsgKind kind, const QString &text, const QString &title) override;
    Answer question(Buttons buttons, const QString &text, const QString &title,
                    QuestionIcon icon = QuestionIcon::Question) override;
    QString openFileName(QWidget *parent, const QString &caption, const QString &dir,
                         const QString &filter, QString *selectedFilter,
                         const QString &defaultSuffix = QString()) override;
    QString saveFileName(QWidget *parent, const QString &caption, const QString &dir,
                         const QString &filter, QString *selectedFilter,
                         const QString &defaultSuffix = QString()) override;
    QColor chooseColor(QWidget *parent, const QColor &initial, const QString &title) override;
    int runDialog(QDialog *dialog) override;
};

} // namespace vx
