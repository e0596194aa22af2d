// The picture options: the dialog on its own copy of the options (colours, size, defaults, OK
// and Cancel), and the command that applies them to the picture, the glyph, the objects without
// a group and the project's modified mark.
#include "support/TestUi.h"
#include "support/WindowCloud.h"

#include "app/TForm_VXMain.h"
#include "dialogs/TForm_VXOptions.h"
#include "view/PictureView.h"

#include "engine/XCloud.h"
#include "engine/XImage.h"

#include <QAction>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>

using vxtest::TTestUi;

namespace {

// A dialog handler that acts on the options dialog, then presses a button.
std::function<int(QDialog *)> onOptions(std::function<void(TForm_VXOptions &)> act)
{
    return [act](QDialog *d) {
        auto *dlg = qobject_cast<TForm_VXOptions *>(d);
        if (!dlg)
            return int(QDialog::Rejected);
        act(*dlg);
        return dlg->result();
    };
}

// Colours of the corner pixel of an image (the background where no point is).
vx::TColor corner(const vx::TXImage &image)
{
    return vx::FromPixel(image.Bitmap().pixel(0, 0));
}

} // namespace

class TestPicOptions : public QObject
{
    Q_OBJECT
private slots:
    void layout()
    {
        TForm_VXOptions d;
        QCOMPARE(d.windowTitle(), QStringLiteral("Изменение настроек изображения"));
        QCOMPARE(d.property("helpContext").toInt(), 32);
        QVERIFY(d.windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(!(d.windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(d.GroupBox_ColBG->title(), QStringLiteral("Цвет фона"));
        QCOMPARE(d.GroupBox_ColDef->title(), QStringLiteral("Цвет точек"));
        QCOMPARE(d.GroupBox_Size->title(), QStringLiteral("Размер точек"));
        QCOMPARE(d.Button_ColBG->text(), QStringLiteral("Изменить..."));
        QCOMPARE(d.Button_ColDef->text(), QStringLiteral("Изменить..."));
        QCOMPARE(d.SpinEdit_Size->minimum(), 0);
        QCOMPARE(d.SpinEdit_Size->maximum(), 10);
        QCOMPARE(d.SpinEdit_Size->findChild<QLineEdit *>()->maxLength(), 2);
        const std::tuple<QPushButton *, const char *, const char *> buttons[] = {
            {d.Button_Default, "По умолчанию", "Установка принятых по умолчанию настроек"},
            {d.Button_OK, "OK", "Сохранить изменения"},
            {d.Button_Cancel, "Отмена", "Отказ от изменений"}};
        for (const auto &[b, caption, hint] : buttons) {
            QCOMPARE(b->text(), QString::fromUtf8(caption));
            QCOMPARE(b->toolTip(), QString::fromUtf8(hint));
        }
        // The dialog's own copy starts black, white and 2.
        QCOMPARE(d.ColBG, vx::TColor(0x000000));
        QCOMPARE(d.ColDef, vx::TColor(0xFFFFFF));
        QCOMPARE(d.PointSize, 2);
        // Esc closes with Cancel.
        d.show();
        // Its fixed border leaves the whole caption room in a title bar beside its buttons.
        QFont bold = d.font();
        bold.setBold(true);
        QVERIFY2(d.width() >= QFontMetrics(bold).horizontalAdvance(d.windowTitle()) + 100,
                 qPrintable(QString::number(d.width())));
        QTest::keyClick(&d, Qt::Key_Escape);
        QCOMPARE(d.result(), int(QDialog::Rejected));
    }

    void dialogFlow()
    {
        TTestUi ui;
        TForm_VXOptions d;
        d.SetOptions(0x00112233, 0x00445566, 7);
        d.FormShow();
        QCOMPARE(TForm_VXOptions::SwatchColor(d.Image_ColBG), vx::TColor(0x00112233));
        QCOMPARE(d.Image_ColBG->pixmap().toImage().pixelColor(3, 3), QColor(0x33, 0x22, 0x11));
        QCOMPARE(d.SpinEdit_Size->value(), 7);
        // A cancelled colour dialog changes nothing; a chosen colour fills the swatch.
        d.Button_ColDef->click();
        QCOMPARE(d.ColDef, vx::TColor(0x00445566));
        ui.colors = {QColor(255, 0, 0)};
        d.Button_ColDef->click();
        QCOMPARE(d.ColDef, vx::TColor(0x000000FF));
        QCOMPARE(TForm_VXOptions::SwatchColor(d.Image_ColDef), vx::TColor(0x000000FF));
        // A double-click on a swatch changes it too.
        ui.colors = {QColor(0, 0, 255)};
        QTest::mouseDClick(d.Image_ColBG, Qt::LeftButton);
        QCOMPARE(TForm_VXOptions::SwatchColor(d.Image_ColBG), vx::TColor(0x00FF0000));
        // Defaults: the swatches and the size, the dialog stays open.
        d.show();
        d.Button_Default->click();
        QVERIFY(d.isVisible());
        QCOMPARE(TForm_VXOptions::SwatchColor(d.Image_ColBG), vx::TColor(0x000000));
        QCOMPARE(TForm_VXOptions::SwatchColor(d.Image_ColDef), vx::TColor(0xFFFFFF));
        QCOMPARE(d.SpinEdit_Size->value(), 2);
        // OK takes the swatches and the spin field (a size typed, not yet stepped).
        d.SpinEdit_Size->findChild<QLineEdit *>()->setText(QStringLiteral("0"));
        d.Button_OK->click();
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(d.PointSize, 0);
        QCOMPARE(d.ColBG, vx::TColor(0x000000));
        QCOMPARE(d.ColDef, vx::TColor(0xFFFFFF));
    }

    // OK applies: objects without a group take the point colour, group members keep theirs, the
    // picture is drawn on the new background, the settings hold the options, the project is
    // marked modified and the rotation goes on after the dialog.
    void appliedToCloud()
    {
        TTestUi ui;
        TForm_VXMain w;
        w.show();
        vxtest::LoadTestCloud(w, 40, 4);
        vx::TXCloud &c = *w.cloud;
        auto *g = new vx::TXGroup;
        g->Color = 0x0000FF00;
        c.Groups.Add(g);
        c.GetPoint(3).SetGroupId(g->Id);
        c.GetPoint(3).SetColor(g->Color);
        w.ASaveProj->setEnabled(false);
        w.AGoStop->trigger();
        bool pausedDuringDialog = false;
        ui.dialogHandler = onOptions([&](TForm_VXOptions &d) {
            pausedDuringDialog = !w.Timer1->isActive();
            QCOMPARE(d.ColBG, w.AppConfig.Col_bg);
            QCOMPARE(d.PointSize, w.AppConfig.PointSize);
            ui.colors = {QColor(0, 0, 128), QColor(0, 255, 0)};
            d.Button_ColBG->click();
            d.Button_ColDef->click(); // the group's own colour
            d.SpinEdit_Size->setValue(0);
            d.Button_OK->click();
        });
        w.APicOptions->trigger();
        QVERIFY(pausedDuringDialog);
        QVERIFY(w.Timer1->isActive());
        QCOMPARE(w.AppConfig.Col_bg, vx::TColor(0x00800000));
        QCOMPARE(w.AppConfig.Col_def, vx::TColor(0x0000FF00));
        QCOMPARE(w.AppConfig.PointSize, 0);
        QCOMPARE(c.PointSize, 0);
        QCOMPARE(c.BackColor, vx::TColor(0x00800000));
        QCOMPARE(corner(*w.pictureImage), vx::TColor(0x00800000));
        QCOMPARE(corner(*w.axisImage), vx::TColor(0x00800000));
        for (int i = 0; i < c.PointCount; ++i)
            QCOMPARE(c.GetPoint(i).Color(), vx::TColor(0x0000FF00));
        QCOMPARE(c.GetPoint(3).GroupId(), g->Id);
        QVERIFY(w.ASaveProj->isEnabled());

        // Another colour: the group member keeps the group's colour.
        ui.dialogHandler = onOptions([&](TForm_VXOptions &d) {
            ui.colors = {QColor(255, 255, 0)};
            d.Button_ColDef->click();
            d.Button_OK->click();
        });
        w.APicOptions->trigger();
        QCOMPARE(c.GetPoint(3).Color(), vx::TColor(0x0000FF00));
        QCOMPARE(c.GetPoint(4).Color(), vx::TColor(0x0000FFFF));

        // OK without changes still marks the project modified.
        w.ASaveProj->setEnabled(false);
        ui.dialogHandler = onOptions([](TForm_VXOptions &d) { d.Button_OK->click(); });
        w.APicOptions->trigger();
        QVERIFY(w.ASaveProj->isEnabled());

        // "По умолчанию" then Cancel keeps every option.
        w.ASaveProj->setEnabled(false);
        ui.dialogHandler = onOptions([](TForm_VXOptions &d) {
            d.Button_Default->click();
            d.Button_Cancel->click();
        });
        w.APicOptions->trigger();
        QCOMPARE(w.AppConfig.Col_bg, vx::TColor(0x00800000));
        QCOMPARE(w.AppConfig.PointSize, 0);
        QVERIFY(!w.ASaveProj->isEnabled());
        QVERIFY(w.Timer1->isActive());
    }

    // Without data OK paints the empty picture and the glyph in the new background, the glyph's
    // pen in the point colour.
    void withoutData()
    {
        TTestUi ui;
        TForm_VXMain w;
        w.show();
        QTRY_VERIFY(w.pictureImage->Width() > 0);
        ui.dialogHandler = onOptions([&](TForm_VXOptions &d) {
            ui.colors = {QColor(10, 20, 30), QColor(200, 100, 50)};
            d.Button_ColBG->click();
            d.Button_ColDef->click();
            d.Button_OK->click();
        });
        w.APicOptions->trigger();
        QCOMPARE(corner(*w.pictureImage), vx::TColor(0x001E140A));
        QCOMPARE(corner(*w.axisImage), vx::TColor(0x001E140A));
        QCOMPARE(w.axisImage->PenColor(), vx::TColor(0x003264C8));
        QVERIFY(!w.ASaveProj->isEnabled()); // nothing to save without a cloud
        // A cloud loaded now is drawn in these options.
        vxtest::LoadTestCloud(w, 10, 3);
        QCOMPARE(w.cloud->BackColor, vx::TColor(0x001E140A));
        QCOMPARE(w.cloud->PointColor, vx::TColor(0x003264C8));
    }
};

QTEST_MAIN(TestPicOptions)
#include "tst_picoptions.moc"
