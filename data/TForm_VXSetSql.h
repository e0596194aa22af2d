// The SQL dialog: the user writes the query of a database source. It lists the tables of the
// connected database and the fields of the chosen table, inserts names and keywords into the
// editor, and accepts the text only when the database can run it.
#pragma once

#include "data/db/Tdm1.h"

#include <QDialog>

class QAction;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QToolBar;

class TForm_VXSetSql : public QDialog
{
    Q_OBJECT
public:
    static constexpr int HelpTopic = 5;

    explicit TForm_VXSetSql(Tdm1 &dm, QWidget *parent = nullptr);
    ~TForm_VXSetSql() override;

    // Fills the dialog before it is shown: the editor's text, the table list (no item
    // selected) and an empty field list.
    void Setup(const QString &sqlText, const QStringList &tableNames);
    // The editor's text, lines joined with CR LF.
    QString SqlText() const;

    // Runs the dialog for the connected database of dm: fills the table list with its sorted
    // table names, shows it modally and, on OK, gives the accepted text in sqlText.
    static bool Run(Tdm1 &dm, QString &sqlText, QWidget *parent = nullptr);

    QWidget *PanelLeft;
    QSplitter *RxSplitter1;
    QSplitter *RxSplitter2;
    QWidget *Panel_Tables;
    QWidget *Panel_Fields;
    QLabel *Label_Tables;
    QLabel *Label_Fields;
    QListWidget *ListBox_Tables;
    QListWidget *ListBox_Fields;
    QToolBar *ToolBar_Words;
    QPlainTextEdit *RichEdit_SQL = nullptr;
    QPushButton *BitBtn_OK;
    QPushButton *BitBtn_Cancel;

    QAction *AExitOK;
    QAction *AEnterSelect;
    QAction *AEnterFrom;
    QAction *AEnterWhere;
    QAction *AEnterOrderBy;

    // The query that tests the text, on the connection and transaction of dm.
    TIBQuery IBQuery1;

signals:
    // A right click in the dialog: its help topic becomes the main window's context topic.
    void contextHelpRequested(int topic);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void ListBox_TablesClick();
    void ListBoxDblClick(QListWidget *list);
    void EnterWord(QAction *action);
    void AExitOKExecute();
    void PanelLeftResize();
    void insertAtCaret(const QString &text);

    Tdm1 &dm_;
};
