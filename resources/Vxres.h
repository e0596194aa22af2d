// The message catalog of the program: every message, status text and title lives here.
#pragma once

#include <QString>

#define VXRES(name, text) inline const QString name = QStringLiteral(text)

namespace Vxres {

// --- Titles ---
VXRES(MainMessageTitle, "VX - Сообщение");
VXRES(WarningMessageTitle, "VX - Предупреждение");
VXRES(ErrorMessageTitle, "VX - Ошибка");
VXRES(VXDeviceErrorTitle, "VX - Ошибка многомерного проецирования");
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

// --- Shell and rotation ---
VXRES(EscapeProcRequestTitle, "Прерывание процесса");
VXRES(EscapeRequest, "Прервать процесс?");
VXRES(NoData, "Данные не загружены");
VXRES(RotateAngle, "Угол поворота");
VXRES(Mode2D, "Двумерный режим");
VXRES(GoRotateShort, "Пуск");
VXRES(BeginRotate, "Начать вращение");
VXRES(StopRotateShort, "Стоп");
VXRES(StopRotate, "Остановить вращение");
VXRES(CtrlSpaceSuffix, " (Ctrl+Space)");
VXRES(EmptyVersionValue, "<empty>");

// --- View controls ---
VXRES(ChangeOrts, "Смена ведущих осей");
VXRES(NullXC, "Не могу обнаружить источник данных");
VXRES(NullNormalWarning1, "Нормаль не может иметь нулевые значение по всем координатам");
VXRES(NullNormalWarning2, "Хотя бы одна координата должна быть отлична от нуля");

// --- Database source ---
VXRES(ConnectDBError, "Ошибка при подсоединении к базе данных");
VXRES(InvalidDBFileName, "Неверный путь к файлу базы данных");
VXRES(InvalidUserOrPassword, "Неверное имя пользователя или пароль");
VXRES(InaccessibleServerError, "Сервер не доступен");
VXRES(ErrorCode, "Код ошибки");
VXRES(SQLExecError, "Ошибка при попытке выполнить SQL-запрос");
VXRES(StrToIntError, "Ошибка преобразования строки в число");
VXRES(StrToFloatError, "Ошибка преобразования строки в число с плавающей запятой");
VXRES(NotValidIntegerValue, "'%1' is not a valid integer value");
VXRES(NotValidFloatValue, "'%1' is not a valid floating point value");
VXRES(NotSelectStatement, "SQL-запрос не возвращает набор записей");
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

} // namespace Vxres
