// The SQL dialog on a real window (offscreen) over an embedded database made by the test.
#include "DbTestUtil.h"
#include "support/TestUi.h"

#include "MainLayout.h"
#include "Vxres.h"
#include "data/TForm_VXSetSql.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolBar>
#include <QtTest>

// Drives the SQL dialog through mouse clicks, key presses and actions, and checks its lists, the
// editor text, the messages and the database afterwards. initTestCase writes two databases once
// and the tests share them, while each test makes its own Tdm1, so no connection or text carries
// over. Tests of field lists or of OK connect first, and tests that send mouse or key input call
// show, which waits for an active window. The main path is Setup, a choice in the lists, text
// inserted at the caret, then OK, which runs the statement before the dialog closes.
class TestSetSql : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void layoutAndCommands();
    void setupFillsTheLists();
    void clickOnATableListsItsFields();
    void tableThatCannotBeOpenedIsReported();
    void doubleClickInsertsTheName();
    void namesThatAreNotPlainGoQuoted_data();
    void namesThatAreNotPlainGoQuoted();
    void keywordsReplaceTheSelection_data();
    void keywordsReplaceTheSelection();
    void okChecksTheTextByRunningIt_data();
    void okChecksTheTextByRunningIt();
    void leftPanelIsSplitInHalves();
    void centredOnTheScreenWithWrappingEditorAndHelpTopic();
    void runGivesTheAcceptedText();

private:
    // Inside this class the name hides QObject::connect, so a signal connection written here needs
    // the qualified name. A failed QVERIFY marks the test as failed but leaves just this helper;
    // the caller goes on.
    void connect(Tdm1 &dm)
    {
        bool re = true;
        QVERIFY(dm.Connect(db_, "SYSDBA", re, "", "UTF8", "pw"));
    }
    void show(TForm_VXSetSql &dlg)
    {
        dlg.show();
        dlg.activateWindow();
        // Focus and shortcuts depend on the window being active, and activation arrives
        // asynchronously, so wait up to 30 seconds for it.
        QVERIFY(QTest::qWaitForWindowActive(&dlg, 30000));
    }
    // Sends the single click first, as a real mouse does, so the row is already current when the
    // double click comes. The row must exist and be in view, because its rectangle is in viewport
    // coordinates.
    void doubleClick(QListWidget *list, int row)
    {
        const QRect r = list->visualItemRect(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, r.center());
    }

    // Deleted together with the test object, so the database files last through all the tests.
    QTemporaryDir dir_;
    // Shared by the tests, which must leave its one CLIENTS row in place:
    // okChecksTheTextByRunningIt counts it.
    QString db_;
    QString namesDb_; // tables and fields with names that need quotes
};

void TestSetSql::initTestCase()
{
    vx::installMessageRouting();
    db_ = dir_.filePath("shop.fdb");
    // The quotes keep "orders" in lower case; without them the server would store ORDERS. The
    // row's NAME is no number, which the cast in okChecksTheTextByRunningIt_data needs to fail
    // while rows are read.
    vxtest::createDatabase(db_, "UTF8",
                           {"create table CLIENTS (ID integer, NAME varchar(30), PRICE "
                            "numeric(9,2))",
                            "create table \"orders\" (N integer)",
                            "insert into CLIENTS values (1, 'Иванов', 2.5)"});
    namesDb_ = dir_.filePath("names.fdb");
    // Each name tries another rule: lower case, a space, an inner quote (the field is Say "hi",
    // its quotes doubled in SQL), the reserved words ORDER and DATE, and LINE$2, which needs no
    // quotes.
    vxtest::createDatabase(namesDb_, "UTF8",
                           {"create table CLIENTS (ID integer, NAME varchar(30))",
                            "create table \"orders\" (N integer)",
                            "create table \"Order Lines\" (\"qty\" integer, \"Say \"\"hi\"\"\" "
                            "integer)",
                            "create table \"ORDER\" (\"DATE\" date, LINE$2 integer)"});
}

// Works without a connection and without showing the dialog, so the sizes compared are those the
// constructor sets.
void TestSetSql::layoutAndCommands()
{
    Tdm1 dm;
    TForm_VXSetSql dlg(dm);
    QCOMPARE(dlg.windowTitle(), QString("SQL-запрос"));
    QCOMPARE(dlg.size(), QSize(529, 340));
    QVERIFY(dlg.windowFlags() & Qt::WindowMaximizeButtonHint);
    QCOMPARE(dlg.Label_Tables->text(), QString("Таблицы"));
    QCOMPARE(dlg.Label_Fields->text(), QString("Поля"));
    QCOMPARE(dlg.AExitOK->text(), QString("OK"));
    QCOMPARE(dlg.AExitOK->toolTip(), QString("Выход с сохранением"));
    QCOMPARE(dlg.BitBtn_OK->toolTip(), QString("Внести изменения"));
    QCOMPARE(dlg.BitBtn_Cancel->text(), QString("Отмена"));
    QCOMPARE(dlg.BitBtn_Cancel->toolTip(), QString("Отказаться от изменений"));
    QVERIFY(dlg.BitBtn_OK->font().bold());
    QVERIFY(dlg.BitBtn_Cancel->font().bold());
    const QList<QAction *> bar = dlg.ToolBar_Words->actions();
    // Comparing whole lists fixes the order of the buttons and also fails on an extra action or
    // separator.
    QCOMPARE(bar, QList<QAction *>(
                      {dlg.AEnterSelect, dlg.AEnterFrom, dlg.AEnterWhere, dlg.AEnterOrderBy}));
    const QStringList captions = {"select", "from", "where", "order by"};
    const QStringList keys = {"Ctrl+S", "Ctrl+F", "Ctrl+W", "Ctrl+O"};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(bar[i]->text(), captions[i]);
        QCOMPARE(bar[i]->toolTip(), captions[i]);
        QCOMPARE(bar[i]->shortcut().toString(), keys[i]);
        QWidget *button = dlg.ToolBar_Words->widgetForAction(bar[i]);
        // The width check below repeats this 45: a caption may take at most 45 - 8 = 37 pixels in
        // the button's own font.
        QCOMPARE(button->size(), QSize(45, 21));
        // The whole caption fits the button, a few pixels off its edges.
        QVERIFY2(button->fontMetrics().horizontalAdvance(captions[i]) <= 45 - 8,
                 qPrintable(captions[i]));
    }
}

void TestSetSql::setupFillsTheLists()
{
    Tdm1 dm;
    TForm_VXSetSql dlg(dm);
    // A leftover entry, so that the count of 0 at the end proves that Setup empties the field
    // list.
    dlg.ListBox_Fields->addItem("old");
    dlg.Setup("select *\r\nfrom CLIENTS", {"CLIENTS", "orders"});
    // The editor keeps line ends as a single \n, while SqlText gives them back as \r\n, the form
    // that was passed in.
    QCOMPARE(dlg.RichEdit_SQL->toPlainText(), QString("select *\nfrom CLIENTS"));
    QCOMPARE(dlg.SqlText(), QString("select *\r\nfrom CLIENTS"));
    QCOMPARE(dlg.ListBox_Tables->count(), 2);
    // No table is chosen after Setup, which is why the field list stays empty until the user picks
    // one.
    QVERIFY(dlg.ListBox_Tables->selectedItems().isEmpty());
    QCOMPARE(dlg.ListBox_Fields->count(), 0);
}

void TestSetSql::clickOnATableListsItsFields()
{
    vxtest::TTestUi ui;
    Tdm1 dm;
    connect(dm);
    TForm_VXSetSql dlg(dm);
    dlg.Setup("", {"CLIENTS", "orders"});
    show(dlg);
    const QRect r = dlg.ListBox_Tables->visualItemRect(dlg.ListBox_Tables->item(0));
    QTest::mouseClick(dlg.ListBox_Tables->viewport(), Qt::LeftButton, {}, r.center());
    QStringList fields;
    for (int i = 0; i < dlg.ListBox_Fields->count(); ++i)
        fields << dlg.ListBox_Fields->item(i)->text();
    QCOMPARE(fields, QStringList({"ID", "NAME", "PRICE"}));
    // The table used to read the field names is closed again once the list is filled.
    QVERIFY(!dm.IBTable1.Active());
    // Moves the current row without a mouse: the listing follows the current row, so keyboard
    // users get the fields too.
    dlg.ListBox_Tables->setCurrentRow(1);
    QCOMPARE(dlg.ListBox_Fields->count(), 1);
    QCOMPARE(dlg.ListBox_Fields->item(0)->text(), QString("N"));
    QVERIFY(ui.messages.isEmpty());
}

void TestSetSql::tableThatCannotBeOpenedIsReported()
{
    vxtest::TTestUi ui;
    Tdm1 dm;
    connect(dm);
    TForm_VXSetSql dlg(dm);
    dlg.Setup("", {"CLIENTS", "GONE"});
    // Fills the field list with a good table first; otherwise an empty list after the bad one
    // would prove nothing.
    dlg.ListBox_Tables->setCurrentRow(0);
    QCOMPARE(dlg.ListBox_Fields->count(), 3);
    dlg.ListBox_Tables->setCurrentRow(1);
    QCOMPARE(dlg.ListBox_Fields->count(), 0);
    // Shown as any error that escapes a command: a stop box under the program's title.
    QCOMPARE(ui.messages.size(), 1);
    QCOMPARE(ui.messages[0].kind, vx::MsgKind::Stop);
    QCOMPARE(ui.messages[0].title, VxLayout::Text(VxLayout::ApplicationTitle));
    QVERIFY2(ui.messages[0].text.contains("GONE"), qPrintable(ui.messages[0].text));
}

void TestSetSql::doubleClickInsertsTheName()
{
    Tdm1 dm;
    connect(dm);
    TForm_VXSetSql dlg(dm);
    dlg.Setup("select * from ", {"CLIENTS", "orders"});
    show(dlg);
    QTextCursor c = dlg.RichEdit_SQL->textCursor();
    // The insertion goes to the caret, so put it at the end instead of relying on where Setup
    // leaves it.
    c.movePosition(QTextCursor::End);
    dlg.RichEdit_SQL->setTextCursor(c);
    doubleClick(dlg.ListBox_Tables, 0);
    // The name is followed by a blank: 14 characters of "select * from " and 8 of "CLIENTS " put
    // the caret at 22.
    QCOMPARE(dlg.RichEdit_SQL->toPlainText(), QString("select * from CLIENTS "));
    QCOMPARE(dlg.RichEdit_SQL->textCursor().position(), 22);
    QVERIFY(dlg.RichEdit_SQL->hasFocus());
    // A field name goes in at the caret, replacing the selected word.
    c = dlg.RichEdit_SQL->textCursor();
    c.setPosition(7);
    c.setPosition(8, QTextCursor::KeepAnchor); // "*"
    dlg.RichEdit_SQL->setTextCursor(c);
    // Row 1 is NAME, in the list filled when CLIENTS was clicked above. "NAME " replaces "*" at
    // position 7, so the caret ends at 7 + 5 = 12, and the blank that followed "*" stays as the
    // second one.
    doubleClick(dlg.ListBox_Fields, 1);
    QCOMPARE(dlg.RichEdit_SQL->toPlainText(), QString("select NAME  from CLIENTS "));
    QCOMPARE(dlg.RichEdit_SQL->textCursor().position(), 12);
}

// "field" is a row in the field list, and "sql" is the whole editor text after a field, the from
// keyword and a table have been put in, each with its trailing blank.
void TestSetSql::namesThatAreNotPlainGoQuoted_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("sql");
    QTest::newRow("plain names") << "CLIENTS" << 1 << "select NAME from CLIENTS ";
    QTest::newRow("lower case") << "orders" << 0 << "select N from \"orders\" ";
    QTest::newRow("spaces, lower case")
        << "Order Lines" << 0 << "select \"qty\" from \"Order Lines\" ";
    QTest::newRow("inner quotes")
        << "Order Lines" << 1 << "select \"Say \"\"hi\"\"\" from \"Order Lines\" ";
    QTest::newRow("reserved words") << "ORDER" << 0 << "select \"DATE\" from \"ORDER\" ";
    // Digits and a dollar sign after the first letter leave an upper case name plain; the table
    // beside it is still quoted for being a reserved word.
    QTest::newRow("digits and dollar") << "ORDER" << 1 << "select LINE$2 from \"ORDER\" ";
}

// A statement built by double-clicks alone is one the server accepts.
void TestSetSql::namesThatAreNotPlainGoQuoted()
{
    QFETCH(QString, table);
    QFETCH(int, field);
    QFETCH(QString, sql);
    vxtest::TTestUi ui;
    Tdm1 dm;
    bool re = true;
    QVERIFY(dm.Connect(namesDb_, "SYSDBA", re, "", "UTF8", "pw"));
    TForm_VXSetSql dlg(dm);
    // Table names in the data must come from this list, or indexOf below gives -1 and there is no
    // row to click.
    const QStringList tables = {"CLIENTS", "ORDER", "Order Lines", "orders"};
    dlg.Setup("select ", tables);
    show(dlg);
    QTextCursor c = dlg.RichEdit_SQL->textCursor();
    c.movePosition(QTextCursor::End);
    dlg.RichEdit_SQL->setTextCursor(c);
    const int row = int(tables.indexOf(table));
    // The field goes into the text before the table does, so the table is clicked once here just
    // to list its fields.
    QTest::mouseClick(dlg.ListBox_Tables->viewport(), Qt::LeftButton, {},
                      dlg.ListBox_Tables->visualItemRect(dlg.ListBox_Tables->item(row)).center());
    // Stops the test before doubleClick would ask the list for an item that does not exist.
    QVERIFY(dlg.ListBox_Fields->count() > field);
    doubleClick(dlg.ListBox_Fields, field);
    dlg.AEnterFrom->trigger();
    doubleClick(dlg.ListBox_Tables, row);
    QCOMPARE(dlg.RichEdit_SQL->toPlainText(), sql);
    // OK runs the statement, so the server itself judges the quoting: orders without quotes would
    // be looked up as ORDERS and fail.
    QTest::mouseClick(dlg.BitBtn_OK, Qt::LeftButton);
    QVERIFY2(ui.messages.isEmpty(), ui.messages.isEmpty() ? "" : qPrintable(ui.messages[0].text));
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
}

void TestSetSql::keywordsReplaceTheSelection_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("fromEditor");
    // In "a bbb c" the keyword and its own blank replace "bbb"; the blank before "c" remains,
    // hence two in a row.
    const std::pair<int, const char *> rows[] = {{Qt::Key_S, "a select  c"},
                                                 {Qt::Key_F, "a from  c"},
                                                 {Qt::Key_W, "a where  c"},
                                                 {Qt::Key_O, "a order by  c"}};
    // Four keys with two starting points give eight rows, named like "Ctrl+S, focus in the
    // editor".
    for (const auto &[key, expected] : rows)
        for (bool fromEditor : {false, true})
            QTest::addRow("%s, focus in the %s",
                          qPrintable(QKeySequence(Qt::CTRL | Qt::Key(key)).toString()),
                          fromEditor ? "editor" : "table list")
                << key << QString(expected) << fromEditor;
}

void TestSetSql::keywordsReplaceTheSelection()
{
    QFETCH(int, key);
    QFETCH(QString, expected);
    QFETCH(bool, fromEditor);
    Tdm1 dm;
    TForm_VXSetSql dlg(dm);
    dlg.Setup("a bbb c", {"CLIENTS"});
    show(dlg);
    // From the list the keyword moves the focus to the editor.
    QWidget *focus = fromEditor ? static_cast<QWidget *>(dlg.RichEdit_SQL) : dlg.ListBox_Tables;
    focus->setFocus();
    QTextCursor c = dlg.RichEdit_SQL->textCursor();
    // Selects positions 2 to 5, the "bbb", after the focus has been set, so the selection is in
    // place when the key arrives.
    c.setPosition(2);
    c.setPosition(5, QTextCursor::KeepAnchor);
    dlg.RichEdit_SQL->setTextCursor(c);
    QTest::keyClick(focus, Qt::Key(key), Qt::ControlModifier);
    QCOMPARE(dlg.RichEdit_SQL->toPlainText(), expected);
    QVERIFY(dlg.RichEdit_SQL->hasFocus());
    // The tail " c" is untouched, so the caret stands two characters before the end: in "a select
    // c", 11 long, at 9.
    QCOMPARE(dlg.RichEdit_SQL->textCursor().position(), expected.size() - 2);
}

void TestSetSql::okChecksTheTextByRunningIt_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("message");
    QTest::newRow("valid") << "select ID, NAME\nfrom CLIENTS" << true << "";
    QTest::newRow("empty") << "" << false << "Unexpected end of command";
    QTest::newRow("unknown field") << "select NOPE from CLIENTS" << false << "NOPE";
    // This statement is valid and fails only when a row is converted, so OK has to read rows and
    // not just prepare the text.
    QTest::newRow("fails while running")
        << "select cast(NAME as integer) from CLIENTS" << false << "conversion error";
    // Refused for giving no rows. Had it been run, the count at the end of the test would be 0.
    QTest::newRow("no rows: not run")
        << "delete from CLIENTS" << false << Vxres::NotSelectStatement;
}

void TestSetSql::okChecksTheTextByRunningIt()
{
    QFETCH(QString, sql);
    QFETCH(bool, accepted);
    QFETCH(QString, message);
    vxtest::TTestUi ui;
    Tdm1 dm;
    connect(dm);
    TForm_VXSetSql dlg(dm);
    dlg.Setup(sql, {"CLIENTS"});
    show(dlg);
    QTest::mouseClick(dlg.BitBtn_OK, Qt::LeftButton);
    if (accepted) {
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QVERIFY(ui.messages.isEmpty());
        QVERIFY(!dlg.isVisible());
    } else {
        QVERIFY(dlg.isVisible());
        // Rejected is also the value a QDialog starts with, so the visibility check above is what
        // shows that the dialog stayed open.
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QCOMPARE(dlg.RichEdit_SQL->toPlainText(), sql);
        QCOMPARE(ui.messages.size(), 1);
        QCOMPARE(ui.messages[0].kind, vx::MsgKind::Error);
        QCOMPARE(ui.messages[0].title, Vxres::ErrorMessageTitle);
        // The message has a general first line, a blank line and then the detail. The detail is
        // searched without regard to case.
        QVERIFY(ui.messages[0].text.startsWith(Vxres::SQLExecError + ":\n\n"));
        QVERIFY2(ui.messages[0].text.contains(message, Qt::CaseInsensitive),
                 qPrintable(ui.messages[0].text));
    }
    // Nothing was changed in the database.
    dm.IBQ_Data.SetSQL("select count(*) from CLIENTS");
    QVERIFY(dm.OpenQuery(dm.IBQ_Data));
    QCOMPARE(dm.IBQ_Data.Fields(0).AsInteger(), 1);
}

void TestSetSql::leftPanelIsSplitInHalves()
{
    Tdm1 dm;
    TForm_VXSetSql dlg(dm);
    show(dlg);
    // Odd and even heights, so that both an even split and one with a pixel left over come up.
    for (int h : {340, 501, 600}) {
        dlg.resize(529, h);
        // A shown window may get its new size later, and the splitter lays out its panels after
        // that; hence the wait and the event round.
        QTRY_COMPARE_WITH_TIMEOUT(dlg.height(), h, 30000);
        QCoreApplication::processEvents();
        const int panel = dlg.PanelLeft->height();
        const int handle = dlg.RxSplitter2->handleWidth();
        // Integer division rounds the tables' half down and the fields' half takes the rest: 335
        // pixels without the handle give 167 and 168.
        QCOMPARE(dlg.Panel_Tables->height(), (panel - handle) / 2);
        QCOMPARE(dlg.Panel_Fields->height(), panel - handle - (panel - handle) / 2);
    }
}

void TestSetSql::centredOnTheScreenWithWrappingEditorAndHelpTopic()
{
    Tdm1 dm;
    QWidget owner;
    owner.setGeometry(0, 0, 200, 150); // the opening dialog sits in a corner
    owner.show();
    TForm_VXSetSql dlg(dm, &owner);
    QSignalSpy help(&dlg, &TForm_VXSetSql::contextHelpRequested);
    // 300 letters without a blank: the editor has to break inside a word, since there is no other
    // place to wrap.
    dlg.Setup(QString(300, QLatin1Char('x')), {});
    show(dlg);
    // (the window frame, known only once shown, may shift it by its width)
    const QPoint off = dlg.geometry().center() - dlg.screen()->availableGeometry().center();
    // The sum of both distances counts, so an offset of 1 and 2 is 3 and passes.
    QVERIFY2(off.manhattanLength() <= 4, qPrintable(QString("%1,%2").arg(off.x()).arg(off.y())));
    // A long line wraps: the editor scrolls only vertically.
    QCoreApplication::processEvents();
    QVERIFY(!dlg.RichEdit_SQL->horizontalScrollBar()->isVisible());
    QVERIFY(dlg.RichEdit_SQL->verticalScrollBar()->isVisible());
    QVERIFY(dlg.RichEdit_SQL->document()->firstBlock().layout()->lineCount() > 1);
    // A right click anywhere in the dialog makes its topic the context help topic.
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), dlg.mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(&dlg, &click);
    QCOMPARE(help.size(), 1);
    QCOMPARE(help[0][0].toInt(), 5);
    // Also in the editor, which opens its own pop-up menu (closed here at once).
    QTimer::singleShot(0, [] {
        // Queued before the event is sent: a menu with its own event loop would keep sendEvent
        // from returning, and only a timer already waiting could close it.
        if (QWidget *menu = QApplication::activePopupWidget())
            menu->close();
    });
    QWidget *editor = dlg.RichEdit_SQL->viewport();
    // In a scroll area mouse events arrive at the viewport, so the event is sent there and not to
    // the editor itself.
    QContextMenuEvent inEditor(QContextMenuEvent::Mouse, QPoint(5, 5),
                               editor->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(editor, &inEditor);
    QCOMPARE(help.size(), 2);
    QCOMPARE(help[1][0].toInt(), 5);
}

void TestSetSql::runGivesTheAcceptedText()
{
    vxtest::TTestUi ui;
    Tdm1 dm;
    connect(dm);
    QStringList shownTables;
    // Stands in for the user: it receives the dialog that Run made, notes the tables, edits the
    // text, presses OK and returns the result for Run to act on.
    ui.dialogHandler = [&](QDialog *d) {
        auto *dlg = qobject_cast<TForm_VXSetSql *>(d);
        for (int i = 0; i < dlg->ListBox_Tables->count(); ++i)
            shownTables << dlg->ListBox_Tables->item(i)->text();
        dlg->RichEdit_SQL->setPlainText("select *\nfrom \"orders\"");
        dlg->AExitOK->trigger();
        return dlg->result();
    };
    // A start value that is no SQL, so the comparison below shows that the accepted text replaced
    // it.
    QString sql = "old";
    QVERIFY(TForm_VXSetSql::Run(dm, sql));
    QCOMPARE(shownTables, QStringList({"CLIENTS", "orders"}));
    QCOMPARE(sql, QString("select *\r\nfrom \"orders\""));
    // A cancelled dialog makes Run return false and leaves the caller's string as it was.
    ui.dialogHandler = [](QDialog *) { return int(QDialog::Rejected); };
    QVERIFY(!TForm_VXSetSql::Run(dm, sql));
    QCOMPARE(sql, QString("select *\r\nfrom \"orders\""));
}

// Makes the QApplication that widgets need. The moc file is included after it because the Q_OBJECT
// class is defined in this source.
QTEST_MAIN(TestSetSql)
#include "tst_setsql.moc"
