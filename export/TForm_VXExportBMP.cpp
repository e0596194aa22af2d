/*
 * Builds a small modal-style form in code: a list of frame counts and two buttons wired to accept
 * and reject. The text of the selected entry is the only place the chosen number is kept, so
 * setting a count searches the list and reading it parses the text back. Help is not opened here:
 * F1 and the context menu only emit signals with the topic number, for the owner to connect.
 */
#include "TForm_VXExportBMP.h"

#include "export/ExportNames.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TForm_VXExportBMP::TForm_VXExportBMP(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form_VXExportBMP"));
    setWindowTitle(QStringLiteral("Экспорт проекций"));
    // A fixed dialog border: a title and a close button, no resizing, no minimising.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setProperty("helpContext", HelpTopic);

    auto *top = new QVBoxLayout(this);
    auto *row = new QHBoxLayout();
    Label_FramesCnt = new QLabel(QStringLiteral("Количество кадров"), this);
    Label_FramesCnt->setObjectName(QStringLiteral("Label_FramesCnt"));
    ComboBox_FramesCnt = new QComboBox(this);
    ComboBox_FramesCnt->setObjectName(QStringLiteral("ComboBox_FramesCnt"));
    ComboBox_FramesCnt->setEditable(false);
    // SetFramesCnt finds entries by this exact text and FramesCnt converts it back, so an entry
    // must stay a bare number.
    for (int c : vx::ExportFrameCounts)
        ComboBox_FramesCnt->addItem(QString::number(c));
    Label_FramesCnt->setBuddy(ComboBox_FramesCnt);
    row->addWidget(Label_FramesCnt);
    row->addWidget(ComboBox_FramesCnt, 1);
    top->addLayout(row);

    auto *buttons = new QHBoxLayout();
    BitBtn_OK = new QPushButton(QStringLiteral("OK"), this);
    BitBtn_OK->setObjectName(QStringLiteral("BitBtn_OK"));
    BitBtn_OK->setToolTip(QStringLiteral("Произвести экспорт"));
    BitBtn_OK->setDefault(true);
    BitBtn_Cancel = new QPushButton(QStringLiteral("Отмена"), this);
    BitBtn_Cancel->setObjectName(QStringLiteral("BitBtn_Cancel"));
    BitBtn_Cancel->setToolTip(QStringLiteral("Отказаться от экспорта"));
    buttons->addStretch(1);
    buttons->addWidget(BitBtn_OK);
    buttons->addWidget(BitBtn_Cancel);
    top->addLayout(buttons);
    connect(BitBtn_OK, &QPushButton::clicked, this, &QDialog::accept);
    // Esc closes a dialog with Cancel (QDialog's own key handling rejects it).
    connect(BitBtn_Cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Needs the filled list, as it searches it.
    SetFramesCnt(72);
    // Comes last, when the layout holds all its widgets. The width is at least 260, and the 0
    // leaves the height at the hint.
    setFixedSize(sizeHint().expandedTo(QSize(260, 0)));
}

void TForm_VXExportBMP::SetFramesCnt(int count)
{
    // Rounding to an offered count first means the search finds an entry: 100 becomes 90, and 81,
    // midway between 72 and 90, becomes 72.
    const int offered = vx::NearestExportFrameCount(count);
    ComboBox_FramesCnt->setCurrentIndex(ComboBox_FramesCnt->findText(QString::number(offered)));
}

int TForm_VXExportBMP::FramesCnt() const
{
    const int i = ComboBox_FramesCnt->currentIndex();
    return ComboBox_FramesCnt->itemText(i < 0 ? 0 : i).toInt();
}

void TForm_VXExportBMP::showEvent(QShowEvent *event)
{
    // Centred on the screen the dialog opens on.
    if (const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        // The frame geometry includes the title bar and border, and move also places the frame, so
        // the whole window is centred. This runs at each show event, so an earlier position is not
        // kept.
        QRect r = frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
    QDialog::showEvent(event);
}

void TForm_VXExportBMP::keyPressEvent(QKeyEvent *event)
{
    // F1 with a modifier goes on to QDialog like other keys, which keeps Esc and Enter working.
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        emit helpRequested(HelpTopic);
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TForm_VXExportBMP::contextMenuEvent(QContextMenuEvent *event)
{
    emit contextHelpRequested(HelpTopic);
    // Accepting keeps the event from passing on to the parent widget.
    event->accept();
}
