// Message catalog of the spreadsheet wrapper.
#pragma once

#include "Vxres.h"

namespace Xlsres {

VXRES(XLSServerErrorTitle, "VX - Ошибка при работе с Excel-сервером");
VXRES(ExcelOpenError, "Ошибка при открытии Excel");
VXRES(ExcelCloseError, "Ошибка при закрытии Excel");
VXRES(ExcelBookOpenError, "Ошибка при открытии книги");
VXRES(ExcelBookCloseError, "Ошибка при закрытии книги");
VXRES(ExcelSheetOpenError, "Ошибка при открытии листа");
VXRES(ExcelSheetNumError, "Неверный номер листа");
VXRES(ExcelOpenXLSFileError, "Ошибка при открытии файла Excel");
VXRES(ExcelGetUsedRangeError, "Ошибка определения используемой области таблицы Excel");
VXRES(ExcelGetRowsCountError, "Ошибка определения количества строк таблицы Excel");
VXRES(ExcelGetColumnsCountError, "Ошибка определения количества столбцов таблицы Excel");
VXRES(ExcelGetFirstRowError, "Ошибка определения первой строки таблицы Excel");
VXRES(ExcelGetFirstColumnError, "Ошибка определения первого столбца таблицы Excel");
VXRES(ExcelReadCellError, "Ошибка при чтении из ячейки");
// Why the worker process that reads a workbook gave no sheet.
VXRES(ReaderDamaged, "Файл повреждён или не является книгой Excel");
VXRES(ReaderTooLarge, "Книга слишком велика: для её чтения не хватило отведённой памяти");
VXRES(ReaderTooLong, "Чтение книги длилось слишком долго");
VXRES(ReaderNotStarted, "Не удалось запустить программу чтения книг");
// Why a workbook could not be opened in the program or in the worker.
VXRES(BookNotReadable, "Файл не найден или не может быть прочитан");
VXRES(BookTooLarge, "Файл слишком велик для чтения книги");
VXRES(BookProtected, "Книга защищена паролем");
VXRES(BookTooComplex, "Книга слишком сложна для чтения");

} // namespace Xlsres
