/*
 * Runs a dialog that makes a group of the selected objects, adds them to an existing group, or
 * edits one group. The caller sets Cloud, and for an edit also Editing and Group, before Execute;
 * FormShow fills the controls from them, and A_OKExecute writes the controls back and ends the
 * dialog with a TGroupResult code. OK stores the colour in swatch_, while NewGroupColor remembers
 * the new-group colour as the user looks through existing groups.
 */
#include "TForm_VXGroup.h"

#include "GroupRules.h"

#include "Vxres.h"
#include "app/UiService.h"

#include "engine/XCloud.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTextEdit>
#include <QVBoxLayout>

using namespace vx;

// Builds the controls once and wires them up. Cloud is still null here, so whatever depends on the
// cloud's groups waits for FormShow.
TForm_VXGroup::TForm_VXGroup(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form_VXGroup"));
    setWindowTitle(Vxres::GroupDialogCaption);
    setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) &
                   ~Qt::WindowContextHelpButtonHint);
    setProperty("helpContext", helpContext_);

    auto *top = new QVBoxLayout(this);
    top->setContentsMargins(8, 6, 8, 8);
    top->setSpacing(6);

    PanelTop = new QWidget(this);
    PanelTop->setObjectName(QStringLiteral("PanelTop"));
    auto *pt = new QVBoxLayout(PanelTop);
    pt->setContentsMargins(0, 0, 0, 0);
    auto *radios = new QHBoxLayout;
    RadioButton_NewGroup = new QRadioButton(Vxres::GroupNewRadio, PanelTop);
    RadioButton_NewGroup->setObjectName(QStringLiteral("RadioButton_NewGroup"));
    RadioButton_AddToGroup = new QRadioButton(Vxres::GroupAddRadio, PanelTop);
    RadioButton_AddToGroup->setObjectName(QStringLiteral("RadioButton_AddToGroup"));
    radios->addWidget(RadioButton_NewGroup);
    radios->addWidget(RadioButton_AddToGroup);
    radios->addStretch(1);
    pt->addLayout(radios);
    auto *line = new QFrame(PanelTop);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    pt->addWidget(line);
    top->addWidget(PanelTop);

    Label_Name = new QLabel(Vxres::GroupNameLabel, this);
    Label_Name->setObjectName(QStringLiteral("Label_Name"));
    top->addWidget(Label_Name);
    Edit_GrName = new QLineEdit(this);
    Edit_GrName->setObjectName(QStringLiteral("Edit_GrName"));
    ComboBox_Groups = new QComboBox(this);
    ComboBox_Groups->setObjectName(QStringLiteral("ComboBox_Groups"));
    ComboBox_Groups->setEditable(false);
    // The list shares its place with the name field: RadioButton_GroupClick shows one of them and
    // hides the other.
    ComboBox_Groups->hide();
    Label_Name->setBuddy(Edit_GrName);
    top->addWidget(Edit_GrName);
    top->addWidget(ComboBox_Groups);

    GroupBox_Color = new QGroupBox(Vxres::GroupColorBox, this);
    GroupBox_Color->setObjectName(QStringLiteral("GroupBox_Color"));
    auto *cl = new QHBoxLayout(GroupBox_Color);
    ImageColor = new QLabel(GroupBox_Color);
    ImageColor->setObjectName(QStringLiteral("ImageColor"));
    ImageColor->setFrameShape(QFrame::Box);
    // fillSwatch makes its pixmap as large as this label, so the size has to be fixed before the
    // first fill at the end of the constructor.
    ImageColor->setFixedSize(60, 25);
    // A QLabel has no double-click signal, so eventFilter watches for that event.
    ImageColor->installEventFilter(this);
    BitBtn_Color = new QPushButton(Vxres::GroupChangeColor, GroupBox_Color);
    BitBtn_Color->setObjectName(QStringLiteral("BitBtn_Color"));
    BitBtn_Color->setToolTip(Vxres::GroupChangeColorHint);
    BitBtn_RandomColor = new QPushButton(Vxres::GroupRandomColor, GroupBox_Color);
    BitBtn_RandomColor->setObjectName(QStringLiteral("BitBtn_RandomColor"));
    BitBtn_RandomColor->setToolTip(Vxres::GroupRandomColorHint);
    // Neither colour button is a default button: Enter in the name field must not open the
    // colour dialog or draw a colour (no button of this dialog is the default).
    BitBtn_Color->setAutoDefault(false);
    BitBtn_RandomColor->setAutoDefault(false);
    cl->addWidget(ImageColor);
    cl->addWidget(BitBtn_Color);
    cl->addWidget(BitBtn_RandomColor);
    cl->addStretch(1);
    top->addWidget(GroupBox_Color);

    GroupBox_Note = new QGroupBox(Vxres::GroupNoteBox, this);
    GroupBox_Note->setObjectName(QStringLiteral("GroupBox_Note"));
    auto *nl = new QVBoxLayout(GroupBox_Note);
    RichEdit_Note = new QTextEdit(GroupBox_Note);
    RichEdit_Note->setObjectName(QStringLiteral("RichEdit_Note"));
    RichEdit_Note->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit_Note->setAcceptRichText(true);
    // Tab moves on to the next control instead of inserting a tab into the note.
    RichEdit_Note->setTabChangesFocus(true);
    nl->addWidget(RichEdit_Note);
    top->addWidget(GroupBox_Note, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    BitBtn_OK = new QPushButton(Vxres::GroupOK, this);
    BitBtn_OK->setObjectName(QStringLiteral("BitBtn_OK"));
    BitBtn_OK->setToolTip(Vxres::GroupOKHint);
    // Not the default button: Enter in the note editor starts a new line.
    BitBtn_OK->setAutoDefault(false);
    BitBtn_OK->setDefault(false);
    BitBtn_Cancel = new QPushButton(Vxres::GroupCancel, this);
    BitBtn_Cancel->setObjectName(QStringLiteral("BitBtn_Cancel"));
    BitBtn_Cancel->setToolTip(Vxres::GroupCancelHint);
    BitBtn_Cancel->setAutoDefault(false);
    bottom->addWidget(BitBtn_OK);
    bottom->addWidget(BitBtn_Cancel);
    top->addLayout(bottom);

    AChangeColor = new QAction(Vxres::GroupChangeColor, this);
    AChangeColor->setToolTip(Vxres::GroupChangeColorHint);
    A_OK = new QAction(Vxres::GroupOK, this);
    A_OK->setToolTip(Vxres::GroupOKHint);
    ACancel = new QAction(Vxres::GroupCancel, this);
    ACancel->setToolTip(Vxres::GroupCancelHint);
    connect(AChangeColor, &QAction::triggered, this, &TForm_VXGroup::AChangeColorExecute);
    connect(A_OK, &QAction::triggered, this, &TForm_VXGroup::A_OKExecute);
    connect(ACancel, &QAction::triggered, this, &TForm_VXGroup::ACancelExecute);
    connect(BitBtn_Color, &QPushButton::clicked, AChangeColor, &QAction::trigger);
    connect(BitBtn_RandomColor, &QPushButton::clicked, this,
            &TForm_VXGroup::BitBtn_RandomColorClick);
    connect(BitBtn_OK, &QPushButton::clicked, A_OK, &QAction::trigger);
    connect(BitBtn_Cancel, &QPushButton::clicked, ACancel, &QAction::trigger);
    // clicked comes from the user's click but not from setChecked, so code that switches the mode
    // has to call RadioButton_GroupClick itself.
    connect(RadioButton_NewGroup, &QRadioButton::clicked, this,
            &TForm_VXGroup::RadioButton_GroupClick);
    connect(RadioButton_AddToGroup, &QRadioButton::clicked, this,
            &TForm_VXGroup::RadioButton_GroupClick);
    // Unlike clicked, currentIndexChanged is also emitted when code changes the row, which is why
    // FormShow blocks it during the refill.
    connect(ComboBox_Groups, &QComboBox::currentIndexChanged, this,
            &TForm_VXGroup::ComboBox_GroupsChange);

    // Creation: no cloud, no group, empty note and name, red, not editing.
    RadioButton_NewGroup->setChecked(true);
    fillSwatch(NewGroupColor);
    setFixedSize(400, 380);
}

void TForm_VXGroup::fillSwatch(TColor color)
{
    // swatch_ is the value that OK stores; the pixmap only displays it. A TColor has red in its
    // low byte (0x0000FF is red), hence the conversion before painting.
    swatch_ = color;
    QPixmap pm(ImageColor->size());
    pm.fill(objects::ToQColor(color));
    ImageColor->setPixmap(pm);
}

void TForm_VXGroup::setNote(const QStringList &lines)
{
    // Clearing comes first so that an empty list, which skips the next step, still removes the
    // previous note.
    RichEdit_Note->clear();
    if (!lines.isEmpty())
        RichEdit_Note->setPlainText(lines.join(QLatin1Char('\n')));
}

QStringList TForm_VXGroup::NoteLines() const
{
    // The plain text marks an image or other embedded object by a placeholder character,
    // which is no text of the note.
    QString text = RichEdit_Note->toPlainText();
    text.remove(QChar::ObjectReplacementCharacter);
    // Splitting an empty text would give one empty line, so an empty editor is answered with an
    // empty list. Blank lines inside a note are kept: "a", a blank line and "b" give three
    // entries.
    if (text.isEmpty())
        return {};
    return text.split(QLatin1Char('\n'));
}

TXGroup *TForm_VXGroup::chosenGroup() const
{
    // Row k stands for group k because FormShow adds the names in index order; sorting the combo
    // box would break this. The range check also covers -1, the index when no row is chosen.
    const int k = ComboBox_Groups->currentIndex();
    if (!Cloud || k < 0 || k >= Cloud->Groups.Count())
        return nullptr;
    return Cloud->Groups.Get(k);
}

TGroupResult TForm_VXGroup::Execute()
{
    // A QDialog keeps the result of its last run. After this reset, a non-zero result following
    // FormShow means that FormShow has already ended the dialog, so it is not run.
    setResult(0);
    FormShow();
    if (result() != 0)
        return Result();
    // Centred on the screen.
    if (const QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
    const int r = ui().runDialog(this);
    // A dialog closed by other means than its buttons counts as cancelled.
    return r >= 1 && r <= 4 ? TGroupResult(r) : TGroupResult::Cancelled;
}

void TForm_VXGroup::FormShow()
{
    if (!Cloud) {
        StopBox(Vxres::NotFoundFileDataSrc);
        done(int(TGroupResult::Cancelled));
        return;
    }
    // The mode is switched before the fields are filled, because RadioButton_GroupClick clears the
    // note and would wipe one loaded earlier.
    if (!RadioButton_NewGroup->isChecked()) {
        RadioButton_NewGroup->setChecked(true);
        RadioButton_GroupClick();
    }
    if (!Editing) {
        const int count = Cloud->Groups.Count();
        if (count > 0) {
            // The proposed number is the last group's Id plus 2: a last Id of 2 proposes 4. A
            // cloud without groups gets 1.
            Edit_GrName->setText(Vxres::Group +
                                 QString::number(int(Cloud->Groups.Get(count - 1)->Id) + 2));
            // Adding the first item to an empty combo box selects it, so without the blocker the
            // refill would emit index changes that no user made.
            const QSignalBlocker block(ComboBox_Groups);
            ComboBox_Groups->clear();
            for (int g = 0; g < count; ++g)
                ComboBox_Groups->addItem(Cloud->Groups.Get(g)->Name);
            // No row starts out chosen, so in the adding mode OK asks for a group until the user
            // picks one.
            ComboBox_Groups->setCurrentIndex(-1);
        } else {
            Edit_GrName->setText(Vxres::Group + QStringLiteral("1"));
            // With no group to join, the choice of mode is hidden and the dialog stays in its
            // new-group mode.
            PanelTop->hide();
        }
    } else if (Group) {
        setWindowTitle(Vxres::EditGroupTitle + QStringLiteral(" \"") + Group->Name +
                       QStringLiteral("\""));
        Edit_GrName->setText(Group->Name);
        // The group's colour goes through NewGroupColor because the last step of this method fills
        // the swatch from it.
        NewGroupColor = Group->Color;
        setNote(Group->Note);
        // An edit concerns one given group, so the user gets no choice between new and existing.
        PanelTop->hide();
    }
    fillSwatch(NewGroupColor);
}

void TForm_VXGroup::RadioButton_GroupClick()
{
    const bool newGroup = RadioButton_NewGroup->isChecked();
    Edit_GrName->setVisible(newGroup);
    ComboBox_Groups->setVisible(!newGroup);
    // The label's buddy follows the visible control, so that a shortcut in the label would focus a
    // control that can take input.
    Label_Name->setBuddy(newGroup ? static_cast<QWidget *>(Edit_GrName) : ComboBox_Groups);
    if (newGroup) {
        // Returning to the new-group mode discards the note, typed or loaded from a group, but
        // brings back the colour last set for a new group.
        RichEdit_Note->clear();
        fillSwatch(NewGroupColor);
        helpContext_ = 24;
    } else {
        // Loads the colour and note of the row chosen earlier. If no row is chosen, the swatch and
        // the note stay as they are.
        ComboBox_GroupsChange();
        helpContext_ = 25;
    }
    setProperty("helpContext", helpContext_);
}

void TForm_VXGroup::ComboBox_GroupsChange()
{
    // In the new-group mode the swatch and note belong to the group being made, so a change of row
    // must not overwrite them.
    if (RadioButton_NewGroup->isChecked())
        return;
    if (TXGroup *g = chosenGroup()) {
        fillSwatch(g->Color);
        setNote(g->Note);
    }
}

void TForm_VXGroup::AChangeColorExecute()
{
    const QColor c = ui().chooseColor(this, objects::ToQColor(swatch_), QString());
    // An invalid colour means that none was chosen, and the swatch stays unchanged.
    if (!c.isValid())
        return;
    fillSwatch(objects::FromQColor(c));
    // In the adding mode the choice stays in swatch_ alone, so it does not replace the colour kept
    // for a new group.
    if (RadioButton_NewGroup->isChecked())
        NewGroupColor = swatch_;
}

void TForm_VXGroup::BitBtn_RandomColorClick()
{
    // The draw is only shown here; an existing group gets the colour when OK is pressed.
    fillSwatch(objects::RandomColor());
    if (RadioButton_NewGroup->isChecked())
        NewGroupColor = swatch_;
}

// Checks the input, applies it to the group and closes the dialog. A failed check returns without
// calling done(), so the dialog stays open with the user's input in place.
void TForm_VXGroup::A_OKExecute()
{
    if (!Cloud)
        return;
    TGroupResult outcome = TGroupResult::None;
    TXGroup *group = nullptr;
    bool recolour = false;
    if (RadioButton_NewGroup->isChecked() || Editing) {
        // Spaces around the name are dropped, and a name made only of spaces counts as empty.
        const QString name = Edit_GrName->text().trimmed();
        if (name.isEmpty()) {
            WarningBox(Vxres::NeedEnterGroupName);
            Edit_GrName->setFocus();
            return;
        }
        if (Editing) {
            if (!Group) {
                StopBox(Vxres::EditGroupError);
                return;
            }
            // An edit writes straight into the group and returns before JoinSelected, so the
            // selected objects do not join it.
            Group->Name = name;
            Group->Color = swatch_;
            Group->Note = NoteLines();
            done(int(TGroupResult::Edited));
            return;
        }
        group = objects::CreateGroup(*Cloud, name, swatch_, NoteLines());
        outcome = TGroupResult::Created;
    } else {
        group = chosenGroup();
        if (!group) {
            ErrorBox(Vxres::NeedSelectGroup);
            ComboBox_Groups->setFocus();
            return;
        }
        // recolour becomes true only when an existing group's colour really changes; for a new
        // group it stays false. JoinSelected receives it along with the group.
        if (swatch_ != group->Color) {
            group->Color = swatch_;
            recolour = true;
        }
        // The editor's text replaces the group's note entirely. Choosing the row loaded the old
        // note into the editor, so text the user left alone is written back.
        group->Note = NoteLines();
        outcome = TGroupResult::Joined;
    }
    // The adding branch has already dealt with a null group, so this catches a null from
    // CreateGroup.
    if (!group) {
        StopBox(Vxres::DetectGroupError);
        return;
    }
    // Group is set before the dialog closes, so the caller can read the created or chosen group
    // once Execute returns.
    Group = group;
    objects::JoinSelected(*Cloud, *group, recolour);
    done(int(outcome));
}

void TForm_VXGroup::ACancelExecute()
{
    done(int(TGroupResult::Cancelled));
}

void TForm_VXGroup::keyPressEvent(QKeyEvent *event)
{
    // F1 ends here with the topic of the present mode; other keys go on to QDialog, which turns
    // Esc into reject().
    if (event->key() == Qt::Key_F1) {
        emit helpRequested(helpContext_);
        return;
    }
    QDialog::keyPressEvent(event);
}

void TForm_VXGroup::reject()
{
    // QDialog::reject would end with result 0, which is None here. Going through ACancelExecute
    // gives Cancelled (2), the same as the button.
    ACancelExecute();
}

bool TForm_VXGroup::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ImageColor && event->type() == QEvent::MouseButtonDblClick) {
        AChangeColor->trigger();
        // Returning true marks the double click as handled, so the label does not process it as
        // well.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
