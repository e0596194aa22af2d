// The box shown for a workbook that cannot be opened, as the user reads it: the file and why.
#pragma once

#include "data/xls/XlsGuard.h"

#include <QString>

namespace vxtest {

inline QString bookFailure(const QString &file, const QString &reason)
{
    return QStringLiteral("Ошибка при открытии книги:\n\"") + file + QStringLiteral("\"\n\n") +
           reason;
}

// The reason given for a workbook the structural check refuses.
inline QString bookRefusal(vx::xls::GuardVerdict verdict)
{
    using V = vx::xls::GuardVerdict;
    switch (verdict) {
    case V::Protected:
        return QStringLiteral("Книга защищена паролем");
    case V::TooComplex:
        return QStringLiteral("Книга слишком сложна для чтения");
    case V::TooLarge:
        return QStringLiteral("Файл слишком велик для чтения книги");
    default:
        return QStringLiteral("Файл повреждён или не является книгой Excel");
    }
}

} // namespace vxtest
