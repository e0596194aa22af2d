// The data-source dialog: source type, file, connection values, name field and analysis fields.
#include "data/TForm_VXDataSource.h"

#include "Vxres.h"
#include "app/FieldLists.h"
#include "data/import/FieldKind.h"
#include "app/UiService.h"
#include "data/TForm_VXSetSql.h"
#include "data/db/Tdm1.h"
#include "data/sheets/SheetReaders.h"
#include "data/xls/TXLSServer.h"
#include "engine/Messages.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QRadioButton>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

// A standard icon of the application's style, made once: the style makes each anew from its
// images, about a millisecond of every opening of the dialog. (Kept to the end of the program.)
QIcon styleIcon(const QWidget *w, QStyle::StandardPixmap which)
{
    // The table is held through a pointer that is never deleted, so no icon is destroyed during
    // static destruction, after the QApplication has gone. The key is the pixmap number alone: the
    // style of the first widget that asks decides the icon for the rest of the run.
    static auto *made = new QHash<int, QIcon>;
    auto it = made->constFind(int(which));
    if (it == made->constEnd())
        it = made->insert(int(which), w->style()->standardIcon(which));
    return *it;
}

// Suggestions only: the charset box is editable, so another name can be typed or come from a
// stored source. WIN1251, the default of TDataSourceSpec, is among them.
const char *const charsets[] = {
    "ASCII",     "BIG_5",    "CYRL",    "DOS437",  "DOS850",    "DOS852",    "DOS857",
    "DOS860",    "DOS861",   "DOS863",  "DOS865",  "EUCJ_0208", "GB_2312",   "ISO8859_1",
    "ISO8859_2", "KSC_5601", "NEXT",    "NONE",    "OCTETS",    "SJIS_0208", "UNICODE_FSS",
    "WIN1250",   "WIN1251",  "WIN1252", "WIN1253", "WIN1254"};

QAction *makeAction(QObject *parent, const char *name, const QString &caption, const QString &hint)
{
    auto *a = new QAction(caption, parent);
    a->setObjectName(QLatin1String(name));
    a->setToolTip(hint);
    a->setStatusTip(hint);
    return a;
}

// The default action gives the button its text, icon, hint and enabled state, so the rest of the
// dialog enables or disables the action and not the button. Visibility does not follow the action;
// see RadioGroup_SourceClick. Callers that need a fixed width override the expanding policy, as
// the OK button does.
QToolButton *makeButton(QWidget *parent, QAction *action)
{
    auto *b = new QToolButton(parent);
    b->setDefaultAction(action);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    b->setMinimumHeight(25);
    return b;
}

// While it lives, what the sources meet goes into a list instead of being shown: a silent
// connect decides to show none of it.
class TSilentSources
{
public:
    // The sink holds a reference to the caller's list, so that list must outlive this object.
    // Either source may be null and is then left out.
    TSilentSources(Tdm1 *dm, vx::TXLSServer *xls, QList<vx::TMessage> &met) : dm_(dm), xls_(xls)
    {
        const vx::TMessageSink keep = [&met](const vx::TMessage &m) { met.append(m); };
        if (dm_)
            dm_->Report = keep;
        if (xls_)
            xls_->Report = keep;
    }
    // The sinks are set back to null, not to what they were before, so two of these objects must
    // not overlap on the same sources. The callers keep to this: SourceChanged returns at once
    // while Silent is set, and a silent connect does not open the SQL dialog.
    ~TSilentSources()
    {
        if (dm_)
            dm_->Report = nullptr;
        if (xls_)
            xls_->Report = nullptr;
    }
    TSilentSources(const TSilentSources &) = delete;
    TSilentSources &operator=(const TSilentSources &) = delete;

private:
    Tdm1 *dm_;
    vx::TXLSServer *xls_;
};

// Counts the program's own changes of the lists, so that their change handlers do nothing.
class TListing
{
public:
    // A count instead of a flag lets listings nest: the handlers stay off until the outermost one
    // has ended. The destructor takes the count back on an early return or an exception too.
    explicit TListing(int &depth) : depth_(depth) { ++depth_; }
    ~TListing() { --depth_; }
    TListing(const TListing &) = delete;
    TListing &operator=(const TListing &) = delete;

private:
    int &depth_;
};

// The folder of the file last chosen in the file dialog: the folder the next file dialog of
// this program run starts in (the current folder until a file has been chosen).
QString &lastFileFolder()
{
    // The constructor reads this and AOpenFileExecute writes it, so a folder chosen in one dialog
    // object serves the next one.
    static QString folder;
    return folder;
}

} // namespace

// ---------------------------------------------------------------------------- creation

TForm_VXDataSource::TForm_VXDataSource(const TDataSourceLinks &links, QWidget *parent)
    : QDialog(parent), links_(links)
{
    setObjectName(QStringLiteral("Form_VXDataSource"));
    setWindowTitle(Vxres::DataSrcCaption);
    setMinimumSize(520, 334);
    // The snapshot comes before anything can connect: the silent connect in Setup already changes
    // the window's field kinds, sheet and database, and a cancel must be able to bring back the
    // state from before it.
    TakeOwnerSource();
    CreateControls();
    // The two adapters wrap widgets that CreateControls has just made, and the listing functions
    // fill the lists through them. Both must exist before the first connect.
    nameBox_ = std::make_unique<vx::TComboBoxNameBox>(ComboBox_Fields);
    checkList_ = std::make_unique<vx::TListWidgetCheckList>(CheckListBox_Fields);
    ConnectChangeHandlers();

    // Creation: OK waits for a connect or a choice; the file dialog starts in the current folder.
    AExitOK->setEnabled(false);
    CheckListBox_Fields->clear();
    fileDialogDir_ = lastFileFolder().isEmpty() ? QDir::currentPath() : lastFileFolder();
    // With no type chosen, the click handler below hides the database controls and leaves AConnect
    // enabled. Setup then picks the real type.
    SetSourceIndex(-1);
    RadioGroup_SourceClick();
}

TForm_VXDataSource::~TForm_VXDataSource()
{
    // The controls are destroyed after this class's part: the focus leaving them must not reach
    // the field panel's handler any more.
    disconnect(focusWatch_);
}

// Builds the actions first, because the buttons and the popup menu are made from them. Nothing is
// connected here, so filling the boxes with their first values runs no handler;
// ConnectChangeHandlers follows once the widgets exist.
void TForm_VXDataSource::CreateControls()
{
    AExitOK = makeAction(this, "AExitOK", Vxres::DataSrcOK, Vxres::DataSrcOKHint);
    AExitOK->setIcon(styleIcon(this, QStyle::SP_DialogOkButton));
    AOpenFile = makeAction(this, "AOpenFile", QString(), Vxres::DataSrcOpenFileHint);
    AOpenFile->setIcon(styleIcon(this, QStyle::SP_DirOpenIcon));
    AConnect = makeAction(this, "AConnect", Vxres::DataSrcConnect, Vxres::DataSrcConnectHint);
    ASetSql = makeAction(this, "ASetSql", Vxres::DataSrcSetSql, Vxres::DataSrcSetSqlHint);
    // A button shows the caption with its "...", which an action's icon text would drop.
    ASetSql->setIconText(Vxres::DataSrcSetSql);
    ASelAllFields =
        makeAction(this, "ASelAllFields", Vxres::DataSrcSelAll, Vxres::DataSrcSelAllHint);
    AUnselAllFields =
        makeAction(this, "AUnselAllFields", Vxres::DataSrcUnselAll, Vxres::DataSrcUnselAllHint);

    auto *root = new QVBoxLayout(this);
    RxSplitter1 = new QSplitter(Qt::Horizontal, this);
    RxSplitter1->setObjectName(QStringLiteral("RxSplitter1"));
    RxSplitter1->setChildrenCollapsible(false);
    root->addWidget(RxSplitter1, 1);

    // Left: the source.
    PanelSource = new QWidget(RxSplitter1);
    PanelSource->setObjectName(QStringLiteral("PanelSource"));
    auto *left = new QVBoxLayout(PanelSource);
    left->setContentsMargins(0, 0, 4, 0);

    RadioGroup_Source = new QGroupBox(Vxres::DataSrcSource, PanelSource);
    RadioGroup_Source->setObjectName(QStringLiteral("RadioGroup_Source"));
    auto *radios = new QHBoxLayout(RadioGroup_Source);
    RadioButton_Excel = new QRadioButton(Vxres::DataSrcExcel, RadioGroup_Source);
    RadioButton_InterBase = new QRadioButton(Vxres::DataSrcInterBase, RadioGroup_Source);
    radios->addWidget(RadioButton_Excel);
    radios->addWidget(RadioButton_InterBase);
    SourceButtons = new QButtonGroup(this);
    // The button ids are the source type values themselves, so checkedId() can be used directly as
    // the source mode, and -1 means that none is chosen.
    SourceButtons->addButton(RadioButton_Excel, SourceExcel);
    SourceButtons->addButton(RadioButton_InterBase, SourceInterBase);
    left->addWidget(RadioGroup_Source);

    BitBtn_Connect = makeButton(PanelSource, AConnect);
    BitBtn_Connect->setObjectName(QStringLiteral("BitBtn_Connect"));
    left->addWidget(BitBtn_Connect);

    Label_FileName = new QLabel(Vxres::DataSrcFile, PanelSource);
    left->addWidget(Label_FileName);
    auto *fileRow = new QHBoxLayout;
    Edit_FileName = new QLineEdit(PanelSource);
    Edit_FileName->setObjectName(QStringLiteral("Edit_FileName"));
    Label_FileName->setBuddy(Edit_FileName);
    SpeedButton_OpenFile = new QToolButton(PanelSource);
    SpeedButton_OpenFile->setObjectName(QStringLiteral("SpeedButton_OpenFile"));
    SpeedButton_OpenFile->setDefaultAction(AOpenFile);
    fileRow->addWidget(Edit_FileName, 1);
    fileRow->addWidget(SpeedButton_OpenFile);
    left->addLayout(fileRow);

    GroupBox_InterbaseParams = new QGroupBox(Vxres::DataSrcParams, PanelSource);
    GroupBox_InterbaseParams->setObjectName(QStringLiteral("GroupBox_InterbaseParams"));
    auto *grid = new QGridLayout(GroupBox_InterbaseParams);
    // The inputs start 12 pixels right of the widest label and end 8 pixels before the edge.
    grid->setHorizontalSpacing(12);
    {
        const QMargins m = grid->contentsMargins();
        grid->setContentsMargins(m.left(), m.top(), 8, m.bottom());
    }
    Label_User = new QLabel(Vxres::DataSrcUser, GroupBox_InterbaseParams);
    Label_Password = new QLabel(Vxres::DataSrcPassword, GroupBox_InterbaseParams);
    Label_Role = new QLabel(Vxres::DataSrcRole, GroupBox_InterbaseParams);
    Label_Charset = new QLabel(Vxres::DataSrcCharset, GroupBox_InterbaseParams);
    Edit_User = new QLineEdit(GroupBox_InterbaseParams);
    Edit_User->setObjectName(QStringLiteral("Edit_User"));
    Edit_Password = new QLineEdit(GroupBox_InterbaseParams);
    Edit_Password->setObjectName(QStringLiteral("Edit_Password"));
    // Every typed character shows as the mask; the text can be neither seen nor copied.
    Edit_Password->setEchoMode(QLineEdit::Password);
    Edit_Role = new QLineEdit(GroupBox_InterbaseParams);
    Edit_Role->setObjectName(QStringLiteral("Edit_Role"));
    ComboBox_Charset = new QComboBox(GroupBox_InterbaseParams);
    ComboBox_Charset->setObjectName(QStringLiteral("ComboBox_Charset"));
    ComboBox_Charset->setEditable(true);
    // A typed charset is used as it stands but not added to the list, which keeps its fixed
    // entries.
    ComboBox_Charset->setInsertPolicy(QComboBox::NoInsert);
    for (const char *c : charsets)
        ComboBox_Charset->addItem(QLatin1String(c));
    ComboBox_Charset->setCurrentIndex(-1);
    // The two arrays run in parallel: entry r of each makes row r of the grid, and the label's
    // shortcut leads to the input beside it. A new row needs an entry in both and a higher loop
    // bound.
    QLabel *labels[] = {Label_User, Label_Password, Label_Role, Label_Charset};
    QWidget *inputs[] = {Edit_User, Edit_Password, Edit_Role, ComboBox_Charset};
    for (int r = 0; r < 4; ++r) {
        labels[r]->setBuddy(inputs[r]);
        grid->addWidget(labels[r], r, 0);
        grid->addWidget(inputs[r], r, 1);
    }
    grid->setColumnStretch(1, 1);
    left->addWidget(GroupBox_InterbaseParams);

    BitBtn_SetSql = makeButton(PanelSource, ASetSql);
    BitBtn_SetSql->setObjectName(QStringLiteral("BitBtn_SetSql"));
    left->addWidget(BitBtn_SetSql);
    left->addStretch(1);

    // Right: the fields.
    PanelFields = new QWidget(RxSplitter1);
    PanelFields->setObjectName(QStringLiteral("PanelFields"));
    auto *right = new QVBoxLayout(PanelFields);
    right->setContentsMargins(4, 0, 0, 0);
    auto *nameRow = new QHBoxLayout;
    // The name box starts 12 pixels right of its label and ends 3 pixels before the panel edge.
    nameRow->setSpacing(12);
    nameRow->setContentsMargins(0, 0, 3, 0);
    Label_Fields = new QLabel(Vxres::DataSrcNameField, PanelFields);
    ComboBox_Fields = new QComboBox(PanelFields);
    ComboBox_Fields->setObjectName(QStringLiteral("ComboBox_Fields"));
    // The width follows the minimum length set below and not the longest field name, so a source
    // with long names does not push the splitter or widen the dialog.
    ComboBox_Fields->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ComboBox_Fields->setMinimumContentsLength(8);
    Label_Fields->setBuddy(ComboBox_Fields);
    nameRow->addWidget(Label_Fields);
    nameRow->addWidget(ComboBox_Fields, 1);
    right->addLayout(nameRow);
    GroupBox_Fields = new QGroupBox(Vxres::DataSrcAnalysisFields, PanelFields);
    GroupBox_Fields->setObjectName(QStringLiteral("GroupBox_Fields"));
    auto *fieldsBox = new QVBoxLayout(GroupBox_Fields);
    CheckListBox_Fields = new QListWidget(GroupBox_Fields);
    CheckListBox_Fields->setObjectName(QStringLiteral("CheckListBox_Fields"));
    CheckListBox_Fields->setContextMenuPolicy(Qt::CustomContextMenu);
    fieldsBox->addWidget(CheckListBox_Fields);
    right->addWidget(GroupBox_Fields, 1);

    PopupMenu_Fields = new QMenu(this);
    PopupMenu_Fields->addAction(ASelAllFields);
    PopupMenu_Fields->addAction(AUnselAllFields);
    PopupMenu_Fields->addSeparator();
    // The help action belongs to the window. Adding it to the menu does not pass on ownership, so
    // it outlives this dialog.
    if (links_.helpContext)
        PopupMenu_Fields->addAction(links_.helpContext);

    RxSplitter1->addWidget(PanelSource);
    RxSplitter1->addWidget(PanelFields);
    RxSplitter1->setStretchFactor(0, 0);
    RxSplitter1->setStretchFactor(1, 1);

    // Bottom: OK (bold) and Cancel.
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    BitBtn_OK = makeButton(this, AExitOK);
    BitBtn_OK->setObjectName(QStringLiteral("BitBtn_OK"));
    BitBtn_OK->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    BitBtn_OK->setMinimumWidth(90);
    QFont bold = BitBtn_OK->font();
    bold.setBold(true);
    BitBtn_OK->setFont(bold);
    BitBtn_Cancel = new QToolButton(this);
    BitBtn_Cancel->setObjectName(QStringLiteral("BitBtn_Cancel"));
    BitBtn_Cancel->setText(Vxres::DataSrcCancel);
    BitBtn_Cancel->setToolTip(Vxres::DataSrcCancelHint);
    BitBtn_Cancel->setIcon(styleIcon(this, QStyle::SP_DialogCancelButton));
    BitBtn_Cancel->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    BitBtn_Cancel->setMinimumSize(90, 25);
    buttons->addWidget(BitBtn_OK);
    buttons->addWidget(BitBtn_Cancel);
    root->addLayout(buttons);

    resize(620, 380);
    // The two sizes add up to the dialog width of 620. The splitter itself is a little narrower
    // because of the margins, and Qt shares out the difference in proportion. On a later resize
    // the extra width goes to the fields, the only side with a stretch factor.
    RxSplitter1->setSizes({290, 330});
}

// Wires user actions to their handlers. Some of the signals also fire on changes made by the
// program (textChanged, itemChanged), others only on the user's (idClicked, activated). Which one
// is used decides whether Setup and the listings must guard against the handler or call it
// themselves.
void TForm_VXDataSource::ConnectChangeHandlers()
{
    connect(AExitOK, &QAction::triggered, this, &TForm_VXDataSource::AExitOKExecute);
    connect(AOpenFile, &QAction::triggered, this, &TForm_VXDataSource::AOpenFileExecute);
    connect(AConnect, &QAction::triggered, this, &TForm_VXDataSource::AConnectExecute);
    connect(ASetSql, &QAction::triggered, this, &TForm_VXDataSource::ASetSqlExecute);
    connect(ASelAllFields, &QAction::triggered, this, &TForm_VXDataSource::ASelAllFieldsExecute);
    connect(AUnselAllFields, &QAction::triggered, this,
            &TForm_VXDataSource::AUnselAllFieldsExecute);
    connect(BitBtn_Cancel, &QToolButton::clicked, this, &QDialog::reject);
    // idClicked does not fire for setChecked, which is why Setup calls RadioGroup_SourceClick
    // itself. The order matters here: that call enables AConnect, and SourceChanged does nothing
    // while AConnect is disabled.
    connect(SourceButtons, &QButtonGroup::idClicked, this, [this](int) {
        RadioGroup_SourceClick();
        SourceChanged();
    });
    // A file name the user has finished typing (focus leaves, or Return) is a new source.
    connect(Edit_FileName, &QLineEdit::editingFinished, this, [this] { SourceChanged(); });

    // These fire on setText as well, so when Setup fills the inputs it also marks them as changed.
    // PrepareShow works out ReconnectNeeded again afterwards.
    for (QLineEdit *e : {Edit_FileName, Edit_User, Edit_Password, Edit_Role})
        connect(e, &QLineEdit::textChanged, this, [this] { InputChanged(); });
    connect(ComboBox_Charset, &QComboBox::currentTextChanged, this, [this] { InputChanged(); });

    // Only the user's choice in the name box counts as its change.
    connect(ComboBox_Fields, &QComboBox::activated, this, [this](int) { ComboBox_FieldsChange(); });
    // itemChanged also reports check marks set by code. Without the count, filling the list would
    // enable OK before a connect has succeeded.
    connect(CheckListBox_Fields, &QListWidget::itemChanged, this, [this](QListWidgetItem *) {
        if (listing_ == 0)
            CheckListBox_FieldsClickCheck();
    });
    connect(CheckListBox_Fields, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) {
                if (links_.setHelpTopic)
                    links_.setHelpTopic(HelpTopic);
                PopupMenu_Fields->popup(CheckListBox_Fields->viewport()->mapToGlobal(pos));
            });

    // The user moving the focus from the source side into the field lists connects. Only a
    // move of the user's (a click, Tab, a shortcut) is an entry: the focus coming back when the
    // dialog is active again (after a box closed) or set by the program is none, or a failed
    // connect would connect again each time its box closes.
    CheckListBox_Fields->installEventFilter(this); // ComboBox_Fields has it below
    // Qt emits focusChanged after the widgets have received their focus events, so eventFilter has
    // already noted the reason. Example: a click that takes the focus from Edit_FileName to the
    // check list gives into true, from false and the mouse reason, and connects. A Tab from the
    // name box to the check list has from true and does not.
    focusWatch_ =
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
            const bool into = now && PanelFields->isAncestorOf(now);
            const bool from = old && PanelFields->isAncestorOf(old);
            const Qt::FocusReason reason = fieldsFocusReason_;
            // The reason is used once. If it stayed, a later focus change that the program made
            // could pass for the user's click.
            fieldsFocusReason_ = Qt::OtherFocusReason;
            if (into && !from && isVisible() && IsUserFocusReason(reason))
                PanelFieldsEnter();
        });

    // These controls need the filter for their tool tips, which HintFor may replace with the full
    // text. The name box needs it for the focus reason too.
    for (QWidget *w : std::initializer_list<QWidget *>{
             Edit_FileName, Edit_User, Edit_Password, Edit_Role, ComboBox_Charset, ComboBox_Fields})
        w->installEventFilter(this);
}

// ---------------------------------------------------------------------------- source type

int TForm_VXDataSource::SourceIndex() const
{
    return SourceButtons->checkedId();
}

// Checks the button of a known type; any other value, such as -1, leaves both unchecked. No
// idClicked follows, so the caller must run RadioGroup_SourceClick to bring the controls into
// line.
void TForm_VXDataSource::SetSourceIndex(int index)
{
    if (index == SourceExcel || index == SourceInterBase) {
        SourceButtons->button(index)->setChecked(true);
        return;
    }
    // An exclusive group cannot uncheck its checked button.
    SourceButtons->setExclusive(false);
    for (QAbstractButton *b : SourceButtons->buttons())
        b->setChecked(false);
    SourceButtons->setExclusive(true);
}

// Fits the controls and the file dialog's filter to the chosen type. With no type chosen the
// filter and extension stay as they were. It ends by enabling AConnect, since the field lists have
// not yet been confirmed for this type.
void TForm_VXDataSource::RadioGroup_SourceClick()
{
    const int index = SourceIndex();
    const bool db = index == SourceInterBase;
    // Both are needed: a tool button does not hide together with its default action.
    ASetSql->setVisible(db);
    BitBtn_SetSql->setVisible(db);
    GroupBox_InterbaseParams->setVisible(db);
    if (index == SourceExcel) {
        // All workbook formats together first, then each, the .xls entry among them.
        fileFilter_ = Vxres::DataSrcSheetsFilter + QStringLiteral(";;") +
                      Vxres::DataSrcExcelFilter + QStringLiteral(";;") +
                      Vxres::DataSrcXlsxFilter + QStringLiteral(";;") + Vxres::DataSrcOdsFilter +
                      QStringLiteral(";;") + Vxres::DataSrcCsvFilter + QStringLiteral(";;") +
                      Vxres::FilterAllFiles + QStringLiteral(" (*.*)");
        defaultExt_ = QStringLiteral("xls");
    } else if (db) {
        // The dialog starts on its first entry, which shows both kinds of database files; the
        // entries of one kind and all files follow.
        fileFilter_ = Vxres::DataSrcDbFilter + QStringLiteral(";;") + Vxres::DataSrcGdbFilter +
                      QStringLiteral(";;") + Vxres::DataSrcFdbFilter + QStringLiteral(";;") +
                      Vxres::FilterAllFiles + QStringLiteral(" (*.*)");
        defaultExt_ = QStringLiteral("gdb");
    }
    AConnect->setEnabled(true);
}

// Marks the inputs as differing from what is connected. OK is not disabled here, because
// AExitOKExecute compares the inputs with the open source and connects again when they differ.
void TForm_VXDataSource::InputChanged()
{
    ReconnectNeeded = true;
    AConnect->setEnabled(true);
}

void TForm_VXDataSource::FocusControl(QWidget *w)
{
    // The "other" reason keeps the focus watch from taking this move for the user's, which would
    // start another connect. A silent run leaves the focus alone.
    if (!Silent && w)
        w->setFocus(Qt::OtherFocusReason);
}

// Shows the refusal in the given kind of box and then puts the focus in the file name, after the
// modal box has closed. In a silent run neither happens, and the refusal is not added to
// SilentMessages; the caller sees it only in AConnect staying enabled.
void TForm_VXDataSource::RefuseFileName(void (*box)(const QString &, const QString &),
                                        const QString &text)
{
    if (!Silent)
        box(text, QString());
    FocusControl(Edit_FileName);
}

// ---------------------------------------------------------------------------- setup

QString TForm_VXDataSource::SampleWorkbook()
{
    // The first folder that holds the file wins. When none does, the result is empty, and the
    // silent connect then ends at its check for an empty name.
    const QString name = QStringLiteral("vantorix-sample.xls");
    // Beside the program (the build), then where an installation puts them.
    const QString bin = QCoreApplication::applicationDirPath();
    QStringList dirs{bin + QStringLiteral("/samples"),
                     bin + QStringLiteral("/../share/vantorix/samples")};
#ifdef VX_SAMPLES_DIR
    dirs << QStringLiteral(VX_SAMPLES_DIR);
#endif
    for (const QString &d : dirs) {
        const QFileInfo f(QDir(d).filePath(name));
        if (f.isFile())
            return QDir::toNativeSeparators(f.absoluteFilePath());
    }
    return QString();
}

// Fills the dialog from a stored record. The sample replaces only a blank file name of a workbook
// source: a database record without a file keeps its empty name. The sample goes into the input
// alone, and the record changes only if the user confirms.
void TForm_VXDataSource::SetupFrom(const TDataSourceSpec &spec, bool offerSample)
{
    QString file = spec.SrcFileName;
    int mode = spec.SourceMode;
    if (offerSample && file.trimmed().isEmpty() && mode == SourceExcel)
        file = SampleWorkbook();
    Setup(mode, file, spec.SelFieldIndexes, spec.MainFieldIndex, spec.IB_Sql, spec.IB_Role,
          spec.IB_Charset, spec.IB_Password, spec.IB_User);
}

void TForm_VXDataSource::Setup(int mode, const QString &fileName, const QString &selFieldIndexes,
                               int nameIndex, const QString &sql, const QString &role,
                               const QString &charset, const QString &password, const QString &user)
{
    // The order counts: the type and inputs come first, then the silent connect that fills the
    // lists from them, and last the name field and check marks, which have no entries to refer to
    // before that.
    SetSourceIndex(mode);
    RadioGroup_SourceClick();
    Edit_FileName->setText(fileName);
    Edit_User->setText(user);
    Edit_Password->setText(password);
    Edit_Role->setText(role);
    ComboBox_Charset->setCurrentText(charset);
    SqlText = sql;
    // A silent connect: none of its messages, nor those of the sources, appear.
    {
        // Two switches are needed: Silent holds back the dialog's own boxes and focus moves, while
        // TSilentSources collects what the sources report. If the connect fails, the lists are not
        // filled and AConnect stays enabled.
        Silent = true;
        SilentMessages.clear();
        TSilentSources quiet(links_.dm, links_.xlsServer, SilentMessages);
        AConnectExecute();
        Silent = false;
    }
    // An index outside the box, as after a source has lost fields, leaves the selection that the
    // listing made. Selecting by code does not fire activated, so this does not enable OK.
    if (nameIndex >= 0 && nameIndex < ComboBox_Fields->count())
        ComboBox_Fields->setCurrentIndex(nameIndex);
    // The stored analysis fields: each entry ends at a ";".
    if (selFieldIndexes.isEmpty() || !links_.fieldKinds)
        return;
    TListing listing(listing_);
    // The stored choice replaces whatever is checked now, so the marks are cleared before it is
    // applied.
    for (int i = 0; i < CheckListBox_Fields->count(); ++i)
        checkList_->SetChecked(i, false);
    const vx::TFieldKinds &kinds = *links_.fieldKinds;
    const QStringList parts = selFieldIndexes.split(QLatin1Char(';'));
    // The check list holds usable fields only, so a field index must be turned into a row. With
    // kinds Integer, Unusable, Float, Text and "2;3;", index 2 passes one usable entry and checks
    // row 1, and index 3 passes one more and checks row 2. k and p only move forward, so the
    // indexes must ascend, as AExitOKExecute produces them.
    int k = 0; // next fieldKinds entry to count
    int p = 0; // check-list position of entry k
    // Splitting "1;2;4;" gives four parts, the last one empty. The bound leaves out that last
    // part, and with it any text not closed by a ";".
    for (int e = 0; e + 1 < parts.size(); ++e) {
        const int x = Tdm1::ParseIntChecked(parts[e]);
        if (x < 0 || x >= kinds.size())
            continue;
        for (; k < x; ++k)
            if (kinds[k] != vx::TFieldKind::Unusable)
                ++p;
        // p never gets smaller, so once it is past the end of the list no later entry can fit.
        if (p >= CheckListBox_Fields->count())
            break;
        checkList_->SetChecked(p, true);
    }
}

// Runs once per dialog, though both RunDataSourceDialog and showEvent call it. It must follow
// Setup, whose filling of the inputs sets ReconnectNeeded; here the flag is reduced to whether the
// database is connected now.
void TForm_VXDataSource::PrepareShow()
{
    if (prepared_)
        return;
    prepared_ = true;
    ReconnectNeeded = !(links_.dm && links_.dm->IBDatabase1.Connected());
    Silent = false;
}

void TForm_VXDataSource::AlignInputs()
{
    // The group's own frame lies inside its edge: the layout's margin makes up the rest of the
    // 8 pixels between the edits and the edge.
    QLayout *grid = GroupBox_InterbaseParams->layout();
    const int frame = GroupBox_InterbaseParams->contentsMargins().right();
    QMargins m = grid->contentsMargins();
    // A frame of 3 pixels leaves a layout margin of 5, and a frame of 8 or more leaves 0, as the
    // margin must not become negative.
    m.setRight(std::max(0, 8 - frame));
    grid->setContentsMargins(m);
}

void TForm_VXDataSource::showEvent(QShowEvent *event)
{
    PrepareShow();
    AlignInputs();
    if (QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
    QDialog::showEvent(event);
}

// Accept and reject both arrive here. The dialog is closed first, and the previous source is then
// brought back for any result but Accepted. RunDataSourceDialog calls CloseUnconfirmed as well,
// which then finds the work done.
void TForm_VXDataSource::done(int result)
{
    QDialog::done(result);
    if (result != QDialog::Accepted)
        CloseUnconfirmed();
}

// Brings back the source from before the dialog in two steps: a silent connect from the window's
// record, which OK has not changed, and if that fails the snapshot taken at creation. The flag is
// set first so that the work is done once. Without a record nothing is restored.
void TForm_VXDataSource::CloseUnconfirmed()
{
    if (restored_ || !links_.spec)
        return;
    restored_ = true;
    SetupFrom(*links_.spec);
    // A silent connect that succeeded has disabled AConnect.
    if (AConnect->isEnabled())
        PutBackOwnerSource();
}

// Copies what a connect may change in the window's sources. A link that is null leaves its part of
// the snapshot at its initial value.
void TForm_VXDataSource::TakeOwnerSource()
{
    if (links_.fieldKinds)
        entry_.kinds = *links_.fieldKinds;
    if (links_.xlsServer)
        entry_.sheetFile = links_.xlsServer->FileName;
    if (links_.dm) {
        entry_.dbConnected = links_.dm->IBDatabase1.Connected();
        entry_.dbName = links_.dm->IBDatabase1.DatabaseName();
        entry_.sql = links_.dm->IBQ_Data.SQL();
    }
}

void TForm_VXDataSource::PutBackOwnerSource()
{
    if (links_.fieldKinds)
        *links_.fieldKinds = entry_.kinds;
    vx::TXLSServer *xls = links_.xlsServer;
    // When the file name is the same, the sheet is left as it is. Otherwise the name must go back
    // even with nothing open, because ImportSource takes the path of the next load from it.
    if (xls && xls->FileName != entry_.sheetFile) {
        // The sheet open now is the cancelled one; a reload reads the remembered file again.
        xls->CloseAll();
        xls->FileName = entry_.sheetFile;
    }
    if (Tdm1 *dm = links_.dm) {
        TIBDatabase &db = dm->IBDatabase1;
        if (db.Connected() && (!entry_.dbConnected || db.DatabaseName() != entry_.dbName ||
                               dm->IBQ_Data.SQL() != entry_.sql))
            db.Close(); // the cancelled database or query: a reload says it is not connected
        // The name and the SQL are put back only on a closed database. One that is still connected
        // here has passed the comparison above, so its name and query are already those of the
        // snapshot.
        if (!db.Connected()) {
            db.SetDatabaseName(entry_.dbName);
            dm->IBQ_Data.SetSQL(entry_.sql);
        }
    }
}

// ---------------------------------------------------------------------------- connect

bool TForm_VXDataSource::NeedsSheetReopen() const
{
    // Any one of these is enough for a reopen: no open sheet, a name that is not a workbook's, or
    // a name other than the last one connected. Blanks around the name do not count, as Connected
    // also receives the trimmed name.
    const QString name = Edit_FileName->text().trimmed();
    return !links_.xlsServer || !links_.xlsServer->IsSheetOpen() ||
           !vx::sheets::isWorkbookFileName(name) || name != ConnectedFile;
}

// Compares two queries without their blanks and line breaks, so that rewrapping the text does not
// count as a new query. "SELECT A" + line break + "FROM T" and "SELECT A FROM T" both become
// "SELECTAFROMT". Letter case and tabs do count.
bool TForm_VXDataSource::SameSql(const QString &a, const QString &b)
{
    auto squeeze = [](const QString &s) {
        QString out;
        out.reserve(s.size());
        for (QChar c : s)
            if (c != QLatin1Char(' ') && c != QLatin1Char('\r') && c != QLatin1Char('\n'))
                out.append(c);
        return out;
    };
    return squeeze(a) == squeeze(b);
}

bool TForm_VXDataSource::ListSheetFields()
{
    // While the lists are filled, the check handler must not enable OK; Connected does that once
    // the listing has succeeded.
    TListing listing(listing_);
    return vx::ListSheetFields(*links_.xlsServer, *links_.fieldKinds, nameBox_.get(),
                               checkList_.get());
}

bool TForm_VXDataSource::ListDatabaseFields()
{
    TListing listing(listing_);
    return vx::ListDatabaseFields(*links_.dm, *links_.fieldKinds, nameBox_.get(), checkList_.get());
}

// The one place that disables AConnect. A disabled AConnect is therefore the dialog's sign that
// the lists belong to the current inputs: SourceChanged, CloseUnconfirmed, PanelFieldsEnter and
// AExitOKExecute read it to learn whether a connect succeeded. Call this only after the fields
// have been listed.
void TForm_VXDataSource::Connected(const QString &name)
{
    ConnectedFile = name;
    AConnect->setEnabled(false);
    AExitOK->setEnabled(true);
}

// Opens the source named by the inputs and lists its fields. It returns nothing: a failed step
// just returns and leaves AConnect enabled, and success goes through Connected. A caller that
// wants the outcome must make sure AConnect is enabled before the call and look at it afterwards.
void TForm_VXDataSource::AConnectExecute()
{
    Tdm1 *dm = links_.dm;
    vx::TXLSServer *xls = links_.xlsServer;
    if (!dm || !xls || !links_.fieldKinds)
        return;
    const int type = SourceIndex();
    const QString name = Edit_FileName->text().trimmed();
    if (name.isEmpty()) {
        RefuseFileName(vx::WarningBox, Vxres::NoFileDataSrc);
        return;
    }
    // A database may also be a name on a server ("host:/path"), which is no local file.
    const bool exists =
        type == SourceInterBase ? Tdm1::DatabaseExists(name) : QFileInfo(name).isFile();
    if (!exists) {
        RefuseFileName(vx::ErrorBox, Vxres::NotFoundFileDataSrc);
        return;
    }
    // The extension: a workbook (.xls, .xlsx, .ods, .csv, .tsv, .txt) or a database.
    if (type == SourceExcel) {
        if (!vx::sheets::isWorkbookFileName(name)) {
            RefuseFileName(vx::WarningBox, Vxres::NeedXlsFile);
            return;
        }
        const bool reopen = NeedsSheetReopen();
        // A sheet that is still current is only listed again. Otherwise an open workbook must
        // close before the new one is opened, and a failed close stops the attempt. The database
        // is closed only after this has succeeded, so a bad workbook does not cost the user the
        // connection.
        if (!reopen ||
            ((!xls->IsWorkbookOpen() || xls->CloseWorkbook()) && xls->OpenFile(name, 1))) {
            if (dm->IBDatabase1.Connected())
                dm->IBDatabase1.Close();
            if (ListSheetFields())
                Connected(name);
        }
        return;
    }
    if (type == SourceInterBase) {
        if (vx::sheets::isWorkbookFileName(name)) {
            RefuseFileName(vx::WarningBox, Vxres::InvalidFileExt);
            return;
        }
        const QString user = Edit_User->text();
        const QString role = Edit_Role->text().trimmed();
        const QString charset = ComboBox_Charset->currentText().trimmed();
        const QString password = Edit_Password->text().trimmed();
        // When no parameter differs, the present connection is kept. Otherwise both the result of
        // Connect and the state of the database must confirm the new one.
        bool connected = !dm->ParamsDiffer(name, user, role, charset, password);
        if (!connected)
            connected = dm->Connect(name, user, ReconnectNeeded, role, charset, password) &&
                        dm->IBDatabase1.Connected();
        if (!connected)
            return;
        // The connection stands but there is nothing to list yet, so the user is sent to the SQL
        // dialog. When a new text is accepted there, ASetSqlExecute connects through
        // SourceChanged, so this call has nothing left to do and returns.
        if (SqlText.trimmed().isEmpty()) {
            if (!Silent) {
                vx::WarningBox(Vxres::EmptySQL);
                ASetSqlExecute();
            }
            return;
        }
        // Only one kind of source stays open. The workbook is given up after the database has
        // connected and a query text exists, not before.
        xls->CloseAll();
        TIBQuery &q = dm->IBQ_Data;
        if (!SameSql(q.SQL(), SqlText)) {
            // The old result is closed before the query gets its new text, and the fields are then
            // listed from the new query.
            q.Close();
            q.SetSQL(SqlText);
            if (ListDatabaseFields())
                Connected(name);
            return;
        }
        // The query is ready and the field kinds match it in number, so the lists are kept
        // together with the user's check marks. A silent run must not take this way: in a new
        // dialog the window's field kinds may already match while the lists are still empty.
        if (q.Prepared() && !Silent && links_.fieldKinds->size() == q.FieldCount()) {
            Connected(name);
            return;
        }
        if (ListDatabaseFields())
            Connected(name);
        return;
    }
    // No source type chosen.
    Connected(name);
}

void TForm_VXDataSource::SourceChanged()
{
    // Only a change the user made, while something is left to connect.
    if (Silent || !AConnect->isEnabled() || !links_.fieldKinds)
        return;
    // The lists belong to the previous source: the new one is listed at once, quietly (its
    // messages come when the user enters the field lists or confirms), and when it cannot be
    // listed the old lists go, so that OK cannot take the previous source's choice.
    Silent = true;
    SilentMessages.clear();
    {
        TSilentSources quiet(links_.dm, links_.xlsServer, SilentMessages);
        AConnectExecute();
    }
    Silent = false;
    // AConnect was enabled on entry, so a disabled one now proves that the connect went through
    // and the lists are new.
    if (!AConnect->isEnabled())
        return;
    // The lists and the field kinds are cleared together, because rows are matched to kinds by
    // position. With no rows nothing is checked, and AExitOKExecute stops at its minimum of three
    // fields.
    TListing listing(listing_);
    nameBox_->Clear();
    checkList_->Clear();
    links_.fieldKinds->clear();
}

void TForm_VXDataSource::PanelFieldsEnter()
{
    // This connect is not silent, so a failure that SourceChanged kept quiet is shown here. A
    // source already listed is not connected again.
    if (AConnect->isEnabled())
        AConnectExecute();
}

// ---------------------------------------------------------------------------- SQL

void TForm_VXDataSource::ASetSqlExecute()
{
    Tdm1 *dm = links_.dm;
    if (!dm)
        return;
    // The name is checked as in AConnectExecute, but the type buttons are not asked: the database
    // must be open first, because the SQL dialog works on its tables.
    const QString name = Edit_FileName->text().trimmed();
    if (name.isEmpty()) {
        RefuseFileName(vx::WarningBox, Vxres::NoFileDataSrc);
        return;
    }
    if (vx::sheets::isWorkbookFileName(name)) {
        RefuseFileName(vx::WarningBox, Vxres::InvalidFileExt);
        return;
    }
    if (!Tdm1::DatabaseExists(name)) {
        RefuseFileName(vx::ErrorBox, Vxres::NotFoundFileDataSrc);
        return;
    }
    if (!dm->Connect(name, Edit_User->text(), ReconnectNeeded, Edit_Role->text().trimmed(),
                     ComboBox_Charset->currentText().trimmed(), Edit_Password->text().trimmed()) ||
        !dm->IBDatabase1.Connected())
        return;
    QStringList tables = dm->SortedTableNames();
    if (links_.tableNames)
        *links_.tableNames = tables;
    // The SQL dialog on the connected database, with the current text and the table names.
    TForm_VXSetSql sqlDialog(*dm, this);
    connect(&sqlDialog, &TForm_VXSetSql::contextHelpRequested, this, [this](int topic) {
        if (links_.setHelpTopic)
            links_.setHelpTopic(topic);
    });
    sqlDialog.Setup(SqlText, tables);
    if (vx::ui().runDialog(&sqlDialog) == QDialog::Accepted) {
        // The comparison must come before SqlText is overwritten. AConnect is then enabled, as
        // SourceChanged would otherwise return at once. A change of blanks or line breaks alone is
        // stored, but the fields are not listed again.
        const bool changed = !SameSql(sqlDialog.SqlText(), SqlText);
        SqlText = sqlDialog.SqlText();
        AConnect->setEnabled(true);
        if (changed)
            SourceChanged();
    }
}

// ---------------------------------------------------------------------------- fields

void TForm_VXDataSource::ComboBox_FieldsChange()
{
    // For a workbook the name box has one entry more at its start than the check list, so index 3
    // selects row 2, and index 0 gives -1, which leaves no row current. For a database the indexes
    // agree, and 3 selects row 3.
    int i = ComboBox_Fields->currentIndex();
    if (i >= 0 && SourceIndex() == SourceExcel)
        --i;
    if (i < CheckListBox_Fields->count())
        CheckListBox_Fields->setCurrentRow(i);
    AExitOK->setEnabled(true);
}

void TForm_VXDataSource::CheckListBox_FieldsClickCheck()
{
    AExitOK->setEnabled(true);
}

void TForm_VXDataSource::ASelAllFieldsExecute()
{
    // The count keeps the check handler from running for every row, so OK stays enabled or
    // disabled as it was.
    TListing listing(listing_);
    for (int i = 0; i < CheckListBox_Fields->count(); ++i)
        checkList_->SetChecked(i, true);
}

void TForm_VXDataSource::AUnselAllFieldsExecute()
{
    TListing listing(listing_);
    for (int i = 0; i < CheckListBox_Fields->count(); ++i)
        checkList_->SetChecked(i, false);
}

int TForm_VXDataSource::CheckedCount() const
{
    int n = 0;
    for (int i = 0; i < CheckListBox_Fields->count(); ++i)
        if (checkList_->Checked(i))
            ++n;
    return n;
}

// ---------------------------------------------------------------------------- OK

void TForm_VXDataSource::AExitOKExecute()
{
    Tdm1 *dm = links_.dm;
    vx::TXLSServer *xls = links_.xlsServer;
    if (!dm || !xls || !links_.fieldKinds || !links_.analysisFields)
        return;
    // The same minimum as in LoadData, which refuses fewer than three fields with code 2. It is
    // checked before the source, so an incomplete choice does not start a connect.
    if (CheckedCount() < 3) {
        vx::InfoBox(Vxres::TooFewFields);
        CheckListBox_Fields->setFocus(Qt::OtherFocusReason);
        return;
    }
    const int type = SourceIndex();
    if (type < 0) {
        vx::WarningBox(Vxres::NeedSelectSrcType);
        RadioGroup_Source->setFocus(Qt::OtherFocusReason);
        return;
    }
    TIBQuery &q = dm->IBQ_Data;
    if (type == SourceInterBase) {
        // The data query is ready when it is prepared: its fields are known, the load runs it.
        const bool same = q.Prepared() &&
                          !dm->ParamsDiffer(Edit_FileName->text().trimmed(), Edit_User->text(),
                                            Edit_Role->text().trimmed(),
                                            ComboBox_Charset->currentText().trimmed(),
                                            Edit_Password->text().trimmed()) &&
                          SameSql(SqlText, q.SQL());
        if (!same) {
            // Enabling AConnect first makes the test after the call meaningful: only a connect
            // that succeeded disables it again.
            AConnect->setEnabled(true);
            AConnectExecute();
            if (!q.Prepared() || AConnect->isEnabled()) {
                vx::WarningBox(Vxres::CouldNotConnectToSrc, Vxres::ConnectToSrcError);
                return;
            }
        }
    } else if (NeedsSheetReopen()) {
        AConnect->setEnabled(true);
        AConnectExecute();
        if (!xls->IsSheetOpen() || AConnect->isEnabled()) {
            vx::WarningBox(Vxres::CouldNotConnectToSrc, Vxres::ConnectToSrcError);
            return;
        }
    }
    // The axes refer to positions among the chosen fields, which may now be others, so the view
    // starts again with the first two.
    if (links_.ort1Index)
        *links_.ort1Index = 0;
    if (links_.ort2Index)
        *links_.ort2Index = 1;
    vx::TListPlus<int> &fields = *links_.analysisFields;
    const vx::TFieldKinds &kinds = *links_.fieldKinds;
    fields.Clear();
    const int count = type == SourceInterBase ? q.FieldCount() : int(kinds.size());
    // The reverse of the mapping in Setup: p counts usable fields only and so follows the rows of
    // the check list. With kinds Integer, Unusable, Float, Text and rows 0 and 2 checked, x = 0
    // and x = 3 are added. The result ascends, which Setup relies on when it reads the stored
    // text.
    int p = 0;
    for (int x = 0; x < count; ++x) {
        if (x >= kinds.size() || kinds[x] == vx::TFieldKind::Unusable)
            continue;
        if (p < CheckListBox_Fields->count() && checkList_->Checked(p))
            fields.Add(new int(x));
        ++p;
    }
    // The record is written after the analysis fields, from which it builds its field text, and
    // before accept, so that the caller finds it complete.
    StoreSpec();
    accept();
}

void TForm_VXDataSource::StoreSpec()
{
    TDataSourceSpec *spec = links_.spec;
    if (!spec)
        return;
    const int type = SourceIndex();
    // Without a chosen type the record keeps its previous mode; -1 would not fit the unsigned
    // field.
    if (type >= 0)
        spec->SourceMode = static_cast<std::uint8_t>(type);
    spec->SrcFileName = Edit_FileName->text().trimmed();
    spec->IB_User = Edit_User->text();
    spec->IB_Password = Edit_Password->text().trimmed();
    spec->IB_Charset = ComboBox_Charset->currentText().trimmed();
    spec->IB_Role = Edit_Role->text().trimmed();
    spec->MainFieldIndex = ComboBox_Fields->currentIndex();
    // Each index is closed with ";", so fields 0 and 3 give "0;3;". No fields give an empty text,
    // which Setup takes as no stored choice.
    QString sel;
    if (links_.analysisFields)
        for (int i = 0; i < links_.analysisFields->Count(); ++i)
            sel += QString::number(*links_.analysisFields->Get(i)) + QLatin1Char(';');
    spec->SelFieldIndexes = sel;
    // A database source stores the text its query really holds. For a workbook the last edited
    // text is kept, so a later switch to a database still finds it.
    spec->IB_Sql = type == SourceInterBase && links_.dm ? links_.dm->IBQ_Data.SQL() : SqlText;
}

// ---------------------------------------------------------------------------- file

void TForm_VXDataSource::keyPressEvent(QKeyEvent *event)
{
    // Return confirms the dialog only while OK is enabled. The key is consumed in either case, so
    // QDialog does not handle it in its own way.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier) {
        if (AExitOK->isEnabled())
            AExitOK->trigger();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TForm_VXDataSource::AOpenFileExecute()
{
    const QString chosen = vx::ui().openFileName(this, Vxres::DataSrcOpenFileHint, fileDialogDir_,
                                                 fileFilter_, nullptr, defaultExt_);
    // An empty name means that the user cancelled; the input and the remembered folder stay.
    if (chosen.isEmpty())
        return;
    const QFileInfo f(chosen);
    fileDialogDir_ = f.absolutePath();
    lastFileFolder() = fileDialogDir_;
    // Setting the text runs InputChanged, which enables AConnect. The new file is then connected
    // by the button, on entering the field lists or by OK.
    if (f.isFile())
        Edit_FileName->setText(QDir::toNativeSeparators(chosen));
    else
        vx::ErrorBox(Vxres::CouldNotOpenSrcFile + QStringLiteral(" \"") + chosen +
                     QLatin1Char('"'));
}

// ---------------------------------------------------------------------------- hints, help

QString TForm_VXDataSource::HintFor(QWidget *control) const
{
    // Returns the full text of an input when it is too wide to be read in place, and otherwise the
    // control's normal hint. In a combo box 23 pixels are taken off: at a content width of 200 a
    // text of 180 pixels is shown as the hint, while a line edit of that width gives its normal
    // hint.
    if (!control)
        return QString();
    // The password's hint never shows its text.
    if (control == Edit_Password)
        return control->toolTip();
    QString text;
    int room = control->contentsRect().width();
    if (auto *e = qobject_cast<QLineEdit *>(control)) {
        text = e->text().trimmed();
    } else if (auto *c = qobject_cast<QComboBox *>(control)) {
        text = c->currentText().trimmed();
        room -= 23;
    } else {
        return control->toolTip();
    }
    if (!text.isEmpty() && QFontMetrics(font()).horizontalAdvance(text) > room)
        return text;
    return control->toolTip();
}

bool TForm_VXDataSource::IsUserFocusReason(Qt::FocusReason reason)
{
    return reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason ||
           reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
}

// Notes the focus reason without consuming the event, so the control still gets its focus. Tool
// tip events are answered here and end here, or the control would show its own hint over the one
// chosen by HintFor.
bool TForm_VXDataSource::eventFilter(QObject *watched, QEvent *event)
{
    // The reason of the focus arriving in the field lists, for the focus watch that follows.
    if (event->type() == QEvent::FocusIn &&
        (watched == ComboBox_Fields || watched == CheckListBox_Fields))
        fieldsFocusReason_ = static_cast<QFocusEvent *>(event)->reason();
    if (event->type() == QEvent::ToolTip && watched->isWidgetType()) {
        auto *w = static_cast<QWidget *>(watched);
        const QString hint = HintFor(w);
        if (hint.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), hint, w);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TForm_VXDataSource::contextMenuEvent(QContextMenuEvent *event)
{
    // A right click outside the check list opens no menu and only sets the help topic. Accepting
    // the event keeps it from going on to the parent window.
    if (links_.setHelpTopic)
        links_.setHelpTopic(HelpTopic);
    event->accept();
}
