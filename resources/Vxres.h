// The message catalog of the program: every message, status text and title lives here.
#pragma once

#include <QString>

// Defines one QString per message. The inline keyword lets many source files include the catalog
// and still share a single object for each name. QStringLiteral stores the characters in the
// program as UTF-16, so no text is converted or copied to the heap at start. It accepts a string
// literal only: a variable or a call as the text does not compile. The semicolon comes from the
// line that uses the macro.
#define VXRES(name, text) inline const QString name = QStringLiteral(text)

namespace Vxres {

// --- Titles ---
VXRES(MainMessageTitle, "VX - Сообщение");
VXRES(WarningMessageTitle, "VX - Предупреждение");
VXRES(ErrorMessageTitle, "VX - Ошибка");
VXRES(VXDeviceErrorTitle, "VX - Ошибка многомерного проецирования");
// Ends with a space because a title is appended directly: with OpenProjRequestTitle it gives "VX -
// Открытие проекта", the same text as OpenProjTitle.
VXRES(QuestionTitlePrefix, "VX - ");

// --- Engine ---
VXRES(XCObject, "Объект");
VXRES(InvalidIndex, "Недопустимый индекс");
VXRES(ListPlusError, "Ошибка при работе со списком");
VXRES(XCMemAllocError, "Ошибка при выделении памяти под многомерные объекты");
VXRES(XCMemFreeError, "Ошибка при освобождении памяти");
VXRES(SetRankedError, "Ошибка задания признака ранжирования");
VXRES(GetRankedError, "Ошибка при попытке прочитать признак ранжирования");
VXRES(SetNumOrt1Error, "Ошибка задания номера первой ведущей оси");
VXRES(SetNumOrt2Error, "Ошибка задания номера второй ведущей оси");
VXRES(CreateBMPFrameError, "Ошибка при создании BMP-кадра проекции");
VXRES(DrawFrameError, "Ошибка вывода кадра проекции");

// --- Objects: selection, groups, group dialog, data table ---
VXRES(Group, "Группа");
VXRES(EditGroupTitle, "Редактирование группы");
VXRES(NeedEnterGroupName, "Необходимо ввести название группы");
VXRES(NeedSelectGroup, "Необходимо выбрать группу из списка");
VXRES(EditGroupError, "Ошибка при попытке редактирования группы");
VXRES(DetectGroupError, "Ошибка определения группы");
VXRES(NeedSelectGroupNode, "Необходимо выделить группу или объект группы");
VXRES(CouldNotIdentifGroup, "Не могу идентифицировать группу");
VXRES(CouldNotIdentifObject, "Не могу идентифицировать объект");
VXRES(GroupNodePosError, "Ошибка при определении позиции группы в дереве");
// First half of a question whose second half is the next entry. Neither half has a space at the
// joint, so the code that puts an object's name between them must add both spaces, as in
// "Исключить объект A из группы?".
VXRES(DeleteObjFromGroupRequest1, "Исключить объект");
VXRES(DeleteObjFromGroupRequest2, "из группы?");
// Has neither a group name nor a question mark; both have to be added when the question is built.
VXRES(DeleteGroupRequest, "Удалить группу");
VXRES(NeedConfirm, "Требуется подтверждение");
// Group dialog: layout
VXRES(GroupDialogCaption, "Объединение объектов в группу");
VXRES(GroupNewRadio, "Создать новую группу");
VXRES(GroupAddRadio, "Добавить в существующую");
VXRES(GroupNameLabel, "Название");
VXRES(GroupColorBox, "Цвет");
VXRES(GroupChangeColor, "Изменить...");
VXRES(GroupChangeColorHint, "Изменить цвет объектов (точек) группы");
VXRES(GroupRandomColor, "Случайно");
VXRES(GroupRandomColorHint, "Задать цвет случайным образом");
VXRES(GroupNoteBox, "Комментарии");
VXRES(GroupOK, "OK");
VXRES(GroupOKHint, "Внести изменения");
VXRES(GroupCancel, "Отмена");
VXRES(GroupCancelHint, "Отмена");
// Page "Группы" and page "Данные"
VXRES(SelectedObjectsBox, "Выделенные объекты");
VXRES(GroupsBox, "Группы");
VXRES(GridModeCaption, "Отображаемые значения");
VXRES(GridModeReal, "Реальные");
VXRES(GridModeNumeric, "Числовые");
VXRES(GridModeRanked, "Ранжированные");
VXRES(GridSliderHint, "Ширина столбца имен объектов");
// The brackets are part of the shown text. They set a missing value apart from an empty string,
// but a string value that itself reads <null> would look the same on screen.
VXRES(NullValue, "<null>");
// Groups by the values of a field
VXRES(GroupsByFieldCaption, "Группы по полю");
VXRES(GroupsByFieldLabel, "Поле, по значениям которого объекты делятся на группы");
VXRES(GroupsByFieldNameField, "Имена объектов");
// Warns that groups will be lost, so it has to be asked before the first existing group is
// removed.
VXRES(GroupsByFieldReplace, "Существующие группы будут удалены. Продолжить?");
// Here %1 is the number of different values found, which equals the number of groups that would be
// made: with 40 the text reads "Различных значений: 40. Создать столько групп?".
VXRES(GroupsByFieldMany, "Различных значений: %1. Создать столько групп?");
VXRES(GroupsByFieldNone, "У всех объектов значение поля пусто: группы не созданы");
// Here %1 is the limit on groups and not the number of values found, unlike in GroupsByFieldMany.
VXRES(GroupsByFieldTooMany, "Различных значений больше, чем может быть групп (%1)");

// --- Shell and rotation ---
VXRES(EscapeProcRequestTitle, "Прерывание процесса");
VXRES(EscapeRequest, "Прервать процесс?");
VXRES(NoData, "Данные не загружены");
VXRES(RotateAngle, "Угол поворота");
VXRES(Mode2D, "Двумерный режим");
// The rotation texts come in pairs, a one-word caption and a full phrase for the same action, so a
// change of wording touches both.
VXRES(GoRotateShort, "Пуск");
VXRES(BeginRotate, "Начать вращение");
VXRES(StopRotateShort, "Стоп");
VXRES(StopRotate, "Остановить вращение");
// Starts with a space so that it can be appended as it is: StopRotate with this suffix reads
// "Остановить вращение (Ctrl+Space)". The key is written out here, so a changed shortcut needs a
// changed text.
VXRES(CtrlSpaceSuffix, " (Ctrl+Space)");
VXRES(EmptyVersionValue, "<empty>");

// --- View controls ---
VXRES(ChangeOrts, "Смена ведущих осей");
VXRES(NullXC, "Не могу обнаружить источник данных");
// States the fault, and the next entry states the condition to meet. Neither ends with a full
// stop, so the code that shows them together supplies the separator.
VXRES(NullNormalWarning1, "Нормаль не может иметь нулевые значение по всем координатам");
VXRES(NullNormalWarning2, "Хотя бы одна координата должна быть отлична от нуля");

// --- Database source ---
VXRES(ConnectDBError, "Ошибка при подсоединении к базе данных");
VXRES(InvalidDBFileName, "Неверный путь к файлу базы данных");
VXRES(InvalidUserOrPassword, "Неверное имя пользователя или пароль");
VXRES(InaccessibleServerError, "Сервер не доступен");
// Only the label: the colon and the number are left to the code that builds the message.
VXRES(ErrorCode, "Код ошибки");
VXRES(SQLExecError, "Ошибка при попытке выполнить SQL-запрос");
VXRES(StrToIntError, "Ошибка преобразования строки в число");
VXRES(StrToFloatError, "Ошибка преобразования строки в число с плавающей запятой");
// The quotes around %1 keep an empty input visible: it is shown as '' and not as a gap in the
// sentence.
VXRES(NotValidIntegerValue, "'%1' is not a valid integer value");
VXRES(NotValidFloatValue, "'%1' is not a valid floating point value");
VXRES(NotSelectStatement, "SQL-запрос не возвращает набор записей");
VXRES(QueryResultTooLarge, "Результат запроса не помещается в свободной памяти");
// Reports a change that has already taken place, so it fits only where the storing of projections
// has in fact been switched off.
VXRES(MemorFramesOffLowMemory,
      "Не хватает памяти для запоминания проекций: запоминание проекций выключено");
VXRES(NotConnectedDB, "Нет подсоединения к базе данных");
// SQL dialog
VXRES(SetSqlCaption, "SQL-запрос");
VXRES(SetSqlTables, "Таблицы");
VXRES(SetSqlFields, "Поля");
VXRES(SetSqlOK, "OK");
VXRES(SetSqlOKHint, "Выход с сохранением");
VXRES(SetSqlOKButtonHint, "Внести изменения");
VXRES(SetSqlCancel, "Отмена");
VXRES(SetSqlCancelHint, "Отказаться от изменений");

// --- Field lists ---
VXRES(Default, "По умолчанию");

// --- Import and data source dialog ---
// Import
VXRES(ReadDataError, "Ошибка при чтении данных");
VXRES(BreakLoadData, "Прервать загрузку данных?");
VXRES(ScanDataTable, "Просмотр таблицы данных");
VXRES(AllocatingMemory, "Распределение памяти");
VXRES(InitXC, "Инициализация облака точек");
VXRES(ReadData, "Чтение данных");
VXRES(RankingProcess, "Ранжирование данных");
VXRES(CreatingStringLists, "Создание строковых списков");
VXRES(SortStringLists, "Сортировка строковых списков");
VXRES(ReadDataFromDB, "Чтение данных из базы");
// The genitive plural, the form that follows counts such as 5, 11 or 100.
VXRES(Records, "записей");
VXRES(CreatingXCloud, "Создание образа проекции");
VXRES(OKCreateXC, "Готово");
VXRES(NoDataInQuery, "В очереди нет данных");
VXRES(NoDataInSheet, "В таблице нет данных");
// Short names such as Error, Group, Default and Records are kept apart from other identifiers by
// the namespace alone. Writing Vxres:: in front avoids clashes that a using-directive could bring.
VXRES(Error, "Ошибка");
VXRES(ContinueRequest, "Продолжить процесс?");
VXRES(NeedDataSource, "Необходимо задать источник данных");
// The minimum of three is spelled out in the text, so it has to change together with the check
// that reports it.
VXRES(TooFewFields, "Число полей должно быть не менее трёх");
// Data source dialog: messages
VXRES(NoFileDataSrc, "Необходимо указать файл - источник данных");
VXRES(NotFoundFileDataSrc, "Файл источника данных не найден");
VXRES(NeedXlsFile, "Необходимо указать файл формата Excel");
VXRES(InvalidFileExt, "Неверный формат файла");
VXRES(EmptySQL, "Сначала необходимо задать SQL-запрос");
VXRES(CouldNotOpenSrcFile, "Не могу открыть файл");
VXRES(ConnectToSrcError, "Ошибка при подсоединении к источнику данных");
VXRES(CouldNotConnectToSrc, "Не удается установить связь с источником данных");
VXRES(NeedSelectSrcType, "Необходимо выбрать тип источника данных");
// Has no pattern in parentheses, so it is not a complete Qt file filter until one is added, as in
// "Все файлы (*)".
VXRES(FilterAllFiles, "Все файлы");
// Data source dialog: layout
VXRES(DataSrcCaption, "Источник данных");
VXRES(DataSrcSource, "Источник");
VXRES(DataSrcExcel, "MS Excel");
VXRES(DataSrcInterBase, "InterBase");
VXRES(DataSrcFile, "Файл");
VXRES(DataSrcParams, "Параметры подсоединения");
VXRES(DataSrcUser, "Пользователь");
VXRES(DataSrcPassword, "Пароль");
VXRES(DataSrcRole, "Роль");
VXRES(DataSrcCharset, "Кодировка");
VXRES(DataSrcNameField, "Поле имен");
VXRES(DataSrcAnalysisFields, "Поля для анализа");
VXRES(DataSrcOK, "OK");
VXRES(DataSrcOKHint, "Подтвердить выбор источника данных");
VXRES(DataSrcOpenFileHint, "Открыть файл");
VXRES(DataSrcConnect, "Подсоединиться");
VXRES(DataSrcConnectHint, "Подсоединиться к файлу - источнику");
VXRES(DataSrcSetSql, "Задать SQL-запрос...");
VXRES(DataSrcSetSqlHint, "Задать SQL-запрос");
VXRES(DataSrcSelAll, "Отметить все");
VXRES(DataSrcSelAllHint, "Отметить все поля");
VXRES(DataSrcUnselAll, "Очистить");
VXRES(DataSrcUnselAllHint, "Очистить");
VXRES(DataSrcCancel, "Отмена");
VXRES(DataSrcCancelHint, "Отмена изменений");
// In the filter texts the parentheses hold the patterns a Qt file dialog works with, separated by
// spaces. The words before them may be reworded freely, but a change inside the parentheses
// changes which files are listed.
VXRES(DataSrcExcelFilter, "MS Excel files (*.xls)");
// The union of the four sheet filters around it: one pattern each for .xls, .xlsx and .ods and
// three for text files make six. A new extension has to be added both here and in the filter of
// its own format.
VXRES(DataSrcSheetsFilter, "Таблицы (*.xls *.xlsx *.ods *.csv *.tsv *.txt)");
VXRES(DataSrcXlsxFilter, "MS Excel 2007 files (*.xlsx)");
VXRES(DataSrcOdsFilter, "OpenDocument spreadsheets (*.ods)");
VXRES(DataSrcCsvFilter, "CSV files (*.csv *.tsv *.txt)");
// The entry the database file dialog starts on: both kinds of database files.
VXRES(DataSrcDbFilter, "Interbase/Firebird db files (*.gdb *.fdb)");
// This and the next entry split the two patterns of DataSrcDbFilter, one extension each.
VXRES(DataSrcGdbFilter, "Interbase db files (*.gdb)");
VXRES(DataSrcFdbFilter, "Firebird db files (*.fdb)");

// --- Projects and settings ---
// Project file
VXRES(NoDataToSave, "Нет данных для сохранения");
VXRES(NoConnectDB, "Нет связи с базой данных");
VXRES(CouldNotSaveProjFile, "Не могу записать проект в файл");
VXRES(CouldNotOpenProjFile, "Не могу открыть файл проекта");
// The unit stands in the text, so %1 takes megabytes and not bytes: 8 gives "Файл больше 8 МБ: это
// не файл проекта".
VXRES(ProjFileTooLarge, "Файл больше %1 МБ: это не файл проекта");
VXRES(OpenProjError, "Ошибка при открытии проекта");
VXRES(NoParam, "Отсутствует значение параметра");
VXRES(ParamSrcType, "Тип источника");
VXRES(SaveProjTitle, "VX - Сохранение проекта");
VXRES(OpenProjTitle, "VX - Открытие проекта");
VXRES(ProjFilter, "Файл проекта VX (*.vx2)");
// Project lifecycle
VXRES(NewProj, "Новый проект");
VXRES(SaveProjectRequest, "Сохранить текущий проект?");
// Quotes the caption of a button, so the question box has to show a button that reads exactly
// "Отмена". The same holds for PressCancelToResume.
VXRES(PressCancelToResumeProj, "\"Отмена\" - продолжение работы с текущим проектом");
VXRES(CreateNewProjRequestTitle, "Создание нового проекта");
VXRES(OpenProjRequestTitle, "Открытие проекта");
VXRES(EndOfWorkRequestTitle, "Завершение работы");
VXRES(EndOfWorkRequest, "Выйти из программы?");
VXRES(PressCancelToResume, "\"Отмена\" - продолжение работы");
// Settings store
VXRES(ReadRegConfigError, "Ошибка при чтении конфигурационной информации из системного реестра");
VXRES(WriteRegConfigError, "Ошибка при записи конфигурационной информации в системный реестр");
VXRES(ReadRegDataSrcError,
      "Ошибка при чтении информации об источнике данных из системного реестра");
VXRES(WriteRegDataSrcError, "Ошибка при записи информации об источнике данных в системный реестр");
// Two markers: %1 is the name of the value, %2 what is wrong with its type. Passing both in one
// call, arg(name, type), fills them in a single pass. With arg(name).arg(type) a name that
// contains "%2" would have that part replaced as well.
VXRES(WrongValueType, "Значение \"%1\" имеет неверный тип: '%2'");
VXRES(SettingsAccessError, "Нет доступа к файлу настроек %1");
VXRES(SettingsFormatError, "Неверный формат файла настроек %1");
// Says that the password was not stored, so it belongs to a path that leaves the password out. The
// detail after the colon comes from %1.
VXRES(PasswordNotProtected, "Пароль не сохранён: %1");

// --- Export of projections ---
VXRES(ExportBMPError, "Ошибка экспорта изображения");
VXRES(CouldNotCreateFile, "Не могу создать файл");
VXRES(CouldNotCreateBMPFile, "Не могу сохранить изображение в файл");
VXRES(ExportProjProc, "Экспорт проекций");
VXRES(BreakExportProjReqest, "Прервать процесс экспорта?");
VXRES(ExportDialogTitle, "VX - Экспорт проекций");
// Each export filter names one extension, so the chosen filter is enough to tell the picture
// format.
VXRES(ExportBmpFilter, "Растровые изображения (*.BMP)");
VXRES(ExportPngFilter, "PNG (*.png)");
VXRES(ExportGifFilter, "GIF (*.gif)");

} // namespace Vxres
