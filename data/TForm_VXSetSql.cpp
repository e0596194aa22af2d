/*
 * Builds the modal SQL editor and carries a statement through it: Run fills the dialog by Setup,
 * shows it, and copies the text back only after acceptance. Choosing a table opens it on the
 * shared IBTable1 of the data module to list its fields. Double clicks in either list and the
 * keyword actions all end in insertAtCaret. OK runs the text on IBQuery1 over the same connection,
 * and accept is called only when that succeeds, so a refused statement leaves the dialog open with
 * its text.
 */
#include "data/TForm_VXSetSql.h"

#include "Vxres.h"
#include "app/Application.h"
#include "app/UiService.h"
#include "data/db/SqlNames.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Hands the new label and list back through the reference parameters, so the caller's members are
// set here. A splitter given as parent takes the panel in as its next pane by itself, so the order
// of calls is the order of the panes.
QWidget *labelledList(QWidget *parent, const QString &caption, QLabel *&label, QListWidget *&list)
{
    auto *panel = new QWidget(parent);
    auto *lay = new QVBoxLayout(panel);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(2);
    label = new QLabel(caption, panel);
    list = new QListWidget(panel);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    label->setBuddy(list);
    lay->addWidget(label);
    lay->addWidget(list, 1);
    return panel;
}

// The keyword buttons keep their 45 by 21 pixels: their font is made small enough that every
// caption shows whole between the button's edges (4 pixels each side).
void fitWordCaptions(QToolBar *bar)
{
    // Room is what remains for the text: 45 - 8 = 37 pixels.
    constexpr int Width = 45, Room = Width - 8;
    QFont f = bar->font();
    // Captures f by reference, so each call measures with the size the loop below has just set.
    auto widest = [&] {
        int w = 0;
        for (QAction *a : bar->actions())
            w = std::max(w, QFontMetrics(f).horizontalAdvance(a->text()));
        return w;
    };
    // Shrinks in half-point steps and stops once the size is 6 points or less, even if a caption
    // is still wider, so the loop always ends. A font sized in pixels reports -1 points and is
    // left as it is.
    while (widest() > Room && f.pointSizeF() > 6)
        f.setPointSizeF(f.pointSizeF() - 0.5);
    for (QAction *a : bar->actions())
        if (QWidget *b = bar->widgetForAction(a)) {
            b->setFont(f);
            b->setFixedSize(Width, 21);
        }
}

void makeBold(QPushButton *b)
{
    QFont f = b->font();
    f.setBold(true);
    b->setFont(f);
}

} // namespace

// dm is kept by reference and IBQuery1 works on its connection and transaction, so dm must outlive
// the dialog.
TForm_VXSetSql::TForm_VXSetSql(Tdm1 &dm, QWidget *parent)
    : QDialog(parent), IBQuery1(dm.IBDatabase1, dm.IBTransaction1), dm_(dm)
{
    setWindowTitle(Vxres::SetSqlCaption);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    resize(529, 340);

    // Left panel: tables over fields, split in two halves.
    RxSplitter1 = new QSplitter(Qt::Horizontal, this);
    PanelLeft = new QWidget(RxSplitter1);
    auto *leftLay = new QVBoxLayout(PanelLeft);
    leftLay->setContentsMargins(0, 0, 0, 0);
    RxSplitter2 = new QSplitter(Qt::Vertical, PanelLeft);
    RxSplitter2->setChildrenCollapsible(false);
    Panel_Tables = labelledList(RxSplitter2, Vxres::SetSqlTables, Label_Tables, ListBox_Tables);
    Panel_Fields = labelledList(RxSplitter2, Vxres::SetSqlFields, Label_Fields, ListBox_Fields);
    leftLay->addWidget(RxSplitter2);
    // From here on eventFilter can be called while RichEdit_SQL is still null, which is why that
    // member starts as nullptr and is tested there.
    PanelLeft->installEventFilter(this);

    // Right: the keyword bar over the editor.
    auto *right = new QWidget(RxSplitter1);
    auto *rightLay = new QVBoxLayout(right);
    rightLay->setContentsMargins(0, 0, 0, 0);
    rightLay->setSpacing(2);
    ToolBar_Words = new QToolBar(right);
    ToolBar_Words->setToolButtonStyle(Qt::ToolButtonTextOnly);
    RichEdit_SQL = new QPlainTextEdit(right);
    // Long lines wrap at the editor's width: it scrolls only vertically.
    RichEdit_SQL->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit_SQL->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    RichEdit_SQL->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Mouse and context menu events of a scrolling editor arrive at its viewport, so the filter
    // sits there and not on the editor itself.
    RichEdit_SQL->viewport()->installEventFilter(this);
    rightLay->addWidget(ToolBar_Words);
    rightLay->addWidget(RichEdit_SQL, 1);
    RxSplitter1->addWidget(PanelLeft);
    RxSplitter1->addWidget(right);
    // Only the right pane has a stretch factor, so widening the dialog widens the editor while the
    // lists keep their width. The starting sizes add up to the dialog's width: 160 + 369 = 529.
    RxSplitter1->setStretchFactor(1, 1);
    RxSplitter1->setSizes({160, 369});

    // Commands.
    AExitOK = new QAction(Vxres::SetSqlOK, this);
    AExitOK->setToolTip(Vxres::SetSqlOKHint);
    AExitOK->setStatusTip(Vxres::SetSqlOKHint);
    connect(AExitOK, &QAction::triggered, this, &TForm_VXSetSql::AExitOKExecute);
    // The action is a reference to a pointer member, so the loop below can set AEnterSelect and
    // the others even though the array is const.
    struct Word {
        QAction *&action;
        const char *text;
        QKeySequence key;
    };
    const Word words[] = {
        {AEnterSelect, "select", QKeySequence(Qt::CTRL | Qt::Key_S)},
        {AEnterFrom, "from", QKeySequence(Qt::CTRL | Qt::Key_F)},
        {AEnterWhere, "where", QKeySequence(Qt::CTRL | Qt::Key_W)},
        {AEnterOrderBy, "order by", QKeySequence(Qt::CTRL | Qt::Key_O)},
    };
    for (const Word &w : words) {
        QAction *a = new QAction(QString::fromLatin1(w.text), this);
        a->setToolTip(a->text());
        a->setStatusTip(a->text());
        a->setShortcut(w.key);
        // Together with addAction on the dialog this makes the key work wherever the focus is in
        // the window.
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
        ToolBar_Words->addAction(a);
        if (QWidget *b = ToolBar_Words->widgetForAction(a))
            b->setFixedSize(45, 21);
        connect(a, &QAction::triggered, this, [this, a] { EnterWord(a); });
        w.action = a;
    }
    // Has to follow the loop: it measures the captions of the actions already on the bar and sets
    // the font of their buttons.
    fitWordCaptions(ToolBar_Words);

    // Bottom buttons.
    BitBtn_OK = new QPushButton(AExitOK->text(), this);
    BitBtn_OK->setToolTip(Vxres::SetSqlOKButtonHint);
    makeBold(BitBtn_OK);
    // Neither button is a default or auto-default one, so Enter pressed in a list does not run the
    // statement or close the dialog.
    BitBtn_OK->setDefault(false);
    BitBtn_OK->setAutoDefault(false);
    connect(BitBtn_OK, &QPushButton::clicked, AExitOK, &QAction::trigger);
    BitBtn_Cancel = new QPushButton(Vxres::SetSqlCancel, this);
    BitBtn_Cancel->setToolTip(Vxres::SetSqlCancelHint);
    BitBtn_Cancel->setAutoDefault(false);
    makeBold(BitBtn_Cancel);
    connect(BitBtn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn_OK);
    buttons->addWidget(BitBtn_Cancel);

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(RxSplitter1, 1);
    lay->addLayout(buttons);

    // Selection changes made with the keyboard count too, and so does losing the selection, which
    // the handler ignores.
    connect(ListBox_Tables, &QListWidget::itemSelectionChanged, this,
            &TForm_VXSetSql::ListBox_TablesClick);
    connect(ListBox_Tables, &QListWidget::itemDoubleClicked, this,
            [this] { ListBoxDblClick(ListBox_Tables); });
    connect(ListBox_Fields, &QListWidget::itemDoubleClicked, this,
            [this] { ListBoxDblClick(ListBox_Fields); });
}

TForm_VXSetSql::~TForm_VXSetSql() = default;

void TForm_VXSetSql::Setup(const QString &sqlText, const QStringList &tableNames)
{
    RichEdit_SQL->setPlainText(sqlText);
    // Without the blocker, clearing and filling the list could call ListBox_TablesClick and open a
    // table before the user chose one.
    QSignalBlocker block(ListBox_Tables);
    ListBox_Tables->clear();
    ListBox_Tables->addItems(tableNames);
    ListBox_Tables->setCurrentRow(-1);
    ListBox_Tables->clearSelection();
    ListBox_Fields->clear();
}

QString TForm_VXSetSql::SqlText() const
{
    QString text = RichEdit_SQL->toPlainText();
    // The editor gives line breaks as a single LF: "select *", LF, "from T" leaves here with CR LF
    // between the lines. Text that came in with CR LF does not gain a second CR, since
    // setPlainText reads the pair as one break.
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text;
}

bool TForm_VXSetSql::Run(Tdm1 &dm, QString &sqlText, QWidget *parent)
{
    TForm_VXSetSql dlg(dm, parent);
    dlg.Setup(sqlText, dm.SortedTableNames());
    // On any result but Accepted the caller's sqlText stays untouched.
    if (vx::ui().runDialog(&dlg) != QDialog::Accepted)
        return false;
    sqlText = dlg.SqlText();
    return true;
}

void TForm_VXSetSql::ListBox_TablesClick()
{
    const QList<QListWidgetItem *> sel = ListBox_Tables->selectedItems();
    if (sel.isEmpty())
        return;
    // This table object belongs to the data module, so both ways out below close it again before
    // the next name is set.
    TIBTable &table = dm_.IBTable1;
    table.SetTableName(sel.first()->text());
    // Emptied before the table is opened, so a table that cannot be opened does not appear with
    // the fields of the one chosen before.
    ListBox_Fields->clear();
    try {
        table.Open();
        for (int i = 0; i < table.FieldCount(); ++i)
            ListBox_Fields->addItem(table.FieldName(i));
        table.Close();
    } catch (const vx::db::TDbError &e) {
        // Closed before the message appears, so the table is not held open while the user reads
        // it.
        table.Close();
        TVXApplication::ShowException(e.message());
    }
}

void TForm_VXSetSql::insertAtCaret(const QString &text)
{
    // textCursor() returns a copy, but it edits the same document, and the editor's own caret
    // moves behind the inserted text.
    RichEdit_SQL->textCursor().insertText(text); // replaces a selection
    RichEdit_SQL->ensureCursorVisible();
}

// Serves both lists. The space added after the name lets several names be entered by double clicks
// in a row.
void TForm_VXSetSql::ListBoxDblClick(QListWidget *list)
{
    const QList<QListWidgetItem *> sel = list->selectedItems();
    if (sel.isEmpty())
        return;
    // A name the server would not read unquoted as itself goes in double quotes.
    insertAtCaret(vx::db::sqlName(sel.first()->text()) + QLatin1Char(' '));
    RichEdit_SQL->setFocus();
}

// The action's caption is the text inserted, so changing a caption in the words table also changes
// the SQL that is written.
void TForm_VXSetSql::EnterWord(QAction *action)
{
    insertAtCaret(action->text() + QLatin1Char(' '));
    if (!RichEdit_SQL->hasFocus())
        RichEdit_SQL->setFocus();
}

void TForm_VXSetSql::AExitOKExecute()
{
    try {
        // A refused attempt returns without closing the query, so each new attempt starts by
        // closing it before the text is replaced.
        IBQuery1.Close();
        IBQuery1.SetSQL(SqlText());
        // Running the statement and reading its first record is enough to know the
        // database accepts it; the data query reads the whole result later.
        IBQuery1.Open(1);
        if (!IBQuery1.Active())
            return; // stopped with Esc while the server prepared or ran it: the dialog stays
    } catch (const vx::db::TDbError &e) {
        vx::ErrorBox(Vxres::SQLExecError + QStringLiteral(":\n\n") + e.message());
        return;
    }
    // The test's cursor is released before the dialog ends, so it does not stay open on the
    // connection the caller goes on using.
    IBQuery1.Close();
    accept();
}

// Gives both lists half the height and the odd pixel to the lower one: height 300 with a handle of
// 5 gives 147 and 148. It runs at each resize of the panel, so a division the user dragged lasts
// until the next one.
void TForm_VXSetSql::PanelLeftResize()
{
    const int h = PanelLeft->height();
    const int handle = RxSplitter2->handleWidth();
    const int top = (h - handle) / 2;
    RxSplitter2->setSizes({top, h - handle - top});
}

bool TForm_VXSetSql::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == PanelLeft && event->type() == QEvent::Resize)
        PanelLeftResize();
    // The editor shows its own pop-up menu; a right click there still sets the help topic.
    if (event->type() == QEvent::ContextMenu && RichEdit_SQL && watched == RichEdit_SQL->viewport())
        emit contextHelpRequested(HelpTopic);
    // Neither event is swallowed: the panel still handles its resize and the editor still opens
    // its menu.
    return QDialog::eventFilter(watched, event);
}

// The centre of rect() is half the dialog's size, so the difference is its top left corner. On an
// available area of 1920 by 1040 at the origin, a 529 by 340 dialog moves to 959 - 264 = 695 and
// 519 - 169 = 350.
void TForm_VXSetSql::showEvent(QShowEvent *event)
{
    // Centred on the screen, not over the dialog that opens it.
    if (QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
    QDialog::showEvent(event);
}

// Receives the right clicks that no child control has taken.
void TForm_VXSetSql::contextMenuEvent(QContextMenuEvent *event)
{
    emit contextHelpRequested(HelpTopic);
    event->accept();
}
