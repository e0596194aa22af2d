// The group dialog: names a group, gives it a colour and a note, and makes the selected objects
// a new group or adds them to an existing one; in its editing use it changes the name, colour
// and note of a group. Its result tells the caller what changed.
#pragma once

#include "engine/XUtil.h"

#include <QDialog>

class QAction;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTextEdit;
class QWidget;

namespace vx {
class TXCloud;
class TXGroup;
} // namespace vx

// The dialog's results.
enum class TGroupResult : int {
    None = 0,
    Edited = 1,    // editing accepted
    Cancelled = 2, // cancelled, or shown without a cloud
    Created = 3,   // a new group was made of the selected objects
    Joined = 4,    // the selected objects joined an existing group
};

class TForm_VXGroup : public QDialog
{
    Q_OBJECT
public:
    explicit TForm_VXGroup(QWidget *parent = nullptr);

    // State set by the caller before Execute.
    vx::TXCloud *Cloud = nullptr;
    vx::TXGroup *Group = nullptr; // the edited group; after OK, the group created or chosen
    vx::TColor NewGroupColor = 0x0000FF;
    bool Editing = false;

    // Prepares the dialog as it is shown and runs it through the message service; returns the
    // result (Cancelled without a cloud, after the box).
    TGroupResult Execute();
    TGroupResult Result() const { return TGroupResult(result()); }
    // The colour the swatch shows.
    vx::TColor SwatchColor() const { return swatch_; }
    // The note editor's plain lines.
    QStringList NoteLines() const;
    int HelpContext() const { return helpContext_; }

    // Controls.
    QWidget *PanelTop = nullptr;
    QRadioButton *RadioButton_NewGroup = nullptr;
    QRadioButton *RadioButton_AddToGroup = nullptr;
    QLabel *Label_Name = nullptr;
    QLineEdit *Edit_GrName = nullptr;
    QComboBox *ComboBox_Groups = nullptr;
    QGroupBox *GroupBox_Color = nullptr;
    QLabel *ImageColor = nullptr;
    QPushButton *BitBtn_Color = nullptr;
    QPushButton *BitBtn_RandomColor = nullptr;
    QGroupBox *GroupBox_Note = nullptr;
    QTextEdit *RichEdit_Note = nullptr;
    QPushButton *BitBtn_OK = nullptr;
    QPushButton *BitBtn_Cancel = nullptr;
    QAction *AChangeColor = nullptr;
    QAction *A_OK = nullptr;
    QAction *ACancel = nullptr;

    // Handlers.
    void FormShow();
    void RadioButton_GroupClick();
    void ComboBox_GroupsChange();
    void AChangeColorExecute();
    void BitBtn_RandomColorClick();
    void A_OKExecute();
    void ACancelExecute();

signals:
    // F1: the help topic of the dialog's present mode (24 a new group, 25 adding to one).
    void helpRequested(int topic);

public slots:
    void reject() override; // Esc and the window's close button cancel

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void fillSwatch(vx::TColor color);
    void setNote(const QStringList &lines);
    vx::TXGroup *chosenGroup() const;

    vx::TColor swatch_ = 0x0000FF;
    int helpContext_ = 24;
};
