// Conversions of source values into the numbers a cloud stores.
#pragma once

#include <QString>

class QLocale;

namespace vx {

// Reads a decimal number written in the given locale: optional sign, digits with the locale's
// decimal separator, optional exponent, blanks around it. Group separators are refused.
// On failure gives false and the conversion's message ("'...' is not a valid floating point
// value").
bool LocaleTextToFloat(const QString &text, const QLocale &locale, double &value, QString &failure);

// A number of a source as the single-precision value the cloud holds: false (value 0) for an
// infinity, NaN or a number beyond the single-precision range, which the cloud cannot show.
bool NumberToFloat(double number, float &value);

// The whole day number of a date-time value (days since 30 December 1899, the time of day as
// the fraction): truncated toward zero, so the time of day is dropped.
inline float WholeDays(double dateTime)
{
    return static_cast<float>(static_cast<long long>(dateTime));
}

} // namespace vx
