// Message catalog of the workbook readers (.xlsx, .ods, CSV and the signature check).
#pragma once

#include "Vxres.h"

namespace Sheetres {

// This entry opens with a capital letter and the reasons below it with a small one, so a reason
// can follow it after a colon: "Ошибка при чтении файла: файл слишком велик".
VXRES(SheetReadError, "Ошибка при чтении файла");
VXRES(SheetNotFound, "файл не найден или не читается");
VXRES(SheetTooLarge, "файл слишком велик");
VXRES(SheetUnknownFormat,
      "формат не распознан: ожидается книга .xls, .xlsx, .ods или текст CSV");
VXRES(SheetMalformed, "файл повреждён или обрезан");
// Concerns the size after unpacking, while SheetTooLarge speaks of the file itself.
VXRES(SheetZipBomb, "сжатые данные файла разворачиваются в недопустимо большой объём");
VXRES(SheetUnsafeXml,
      "недопустимая разметка XML (объявления сущностей или слишком глубокая вложенность)");
VXRES(SheetTooManyCells, "лист превышает допустимое число строк, столбцов или ячеек");
VXRES(SheetNoSheet, "в книге нет ни одного листа");
VXRES(SheetProtected, "книга защищена паролем");
VXRES(SheetCancelled, "чтение прервано");

} // namespace Sheetres
