// Conversions of source values into the numbers a cloud stores.
#include "data/import/ImportValues.h"

#include "Vxres.h"

#include <QLocale>
#include <cfloat>
#include <cmath>

namespace vx {

bool LocaleTextToFloat(const QString &text, const QLocale &locale, double &value, QString &failure)
{
    QLocale loc(locale);
    loc.setNumberOptions(loc.numberOptions() | QLocale::RejectGroupSeparator);
    bool ok = false;
    const double v = loc.toDouble(text.trimmed(), &ok);
    // The cloud keeps single-precision values: infinities, NaN and numbers beyond that range
    // are not numbers it can show.
    if (!ok || !std::isfinite(v) || std::fabs(v) > double(FLT_MAX)) {
        value = 0;
        failure = Vxres::NotValidFloatValue.arg(text);
        return false;
    }
    value = v;
    failure.clear();
    return true;
}

bool NumberToFloat(double number, float &value)
{
    if (!std::isfinite(number) || std::fabs(number) > double(FLT_MAX)) {
        value = 0.0f;
        return false;
    }
    value = float(number);
    return true;
}

} // namespace vx
