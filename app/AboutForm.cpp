/*
 * Builds a small fixed-size dialog in its constructor, fills it from the layout texts and the
 * version macros, and closes it on a key press. Version and date both go through VersionValue, so
 * a blank build string still shows something. A file-wide counter, raised in the constructor and
 * lowered in the destructor, is what Alive reports.
 */
#include "AboutForm.h"

#include "Icons.h"
#include "MainLayout.h"
#include "VxVersion.h"
#include "Vxres.h"

#include <QDesktopServices>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QUrl>

static int aliveAbout = 0;

TForm_VXAbout::TForm_VXAbout(QWidget *parent) : QDialog(parent)
{
    ++aliveAbout;
    using namespace VxLayout;
    setObjectName(QStringLiteral("Form_VXAbout"));
    setWindowTitle(Text(AboutCaption));
    setFixedSize(343, 228);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // Centred on the screen, wherever the main window lies.
    if (const QScreen *s = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
        // QRect centres use whole pixels: a free area of 1920x1040 at 0,0 has its centre at
        // 959,519, and the 343x228 box goes to 788,406. The size must be fixed before this.
        QRect r(QPoint(), size());
        r.moveCenter(s->availableGeometry().center());
        move(r.topLeft());
    }

    auto *logo = new QLabel(this);
    logo->setPixmap(VxLogo(64));
    Label_Product = new QLabel(Text(AboutProduct), this);
    QFont big = Label_Product->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    Label_Product->setFont(big);
    Label_Version = new QLabel(VersionValue(QStringLiteral(VX_VERSION_STRING)), this);
    Label_Date = new QLabel(VersionValue(QStringLiteral(VX_RELEASE_DATE_STRING)), this);
    auto link = [this](const char *text, const char *url) {
        auto *l = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>")
                                 .arg(QString::fromUtf8(url), QString::fromUtf8(text)),
                             this);
        l->setTextFormat(Qt::RichText);
        // The label does not open links itself, so a click arrives as this signal and goes to the
        // desktop.
        connect(l, &QLabel::linkActivated, this,
                [](const QString &u) { QDesktopServices::openUrl(QUrl(u)); });
        return l;
    };
    Label_Web = link(AboutWebText, AboutWebUrl);
    Label_Mail = link(AboutMailText, AboutMailUrl);

    auto *g = new QGridLayout(this);
    g->setContentsMargins(16, 16, 16, 16);
    g->addWidget(logo, 0, 0, 4, 1, Qt::AlignTop);
    g->addWidget(Label_Product, 0, 1, 1, 2);
    g->addWidget(new QLabel(Text(AboutVersion), this), 1, 1);
    g->addWidget(Label_Version, 1, 2);
    g->addWidget(new QLabel(Text(AboutDate), this), 2, 1);
    g->addWidget(Label_Date, 2, 2);
    // Empty row 3 takes the spare height and keeps the links at the bottom.
    g->setRowStretch(3, 1);
    g->addWidget(Label_Web, 4, 0, 1, 3);
    g->addWidget(Label_Mail, 5, 0, 1, 3);
    g->setColumnStretch(2, 1);
}

TForm_VXAbout::~TForm_VXAbout()
{
    --aliveAbout;
}

int TForm_VXAbout::Alive()
{
    return aliveAbout;
}

QString TForm_VXAbout::VersionValue(const QString &value)
{
    // Trimming serves the test only: a value with text is returned with its spaces.
    return value.trimmed().isEmpty() ? Vxres::EmptyVersionValue : value;
}

void TForm_VXAbout::keyPressEvent(QKeyEvent *event)
{
    // Any key closes the box.
    event->accept();
    // The base handler is not called, so Escape too ends the dialog as accepted, not rejected.
    accept();
}
