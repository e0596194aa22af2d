/*
 * Builds a strip of two sunken labels and a progress bar, placed by hand without a layout. The
 * constructor creates the children and fixes the height; resizeEvent gives them their positions.
 * Text access goes through a checked panel index.
 */
#include "StatusPanels.h"

#include <QLabel>
#include <QProgressBar>
#include <QResizeEvent>

TStatusPanels::TStatusPanels(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("StatusBar1"));
    // The height follows the font: a 14-pixel font gives a 20-pixel bar.
    const int h = fontMetrics().height() + 6;
    setFixedHeight(h);
    for (int i = 0; i < 2; ++i) {
        panels_[i] = new QLabel(this);
        panels_[i]->setFrameShape(QFrame::Panel);
        panels_[i]->setFrameShadow(QFrame::Sunken);
        panels_[i]->setIndent(2);
    }
    panels_[0]->setObjectName(QStringLiteral("StatusPanel0"));
    panels_[1]->setObjectName(QStringLiteral("StatusPanel1"));
    // Created after the labels, so it stacks above panel 1 and covers it while shown.
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("ProgressBar_Main"));
    progress_->setRange(0, 100);
    progress_->setValue(0);
    progress_->setTextVisible(false);
    progress_->hide();
}

void TStatusPanels::SetText(int panel, const QString &text)
{
    // An index other than 0 or 1 is ignored.
    if (panel >= 0 && panel < 2)
        panels_[panel]->setText(text);
}

QString TStatusPanels::Text(int panel) const
{
    return panel >= 0 && panel < 2 ? panels_[panel]->text() : QString();
}

QLabel *TStatusPanels::Panel(int panel) const
{
    return panel >= 0 && panel < 2 ? panels_[panel] : nullptr;
}

// The bar's width stops at zero: 300 pixels leave 124, while 100 would otherwise give -76.
void TStatusPanels::resizeEvent(QResizeEvent *event)
{
    const int h = event->size().height();
    panels_[0]->setGeometry(0, 0, Panel0Width, h);
    panels_[1]->setGeometry(Panel0Width + 2, 0, Panel1Width, h);
    // The progress bar keeps the width of the bar less panel 0 and the gap.
    progress_->setGeometry(Panel0Width + 2, 1, std::max(0, event->size().width() - Panel0Width - 2),
                           h - 2);
    QFrame::resizeEvent(event);
}
