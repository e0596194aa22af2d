// Conversions of source values into the numbers a cloud stores.
#include "data/import/ImportValues.h"

#include "Vxres.h"

#include <cfloat>
#include <charconv>
#include <cmath>

namespace vx {

namespace {

bool isAsciiDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Covers the space and the range tab, line feed, vertical tab, form feed and carriage return;
// another Unicode space stays in the text and makes ReadPlain decline it.
bool isAsciiBlank(char16_t c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

} // namespace

TLocaleNumberReader::TLocaleNumberReader(const QLocale &locale) : locale_(locale)
{
    // With a comma as group separator, "1,234" is refused instead of being read as 1234.
    locale_.setNumberOptions(locale_.numberOptions() | QLocale::RejectGroupSeparator);
    const QString point = locale_.decimalPoint();
    const QString exponent = locale_.exponential();
    const bool asciiDigits = locale_.zeroDigit() == QLatin1String("0");
    // ReadPlain declines every text while decimal_ is zero, so a locale with other digits or a
    // longer separator is read through QLocale alone.
    if (asciiDigits && point.size() == 1 && point[0].unicode() < 0x80 &&
        !isAsciiDigit(point[0].unicode()))
        decimal_ = point[0].unicode();
    exponent_ = exponent.compare(QLatin1String("e"), Qt::CaseInsensitive) == 0;
    minus_ = locale_.negativeSign() == QLatin1String("-");
    plus_ = locale_.positiveSign() == QLatin1String("+");
}

// False means only that the quick path does not cover the text; Read then asks the locale. With a
// comma as separator, " -1,5e+3 " becomes "-1.5e+3" in buf and gives -1500.
bool TLocaleNumberReader::ReadPlain(QStringView text, double &value) const
{
    if (decimal_ == 0)
        return false;
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && isAsciiBlank(text[b].unicode()))
        ++b;
    while (e > b && isAsciiBlank(text[e - 1].unicode()))
        --e;
    // [sign] digits [separator digits] [e [sign] digits], written as the C form.
    char buf[80];
    int n = 0;
    // A missing sign counts as success; false comes only for a sign the locale writes differently.
    const auto sign = [&](qsizetype &i, bool keepPlus) {
        if (i < e && text[i] == u'-') {
            if (!minus_)
                return false;
            buf[n++] = '-';
            ++i;
        } else if (i < e && text[i] == u'+') {
            if (!plus_)
                return false;
            // std::from_chars takes no plus before the number but does accept one in the exponent.
            if (keepPlus)
                buf[n++] = '+';
            ++i;
        }
        return true;
    };
    const auto digits = [&](qsizetype &i) {
        const int start = n;
        while (i < e && isAsciiDigit(text[i].unicode())) {
            // Digits stop at 78 characters, so an 'e' and its sign still fit into the 80 of buf.
            if (n >= int(sizeof buf) - 2)
                return false;
            buf[n++] = char(text[i].unicode());
            ++i;
        }
        // At least one digit is required, so "5." and ".5" are left to the locale.
        return n > start;
    };
    qsizetype i = b;
    if (!sign(i, false) || !digits(i))
        return false;
    if (i < e && text[i] == decimal_) {
        buf[n++] = '.';
        ++i;
        if (!digits(i))
            return false;
    }
    if (i < e && (text[i] == u'e' || text[i] == u'E')) {
        if (!exponent_)
            return false;
        buf[n++] = 'e';
        ++i;
        if (!sign(i, true) || !digits(i))
            return false;
    }
    if (i != e)
        return false;
    const std::from_chars_result r = std::from_chars(buf, buf + n, value);
    return r.ec == std::errc() && r.ptr == buf + n;
}

bool TLocaleNumberReader::Read(QStringView text, double &value, QString &failure) const
{
    double v = 0;
    bool ok = ReadPlain(text, v);
    // trimmed also strips the Unicode spaces that ReadPlain keeps.
    if (!ok)
        v = locale_.toDouble(text.trimmed(), &ok);
    // The cloud keeps single-precision values: infinities, NaN and numbers beyond that range
    // are not numbers it can show.
    if (!ok || !std::isfinite(v) || std::fabs(v) > double(FLT_MAX)) {
        // "1e39" ends here too: finite as a double, but above FLT_MAX.
        value = 0;
        failure = Vxres::NotValidFloatValue.arg(text);
        return false;
    }
    value = v;
    failure.clear();
    return true;
}

// Sets up a reader for each call; a loop over many values does better to keep one
// TLocaleNumberReader.
bool LocaleTextToFloat(const QString &text, const QLocale &locale, double &value, QString &failure)
{
    return TLocaleNumberReader(locale).Read(text, value, failure);
}

} // namespace vx
