/*
 * Checks message and question boxes at two levels. The free functions in vx are called with a
 * recording TTestUi in place, which shows the titles, kinds and answers that pass through them.
 * The TQtUiService is called directly and opens real modal boxes. As such a call returns only when
 * its box closes, those tests start a timer beforehand, which inspects and closes the box from
 * inside its event loop.
 */
#include "support/TestUi.h"

#include "Vxres.h"
#include "app/UiService.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

class TestUiService : public QObject
{
    Q_OBJECT
private slots:
    void boxesTakeDefaultTitles_data();
    void boxesTakeDefaultTitles();
    void engineMessagesReachTheService();
    void questionsGetPrefixedTitles();
    void qtQuestionShowsTheIconAsked_data();
    void qtQuestionShowsTheIconAsked();
    void qtBoxesSpeakRussian();
    void qtBoxesAreWideEnoughForTheirTitles_data();
    void qtBoxesAreWideEnoughForTheirTitles();
};

void TestUiService::boxesTakeDefaultTitles_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("kind");
    // The first column is the index into the function table of the test, so rows and table must
    // keep the same order.
    QTest::newRow("info") << 0 << Vxres::MainMessageTitle << int(vx::MsgKind::Info);
    QTest::newRow("warning") << 1 << Vxres::WarningMessageTitle << int(vx::MsgKind::Warning);
    QTest::newRow("error") << 2 << Vxres::ErrorMessageTitle << int(vx::MsgKind::Error);
    QTest::newRow("stop") << 3 << Vxres::ErrorMessageTitle << int(vx::MsgKind::Stop);
}

void TestUiService::boxesTakeDefaultTitles()
{
    QFETCH(int, which);
    QFETCH(QString, title);
    QFETCH(int, kind);
    vxtest::TTestUi ui;
    void (*fns[])(const QString &, const QString &) = {vx::InfoBox, vx::WarningBox, vx::ErrorBox,
                                                       vx::StopBox};
    // Called twice: without a title the default of the kind is used, with one the given title is
    // kept as it is, without a prefix.
    fns[which](QStringLiteral("текст"), QString());
    fns[which](QStringLiteral("другой"), QStringLiteral("Свой"));
    QCOMPARE(ui.messages.size(), 2);
    QCOMPARE(ui.messages[0].title, title);
    QCOMPARE(int(ui.messages[0].kind), kind);
    QCOMPARE(ui.messages[1].title, QStringLiteral("Свой"));
}

void TestUiService::engineMessagesReachTheService()
{
    vxtest::TTestUi ui;
    vx::installMessageRouting();
    // The title "x" is given on purpose: an engine message always gets the fixed engine title, and
    // the caller's is dropped.
    vx::showMessage(vx::MsgKind::Engine, QStringLiteral("Недопустимый индекс"),
                    QStringLiteral("x"));
    QCOMPARE(ui.messages.size(), 1);
    QCOMPARE(ui.messages[0].title, Vxres::VXDeviceErrorTitle);
    QCOMPARE(ui.messages[0].text, QStringLiteral("Недопустимый индекс"));
    // The function is global to the program, so it is taken off before the next test.
    vx::setMessageFunction(nullptr);
}

void TestUiService::questionsGetPrefixedTitles()
{
    vxtest::TTestUi ui;
    // Two answers are prepared, in the order of the questions. The third question has none left
    // and comes back as No.
    ui.answers = {vx::Answer::Yes, vx::Answer::Cancel};
    QCOMPARE(vx::YesNoBox(QStringLiteral("Выйти?"), QStringLiteral("Завершение работы")),
             vx::Answer::Yes);
    QCOMPARE(vx::YesNoCancelBox(QStringLiteral("Сохранить?"), QStringLiteral("Проект")),
             vx::Answer::Cancel);
    // Questions always get "VX - " in front of the caller's title, unlike the message boxes, which
    // keep a given title unchanged.
    QCOMPARE(ui.questions[0].title, QStringLiteral("VX - Завершение работы"));
    QCOMPARE(int(ui.questions[1].buttons), int(vx::Buttons::YesNoCancel));
    QCOMPARE(vx::OkCancelBox(QStringLiteral("?"), QStringLiteral("t")), vx::Answer::No);
}

void TestUiService::qtQuestionShowsTheIconAsked_data()
{
    QTest::addColumn<bool>("warning");
    QTest::addColumn<int>("shown");
    QTest::newRow("default") << false << int(QMessageBox::Question);
    QTest::newRow("warning") << true << int(QMessageBox::Warning);
}

// The Qt service's question box: the icon asked (the question icon by default), the buttons,
// the title as given, and the answer of the button pressed.
void TestUiService::qtQuestionShowsTheIconAsked()
{
    QFETCH(bool, warning);
    QFETCH(int, shown);
    vx::TQtUiService qt;
    // No icon has the value -1, so the comparison fails if the box was never found.
    int icon = -1;
    QString title;
    // Must be set before question() is called, since that call blocks. The zero delay lets it run
    // as soon as the box handles events.
    QTimer::singleShot(0, [&] {
        auto *mb = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!mb)
            return;
        icon = int(mb->icon());
        title = mb->windowTitle();
        // Closes the box as a user would, so that the answer comes from the button and not from a
        // forced close.
        mb->button(QMessageBox::Cancel)->click();
    });
    // Closes the box anyway should the check above not find it.
    QTimer::singleShot(3000, [] {
        if (QWidget *w = QApplication::activeModalWidget())
            w->close();
    });
    const vx::Answer a =
        warning ? qt.question(vx::Buttons::OkCancel, QStringLiteral("Дальше?"), Vxres::Error,
                              vx::QuestionIcon::Warning)
                : qt.question(vx::Buttons::OkCancel, QStringLiteral("Дальше?"), Vxres::Error);
    QCOMPARE(icon, shown);
    // The Qt service shows the title unchanged; the prefix is added earlier, by the functions in
    // vx.
    QCOMPARE(title, Vxres::Error);
    QCOMPARE(a, vx::Answer::Cancel);
}

// With Qt's own Russian texts loaded, the standard buttons of the boxes read in Russian.
void TestUiService::qtBoxesSpeakRussian()
{
    QVERIFY(vx::InstallQtTranslations());
    // The box is never shown: the texts of its standard buttons are set when it is created, so the
    // translation must be loaded first.
    QMessageBox mb(QMessageBox::Question, QStringLiteral("t"), QStringLiteral("?"),
                   QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // Takes out the "&" that marks the shortcut letter, as the translation may contain one.
    QCOMPARE(mb.button(QMessageBox::Yes)->text().remove(QLatin1Char('&')), QStringLiteral("Да"));
    QCOMPARE(mb.button(QMessageBox::No)->text().remove(QLatin1Char('&')), QStringLiteral("Нет"));
    QCOMPARE(mb.button(QMessageBox::Cancel)->text().remove(QLatin1Char('&')),
             QStringLiteral("Отмена"));
}

void TestUiService::qtBoxesAreWideEnoughForTheirTitles_data()
{
    QTest::addColumn<bool>("question");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    // The texts are shorter than or close to their titles, so a box sized by its text alone could
    // be too narrow.
    QTest::newRow("warning") << false << Vxres::WarningMessageTitle
                             << QStringLiteral("Неверный формат файла");
    QTest::newRow("spreadsheet error") << false << QStringLiteral("VX - Ошибка при работе с Excel-сервером")
                                       << QStringLiteral("Ошибка при открытии книги");
    QTest::newRow("question") << true << QStringLiteral("VX - Требуется подтверждение")
                              << QStringLiteral("Удалить?");
}

// The boxes of the Qt service are at least as wide as their titles need in the title bar, so
// that a window manager does not cut a long title over a short text.
void TestUiService::qtBoxesAreWideEnoughForTheirTitles()
{
    QFETCH(bool, question);
    QFETCH(QString, title);
    QFETCH(QString, text);
    vx::TQtUiService qt;
    // With -1 against 0 the final check fails when the box was not found, instead of passing on
    // untouched values.
    int width = -1;
    int need = 0;
    QTimer::singleShot(0, [&] {
        auto *mb = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!mb)
            return;
        width = mb->width();
        // Both widths are taken from the open box, after the service has set its size.
        need = vx::BoxWidthForTitle(*mb, mb->windowTitle());
        // Closes the box whatever buttons it has, so one timer serves both messages and questions.
        mb->done(0);
    });
    QTimer::singleShot(3000, [] {
        if (QWidget *w = QApplication::activeModalWidget())
            w->close();
    });
    if (question)
        qt.question(vx::Buttons::YesNo, text, title);
    else
        qt.message(vx::MsgKind::Warning, text, title);
    QVERIFY2(width >= need, qPrintable(QStringLiteral("%1 < %2").arg(width).arg(need)));
    // Keeps the comparison meaningful: a needed width near 0 would let any box pass.
    QVERIFY(need > 120);
}

QTEST_MAIN(TestUiService)
#include "tst_uiservice.moc"
