// The help window: shows the program's HTML help pages (contents and one page per topic).
#pragma once

#include <QWidget>

class QKeyEvent;
class QTextBrowser;

class TVXHelpWindow : public QWidget
{
    Q_OBJECT
public:
    explicit TVXHelpWindow(QWidget *parent = nullptr);

    // Address of the contents page and of a topic's page.
    static QString ContentsUrl();
    static QString TopicUrl(int topic);
    // Whether the page of a topic exists.
    static bool HasTopic(int topic);

    void ShowContents();
    // Shows the topic's page; without one, the contents.
    void ShowTopic(int topic);
    // The page shown now ("" before any).
    QString CurrentPage() const;
    QTextBrowser *Browser() const { return browser_; }

protected:
    // Esc closes the window (without a window manager it has no title bar to close it by).
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showPage(const QString &url);
    QTextBrowser *browser_;
    bool placed_ = false;
};
