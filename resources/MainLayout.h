// Layout texts of the main window: the actions (category, caption, hint, shortcut, image),
// the menus, the tabs and the captions of its panels. The window builds itself from here.
#pragma once

#include <QString>

namespace VxLayout {

// Indexes of the main window's image list.
enum Image : int {
    // Lies outside the index range, so a row of MainActions that holds it names no image. The enum
    // has a fixed int type, which lets -1 go into TActionDef::image without a cast.
    ImgNone = -1,
    // Counting restarts here at 0, and the entries below without a value take their number from
    // their place: ImgRefresh is 5, ImgNoRankAll is 32. The order must match the image list; an
    // entry put in the middle shifts the ones after it, up to ImgNoRankAll, by one.
    ImgNewProj = 0,
    ImgOpenProj,
    ImgSaveProj,
    ImgSaveProjAs,
    ImgDataSource,
    ImgRefresh,
    ImgSavePicture,
    ImgSaveFrames,
    ImgExit,
    ImgPrevFrame,
    ImgNextFrame,
    ImgZoomOut,
    ImgZoomIn,
    ImgMoveX,
    ImgCenterImage,
    ImgGenerateNormal,
    ImgEnterNormal,
    ImgChangeOrts,
    ImgFlatMode,
    ImgGrouping,
    ImgUngroup,
    ImgEditGroup,
    ImgDelGroup,
    ImgHelp,
    ImgAbout,
    ImgShowAxis,
    ImgStepMinus,
    ImgStepPlus,
    ImgInvertStep,
    ImgCloseCos,
    ImgPicOptions,
    ImgRankAll,
    ImgNoRankAll,
    // Set by hand, since counting on from ImgNoRankAll would give 33. Indexes 33 to 46 have no
    // name here, and new entries added before this line do not move this one or the next.
    ImgGoRotate = 47,
    // Counterpart of ImgGoRotate. A row of MainActions has room for one image, and AGoStop's row
    // holds ImgGoRotate, so this index does not come from the table.
    ImgStopRotate = 48,
};

// One row of MainActions. Rows are filled by position, so the order of the fields is part of the
// table: the first five are all const char *, and swapping two of them in a row, or here, still
// compiles and puts a text in the wrong place. Plain pointers to literals keep the struct usable
// in a constexpr array; Text turns them into QString.
struct TActionDef {
    // Identifier of the command, unique within the table and plain ASCII, unlike the caption. It
    // does not depend on the wording shown to the user.
    const char *name;
    // Independent of the section comments inside the table: AShowXScroll stands under Rotation but
    // has the category of the view commands. Rows with the same category therefore need not be
    // neighbours.
    const char *category;
    // May name a key in brackets while shortcut is empty, as in AGoStop, AZoomOut and AZoomIn.
    // Such a key is just text here; changing it means changing both caption and hint.
    const char *caption;
    const char *hint; // "" when the action has no hint
    // Key text such as "Ctrl+N" or "F5", "" when the row assigns none. The keys in the table are
    // distinct; a new one must stay so, and some usual editing keys are taken: Ctrl+Z and Ctrl+X
    // step the turn, Ctrl+A shows the axes.
    const char *shortcut;
    // A value of Image, ImgNone for a command without a picture.
    int image;
    bool checkable;
    // The state at the start, true just in rows that are also checkable. AShowCos has true, true
    // and starts on; AFlatMode has true, false and starts off.
    bool checked;
};

// Every command of the main window. The caption of AGoStop changes while the turn runs.
inline constexpr TActionDef MainActions[] = {
    // File
    {"ANewProj", "Main", "Новый проект", "Новый проект", "Ctrl+N", ImgNewProj, false, false},
    {"AOpenProj", "Main", "Открыть проект...", "Открыть проект", "Ctrl+O", ImgOpenProj, false,
     false},
    {"ASaveProj", "Main", "Сохранить проект", "Сохранить проект", "Ctrl+S", ImgSaveProj, false,
     false},
    {"ASaveProjAs", "Main", "Сохранить проект как...", "Сохранить проект как...", "", ImgSaveProjAs,
     false, false},
    {"ASetDataSource", "Main", "Источник данных...", "Задать источник данных", "", ImgDataSource,
     false, false},
    {"ARefresh", "Main", "Обновить данные", "Обновить данные", "F5", ImgRefresh, false, false},
    {"ASavePicture", "Main", "Текущую проекцию...", "Сохранить картинку в файл...", "",
     ImgSavePicture, false, false},
    {"ASaveFrames", "Main", "Все проекции за оборот...",
     "Сохранить в файл изображения всех проекций за оборот", "", ImgSaveFrames, false, false},
    {"AExit", "Main", "Выход", "Выход", "", ImgExit, false, false},
    // Rotation
    {"AGoStop", "Навигация", "Начать вращение (Ctrl+Пробел)", "Начать вращение (Ctrl+Пробел)", "",
     ImgGoRotate, false, false},
    {"APrevFrame", "Навигация", "Шаг назад", "Шаг назад", "Ctrl+Z", ImgPrevFrame, false, false},
    {"ANextFrame", "Навигация", "Шаг вперед", "Шаг вперед", "Ctrl+X", ImgNextFrame, false, false},
    {"AStepMinus", "Навигация", "Уменьшить", "Уменьшить скорость вращения", "", ImgStepMinus, false,
     false},
    {"AStepPlus", "Навигация", "Увеличить", "Увеличить скорость вращения", "", ImgStepPlus, false,
     false},
    {"ASpeedMin", "Навигация", "Минимальная", "Минимальная скорость вращения", "", ImgNone, false,
     false},
    {"ASpeedMax", "Навигация", "Максимальная", "Максимальная скорость вращения", "", ImgNone, false,
     false},
    {"AInvertStep", "Навигация", "В обратную сторону",
     "Изменить направление вращения на противоположное", "", ImgInvertStep, true, false},
    {"AShowXScroll", "Вид", "Навигатор угла поворота", "Показывать навигатор угла поворота", "",
     ImgNone, true, true},
    // View controls
    {"AZoomOut", "Навигация", "Уменьшить изображение (-)", "Уменьшить изображение на 10% (-)", "",
     ImgZoomOut, false, false},
    {"AZoomIn", "Навигация", "Увеличить изображение (+)", "Увеличить изображение на 10% (+)", "",
     ImgZoomIn, false, false},
    {"AZoomFit", "Навигация", "Вписать в окно", "Вписать изображение в окно", "Ctrl+0", ImgNone,
     false, false},
    {"AApplyChangeZoom", "Навигация", "Применить изменение масштаба",
     "Применить изменение масштаба", "", ImgNone, false, false},
    {"AChangeOrts", "Параметры", "Сменить ведущие оси", "Смена ведущих осей", "", ImgChangeOrts,
     false, false},
    {"AApplyChangeOrts", "Параметры", "Применить изменение ведущих осей",
     "Применить изменение ведущих осей", "", ImgNone, false, false},
    {"AApplyChangeAngle", "Навигация", "Применить изменение направления вращения",
     "Применить изменение направления вращения", "", ImgNone, false, false},
    {"AGenerateNormal", "Параметры", "Случайно", "Задание вектора нормали случайным образом",
     "Ctrl+G", ImgGenerateNormal, false, false},
    {"AEnterNormal", "Параметры", "Задать...", "Задание вектора нормали \"вручную\"", "",
     ImgEnterNormal, false, false},
    {"AShowCos", "Вид", "Диаграмма координат нормали", "Показывать диаграмму координат нормали",
     "Ctrl+D", ImgNone, true, true},
    // Ranking
    {"ARankAll", "Параметры", "Выделить все", "Ранжировать по всем параметрам", "", ImgRankAll,
     false, false},
    {"ANoRankAll", "Параметры", "Очистить", "Отключить ранжирование по всем параметрам", "",
     ImgNoRankAll, false, false},
    {"ARankDef", "Параметры", "По умолчанию", "Ранжировать установленные по умолчанию параметры",
     "", ImgNone, false, false},
    {"AApplyChangeRanked", "Параметры", "Ранжировать", "Ранжировать по выбранным параметрам", "",
     ImgNone, false, false},
    // Flat mode and caches
    {"AFlatMode", "Параметры", "Плоский режим", "Плоский режим", "", ImgFlatMode, true, false},
    {"AAutoProjection", "Установки", "Автопроецирование", "Автопроецирование", "", ImgNone, true,
     false},
    {"AMemorProjections", "Установки", "Запоминать кадры проекций", "Запоминать кадры проекций", "",
     ImgNone, true, true},
    {"AUseBMPFrames", "Установки", "Запоминать BMP-кадры", "Запоминать BMP-кадры", "", ImgNone,
     true, false},
    {"AUseSquareFrames", "Установки", "Квадратные BMP-кадры", "Квадратные BMP-кадры", "", ImgNone,
     true, false},
    // Picture layout
    {"AShowAxis", "Вид", "Показывать оси", "Показывать оси пространства характеристик", "Ctrl+A",
     ImgShowAxis, true, true},
    {"AAxisCenter", "Вид", "По центру", "Расположить оси по центру", "", ImgNone, false, false},
    {"AAxisTopLeft", "Вид", "Слева вверху", "Расположить оси в левом верхнем углу", "", ImgNone,
     false, false},
    {"AAxisTopRight", "Вид", "Справа вверху", "Расположить оси в правом верхнем углу", "", ImgNone,
     false, false},
    {"AAxisBottomLeft", "Вид", "Слева внизу", "Расположить оси в левом нижнем углу", "", ImgNone,
     false, false},
    {"AAxisBottomRight", "Вид", "Справа внизу", "Расположить оси в правом нижнем углу", "", ImgNone,
     false, false},
    {"AMoveX", "Навигация", "Режим перемещения изображения", "Режим перемещения изображения", "",
     ImgMoveX, true, false},
    {"ACenterImageX", "Навигация", "Центровать изображение", "Установить изображение по центру", "",
     ImgCenterImage, false, false},
    {"AShowAngleButtons", "Вид", "Кнопки направления вращения",
     "Показывать кнопки направления вращения", "", ImgNone, true, true},
    {"APicOptions", "Вид", "Настройка изображения...", "Параметры вывода изображения проекции", "",
     ImgPicOptions, false, false},
    // Groups
    {"AGrouping", "Группы", "Группировать...", "Объединить объекты в группу", "", ImgGrouping,
     false, false},
    {"AUngroup", "Группы", "Разгруппировать", "Исключить выделенные объекты из групп(ы)", "",
     ImgUngroup, false, false},
    {"AEditGroup", "Группы", "Редактировать группу...", "Редактировать группу", "", ImgEditGroup,
     false, false},
    {"ADelGroup", "Группы", "Удалить группу/объект", "Удалить группу/объект", "", ImgDelGroup,
     false, false},
    // Shell
    {"AControlsPanel", "Вид", "Панель управления", "Показывать панель управления", "", ImgNone,
     true, true},
    {"AHelp", "Help", "Содержание", "Содержание справки", "Ctrl+F1", ImgHelp, false, false},
    {"AHelpContext", "Help", "Справка", "", "", ImgNone, false, false},
    {"AAbout", "Help", "О программе...", "О программе", "", ImgAbout, false, false},
};

// Menus and submenus.
inline constexpr const char *MenuFile = "Файл";
// Captions such as those of ASavePicture and ASaveFrames are grammatical objects without a verb,
// so they need a heading like this one to be understood.
inline constexpr const char *MenuExport = "Экспорт проекций в BMP";
// Same wording as a category in MainActions, but a separate literal: renaming one leaves the other
// as it was. This also holds for MenuParams, MenuGroups, MenuSettings and MenuView.
inline constexpr const char *MenuNavigation = "Навигация";
inline constexpr const char *MenuDirection = "Направление вращения";
inline constexpr const char *MenuZoom = "Масштаб";
inline constexpr const char *MenuSpeed = "Скорость вращения";
inline constexpr const char *MenuParams = "Параметры";
inline constexpr const char *MenuNormal = "Нормаль";
inline constexpr const char *MenuRanking = "Ранжирование";
// Fuller than the caption of ARankAll, which just says to select all and relies on the words
// around it. MenuNoRankAll differs from ANoRankAll in the same way.
inline constexpr const char *MenuRankAll = "По всем параметрам";
inline constexpr const char *MenuNoRankAll = "Отключить по всем параметрам";
inline constexpr const char *MenuGroups = "Группы";
inline constexpr const char *MenuSettings = "Установки";
inline constexpr const char *MenuView = "Вид";
inline constexpr const char *MenuAxes = "Оси";
// Repeats the caption of APicOptions letter for letter; a change of wording has to be made in both
// places.
inline constexpr const char *MenuPicOptions = "Настройка изображения...";
inline constexpr const char *MenuHelp = "Помощь";

// Window, tabs and group boxes.
inline constexpr const char *MainCaption = "Vantorix";
// The caption with the year added, and equal to AboutProduct. The three are separate literals, so
// a new name or year must be entered in each.
inline constexpr const char *ApplicationTitle = "Vantorix 2004";
inline constexpr const char *TabControl = "Управление";
inline constexpr const char *TabGroup = "Группы";
inline constexpr const char *TabData = "Данные";
inline constexpr const char *GroupZoom = "Масштаб";
inline constexpr const char *GroupStep = "Скорость вращения";
inline constexpr const char *GroupAngle = "Направление вращения";
inline constexpr const char *GroupOrts = "Ведущие оси";
inline constexpr const char *GroupRanking = "Ранжирование";
inline constexpr const char *AngleButtonsHint = "Направление вращения";
// Gives the unit of the rotation step, degrees per step; IntervalHint and IntervalUnit give the
// pause between steps in milliseconds.
inline constexpr const char *StepHint = "градусов за шаг";
inline constexpr const char *IntervalHint = "Интервал между поворотами (мс)";
inline constexpr const char *IntervalLabel = "dt";
inline constexpr const char *IntervalUnit = "мс";
// Ends at the colon, with no number after it, since it stands for the state before an angle is
// shown.
inline constexpr const char *AngleStatusAtStart = "Угол поворота:";
inline constexpr const char *ChartTitle = "Нормаль плоскости проекции";
// Normalised means scaled to a vector of length 1, the form ApplyCloudView also gives a normal:
// components 3 and 4 have length 5 and become 0.6 and 0.8.
inline constexpr const char *ChartHint = "Нормированные значения координат вектора нормали";

// About box.
inline constexpr const char *AboutCaption = "О программе";
inline constexpr const char *AboutProduct = "Vantorix 2004";
// A label without its value, like AboutDate; the version itself is not kept among these texts.
inline constexpr const char *AboutVersion = "Version:";
inline constexpr const char *AboutDate = "Date:";
inline constexpr const char *AboutWebText = "www.tarnwick.example";
// The link target, with its scheme, for the text in AboutWebText. The visible text and the target
// are separate literals and must be changed together, as with the mail pair below.
inline constexpr const char *AboutWebUrl = "https://www.tarnwick.example/";
inline constexpr const char *AboutMailText = "vantorix@tarnwick.example";
inline constexpr const char *AboutMailUrl = "mailto:vantorix@tarnwick.example";
inline constexpr const char *HelpCaption = "Справка Vantorix";

// Makes a new QString on each call, as the table and the constants hold raw bytes. An empty
// literal, such as the hint of AHelpContext, gives an empty string. Being inline, it can be
// defined in a header that several sources include.
inline QString Text(const char *utf8)
{
    // Reads up to the terminating zero and takes the bytes as UTF-8 whatever the system locale is,
    // so the literals must be compiled as UTF-8. A three-letter Cyrillic caption such as MenuView
    // is six bytes and becomes three characters; a Latin-1 conversion would make six wrong ones.
    return QString::fromUtf8(utf8);
}

} // namespace VxLayout
