// Conversions of source values into the numbers a cloud stores.
#pragma once

#include <QLocale>
#include <QString>

#include <cfloat>
#include <cmath>

namespace vx {

// Reads decimal numbers written in one locale, as LocaleTextToFloat does, for many texts: the
// locale's symbols are looked up once. A plain number (ASCII digits, the locale's decimal
// separator, an exponent, blanks around it) is read directly; any other text goes to the
// locale's own conversion, so both give the same answers.
class TLocaleNumberReader
{
public:
    explicit TLocaleNumberReader(const QLocale &locale);
    bool Read(QStringView text, double &value, QString &failure) const;

private:
    // Gives false when the text is not of the plain shape (the locale then decides).
    bool ReadPlain(QStringView text, double &value) const;

    QLocale locale_;
    char16_t decimal_ = 0;    // 0: the locale's separator is no single ASCII sign
    bool exponent_ = false;   // the locale writes its exponent as "e" or "E"
    bool minus_ = false;      // the locale's signs are the ASCII ones
    bool plus_ = false;
};

// Reads a decimal number written in the given locale: optional sign, digits with the locale's
// decimal separator, optional exponent, blanks around it. Group separators are refused.
// On failure gives false and the conversion's message ("'...' is not a valid floating point
// value").
bool LocaleTextToFloat(const QString &text, const QLocale &locale, double &value, QString &failure);

// A number of a source as the single-precision value the cloud holds: false (value 0) for an
// infinity, NaN or a number beyond the single-precision range, which the cloud cannot show.
inline bool NumberToFloat(double number, float &value)
{
    if (!std::isfinite(number) || std::fabs(number) > double(FLT_MAX)) {
        value = 0.0f;
        return false;
    }
    value = float(number);
    return true;
}

// The whole day number of a date-time value (days since 30 December 1899, the time of day as
// the fraction): truncated toward zero, so the time of day is dropped.
inline float WholeDays(double dateTime)
{
    return static_cast<float>(static_cast<long long>(dateTime));
}

} // namespace vx
