/*
 * Builds a dialog over two colours and a point size, held twice: in the public fields and in the
 * widgets. FormShow copies fields to widgets and Button_OKClick copies widgets back to fields
 * before accepting. A picked colour is written to both sides at once, while a changed size stays
 * in the spin field until OK. Each swatch carries its colour number as a dynamic property, which
 * is what gets read back, not its pixels.
 */
#include "dialogs/TForm_VXOptions.h"

#include "app/UiService.h"

#include <QEvent>
#include <QFontMetrics>
#include <QShowEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Red sits in the lowest byte: 0x336699 gives red 0x99, green 0x66, blue 0x33.
QColor toQColor(vx::TColor c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// The inverse of toQColor. Alpha is dropped, so the top byte stays 0; each channel is widened to
// TColor before it is shifted.
vx::TColor fromQColor(const QColor &c)
{
    return vx::TColor(c.red()) | (vx::TColor(c.green()) << 8) | (vx::TColor(c.blue()) << 16);
}

// fillSwatch writes this property and SwatchColor reads it; both must use the same name.
const char *const swatchColorProperty = "vxSwatchColor";

// Room a title bar takes beside the caption: the window icon and three buttons.
constexpr int TitleBarButtonsRoom = 120;

} // namespace

TForm_VXOptions::TForm_VXOptions(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form_VXOptions"));
    setWindowTitle(QStringLiteral("Изменение настроек изображения"));
    // A fixed dialog border with the system menu and a minimise button.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setProperty("helpContext", HelpTopic);

    // The swatch and button come in as references to pointers, so the lambda fills the member
    // variables themselves. Their object names are set after each call, since only the box's name
    // is passed in.
    auto colourGroup = [this](const QString &title, const QString &name, QLabel *&swatch,
                              QPushButton *&button) {
        auto *box = new QGroupBox(title, this);
        box->setObjectName(name);
        auto *row = new QHBoxLayout(box);
        swatch = new QLabel(box);
        // fillSwatch makes its pixmap as large as the label, so the size has to be fixed before
        // the first fill.
        swatch->setFixedSize(64, 24);
        swatch->setFrameShape(QFrame::Box);
        // A QLabel has no double-click signal; the event filter catches the event instead.
        swatch->installEventFilter(this);
        button = new QPushButton(QStringLiteral("Изменить..."), box);
        row->addWidget(swatch);
        row->addStretch();
        row->addWidget(button);
        return box;
    };
    GroupBox_ColBG = colourGroup(QStringLiteral("Цвет фона"), QStringLiteral("GroupBox_ColBG"),
                                 Image_ColBG, Button_ColBG);
    Image_ColBG->setObjectName(QStringLiteral("Image_ColBG"));
    Button_ColBG->setObjectName(QStringLiteral("Button_ColBG"));
    GroupBox_ColDef = colourGroup(QStringLiteral("Цвет точек"), QStringLiteral("GroupBox_ColDef"),
                                  Image_ColDef, Button_ColDef);
    Image_ColDef->setObjectName(QStringLiteral("Image_ColDef"));
    Button_ColDef->setObjectName(QStringLiteral("Button_ColDef"));

    GroupBox_Size = new QGroupBox(QStringLiteral("Размер точек"), this);
    GroupBox_Size->setObjectName(QStringLiteral("GroupBox_Size"));
    auto *sizeRow = new QHBoxLayout(GroupBox_Size);
    SpinEdit_Size = new QSpinBox(GroupBox_Size);
    SpinEdit_Size->setObjectName(QStringLiteral("SpinEdit_Size"));
    // QSpinBox clamps to this range: a PointSize of 15 is shown as 10, and OK then stores 10. Two
    // typed characters are enough for the largest value.
    SpinEdit_Size->setRange(0, 10);
    if (auto *edit = SpinEdit_Size->findChild<QLineEdit *>())
        edit->setMaxLength(2);
    sizeRow->addWidget(SpinEdit_Size);
    sizeRow->addStretch();

    auto button = [this](const QString &caption, const QString &hint, const QString &name) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setToolTip(hint);
        // Otherwise a focused button would become the one Enter presses; Enter is meant for OK,
        // made the default below.
        b->setAutoDefault(false);
        return b;
    };
    Button_Default = button(QStringLiteral("По умолчанию"),
                            QStringLiteral("Установка принятых по умолчанию настроек"),
                            QStringLiteral("Button_Default"));
    Button_OK = button(QStringLiteral("OK"), QStringLiteral("Сохранить изменения"),
                       QStringLiteral("Button_OK"));
    Button_OK->setDefault(true);
    Button_Cancel = button(QStringLiteral("Отмена"), QStringLiteral("Отказ от изменений"),
                           QStringLiteral("Button_Cancel"));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Button_Default);
    buttons->addStretch();
    buttons->addWidget(Button_OK);
    buttons->addWidget(Button_Cancel);
    auto *top = new QVBoxLayout(this);
    top->addWidget(GroupBox_ColBG);
    top->addWidget(GroupBox_ColDef);
    top->addWidget(GroupBox_Size);
    top->addLayout(buttons);
    // The fixed border cannot be widened by the user: the dialog is wide enough for its whole
    // caption (window managers draw it bold) beside the title bar's buttons.
    QFont captionFont = font();
    captionFont.setBold(true);
    // The layout adds its margins around the spacer, so they are taken off here. A 300 pixel
    // caption with margins of 11 gives 300 + 120 - 22 = 398, and the dialog is at least 420 wide.
    const QMargins m = top->contentsMargins();
    const int captionWidth = QFontMetrics(captionFont).horizontalAdvance(windowTitle()) +
                             TitleBarButtonsRoom - m.left() - m.right();
    // Has no height; it only sets a lower bound for the width, which SetFixedSize below turns into
    // the dialog's size when the groups are narrower.
    top->addSpacerItem(new QSpacerItem(captionWidth, 0, QSizePolicy::Fixed, QSizePolicy::Fixed));
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    connect(Button_ColBG, &QPushButton::clicked, this, &TForm_VXOptions::Button_ColBGClick);
    connect(Button_ColDef, &QPushButton::clicked, this, &TForm_VXOptions::Button_ColDefClick);
    connect(Button_Default, &QPushButton::clicked, this, &TForm_VXOptions::Button_DefaultClick);
    connect(Button_OK, &QPushButton::clicked, this, &TForm_VXOptions::Button_OKClick);
    // Cancel (and Esc) closes with Cancel; the caller keeps its options.
    connect(Button_Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Changes the fields only. FormShow must run before OK, because OK overwrites the fields with what
// the widgets hold.
void TForm_VXOptions::SetOptions(vx::TColor back, vx::TColor point, int size)
{
    ColBG = back;
    ColDef = point;
    PointSize = size;
}

// The picture and the property are set together, so the colour seen and the colour read back
// cannot differ.
void TForm_VXOptions::fillSwatch(QLabel *swatch, vx::TColor color)
{
    QPixmap pm(swatch->size());
    pm.fill(toQColor(color));
    swatch->setPixmap(pm);
    swatch->setProperty(swatchColorProperty, qulonglong(color));
}

// A swatch that was never filled has no such property and reads as 0, which is black.
vx::TColor TForm_VXOptions::SwatchColor(const QLabel *swatch)
{
    return vx::TColor(swatch->property(swatchColorProperty).toULongLong());
}

// Overwrites the widgets, so a size typed but not yet taken over by OK is lost.
void TForm_VXOptions::FormShow()
{
    fillSwatch(Image_ColBG, ColBG);
    fillSwatch(Image_ColDef, ColDef);
    SpinEdit_Size->setValue(PointSize);
}

void TForm_VXOptions::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example on restoring a minimised
    // window. Refilling then would throw away a size the user has already changed.
    if (!event->spontaneous())
        FormShow();
}

// A double click on a swatch does the same as the button beside it and goes no further; everything
// else is passed on to QDialog.
bool TForm_VXOptions::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == Image_ColBG) {
            Button_ColBGClick();
            return true;
        }
        if (watched == Image_ColDef) {
            Button_ColDefClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TForm_VXOptions::chooseColor(QLabel *swatch, vx::TColor &copy)
{
    const QColor chosen = vx::ui().chooseColor(this, toQColor(SwatchColor(swatch)), QString());
    // An invalid colour means nothing was chosen; field and swatch both keep the old one.
    if (!chosen.isValid())
        return;
    // The field is updated too, so that a later FormShow does not bring back the earlier colour.
    copy = fromQColor(chosen);
    fillSwatch(swatch, copy);
}

void TForm_VXOptions::Button_ColBGClick()
{
    chooseColor(Image_ColBG, ColBG);
}

void TForm_VXOptions::Button_ColDefClick()
{
    chooseColor(Image_ColDef, ColDef);
}

// Resets the fields and redraws from them. The dialog stays open, so the user still has to confirm
// with OK.
void TForm_VXOptions::Button_DefaultClick()
{
    ColBG = DefaultColBG;
    ColDef = DefaultColDef;
    PointSize = DefaultPointSize;
    FormShow();
}

void TForm_VXOptions::Button_OKClick()
{
    ColBG = SwatchColor(Image_ColBG);
    ColDef = SwatchColor(Image_ColDef);
    // Takes in text still being typed, so that value() below is what the field shows.
    SpinEdit_Size->interpretText();
    PointSize = SpinEdit_Size->value();
    // Comes last: the caller may read the fields as soon as the dialog is accepted.
    accept();
}
