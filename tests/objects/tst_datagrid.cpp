// The data grid of the page "Данные": the single disabled cell without data, the layout with a
// cloud, the values of each mode, the name column in the objects' colours with complementary
// text, and the slider rule for the name column's width.
#include "ObjectsFixture.h"

#include "Vxres.h"
#include "data/DbTestUtil.h"
#include "data/db/Tdm1.h"
#include "data/import/SourceFields.h"
#include "objects/DataTable.h"
#include "objects/GroupsByField.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QHeaderView>
#include <QRadioButton>
#include <QSlider>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

using namespace vxtest;

namespace {

// Pixels of a widget as it shows them.
QImage shown(QWidget *w)
{
    // The widget is painted into a picture of its own, so other windows on the screen do not
    // matter. RGB32 has no transparency, which leaves plain colours to compare.
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// How many pixels of a rectangle have the colour.
int count(const QImage &img, const QRect &r, QRgb colour)
{
    // QRect's bottom and right still belong to the rectangle, hence <= in both loops. The mask
    // drops the alpha byte, so only red, green and blue must match, and they must match exactly.
    // The rectangle has to lie inside the picture.
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += (img.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return n;
}

} // namespace

// Each test that looks at the window builds its own TViewFixture, so a page, mode or slider
// position set in one test or row does not reach the next.
class TestDataGrid : public QObject
{
    Q_OBJECT
private slots:
    void withoutData();
    void layoutAndModes();
    void gridOutOfSightTakesItsRowsWhenShown();
    void numberTexts_data();
    void numberTexts();
    void nameColumnColours_data();
    void nameColumnColours();
    void sliderSetsTheNameColumn_data();
    void sliderSetsTheNameColumn();
    void sourceValueTexts_data();
    void sourceValueTexts();
    void databaseValuesAsRead();

private:
    // Holds the database file of databaseValuesAsRead and is removed, with what is in it, when the
    // test object goes.
    QTemporaryDir dir_;
};

void TestDataGrid::withoutData()
{
    TViewFixture f;
    TForm_VXMain &w = *f.form;
    w.PageControl1->setCurrentWidget(w.TabSheet_Data);
    TViewFixture::settle();
    QVERIFY(!w.StringGrid_Data->isEnabled());
    // DataGridModel counts the header row and the name column, while the model in the view counts
    // only the cells below and beside them. Without data that makes 1 by 1 here and no rows there.
    QCOMPARE(w.DataGridModel->GridColumns(), 1);
    QCOMPARE(w.DataGridModel->GridRows(), 1);
    QCOMPARE(w.StringGrid_Data->model()->rowCount(), 0);
    // The disabled grid takes the window's background for its cells, so it looks like a part of
    // the page and not like an empty table.
    QCOMPARE(w.StringGrid_Data->palette().color(QPalette::Base),
             w.palette().color(QPalette::Inactive, QPalette::Window));
    // A load gives it rows and the cells' colour; freeing the cloud takes them away again.
    f.take(5, 3);
    QVERIFY(w.StringGrid_Data->isEnabled());
    QCOMPARE(w.StringGrid_Data->palette().color(QPalette::Base), w.palette().color(QPalette::Base));
    w.FreeCloud();
    QVERIFY(!w.StringGrid_Data->isEnabled());
    QCOMPARE(w.DataGridModel->GridRows(), 1);
    QCOMPARE(w.StringGrid_Data->model()->rowCount(), 0);
}

// A grid out of sight has no rows in its view while loads come and go (its row header keeps an
// item per row); shown, it has the rows of the cloud of the moment, and shows its cells.
void TestDataGrid::gridOutOfSightTakesItsRowsWhenShown()
{
    TViewFixture f;
    TForm_VXMain &w = *f.form;
    // The fixture opens on another page; the checks below mean something only while the grid is
    // hidden.
    QVERIFY(!w.StringGrid_Data->isVisible());
    f.take(9, 3);
    QCOMPARE(w.StringGrid_Data->verticalHeader()->count(), 0);
    // The data model follows the load at once, 9 objects and the header row, although the view has
    // taken none of it.
    QCOMPARE(w.DataGridModel->GridRows(), 10);
    vx::TXCloud *c = f.take(12, 4);
    // A second load while still hidden: the view must later show these 12 objects and not the 9 of
    // the first.
    QCOMPARE(w.StringGrid_Data->verticalHeader()->count(), 0);
    w.PageControl1->setCurrentWidget(w.TabSheet_Data);
    TViewFixture::settle();
    QVERIFY(w.StringGrid_Data->isVisible());
    QVERIFY(w.StringGrid_Data->model());
    QCOMPARE(w.StringGrid_Data->model()->rowCount(), 12);
    QCOMPARE(w.StringGrid_Data->model()->columnCount(), 4);
    QCOMPARE(w.StringGrid_Data->verticalHeader()->count(), 12);
    // The view's index is (row, column) without headers, CellText takes (column, row) with them.
    // Row 3, column 2 of the view is therefore column 3, row 4 of the grid.
    QCOMPARE(w.StringGrid_Data->model()->index(3, 2).data().toString(),
             w.DataGridModel->CellText(3, 4));
    // selectAll works through the selection model, so 48 selected cells show that it belongs to
    // the rows now in the view.
    QVERIFY(w.StringGrid_Data->selectionModel());
    w.StringGrid_Data->selectAll();
    QCOMPARE(w.StringGrid_Data->selectionModel()->selectedIndexes().size(), 12 * 4);
    // In sight, a load resets the rows of the view at once.
    f.take(5, 3);
    QCOMPARE(w.StringGrid_Data->verticalHeader()->count(), 5);
    // Out of sight again, the next load leaves the view without rows until it is shown.
    w.PageControl1->setCurrentIndex(0);
    // Lets the change of page take effect before the load, which treats a visible grid differently
    // from a hidden one.
    TViewFixture::settle();
    f.take(7, 3);
    QCOMPARE(w.StringGrid_Data->verticalHeader()->count(), 0);
    w.PageControl1->setCurrentWidget(w.TabSheet_Data);
    TViewFixture::settle();
    QCOMPARE(w.StringGrid_Data->verticalHeader()->count(), 7);
    Q_UNUSED(c);
}

void TestDataGrid::layoutAndModes()
{
    TViewFixture f;
    vx::TXCloud *c = f.take(7, 4);
    TForm_VXMain &w = *f.form;
    w.PageControl1->setCurrentWidget(w.TabSheet_Data);
    TViewFixture::settle();
    TDataTableModel &g = *w.DataGridModel;
    // Four parameters and the name column, seven objects and the header row. Object i is therefore
    // in row i + 1 and parameter j in column j + 1, as the checks below count them.
    QCOMPARE(g.GridColumns(), 5);
    QCOMPARE(g.GridRows(), 8);
    QCOMPARE(g.CellText(0, 0), QStringLiteral("Объект"));
    QCOMPARE(g.CellText(0, 3), c->GetPoint(2).Name());
    QCOMPARE(g.CellText(2, 0), QStringLiteral("P2"));
    QCOMPARE(w.StringGrid_Data->verticalHeader()->defaultSectionSize(), 16);
    QCOMPARE(w.StringGrid_Data->horizontalHeader()->defaultSectionSize(), 64);
    QCOMPARE(w.StringGrid_Data->editTriggers(), QAbstractItemView::NoEditTriggers);

    // "Реальные" with a workbook source shows what "Числовые" shows.
    QCOMPARE(w.GridMode(), 0);
    QLocale locale;
    // The expected texts come from NumberText itself, so the loop checks which value stands in
    // which cell; how a number is written is left to numberTexts. The locale must omit group
    // separators as the grid does, or large values would differ.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    for (int r = 1; r <= 7; ++r)
        for (int col = 1; col <= 4; ++col)
            QCOMPARE(g.CellText(col, r),
                     TDataTableModel::NumberText(c->GetValue(r - 1, col - 1), locale));
    // Kept before the click, so that one cell, object 4 and parameter 2, can be compared across
    // the two modes.
    const QString real = g.CellText(3, 5);
    w.GridModeButtons->button(1)->click();
    QCOMPARE(g.CellText(3, 5), real);
    // "Ранжированные": the ranks.
    w.GridModeButtons->button(2)->click();
    for (int r = 1; r <= 7; ++r)
        QCOMPARE(g.CellText(1, r), QString::number(c->GetRank(r - 1, 0)));
    // The same rank asked through the view's model, which shows that the view follows the mode too
    // and not only CellText.
    QCOMPARE(w.StringGrid_Data->model()->index(4, 0).data().toString(),
             QString::number(c->GetRank(4, 0)));
    // While the window sets its controls, a click does not refill.
    w.updatingControls = true;
    w.GridModeButtons->button(1)->click();
    w.updatingControls = false;
    // The click under the flag has left the ranks in place. The same button is clicked once more
    // below with the flag cleared, and that click has to change the mode.
    QCOMPARE(g.ShownMode(), TGridMode::Ranked);
    // A new cloud keeps the chosen mode.
    w.GridModeButtons->button(1)->click();
    f.take(3, 3);
    QCOMPARE(g.ShownMode(), TGridMode::Numeric);
    QCOMPARE(g.GridRows(), 4);
}

void TestDataGrid::numberTexts_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    // 0.1 has no exact float. The nearest one, widened to double, is 0.10000000149011612, and 15
    // significant digits of it are shown.
    QTest::newRow("0.1 in single precision") << 0.1f << "C"
                                             << "0.100000001490116";
    QTest::newRow("the locale's separator") << 0.1f << "ru_RU"
                                            << "0,100000001490116";
    // A float holds each whole number up to 16777216, so no digit is lost; the Russian locale
    // would otherwise put separators between the thousands.
    QTest::newRow("whole number") << 1234567.0f << "ru_RU"
                                  << "1234567";
    QTest::newRow("negative half") << -2.5f << "C"
                                   << "-2.5";
    QTest::newRow("zero") << 0.0f << "C"
                          << "0";
}

void TestDataGrid::numberTexts()
{
    QFETCH(float, value);
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QLocale l(locale);
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    QCOMPARE(TDataTableModel::NumberText(value, l), text);
}

void TestDataGrid::nameColumnColours_data()
{
    QTest::addColumn<vx::TColor>("colour");
    QTest::addColumn<vx::TColor>("text");
    // The complement is taken in each colour byte: 0xFF - 0x80 = 0x7F. Gray is the hard case,
    // since its complement is almost the same gray and the test must tell the two apart.
    QTest::newRow("gray group: dark gray text") << vx::TColor(0x808080) << vx::TColor(0x7F7F7F);
    QTest::newRow("black: white text") << vx::TColor(0x000000) << vx::TColor(0xFFFFFF);
    // The low byte of TColor is red, so 0x0000FF is red, and its complement has full blue and
    // green.
    QTest::newRow("red: aqua text") << vx::TColor(0x0000FF) << vx::TColor(0xFFFF00);
}

void TestDataGrid::nameColumnColours()
{
    QFETCH(vx::TColor, colour);
    QFETCH(vx::TColor, text);
    TViewFixture f;
    vx::TXCloud *c = f.take(6, 3);
    TForm_VXMain &w = *f.form;
    w.PageControl1->setCurrentWidget(w.TabSheet_Data);
    TViewFixture::settle();
    c->GetPoint(1).SetColor(colour);
    // count() wants the exact colour, so pixels blended at the edges of smoothed letters match
    // neither fill nor ink. A long name of wide letters leaves more pixels of pure ink.
    c->GetPoint(1).SetName(QStringLiteral("WWWWWWWW"));
    // Colour and name were changed in the cloud directly, so the table has to be told to paint
    // again.
    w.RepaintDataTable();
    QHeaderView *names = w.StringGrid_Data->verticalHeader();
    const QImage img = shown(names);
    // The names are the view's row header, and its section 1 belongs to object 1, whose colour was
    // set above.
    const QRect cell(0, names->sectionViewportPosition(1), names->width(), names->sectionSize(1));
    const QRgb fill = vx::ToPixel(colour), ink = vx::ToPixel(text);
    // The cell is filled with the object's colour; its name is written in the complement.
    QVERIFY(count(img, cell, fill) > cell.width() * cell.height() / 2);
    QVERIFY(count(img, cell, ink) > 0);
    // The text starts 2 pixels right of and below the cell's corner.
    QCOMPARE(count(img, QRect(cell.left(), cell.top(), 2, cell.height()), ink), 0);
    QCOMPARE(count(img, QRect(cell.left(), cell.top(), cell.width(), 2), ink), 0);
    // The header cell is painted as a header, not in an object's colour.
    QAbstractButton *corner = w.StringGrid_Data->findChild<QAbstractButton *>();
    // The button in the corner between a table view's two headers is a child of the view and has
    // no public accessor, so it is looked up by its type.
    QVERIFY(corner);
    const QImage cornerImg = shown(corner);
    QCOMPARE(count(cornerImg, cornerImg.rect(), fill) < cornerImg.width() * cornerImg.height() / 2,
             true);
}

void TestDataGrid::sliderSetsTheNameColumn_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("width");
    // The rows lie on one straight line: 32 pixels at 0 and 292 at 100, so 2.6 a step. Position 25
    // gives 32 + 65 = 97 and position 50 gives 32 + 130 = 162.
    QTest::newRow("start") << 25 << 97;
    QTest::newRow("left end") << 0 << 32;
    QTest::newRow("right end") << 100 << 292;
    QTest::newRow("half way rounds") << 50 << 162;
}

void TestDataGrid::sliderSetsTheNameColumn()
{
    QFETCH(int, position);
    QFETCH(int, width);
    TViewFixture f;
    TForm_VXMain &w = *f.form;
    // The slider's real place, width and range are checked first, because the call of
    // NameColumnWidth below repeats them as plain numbers.
    QCOMPARE(w.Slider_Grid->geometry().left(), 24);
    QCOMPARE(w.Slider_Grid->width(), 281);
    QCOMPARE(w.Slider_Grid->maximum(), 100);
    QCOMPARE(NameColumnWidth(24, 281, 100, position), width);
    w.Slider_Grid->setValue(position);
    QCOMPARE(w.StringGrid_Data->verticalHeader()->width(), width);
    // A load fills the row header anew and must not bring back another width.
    f.take(4, 3);
    QCOMPARE(w.StringGrid_Data->verticalHeader()->width(), width);
}

void TestDataGrid::sourceValueTexts_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("null");
    QTest::addColumn<QString>("text");
    const int integer = int(vx::TFieldKind::Integer), date = int(vx::TFieldKind::DateTime),
              decimal = int(vx::TFieldKind::Decimal), real = int(vx::TFieldKind::Float);
    QTest::newRow("integer") << integer << -42.0 << false << "-42";
    // This is 2 to the power 40, plus 1: too large for 32 bits and not exact as a float, but exact
    // as a double.
    QTest::newRow("large integer, whole") << integer << 1099511627777.0 << false << "1099511627777";
    QTest::newRow("null") << integer << 0.0 << true << "<null>";
    QTest::newRow("money 12.5 with two decimals") << decimal << 12.5 << false << "12,50";
    // The double is exactly 1234567.125, so this row also fixes that a half in the third decimal
    // is rounded up.
    QTest::newRow("no group separators") << real << 1234567.125 << false << "1234567,13";
    // Dates are days counted from 30.12.1899, with the time as a fraction of the day: 0.75 is
    // 18:00. A whole number shows the date alone, and a value of day 0 the time alone.
    QTest::newRow("date alone") << date << 38000.0 << false << "14.01.2004";
    QTest::newRow("date and time") << date << 38000.75 << false << "14.01.2004 18:00:00";
    QTest::newRow("time alone below 1") << date << 0.5 << false << "12:00:00";
    QTest::newRow("midnight of day 0 is a time") << date << 0.0 << false << "00:00:00";
    // The fraction counts forward from midnight even when the number is negative: day -1 is
    // 29.12.1899, and 0.25 of a day is 06:00.
    QTest::newRow("before 1899 keeps its date") << date << -1.25 << false << "29.12.1899 06:00:00";
    QTest::newRow("null date") << date << 0.0 << true << "<null>";
}

void TestDataGrid::sourceValueTexts()
{
    QFETCH(int, kind);
    QFETCH(double, value);
    QFETCH(bool, null);
    QFETCH(QString, text);
    vx::TTableColumn col;
    col.kind = vx::TFieldKind(kind);
    // The value under test is in row 1 behind a filler of 7, so reading the wrong row would be
    // noticed. A null flag of 1 wins over the number stored beside it.
    col.sourceValues = {7.0, value};
    col.nulls = {0, std::uint8_t(null ? 1 : 0)};
    QLocale ru(QLocale::Russian, QLocale::Russia);
    ru.setNumberOptions(QLocale::OmitGroupSeparator);
    QCOMPARE(SourceValueText(col, 1, ru), text);
}

void TestDataGrid::databaseValuesAsRead()
{
    // A database load keeps its values as read: "Реальные" shows them, "Числовые" the cloud's.
    QVERIFY(dir_.isValid());
    const QString db = dir_.filePath(QStringLiteral("grid.fdb"));
    createDatabase(db, QStringLiteral("UTF8"),
                   {QStringLiteral("create table T (NAME varchar(20), I integer, "
                                   "M numeric(18,2), D timestamp, S varchar(10))"),
                    QStringLiteral("insert into T values ('r1', 5, 12.5, '2004-01-14', 'beta')"),
                    QStringLiteral("insert into T values ('r2', null, 0.1, "
                                   "'2004-01-14 18:00:00', null)"),
                    QStringLiteral("insert into T values ('r3', 16777217, null, null, 'alpha')")});
    // The default locale holds for the whole process; the decimal commas and the order of day and
    // month expected below depend on it.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    TViewFixture f;
    TForm_VXMain &w = *f.form;
    QVERIFY(dm1);
    bool reconnect = true;
    QVERIFY(dm1->Connect(db, QStringLiteral("SYSDBA"), reconnect, QString(), QStringLiteral("UTF8"),
                         QStringLiteral("test")));
    // The order by NAME ties object 0 to r1, 1 to r2 and 2 to r3, which the checks below rely on.
    dm1->IBQ_Data.SetSQL(QStringLiteral("select NAME, I, M, D, S from T order by NAME"));
    QVERIFY(vx::ListDatabaseFields(*dm1, w.fieldKinds, nullptr, nullptr));
    w.DataSourceSpec.SourceMode = 1;
    // Field 0 is NAME, whose texts name the objects. The analysed fields 1 to 4 are I, M, D and S,
    // in the order of the select list.
    w.DataSourceSpec.MainFieldIndex = 0;
    w.analysisFields.Clear();
    for (int field : {1, 2, 3, 4})
        w.analysisFields.Add(new int(field));
    QCOMPARE(w.LoadData(true), 0);
    QVERIFY(w.cloud);
    const TDataTableModel &g = *w.DataGridModel;
    QCOMPARE(g.ShownMode(), TGridMode::Real);
    const QStringList rows[] = {
        {QStringLiteral("r1"), QStringLiteral("5"), QStringLiteral("12,50"),
         QStringLiteral("14.01.2004"), QStringLiteral("beta")},
        {QStringLiteral("r2"), QStringLiteral("<null>"), QStringLiteral("0,10"),
         QStringLiteral("14.01.2004 18:00:00"), QStringLiteral("<null>")},
        {QStringLiteral("r3"), QStringLiteral("16777217"), QStringLiteral("<null>"),
         QStringLiteral("<null>"), QStringLiteral("alpha")},
    };
    // Row 0 of the grid is the header, hence r + 1; column 0 is the name, so the columns follow
    // the select list.
    for (int r = 0; r < 3; ++r)
        for (int col = 0; col < 5; ++col)
            QCOMPARE(g.CellText(col, r + 1), rows[r][col]);
    // "Числовые": the cloud's numbers (16777217 is no single-precision number).
    w.GridModeButtons->button(1)->click();
    // 16777217 lies halfway between two floats and is rounded to the even one, 16777216. The mode
    // before showed it exactly, as the source values are kept apart from the cloud's.
    QCOMPARE(g.CellText(1, 3), QStringLiteral("16777216"));
    QCOMPARE(g.CellText(2, 2), QStringLiteral("0,100000001490116"));
    // Groups by the text field: one per text, named after it; the NULL stays ungrouped.
    f.ui.dialogHandler = [](QDialog *d) {
        // The chooser counts the analysed fields from 0, so 3 is S. Any other dialog is accepted
        // as it stands.
        if (auto *chooser = qobject_cast<TGroupFieldChooser *>(d))
            chooser->ComboBox_Field->setCurrentIndex(3);
        return int(QDialog::Accepted);
    };
    w.AGroupsByFieldExecute();
    // The groups follow the order of the texts, not of the objects: r1 has beta but belongs to the
    // second group. The null of r2 makes no group, and -1 marks an object without one.
    QCOMPARE(w.cloud->Groups.Count(), 2);
    QCOMPARE(w.cloud->Groups.Get(0)->Name, QStringLiteral("alpha"));
    QCOMPARE(w.cloud->Groups.Get(1)->Name, QStringLiteral("beta"));
    QCOMPARE(w.cloud->GetPoint(0).GroupId(), w.cloud->Groups.Get(1)->Id);
    QCOMPARE(w.cloud->GetPoint(1).GroupId(), std::int16_t(-1));
    QCOMPARE(w.cloud->GetPoint(2).GroupId(), w.cloud->Groups.Get(0)->Id);
    // By the integers: the NULL stays ungrouped too.
    f.ui.dialogHandler = [](QDialog *d) {
        if (auto *chooser = qobject_cast<TGroupFieldChooser *>(d))
            chooser->ComboBox_Field->setCurrentIndex(0);
        return int(QDialog::Accepted);
    };
    // Unlike the first run, this one starts with groups in the cloud, so a Yes is laid ready for a
    // question.
    f.ui.answers = {vx::Answer::Yes};
    w.AGroupsByFieldExecute();
    // The integers 5 and 16777217 give two groups. The count stays at 2 because the groups by text
    // are replaced; added to them it would be 4.
    QCOMPARE(w.cloud->Groups.Count(), 2);
    QCOMPARE(w.cloud->GetPoint(1).GroupId(), std::int16_t(-1));
    // Freeing the cloud forgets the values.
    w.GridModeButtons->button(0)->click();
    // Freed while the grid is back in the mode that reads the source values, so they are dropped
    // with the grid still set to show them.
    w.FreeCloud();
    QVERIFY(!w.sourceValues);
    // Ends the connection before the temporary folder with the database file is removed.
    dm1->IBDatabase1.Close();
    QLocale::setDefault(QLocale::c());
}

QTEST_MAIN(TestDataGrid)
#include "tst_datagrid.moc"
