// The data-source dialog: the user chooses a sheet of a workbook or a database with an SQL
// query, the file, the connection values, the field that names the objects and the fields for
// analysis. While it is open the source is really opened: connecting lists the source's fields.
// On OK it writes the choice into the data source record and the analysis fields of its owner.
//
//     TForm_VXDataSource dlg(links, parent);
//     dlg.Setup(spec.SourceMode, spec.SrcFileName, ...);   // connects silently
//     if (vx::ui().runDialog(&dlg) != QDialog::Accepted) dlg.CloseUnconfirmed();
#pragma once

#include "data/DataSourceSpec.h"
#include "data/import/FieldKind.h"
#include "engine/Messages.h"
#include "engine/ListPlus.h"

#include <QDialog>
#include <QStringList>
#include <functional>
#include <memory>

class QAction;
class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QRadioButton;
class QSplitter;
class QToolButton;
class Tdm1;

namespace vx {
class TXLSServer;
class TFieldNameBox;
class TFieldCheckList;
} // namespace vx

// What the dialog works on: the state of the main window it serves (none of it owned).
struct TDataSourceLinks {
    Tdm1 *dm = nullptr;
    vx::TXLSServer *xlsServer = nullptr;
    vx::TFieldKinds *fieldKinds = nullptr;
    vx::TListPlus<int> *analysisFields = nullptr;
    QStringList *tableNames = nullptr;
    TDataSourceSpec *spec = nullptr;
    int *ort1Index = nullptr;
    int *ort2Index = nullptr;
    // The main window's context help command and the setter of its topic (both optional).
    QAction *helpContext = nullptr;
    std::function<void(int)> setHelpTopic;
};

class TForm_VXDataSource : public QDialog
{
    Q_OBJECT
public:
    static constexpr int HelpTopic = 4;
    // Item indexes of RadioGroup_Source.
    static constexpr int SourceExcel = 0;
    static constexpr int SourceInterBase = 1;

    explicit TForm_VXDataSource(const TDataSourceLinks &links, QWidget *parent = nullptr);
    ~TForm_VXDataSource() override;

    // Sets the dialog from a description and connects silently.
    void Setup(int mode, const QString &fileName, const QString &selFieldIndexes, int nameIndex,
               const QString &sql, const QString &role, const QString &charset,
               const QString &password, const QString &user);
    // Setup with the members of a record.
    // With offerSample, a record that names no file and asks for a workbook gets the sample
    // workbook shipped with the program (a first run leads to data in a few clicks).
    void SetupFrom(const TDataSourceSpec &spec, bool offerSample = false);
    // The sample workbook shipped with the program ("" when it cannot be found).
    static QString SampleWorkbook();
    // Writes the dialog's choice into the data source record.
    void StoreSpec();
    // Whether the workbook must be opened (again) for the file in Edit_FileName.
    bool NeedsSheetReopen() const;
    // Whether two SQL texts are the same query: equal once every space, carriage return and
    // line feed is removed from both.
    static bool SameSql(const QString &a, const QString &b);

    // Runs once before the dialog is first shown (also called by the runner, since a test
    // service hands the dialog to a handler instead of showing it).
    void PrepareShow();
    // The dialog was closed other than by OK: reconnects the source of the owner's record
    // silently (once). When that fails (the file was moved), the owner's field kinds, sheet
    // source and database connection are put back as they were when the dialog was made, so
    // that nothing of the cancelled source is left for a later reload to read.
    void CloseUnconfirmed();

    // The source type chosen: SourceExcel, SourceInterBase or -1.
    int SourceIndex() const;
    void SetSourceIndex(int index);
    // File dialog settings for the chosen source type (Qt filter syntax).
    QString FileFilter() const { return fileFilter_; }
    QString DefaultExt() const { return defaultExt_; }
    QString FileDialogDir() const { return fileDialogDir_; }
    // The text a control's hint shows now (the whole text of a truncated edit or combo box).
    QString HintFor(QWidget *control) const;

    // Dialog state.
    bool Silent = false;
    bool ReconnectNeeded = false;
    QString ConnectedFile;
    QString SqlText;
    // What the sources met during the last silent connect (not shown).
    QList<vx::TMessage> SilentMessages;

    // Controls.
    QWidget *PanelSource;
    QGroupBox *RadioGroup_Source;
    QButtonGroup *SourceButtons;
    QRadioButton *RadioButton_Excel;
    QRadioButton *RadioButton_InterBase;
    QToolButton *BitBtn_Connect;
    QLabel *Label_FileName;
    QLineEdit *Edit_FileName;
    QToolButton *SpeedButton_OpenFile;
    QGroupBox *GroupBox_InterbaseParams;
    QLabel *Label_User;
    QLabel *Label_Password;
    QLabel *Label_Role;
    QLabel *Label_Charset;
    QLineEdit *Edit_User;
    QLineEdit *Edit_Password;
    QLineEdit *Edit_Role;
    QComboBox *ComboBox_Charset;
    QToolButton *BitBtn_SetSql;
    QSplitter *RxSplitter1;
    QWidget *PanelFields;
    QLabel *Label_Fields;
    QComboBox *ComboBox_Fields;
    QGroupBox *GroupBox_Fields;
    QListWidget *CheckListBox_Fields;
    QMenu *PopupMenu_Fields;
    QToolButton *BitBtn_OK;
    QToolButton *BitBtn_Cancel;

    // Commands.
    QAction *AExitOK;
    QAction *AOpenFile;
    QAction *AConnect;
    QAction *ASetSql;
    QAction *ASelAllFields;
    QAction *AUnselAllFields;

    void AExitOKExecute();
    void AOpenFileExecute();
    void AConnectExecute();
    void ASetSqlExecute();
    void ASelAllFieldsExecute();
    void AUnselAllFieldsExecute();
    void RadioGroup_SourceClick();
    void ComboBox_FieldsChange();
    void CheckListBox_FieldsClickCheck();
    void PanelFieldsEnter();
    // The user changed the source (its type, the file name, the SQL text): the field lists are
    // listed anew from it, quietly, or emptied when that fails.
    void SourceChanged();
    // Whether a focus move is the user's (a click, Tab, Backtab, a shortcut): only such a move
    // into the field lists enters them.
    static bool IsUserFocusReason(Qt::FocusReason reason);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void showEvent(QShowEvent *event) override;
    // Return and Enter confirm the dialog through AExitOK, as its bold OK button promises.
    void keyPressEvent(QKeyEvent *event) override;
    void done(int result) override;

private:
    void CreateControls();
    void ConnectChangeHandlers();
    void InputChanged();
    void FocusControl(QWidget *w);
    // Refuses the file name typed: the box (not when silent) and the focus on the name.
    void RefuseFileName(void (*box)(const QString &, const QString &), const QString &text);
    // The alignment of the connection inputs on the group's right edge.
    void AlignInputs();
    // Lists the fields of the open sheet / data query into fieldKinds and the two lists.
    bool ListSheetFields();
    bool ListDatabaseFields();
    // Step after a successful connect.
    void Connected(const QString &name);
    int CheckedCount() const;

    // What the owner held when the dialog was made (see CloseUnconfirmed).
    struct TOwnerSource {
        vx::TFieldKinds kinds;
        QString sheetFile;
        bool dbConnected = false;
        QString dbName;
        QString sql;
    };
    void TakeOwnerSource();
    void PutBackOwnerSource();

    TDataSourceLinks links_;
    TOwnerSource entry_;
    std::unique_ptr<vx::TFieldNameBox> nameBox_;
    std::unique_ptr<vx::TFieldCheckList> checkList_;
    QString fileFilter_;
    QString defaultExt_;
    QString fileDialogDir_;
    bool prepared_ = false;
    bool restored_ = false;
    QMetaObject::Connection focusWatch_;
    Qt::FocusReason fieldsFocusReason_ = Qt::OtherFocusReason; // of the last focus-in there
    int listing_ = 0; // the program fills the lists: their change handlers do nothing
};
