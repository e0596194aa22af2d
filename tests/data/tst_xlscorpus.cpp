// Replays the fuzz corpus and every crash the fuzzer found through the reader as the program
// builds it: none may crash, hang or touch memory out of bounds (the sanitizer build checks the
// latter), and every message comes from the spreadsheet wrapper with its title.
#include "XlsExercise.h"
#include "support/TestUi.h"

#include <QDir>
#include <QtTest>

class TestXlsCorpus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        vx::installMessageRouting();
        vxtest::useReaderOfEnvironment();
    }
    void replay_data();
    void replay();
};

void TestXlsCorpus::replay_data()
{
    QTest::addColumn<QString>("path");
    const QString root = qEnvironmentVariable("VX_SOURCE_DIR") + QStringLiteral("/tests/data/");
    int files = 0;
    for (const char *folder : {"xls-corpus", "xls-crashes"}) {
        const QDir dir(root + QLatin1String(folder));
        for (const QFileInfo &fi : dir.entryInfoList(QDir::Files, QDir::Name)) {
            QTest::newRow(qPrintable(QLatin1String(folder) + '/' + fi.fileName())) << fi.filePath();
            ++files;
        }
    }
    QVERIFY2(files > 0, "no corpus files found");
}

void TestXlsCorpus::replay()
{
    QFETCH(QString, path);
    vxtest::TTestUi ui;
    const long filled = vxtest::exerciseWorkbook(path);
    QVERIFY(filled >= 0);
    for (const vxtest::Shown &m : ui.messages)
        QCOMPARE(m.title, QStringLiteral("VX - Ошибка при работе с Excel-сервером"));
}

QTEST_MAIN(TestXlsCorpus)
#include "tst_xlscorpus.moc"
