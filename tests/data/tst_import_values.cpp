// Values of the import: numbers written in the user's locale, whole day numbers, and the codes
// of database texts (case-insensitive under the locale's collation, first spelling kept).
#include "data/import/ImportTextCodes.h"
#include "data/import/ImportValues.h"

#include <QLocale>
#include <QtTest>
#include <cfloat>
#include <cmath>
#include <cstring>

using vx::TTextCodeList;

// Feeds literal texts and day numbers to the value conversions and compares the result with fixed
// tables or with what QLocale, QCollator and std::sort give. Number reading is tested twice:
// against tabled values, then against the locale's own conversion over a grid of locales and
// texts. The text code tests follow one path: add texts, sort the list, then ask for codes, which
// are positions in the sorted list. The tests share the process-wide default locale, so those that
// depend on a language set it before they build a collator.
class TestImportValues : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this after each test function and each data row, so a locale set by one test
    // cannot reach the next.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    // Qt Test pairs a slot ending in _data with the slot of the same name without the ending and
    // runs that one once per row; rename them together.
    void localeNumbers_data();
    void localeNumbers();
    void readerAgreesWithTheLocale();

    void wholeDays_data();
    void wholeDays();

    void textCodesOfTheMixedCaseExample();
    void textCodesUnderTheLocaleCollation_data();
    void textCodesUnderTheLocaleCollation();
    void addAfterSortNeedsAnotherSort();
    void manyDistinctTextsKeepTheirOrder();
};

void TestImportValues::localeNumbers_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    // Rows with ok false carry the value 0, which is checked too: a refused text must yield 0.
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");

    QTest::newRow("ru comma") << "ru_RU"
                              << "3,5" << true << 3.5;
    QTest::newRow("ru full stop refused") << "ru_RU"
                                          << "3.5" << false << 0.0;
    QTest::newRow("ru blanks and sign") << "ru_RU"
                                        << "  -12,25 " << true << -12.25;
    QTest::newRow("ru exponent") << "ru_RU"
                                 << "1,5e3" << true << 1500.0;
    QTest::newRow("ru plus sign") << "ru_RU"
                                  << "+7" << true << 7.0;
    QTest::newRow("en full stop") << "en_US"
                                  << "3.5" << true << 3.5;
    QTest::newRow("en comma is no decimal separator") << "en_US"
                                                      << "3,5" << false << 0.0;
    QTest::newRow("en group separator refused") << "en_US"
                                                << "1,000.5" << false << 0.0;
    QTest::newRow("de comma") << "de_DE"
                              << "2,75" << true << 2.75;
    QTest::newRow("text") << "ru_RU"
                          << "abc" << false << 0.0;
    QTest::newRow("two numbers") << "ru_RU"
                                 << "1 2" << false << 0.0;
    QTest::newRow("infinity refused") << "en_US"
                                      << "inf" << false << 0.0;
    // 1e40 is a valid double, but the largest float is about 3.4e38.
    QTest::newRow("beyond a float refused") << "en_US"
                                            << "1e40" << false << 0.0;
    QTest::newRow("empty") << "ru_RU"
                           << "" << false << 0.0;
}

void TestImportValues::localeNumbers()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(double, value);
    // Starts at -1 so that the 0 expected for a refused text shows that the call wrote it.
    double v = -1;
    QString failure;
    QCOMPARE(vx::LocaleTextToFloat(text, QLocale(locale), v, failure), ok);
    QCOMPARE(v, value);
    if (ok)
        QVERIFY(failure.isEmpty());
    else
        QCOMPARE(failure, QStringLiteral("'%1' is not a valid floating point value").arg(text));
}

// The prepared reader reads plain numbers itself: for every text and locale it must give what the
// locale's own conversion gives (the same number, bit for bit, or the same refusal).
void TestImportValues::readerAgreesWithTheLocale()
{
    const QStringList locales{"C",     "ru_RU", "de_DE", "en_US", "sv_SE",
                              "fr_CH", "de_CH", "ar_EG", "fa_IR", "hi_IN"};
    // The bound is compared as a double: 3.4028235e38 lies slightly above FLT_MAX (about
    // 3.40282347e38) and is refused although it would round to it. 1e-46 is below the smallest
    // float but is accepted, since there is no lower bound.
    const QStringList texts{"007", "0", "00.5", "00,5", "1e5", "1E5", "1e+05", "1e-05", "1,5e-3",
                            "-0", "+5", "-5", " \t42\n", "1e0005", "5.", "5,", ".5", ",5", ".",
                            "1.5", "1,5", "1 5", "1e", "e5", "--1", "+-1", "0x10", "inf", "nan",
                            "1.5e3", "1,5e3", "1.000", "1,000", "1 000", "1'000", "1.5E-3",
                            "12345678901234567890123", "2.0000001", "0.1", "0,1",
                            "3.4028235e38", "3,4028235e38", "3.4028236e38", "1e-46", "1e400",
                            "\u2212" "5", "5\u00a0", "\u0663", "1.5.2", "1e5e5", ""};
    for (const QString &name : locales) {
        QLocale locale(name);
        const vx::TLocaleNumberReader reader(locale);
        // Without this option the en_US locale would take "1,000" as 1000. The reader is handed
        // the locale before the option is set, so it has to refuse group separators without being
        // told.
        locale.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator);
        for (const QString &text : texts) {
            bool want = false;
            double expected = locale.toDouble(text.trimmed(), &want);
            want = want && std::isfinite(expected) && std::fabs(expected) <= double(FLT_MAX);
            double v = -1;
            QString failure;
            const bool ok = reader.Read(text, v, failure);
            // A named byte array keeps the text alive while the checks below use its pointer.
            const QByteArray where = (name + QStringLiteral(" [") + text + ']').toUtf8();
            QVERIFY2(ok == want, where.constData());
            // Comparing bytes tells -0 from 0, which == would not. After a refusal v is not
            // compared here.
            if (ok)
                QVERIFY2(std::memcmp(&v, &expected, sizeof v) == 0, where.constData());
        }
    }
}

void TestImportValues::wholeDays_data()
{
    QTest::addColumn<double>("dateTime");
    QTest::addColumn<float>("days");
    // 1 January 2004 is day 37987 after 30 December 1899.
    QTest::newRow("date") << 37987.0 << 37987.0f;
    QTest::newRow("18:00 of the same day") << 37987.75 << 37987.0f;
    // The fraction has to go before the narrowing to float: floats near 37987 are about 0.004
    // apart, so 37987.99999 would become 37988, the next day.
    QTest::newRow("a second before midnight") << 37987.99999 << 37987.0f;
    // Truncation gives -1 here, where rounding down would give -2.
    QTest::newRow("before 1899 toward zero") << -1.5 << -1.0f;
}

void TestImportValues::wholeDays()
{
    QFETCH(double, dateTime);
    QFETCH(float, days);
    QCOMPARE(vx::WholeDays(dateTime), days);
}

void TestImportValues::textCodesOfTheMixedCaseExample()
{
    // b, A, a, NULL, B: the first pass keeps b, A and the empty text; sorted: "", A, b.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    TTextCodeList list(vx::CaseInsensitiveCollator());
    const QStringList texts{"b", "A", "a", QString(), "B"};
    QList<int> entries;
    // Add returns an entry that stays usable after sorting; "a" and "B" get entries that lead to
    // the same codes as "A" and "b".
    for (const QString &t : texts)
        entries << list.Add(t);
    QCOMPARE(list.Texts(), (QStringList{"b", "A", ""}));
    list.Sort();
    QCOMPARE(list.Texts(), (QStringList{"", "A", "b"}));
    QList<int> codes;
    // Code turns an entry into its sorted position: "b" was added first but ends at 2, behind ""
    // at 0 and "A" at 1.
    for (int e : entries)
        codes << list.Code(e);
    QCOMPARE(codes, (QList<int>{2, 1, 1, 0, 2}));
    QCOMPARE(list.CodeOf("a"), 1);
    // A text that was not added has no code, and the lookup gives -1.
    QCOMPARE(list.CodeOf("c"), -1);
}

void TestImportValues::textCodesUnderTheLocaleCollation_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("kept");   // after the first pass
    QTest::addColumn<QStringList>("sorted"); // after sorting

    QTest::newRow("cyrillic case") << "ru_RU" << QStringList{"Томск", "омск", "ТОМСК", "Омск"}
                                   << QStringList{"Томск", "омск"} << QStringList{"омск", "Томск"};
    // Letters with diacritics are other letters, not other cases of the same one.
    QTest::newRow("yo is not ye") << "ru_RU" << QStringList{"ёж", "еж", "ЁЖ"}
                                  << QStringList{"ёж", "еж"} << QStringList{"еж", "ёж"};
    // Swedish sorts å after z; English sorts it with a.
    QTest::newRow("swedish order")
        << "sv_SE" << QStringList{"åsa", "zeta", "Alfa"} << QStringList{"åsa", "zeta", "Alfa"}
        << QStringList{"Alfa", "zeta", "åsa"};
    QTest::newRow("english order")
        << "en_US" << QStringList{"åsa", "zeta", "Alfa"} << QStringList{"åsa", "zeta", "Alfa"}
        << QStringList{"Alfa", "åsa", "zeta"};
    // "A B" joins "a b" as another case of it, while "ab" stays a separate entry.
    QTest::newRow("blanks count") << "en_US" << QStringList{"a b", "ab", "A B"}
                                  << QStringList{"a b", "ab"} << QStringList{"a b", "ab"};
}

void TestImportValues::textCodesUnderTheLocaleCollation()
{
    QFETCH(QString, locale);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, kept);
    QFETCH(QStringList, sorted);
    // Must come before the collator is built, as the expected order is that of this locale.
    QLocale::setDefault(QLocale(locale));
    TTextCodeList list(vx::CaseInsensitiveCollator());
    for (const QString &t : texts)
        list.Add(t);
    QCOMPARE(list.Texts(), kept);
    list.Sort();
    QCOMPARE(list.Texts(), sorted);
    // Every text gets the position of its entry in the sorted list.
    const QCollator same = vx::CaseInsensitiveCollator();
    // The list holds the first spelling, so the comparison ignores case. A code of -1 makes
    // value() return an empty text, which differs from every text in the rows and fails the check.
    for (const QString &t : texts)
        QCOMPARE(same.compare(sorted.value(list.CodeOf(t)), t), 0);
}

void TestImportValues::addAfterSortNeedsAnotherSort()
{
    TTextCodeList list(vx::CaseInsensitiveCollator());
    list.Add("m");
    list.Sort();
    QCOMPARE(list.CodeOf("M"), 0);
    list.Add("M"); // the same entry: the codes stand
    QVERIFY(list.Sorted());
    list.Add("a");
    QVERIFY(!list.Sorted());
    // "m" is still in the list, but a new entry makes the old positions void, so lookups give -1
    // until the next Sort. Then "a" takes 0 and "m" moves from 0 to 1.
    QCOMPARE(list.CodeOf("m"), -1);
    list.Sort();
    QCOMPARE(list.CodeOf("m"), 1);
    QCOMPARE(list.CodeOf("A"), 0);
}

void TestImportValues::manyDistinctTextsKeepTheirOrder()
{
    // Numbers written without leading zeros sort as texts: "10" before "9".
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    TTextCodeList list(vx::CaseInsensitiveCollator());
    QStringList texts;
    // Added in descending order, so the list cannot pass by merely keeping the order of adding.
    for (int i = 2000; i >= 0; --i)
        texts << QStringLiteral("K%1").arg(i);
    for (const QString &t : texts)
        list.Add(t.toLower());
    QCOMPARE(list.Count(), 2001);
    list.Sort();
    QStringList expected = texts;
    for (QString &t : expected)
        t = t.toLower();
    // Plain code unit order matches the collation here because the texts hold only a lower case k
    // and digits.
    std::sort(expected.begin(), expected.end());
    QCOMPARE(list.Texts(), expected);
    // Looks up the upper case spelling of a text added in lower case; the order begins k0, k1,
    // k10, so the code is 2.
    QCOMPARE(list.CodeOf("K10"), int(expected.indexOf("k10")));
}

QTEST_GUILESS_MAIN(TestImportValues)
#include "tst_import_values.moc"
