/*
 * Puts every prompt of the program behind one replaceable service. The free message and question
 * functions settle the title, then call ui(), which picks the service set by setUi() or, when none
 * is set, a shared Qt one. The Qt service builds its box or dialog on the stack, runs it modally
 * and turns the result into the program's own answer types. The service pointer is the only state
 * shared by these calls. InstallQtTranslations() stands apart from the service and needs the
 * application object to exist first.
 */
#include "UiService.h"

#include "Vxres.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTranslator>

namespace vx {

namespace {
// Returns a reference to the pointer itself, so setUi() can assign through it. Null means that no
// replacement is set.
TUiService *&installed()
{
    static TUiService *service = nullptr;
    return service;
}
// Built on the first call that needs it, so a run that has its own service installed from the
// start never creates it.
TQtUiService &qtService()
{
    static TQtUiService service;
    return service;
}
QString questionTitle(const QString &titleText)
{
    return Vxres::QuestionTitlePrefix + titleText;
}
} // namespace

int BoxWidthForTitle(const QWidget &box, const QString &title)
{
    // The window manager writes the title in a bold font beside its buttons (about 120 pixels
    // for the icon, minimise, maximise and close); a box only as wide as a short text cuts a
    // long title ("VX - Пре...ждение").
    QFont bold = box.font();
    // Only this copy of the font turns bold; the box keeps its own.
    bold.setBold(true);
    return QFontMetrics(bold).horizontalAdvance(title) + 120;
}

void FitBoxToTitle(QMessageBox &box)
{
    // A message box sizes itself from its text and buttons; a spacer across its grid makes it
    // at least as wide as its title needs.
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (!grid)
        return;
    // The spacer goes into a new row below the existing ones and spans all columns, so it widens
    // the whole box without adding height. A title 260 pixels wide asks for 380. The layout takes
    // ownership of the item.
    grid->addItem(new QSpacerItem(BoxWidthForTitle(box, box.windowTitle()), 0,
                                  QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

TUiService &ui()
{
    TUiService *s = installed();
    return s ? *s : qtService();
}

TUiService *setUi(TUiService *service)
{
    // The previous pointer is null when the Qt service was in use; handing it back to setUi()
    // later restores that state as well.
    TUiService *prev = installed();
    installed() = service;
    return prev;
}

void installMessageRouting()
{
    // The service is looked up when a message arrives, not when the routing is installed, so a
    // later setUi() also redirects engine messages.
    setMessageFunction([](MsgKind kind, const QString &text, const QString &title) {
        ui().message(kind, text, title);
    });
}

static void box(MsgKind kind, const QString &text, const QString &title)
{
    ui().message(kind, text, title.isEmpty() ? defaultTitle(kind) : title);
}

void InfoBox(const QString &text, const QString &title)
{
    box(MsgKind::Info, text, title);
}
void WarningBox(const QString &text, const QString &title)
{
    box(MsgKind::Warning, text, title);
}
void ErrorBox(const QString &text, const QString &title)
{
    box(MsgKind::Error, text, title);
}
void StopBox(const QString &text, const QString &title)
{
    box(MsgKind::Stop, text, title);
}

Answer YesNoBox(const QString &text, const QString &titleText)
{
    return ui().question(Buttons::YesNo, text, questionTitle(titleText));
}
Answer YesNoCancelBox(const QString &text, const QString &titleText)
{
    return ui().question(Buttons::YesNoCancel, text, questionTitle(titleText));
}
Answer OkCancelBox(const QString &text, const QString &titleText)
{
    return ui().question(Buttons::OkCancel, text, questionTitle(titleText));
}

void TQtUiService::message(MsgKind kind, const QString &text, const QString &title)
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (kind) {
    case MsgKind::Info:
        icon = QMessageBox::Information;
        break;
    case MsgKind::Warning:
    case MsgKind::Error:
        icon = QMessageBox::Warning;
        break;
    case MsgKind::Stop:
    case MsgKind::Engine:
        icon = QMessageBox::Critical;
        break;
    case MsgKind::Plain:
        break;
    }
    // An engine message gets no owner window. The others belong to the active window, which may be
    // null, and then the box has no parent either.
    QWidget *owner = kind == MsgKind::Engine ? nullptr : QApplication::activeWindow();
    QMessageBox mb(icon, title, text, QMessageBox::Ok, owner);
    FitBoxToTitle(mb);
    mb.exec();
}

Answer TQtUiService::question(Buttons buttons, const QString &text, const QString &title,
                              QuestionIcon icon)
{
    QMessageBox::StandardButtons b;
    switch (buttons) {
    case Buttons::YesNo:
        b = QMessageBox::Yes | QMessageBox::No;
        break;
    case Buttons::YesNoCancel:
        b = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        break;
    case Buttons::OkCancel:
        b = QMessageBox::Ok | QMessageBox::Cancel;
        break;
    }
    const QMessageBox::Icon shown =
        icon == QuestionIcon::Warning ? QMessageBox::Warning : QMessageBox::Question;
    QMessageBox mb(shown, title, text, b, QApplication::activeWindow());
    FitBoxToTitle(mb);
    switch (mb.exec()) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    case QMessageBox::Ok:
        return Answer::Ok;
    // Covers the Cancel button and closing the box where it has one. A Yes/No box closed with Esc
    // gives No, because Qt takes its single No button as the escape button.
    default:
        return Answer::Cancel;
    }
}

// Shared by the open and save dialogs: opening demands an existing file, saving accepts a new
// name. Cancelling returns a null string.
static QString runFileDialog(QWidget *parent, const QString &caption, const QString &dir,
                             const QString &filter, QString *selectedFilter,
                             const QString &defaultSuffix, bool save)
{
    QFileDialog dlg(parent, caption, dir, filter);
    dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dlg.setDefaultSuffix(defaultSuffix);
    dlg.setSizeGripEnabled(true);
    if (!defaultSuffix.isEmpty()) {
        // A name typed without an extension takes the extension of the filter chosen.
        QObject::connect(&dlg, &QFileDialog::filterSelected, &dlg, [&dlg](const QString &f) {
            // The first extension in the filter wins, in lower case: "Images (*.PNG *.jpg)" gives
            // "png". A filter such as "*.*" does not match and leaves the previous suffix in
            // force.
            static const QRegularExpression pattern(QStringLiteral("\\*\\.([A-Za-z0-9]+)"));
            const QRegularExpressionMatch m = pattern.match(f);
            if (m.hasMatch())
                dlg.setDefaultSuffix(m.captured(1).toLower());
        });
    }
    if (selectedFilter && !selectedFilter->isEmpty())
        dlg.selectNameFilter(*selectedFilter);
    // Returning here leaves the caller's selectedFilter as it was; it is updated only after a file
    // was accepted.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return QString();
    if (selectedFilter)
        *selectedFilter = dlg.selectedNameFilter();
    return dlg.selectedFiles().constFirst();
}

QString TQtUiService::openFileName(QWidget *parent, const QString &caption, const QString &dir,
                                   const QString &filter, QString *selectedFilter,
                                   const QString &defaultSuffix)
{
    return runFileDialog(parent, caption, dir, filter, selectedFilter, defaultSuffix, false);
}

QString TQtUiService::saveFileName(QWidget *parent, const QString &caption, const QString &dir,
                                   const QString &filter, QString *selectedFilter,
                                   const QString &defaultSuffix)
{
    return runFileDialog(parent, caption, dir, filter, selectedFilter, defaultSuffix, true);
}

bool InstallQtTranslations()
{
    // The translator belongs to the application object and goes with it.
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return false;
    const QString name = QStringLiteral("vxQtTranslator");
    // The object name marks a translator already installed, so repeated calls succeed without
    // adding a second one.
    if (app->findChild<QTranslator *>(name, Qt::FindDirectChildrenOnly))
        return true;
    auto *translator = new QTranslator(app);
    translator->setObjectName(name);
    if (!translator->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"),
                          QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        // Deleting it also removes it from the application's children, so a later call does not
        // mistake the failed attempt for an installed translator and tries again.
        delete translator;
        return false;
    }
    return true;
}

QColor TQtUiService::chooseColor(QWidget *parent, const QColor &initial, const QString &title)
{
    return QColorDialog::getColor(initial, parent, title);
}

int TQtUiService::runDialog(QDialog *dialog)
{
    // Blocks in a nested event loop until the dialog closes. The dialog is not deleted here; it
    // remains the caller's to manage.
    return dialog->exec();
}

} // namespace vx
