// The main window: the projection picture, its controls, the menus, the tool bar and the state
// that every subsystem shares. Its handlers live in the folder of the subsystem they belong to:
//   app/MainWindow.cpp        creation, destruction, show/activate, help, about, control panel
//   app/MainWindowLayout.cpp  actions, menus, tool bar, pop-up menus, panels, status bar
//   view/RotationLoop.cpp     timer, frame stepping, speed and interval, angle navigator, keys
//   view/CloudState.cpp       EnableCommands, ShowCloudState
// Each subsystem keeps its members in its own section below.
#pragma once

#include "project/AppConfig.h"
#include "view/ViewRules.h"
#include "data/DataSourceSpec.h"
#include "data/import/FieldKind.h"
#include "data/import/Import.h"
#include "data/xls/TXLSServer.h"
#include "engine/ListPlus.h"
#include "engine/XCloud.h"
#include "export/ExportNames.h"

#include <QMainWindow>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QButtonGroup;
class QListView;
class QListWidget;
class QTableView;
class QTextEdit;
class QTreeView;
class QModelIndex;
class QMouseEvent;
class QActionGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QProgressBar;
class QScrollBar;
class QSlider;
class QSpinBox;
class QSplitter;
class QTabWidget;
class QTimer;
class QToolBar;
class QToolButton;
class QWidget;
class QKeyEvent;
class QWheelEvent;
class QImage;

namespace vx {
struct TSourceTable;
class TXCloud;
class TXImage;
} // namespace vx

class TXImageView;
class TSelectionListModel;
class TGroupTreeModel;
class TDataTableModel;
class TNormalChart;
class TStatusPanels;
class TVXHelpWindow;
class TSpinEdit;
class TEscFilter;
class TNeedleGauge;
class Tdm1;
struct TDataSourceLinks;

class TForm_VXMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit TForm_VXMain(QWidget *parent = nullptr);
    ~TForm_VXMain() override;

    // ===================================================================== Shell: shared state
    std::unique_ptr<vx::TXCloud> cloud; // the loaded cloud; null while no data are loaded
    TAppConfig AppConfig;               // program settings (defaults until the settings land)
    QString projectFileName;
    QString baseCaption;
    QString escQuestion; // asked when Esc is pressed during a long process
    bool busy = false;   // a long process runs: command handlers do nothing
    bool cancelRequested = false;
    bool framesOffForMemory = false; // the last load turned memorised frames off to fit
    bool rotating = false;        // the turn is switched on by the user
    bool updatingControls = true; // the window sets controls itself: change handlers do nothing
    int ort1Index = 0;            // leading axes for the next load
    int ort2Index = 1;
    bool pictureGesture = false;  // a mouse gesture on the picture is in progress
    int rememberedRightWidth = 0; // taken when the window is activated
    int rememberedCosHeight = 0;

    // The images the cloud draws into (owned by the window, shown by ImageX / ImageAxis).
    std::unique_ptr<vx::TXImage> pictureImage;
    std::unique_ptr<vx::TXImage> axisImage;

    // A new cloud of M objects and N parameters drawing into the window's picture and glyph,
    // with the window's point size and colours (not yet owned by the window).
    std::unique_ptr<vx::TXCloud> CreateCloud(int pointCount, int paramCount) const;
    // Takes ownership of a built cloud (replacing and freeing the old one), shows its state
    // and its current frame, and resumes the turn when rotating. Null frees the cloud.
    void TakeCloud(std::unique_ptr<vx::TXCloud> newCloud);
    // Frees the cloud; a failure is reported as XCMemFreeError in a StopBox.
    void FreeCloud();
    // Marks the project as modified: enables ASaveProj while a cloud exists (the modified mark).
    void MarkModified();

    // Status bar: panel 0 (state text) and panel 1 (counter).
    void SetStatusText(int panel, const QString &text);
    QString StatusText(int panel) const;

    // Help: the contents, or the page of a topic (a missing page shows the contents).
    void ShowHelpContents();
    void ShowHelpTopic(int topic);
    // The topic that AHelpContext opens (recorded by a right click on an area or by a dialog).
    int HelpTopic() const { return helpTopic_; }
    void SetHelpTopic(int topic) { helpTopic_ = topic; }
    TVXHelpWindow *HelpWindow() const { return helpWindow_; }
    // Gives a widget an area help topic and a pop-up menu (null: the menu with "Справка" alone).
    // A right click inside it records the topic, then opens the menu.
    void SetAreaPopup(QWidget *area, int topic, QMenu *menu);
    // The help topic of the area a control lies in (the nearest area with a pop-up menu, as a
    // right click finds it); 0 outside every area.
    int AreaHelpTopic(const QWidget *control) const;
    // The text a combo box's hint shows: its trimmed text when that is wider than the client
    // width minus 23 pixels (measured in the window's font), otherwise its own hint.
    QString ComboHint(const QComboBox *combo) const;

    // ===================================================================== Actions
    // Every command of the program. Checkable actions toggle themselves when triggered; their
    // *Execute handler runs after the toggle (call action->trigger() to run one from code).
    // File
    QAction *ANewProj = nullptr;
    QAction *AOpenProj = nullptr;
    QAction *ASaveProj = nullptr;
    QAction *ASaveProjAs = nullptr;
    QAction *ASetDataSource = nullptr;
    QAction *ARefresh = nullptr;
    QAction *ASavePicture = nullptr;
    QAction *ASaveFrames = nullptr;
    QAction *AExit = nullptr;
    // Rotation
    QAction *AGoStop = nullptr;
    QAction *APrevFrame = nullptr;
    QAction *ANextFrame = nullptr;
    QAction *AStepMinus = nullptr;
    QAction *AStepPlus = nullptr;
    QAction *ASpeedMin = nullptr;
    QAction *ASpeedMax = nullptr;
    QAction *AInvertStep = nullptr;
    QAction *AShowXScroll = nullptr;
    // View controls
    QAction *AZoomOut = nullptr;
    QAction *AZoomIn = nullptr;
    QAction *AZoomFit = nullptr; // "Вписать в окно": the largest zoom at which the frame fits
    QAction *AApplyChangeZoom = nullptr;
    QAction *AChangeOrts = nullptr;
    QAction *AApplyChangeOrts = nullptr;
    QAction *AApplyChangeAngle = nullptr;
    QAction *AGenerateNormal = nullptr;
    QAction *AEnterNormal = nullptr;
    QAction *AShowCos = nullptr;
    QAction *ARankAll = nullptr;
    QAction *ANoRankAll = nullptr;
    QAction *ARankDef = nullptr;
    QAction *AApplyChangeRanked = nullptr;
    QAction *AFlatMode = nullptr;
    QAction *AAutoProjection = nullptr;
    QAction *AMemorProjections = nullptr;
    QAction *AUseBMPFrames = nullptr;
    QAction *AUseSquareFrames = nullptr;
    // Picture layout
    QAction *AShowAxis = nullptr;
    QAction *AAxisCenter = nullptr;
    QAction *AAxisTopLeft = nullptr;
    QAction *AAxisTopRight = nullptr;
    QAction *AAxisBottomLeft = nullptr;
    QAction *AAxisBottomRight = nullptr;
    QAction *AMoveX = nullptr;
    QAction *ACenterImageX = nullptr;
    QAction *AShowAngleButtons = nullptr;
    QAction *APicOptions = nullptr;
    // Groups
    QAction *AGrouping = nullptr;
    QAction *AUngroup = nullptr;
    QAction *AEditGroup = nullptr;
    QAction *ADelGroup = nullptr;
    // Shell
    QAction *AControlsPanel = nullptr;
    QAction *AHelp = nullptr;
    QAction *AHelpContext = nullptr;
    QAction *AAbout = nullptr;
    // Plain menu items: directions 0°..165° (tags 0..11 in data()) and zoom levels (tags 5, 10,
    // 20).
    QAction *NAngle[12] = {};
    QActionGroup *AngleMenuGroup = nullptr;
    QAction *NZoom50 = nullptr;
    QAction *NZoom100 = nullptr;
    QAction *NZoom200 = nullptr;
    // Menu items whose caption differs from their action's (they run the action).
    QAction *NRankAll = nullptr; // "По всем параметрам" -> ARankAll
    QAction *NNoRankAll = nullptr; // "Отключить по всем параметрам" -> ANoRankAll

    // Every action by name (for the tool bar, tests and lookups).
    QAction *ActionByName(const QString &name) const;
    QList<QAction *> AllActions() const;
    // The image list index an action shows now (-1: none).
    static int ActionImage(const QAction *action);
    static void SetActionImage(QAction *action, int index);

    // ===================================================================== Menus, tool bar,
    // pop-ups
    QMenu *MenuFile = nullptr;
    QMenu *MenuExport = nullptr;
    QMenu *MenuNavigation = nullptr;
    QMenu *MenuDirection = nullptr;
    QMenu *MenuZoom = nullptr;
    QMenu *MenuSpeed = nullptr;
    QMenu *MenuParams = nullptr;
    QMenu *MenuNormal = nullptr;
    QMenu *MenuRanking = nullptr;
    QMenu *MenuGroups = nullptr;
    QMenu *MenuSettings = nullptr;
    QMenu *MenuView = nullptr;
    QMenu *MenuAxes = nullptr;
    QMenu *MenuHelp = nullptr;
    QToolBar *ToolBarMain = nullptr;
    QToolButton *ToolButton_Orts = nullptr; // tool button of AChangeOrts (carries the ort hint)
    QMenu *PopupMenu_ImageX = nullptr;
    QMenu *PopupMenu_Axis = nullptr;
    QMenu *PopupMenu_XScroll = nullptr;
    QMenu *PopupMenu_Zoom = nullptr;
    QMenu *PopupMenu_Step = nullptr;
    QMenu *PopupMenu_Ranking = nullptr;
    QMenu *PopupMenu_SelX = nullptr;
    QMenu *PopupMenu_Group = nullptr;
    QMenu *PopupMenu_Help = nullptr; // "Справка" alone

    // ===================================================================== Panels
    QSplitter *RxSplitterMain = nullptr; // PanelLeft | PanelRight
    QSplitter *RxSplitterCos = nullptr;  // Panel_Image over Panel_Cos
    QWidget *PanelLeft = nullptr;
    QWidget *Panel_Image = nullptr;
    QWidget *Panel_XScroll = nullptr;
    QWidget *Panel_ProjPic = nullptr;
    QWidget *Panel_AngleButtons = nullptr;
    QWidget *Panel_Cos = nullptr;
    QWidget *PanelRight = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QWidget *TabSheet_Control = nullptr; // "Управление"
    QWidget *TabSheet_Group = nullptr;   // "Группы"
    QWidget *TabSheet_Data = nullptr;    // "Данные"
    // Group boxes of "Управление", top to bottom. Only GroupBox_Step is filled here.
    QGroupBox *GroupBox_Zoom = nullptr;
    QGroupBox *GroupBox_Step = nullptr;
    QGroupBox *GroupBox_Angle = nullptr;
    QGroupBox *GroupBox_Orts = nullptr;
    QGroupBox *GroupBox_Ranking = nullptr;
    TXImageView *ImageX = nullptr;    // the projection picture (shows pictureImage)
    TXImageView *ImageAxis = nullptr; // the axes glyph on top of it (shows axisImage)
    TNormalChart *ChartCos = nullptr;
    QToolButton *SpeedButton_CloseCos = nullptr;
    TStatusPanels *StatusBar1 = nullptr;
    QProgressBar *ProgressBar_Main = nullptr;

    // ===================================================================== Rotation loop
    // (view/RotationLoop.cpp)
    QTimer *Timer1 = nullptr;
    QSlider *Slider_Step = nullptr;
    TSpinEdit *SpinEdit_RotateInterval = nullptr;
    QCheckBox *CheckBox_InvertStep = nullptr;
    QLabel *Label_dt = nullptr;
    QScrollBar *ScrollBar_Rotate = nullptr;
    int RotateStep = 5; // frames per tick, negative while AInvertStep is checked

    // Shows the current frame: picture, glyph, navigator, chart, status text.
    void ShowFrame();
    // Switches the turn's timer on and shows the stop captions (nothing without a cloud).
    void StartTimer();
    // Switches the timer off without touching rotating.
    void PauseTimer();
    // StartTimer when rotating: the end of the pause/resume protocol.
    void ResumeTimer();
    // Fills the normal chart from the cloud's current frame.
    void FillNormalChart();
    // The parameter names the chart's bars were made for.
    QStringList normalChartNames;
    // The key handler of the window (sees keys before the focused control); true: consumed.
    bool FormKeyDown(QKeyEvent *event);
    // Whether the key is the shortcut of one of the window's commands.
    bool IsProgramShortcut(const QKeyEvent *event) const;
    // Whether a control has its own use for a key that is also a command's shortcut: a
    // free-text field keeps undo, cut and select-all (a read-only one its select-all and copy);
    // every other control of the window, the spin edits included, leaves it to the command.
    static bool ControlOwnsKey(const QWidget *control, const QKeyEvent *event);

    void AGoStopExecute();
    void APrevFrameExecute();
    void ANextFrameExecute();
    void AStepMinusExecute();
    void AStepPlusExecute();
    void ASpeedMinExecute();
    void ASpeedMaxExecute();
    void AInvertStepExecute();
    void AShowXScrollExecute();
    void Timer1Timer();
    void Slider_StepChange();
    void SpinEdit_RotateIntervalChange();
    // The angle navigator: a QAbstractSlider action, and the end of a scroll.
    void ScrollBar_RotateAction(int sliderAction);
    void ScrollBar_RotateEndScroll();
    // A key press on the navigator; true: handled as a step.
    bool ScrollBar_RotateKey(QKeyEvent *event);

    // ===================================================================== Command states
    // (view/CloudState.cpp; the view controls take these over)
    void EnableCommands(bool available);
    void ShowCloudState();

    // ===================================================================== View controls
    // (view/ViewSetup.cpp, ZoomControls.cpp, OrtControls.cpp, AngleControls.cpp,
    //  NormalCommands.cpp, RankingList.cpp, FlatMode.cpp)
    QSpinBox *SpinEdit_Zoom = nullptr;       // tens of the zoom level: 0..90
    QLabel *Label_ZoomPlus = nullptr;        // "+" between the two zoom controls
    QSlider *Slider_Zoom = nullptr;          // units of the zoom level: 1..10
    QLabel *StaticText_Zoom = nullptr;       // the zoom in percent
    QComboBox *ComboBox_Ort1 = nullptr;      // its tag: the first leading axis
    QComboBox *ComboBox_Ort2 = nullptr;      // its tag: the second leading axis
    QScrollBar *ScrollBar_Orts = nullptr;    // runs through all unordered pairs of axes
    QSlider *Slider_Angle = nullptr;         // direction index 0..11 (Gamma = 15 * index)
    TNeedleGauge *CGauge_Angle = nullptr;    // shows 180 - 15 * index
    QToolButton *SpeedButton_Gamma[12] = {}; // direction buttons on Panel_AngleButtons, tags 0..11
    QButtonGroup *AngleButtonGroup = nullptr;
    QListWidget *CheckListBox_Ranking = nullptr; // one checkable item per parameter
    // Kind of the source field of each parameter of the cloud, as the import records it.
    // Empty: kinds unknown.
    QList<vx::TFieldKind> paramKinds;
    bool SwitchingMode = false; // AFlatMode is showing and hiding panels

    // Creates the controls of the view groups and the direction buttons and wires the view
    // commands (called once from the constructor, after the panels exist).
    void SetupViewControls();

    // Zoom (view/ZoomControls.cpp)
    int ZoomControlLevel() const; // spin + slider
    void SetZoomControls(int k);  // the controls show level k (change events see updatingControls)
    void ShowZoomLabel();
    void SpinEdit_ZoomChange();
    void Slider_ZoomChange();
    void Slider_ZoomRelease();
    void AZoomOutExecute();
    void AZoomInExecute();
    // The largest zoom level (1..100) at which every point of the current frame, as drawn,
    // lies inside the drawing area (1 when none fits); in flat mode 10, the level at which the
    // flat picture fills the picture less its margins.
    int FitZoomLevel();
    void AZoomFitExecute();
    // A turn of the mouse wheel over the picture: one zoom step per notch.
    void ImageXWheel(QWheelEvent *event);
    int wheelPending = 0; // wheel turn not yet a whole notch
    void NZoomClick(QAction *item); // "50%", "100%", "200%": the level in the item's data
    void AApplyChangeZoomExecute();

    // Leading axes (view/OrtControls.cpp)
    void FillOrtCombos(int a, int b);
    void SyncOrtScroll();
    void ShowOrtHint();
    void ComboBox_Ort1Change();
    void ComboBox_Ort2Change();
    void ScrollBar_OrtsScroll(int position);
    void ScrollBar_OrtsAction(int sliderAction);
    void ScrollBar_OrtsEndScroll();
    void AChangeOrtsExecute();
    void AApplyChangeOrtsExecute();
    void GroupBox_OrtsResize();

    // Direction (view/AngleControls.cpp)
    void SyncAngleControls(int source); // 0: the menu changed, 1: the buttons, -1: neither
    void Slider_AngleMoving();
    void Slider_AngleChange();
    void Slider_AngleRelease();
    void AngleClick(QObject *sender); // a direction button or menu item
    void AApplyChangeAngleExecute();

    // Normal (view/NormalCommands.cpp)
    void AGenerateNormalExecute();
    void AEnterNormalExecute();
    void AShowCosExecute();

    // Ranking (view/RankingList.cpp)
    void ClearRankingList();
    void AddRankingItem(const QString &name, bool enabled = true);
    void SyncRankingList();
    void CheckListBox_RankingClickCheck();
    void ARankAllExecute();
    void ANoRankAllExecute();
    void ARankDefExecute();
    void AApplyChangeRankedExecute();

    // Flat mode and the frame cache commands (view/FlatMode.cpp)
    void AFlatModeExecute();
    void AAutoProjectionExecute();
    void AMemorProjectionsExecute();
    void AUseBMPFramesExecute();
    void AUseSquareFramesExecute();
    // The four cache commands' marks := the cloud's switches (with their two rules), after any
    // change the engine may have refused for lack of memory.
    void SyncCacheCommands();
    int flatSavedLevel = 10; // zoom level on entering flat mode
    QSize flatSavedSize;     // picture size on entering flat mode

    // ===================================================================== Picture layout
    // (view/PictureLayout.cpp: glyph placement and drag, image move and centring, angle
    //  buttons, resize rules)
    vx::TGlyphPlace glyphPlace; // position, anchors and centring (AxisCentered) of the glyph
    bool AxisDragging = false;
    QPoint axisPressPoint;     // press point in glyph coordinates
    QSize lastPictureSize;     // ImageX size at the last picture resize
    QPoint imagePressPoint;    // press point of a move gesture on the picture
    QPoint imagePressOffset;   // the cloud's offsets at that press
    QPoint lastImageMouse;     // last mouse position of a gesture on the picture
    vx::TSplitState mainSplit; // PanelLeft | PanelRight
    vx::TSplitState cosSplit;  // Panel_Image over Panel_Cos
    int lastMainTotal = 0;     // lengths of the two splitters at their last resize
    int lastCosTotal = 0;
    int pinnedRightWidth = 0; // widths at the moment of pinning (when none was remembered)
    int pinnedCosHeight = 0;

    void PlaceAxis(vx::GlyphPlacement where);
    void MoveAxisTo(const vx::TGlyphPlace &place);
    void AShowAxisExecute();
    void ImageAxisMouseDown(QMouseEvent *event);
    void ImageAxisMouseMove(QMouseEvent *event);
    void ImageAxisMouseUp(QMouseEvent *event);
    void ImageAxisMouseLeave();
    // Clears the glyph's hover mark and erases its dotted frame.
    void ClearAxisHover();
    void ImageXMouseDown(QMouseEvent *event);
    void ImageXMouseMove(QMouseEvent *event);
    void ImageXMouseUp(QMouseEvent *event);
    void AMoveXExecute();
    void ACenterImageXExecute();
    void AShowAngleButtonsExecute();
    void LayoutAngleButtons();
    // The picture panel was resized: a fresh bitmap without a cloud, else Resize and ShowFrame;
    // the glyph is kept inside.
    void Panel_ProjPicResize();
    // A splitter changed its length: the picture side keeps its limit, the other gives way and
    // gets its width back later.
    void RxSplitterMainResize();
    void RxSplitterCosResize();

    // ===================================================================== Import and data source
    // (data/ImportPipeline.cpp, data/ImportSheet.cpp, data/ImportDatabase.cpp,
    //  data/DataSourceCommands.cpp)
    std::unique_ptr<vx::TXLSServer> xlsServer = std::make_unique<vx::TXLSServer>();
    vx::TListPlus<int> analysisFields; // source field indexes of the parameters, ascending
    vx::TFieldKinds fieldKinds;        // kind of every field of the source
    QStringList tableNames;            // tables of the connected database (SQL dialog)
    TDataSourceSpec DataSourceSpec;    // the current data source

    // Reads the current source into a new cloud. 0 loaded; 1 no analysis field; 2 fewer than
    // three; 3 the reading failed or was cancelled; 4 an unexpected error, or no cloud after
    // reading. With newView a new random normal is made and the view is refreshed.
    int LoadData(bool newView);
    // What the import reads: the current source and the fields chosen.
    vx::TImportSource ImportSource() const;
    // Runs the import as a long process and takes its cloud; false when it failed or was
    // stopped (it has shown what it met).
    bool ReadSource();
    // Runs the data-source dialog on DataSourceSpec and loads on OK.
    bool RunDataSourceDialog();
    // What the data-source dialog works on.
    TDataSourceLinks DataSourceLinks();
    void ASetDataSourceExecute();
    void ARefreshExecute();
    // Hook-ups of the import: called at the end of creation and at the start of destruction.
    void ImportCreate();
    void ImportDestroy();
    // The data module the window made itself when the program made none (deleted at the end).
    Tdm1 *importOwnedDm = nullptr;
    // The load has read the open workbook: it is closed once the load's first frame is painted
    // (CloseReadWorkbookLater, at the end of LoadData).
    bool readWorkbookToClose = false;
    void CloseReadWorkbookLater();

    // ===================================================================== Objects and groups
    // (objects/ObjectsPage.cpp: the pages "Группы" and "Данные"; objects/PictureGesture.cpp:
    //  the gesture on the picture, the selection list, the hover tip; objects/GroupCommands.cpp:
    //  the group commands and the tree; objects/GroupsByField.cpp; objects/DataGrid.cpp)
    // Page "Группы"
    QGroupBox *GroupBox_SelX = nullptr; // "Выделенные объекты"
    QListView *CheckListBox_SelX = nullptr;
    TSelectionListModel *SelXModel = nullptr;
    QToolBar *ToolBar_SelX = nullptr;
    QGroupBox *GroupBox_Groups = nullptr; // "Группы"
    QTreeView *TreeView_Groups = nullptr;
    TGroupTreeModel *GroupTree = nullptr; // the tree's nodes and its image list ImageList_Tree
    QToolBar *ToolBar_Groups = nullptr;
    QWidget *Panel_GroupBottom = nullptr;
    QTextEdit *RichEdit_Group = nullptr;
    QSplitter *Splitter_Groups = nullptr;
    QAction *AGroupsByField = nullptr; // "Группы по полю..."
    // Page "Данные"
    QWidget *Panel_DataTop = nullptr;
    QGroupBox *RadioGroup_GridMode = nullptr;
    QButtonGroup *GridModeButtons = nullptr; // ids 0..2
    QSlider *Slider_Grid = nullptr;
    QTableView *StringGrid_Data = nullptr;
    TDataTableModel *DataGridModel = nullptr;
    // The columns of the last database load as read (the mode "Реальные"); null otherwise.
    std::shared_ptr<const vx::TSourceTable> sourceValues;
    // The gesture on the picture: the band (normalised; in move mode Left and Top hold the
    // offsets at the press).
    vx::TXRect selectionBand;

    // Builds the two pages and wires the object commands (once, from the constructor).
    void SetupObjects();
    // The cloud is about to go: the list, the tree, the note and the grid forget it.
    void ObjectsForgetCloud();
    // The window is being destroyed: the object controls' event hooks end first.
    void ObjectsDestroy();
    QObject *objectsEvents = nullptr;         // event filter of the object controls
    QMetaObject::Connection objectsFocusWatch; // the focus leaving the box "Группы"
    // A new cloud is shown: empty list, tree and note, disabled grouping, the grid filled.
    void ObjectsShowCloud();

    // Selection (objects/PictureGesture.cpp)
    void CheckListBox_SelXClickCheck();
    // Empties the selection list and disables AGrouping and AUngroup.
    void ClearSelectionList();
    // The name of the topmost object under a picture point, empty when none.
    QString ObjectTipAt(const QPoint &pos);

    // Groups (objects/GroupCommands.cpp)
    int AddGroupIcon(vx::TColor color);
    void ReplaceGroupIcon(int index, vx::TColor color);
    void RebuildGroupChildren();
    // Rebuilds the whole tree from the cloud's groups (a node per group, its icon, members).
    void RebuildGroupTree();
    void AGroupingExecute();
    void AUngroupExecute();
    void AEditGroupExecute();
    void ADelGroupExecute();
    void AGroupsByFieldExecute();
    void TreeView_GroupsEnter();
    void TreeView_GroupsChanging(const QModelIndex &node);
    void GroupBox_GroupsExit();
    // Enables AEditGroup and ADelGroup exactly when the cloud has a group.
    void EnableGroupCommands();
    // The selected node of the tree (invalid when none).
    QModelIndex SelectedGroupNode() const;

    // Data grid (objects/DataGrid.cpp)
    void FillDataTable();
    // Gives the grid its model (shown), or takes it away (out of sight: the model then changes
    // without the view's row items being made and cleared).
    void AttachDataGrid(bool attach);
    void RepaintDataTable();
    void Slider_GridChange();
    void RadioGroup_GridModeClick();
    int GridMode() const;
    // The source values of the loaded table as texts (the mode "Реальные"); empty when the load
    // holds none (a workbook, or no cloud).
    std::function<QString(int object, int param)> RealCellText() const;

    // ===================================================================== Export
    // (export/ExportCommands.cpp)
    void ASavePictureExecute();
    void ASaveFramesExecute();
    // The picture as the screen shows it now: with the glyph over it while the glyph is shown.
    QImage ShownPicture() const;
    // Top left of the glyph in picture coordinates.
    QPoint GlyphPosition() const;
    // The save dialog of both commands (the frames of a turn also offer an animation); sets the
    // next starting folder and the chosen format. Empty when cancelled.
    QString RunExportSaveDialog(bool turn, vx::ImageFormat &format);
    // Wires the export commands (called once at the end of creation).
    void ExportCreate();

    // ===================================================================== Projects and settings
    // (app/Settings.cpp) The settings store is read once at creation (the data source first) and
    // written once at destruction (Config first); a failure is shown and the rest goes on.
    void LoadDataSourceSettings();
    void LoadConfig();
    // Makes the view agree with the settings and the settings actions.
    void ApplyConfig();
    // The live values (signed step, timer interval, the eight check marks) into AppConfig.
    void TakeLiveConfig();
    void SaveConfig();
    void SaveDataSourceSettings();

    // (app/ProjectCommands.cpp) The modified mark is the enabled state of ASaveProj.
    void ProjectCreate();
    // Writes the project file (asking for a name when told to or when there is none); true when
    // written. Without a cloud, or with a database project whose connection is closed, it says
    // so and writes nothing.
    bool SaveProject(bool askName);
    // SaveProject always asking for a name; on success clears the mark and sets the caption.
    bool SaveProjectAs();
    // The save question before leaving a project with unsaved changes (titled "VX - " and
    // titleText); true when the command may go on.
    bool AskSaveProject(const QString &titleText);
    // Asks the save question and a project file, then opens it.
    bool OpenProject();
    // Reads a project file, lets the user confirm its source, loads the data and restores the
    // view; true when the new work is in place.
    bool OpenProjectFile(const QString &fileName);
    // The open command's work around OpenProject (or OpenProjectFile for a named file): the
    // caption and mark on success, the box of an unexpected failure, the window enabled again.
    void OpenProjectCommand(const QString &fileName);
    // "vantorix FILE.vx2": opens that project as the open command would after its dialog.
    void OpenProjectAtStart(const QString &fileName);
    void ANewProjExecute();
    void AOpenProjExecute();
    void ASaveProjExecute();
    void ASaveProjAsExecute();
    // Caption: baseCaption, " - " and the project's name (or "Новый проект").
    void SetProjectCaption();
    bool HasUnsavedChanges() const;
    // The close questions; true when the window may close (always after ConfirmedExit).
    bool CloseAllowed();
    // Closes the window without questions (the end of the program from outside, e.g. SIGTERM);
    // the destruction steps run as after any close.
    void ConfirmedExit();
    bool exitConfirmed = false;
    // (dialogs/PicOptionsCommand.cpp) The picture options: background and point colours, size.
    void PicOptionsCreate();
    void APicOptionsExecute();
    // Where the data of a cloud came from: a project records the source of the cloud shown,
    // taken when it was loaded, not a source chosen afterwards whose load failed (the cloud is
    // then still the previous one, while the window's source is already the new one).
    struct TCloudSource {
        int mode = 0;
        QString path, sql, user, password, charset, role; // the connection's values
        int mainField = 0;
        QList<int> fields; // analysisFields
    };
    std::optional<TCloudSource> cloudSource; // set by every successful load
    // The source as the window holds it now: the sheet source's file or the open connection.
    TCloudSource CurrentSource() const;
    // The program's folder (SHORTPATH) and the key file of protected passwords.
    static QString ProgramDir();
    static QString PasswordKeyFile();
    // Starting folders of the picture export, project save and project open dialogs.
    QString pictureDir;
    QString projectSaveDir;
    QString projectOpenDir;

    // ===================================================================== Shell handlers
    // (app/MainWindow.cpp)
    void AExitExecute();
    void AControlsPanelExecute();
    void AHelpExecute();
    void AHelpContextExecute();
    void AAboutExecute();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    void CreatePopupMenus();
    void CreatePanels();
    void CreateStepGroup();
    void ConnectRotation();
    bool AreaContextMenu(QWidget *target, const QPoint &globalPos);

    int helpTopic_ = 0;
    int lastScrollPosition_ = 0; // the navigator's position before the current scroll event
    bool scrolling_ = false;     // a navigator scroll has begun and not ended
    bool shownOnce_ = false;
    TVXHelpWindow *helpWindow_ = nullptr;
    TEscFilter *escFilter_ = nullptr;
    bool correctingInterval_ = false;

public:
    TEscFilter *EscFilter() const { return escFilter_; }
};
