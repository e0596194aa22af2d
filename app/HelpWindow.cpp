/*
 * Shows HTML pages compiled into the program in a text browser with its own window. ShowContents
 * and ShowTopic each pick a URL and end in showPage, which checks the page, places the window once
 * and brings it to the front.
 */
#include "HelpWindow.h"

#include "MainLayout.h"

#include <QFile>
#include <QKeyEvent>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

// Stands outside any namespace, as Q_INIT_RESOURCE requires; running it again does no harm.
static void initHelpResources()
{
    Q_INIT_RESOURCE(vxhelp);
}

TVXHelpWindow::TVXHelpWindow(QWidget *parent) : QWidget(parent, Qt::Window)
{
    initHelpResources();
    setObjectName(QStringLiteral("HelpWindow"));
    // Closing the main window ends the program even while help is shown.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(VxLayout::Text(VxLayout::HelpCaption));
    browser_ = new QTextBrowser(this);
    browser_->setOpenExternalLinks(true);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(browser_);
    resize(640, 520);
}

QString TVXHelpWindow::ContentsUrl()
{
    return QStringLiteral("qrc:/help/index.html");
}

QString TVXHelpWindow::TopicUrl(int topic)
{
    return QStringLiteral("qrc:/help/topic%1.html").arg(topic);
}

bool TVXHelpWindow::HasTopic(int topic)
{
    initHelpResources();
    // QFile wants the ":/" form of a resource path, the browser the "qrc:/" form. Zero and
    // negative numbers name no topic.
    return topic > 0 && QFile::exists(QStringLiteral(":/help/topic%1.html").arg(topic));
}

void TVXHelpWindow::ShowContents()
{
    showPage(ContentsUrl());
}

void TVXHelpWindow::ShowTopic(int topic)
{
    if (HasTopic(topic))
        showPage(TopicUrl(topic));
    else
        ShowContents();
}

QString TVXHelpWindow::CurrentPage() const
{
    return browser_->source().toString();
}

void TVXHelpWindow::showPage(const QString &url)
{
    // "qrc:/help/index.html" has the path "/help/index.html", which becomes ":/help/index.html"
    // for the file test.
    const QString file = QUrl(url).path().prepend(QLatin1Char(':'));
    if (QFile::exists(file))
        browser_->setSource(QUrl(url));
    else
        browser_->clear(); // a missing page shows nothing of its own
    if (!placed_ && parentWidget()) {
        // First shown over the middle of the main window, not in a corner of the screen.
        placed_ = true;
        // Done once, so a window the user has moved stays there for later pages.
        QRect r = geometry();
        r.moveCenter(parentWidget()->window()->geometry().center());
        move(r.topLeft());
    }
    // Also brings back a minimised window, which raising alone would not.
    showNormal();
    raise();
    activateWindow();
}

void TVXHelpWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
