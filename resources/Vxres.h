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

// --- Shell and rotation ---

// --- View controls ---

// --- Database source ---

// --- Field lists ---

// --- Import and data source dialog ---

} // namespace Vxres
