// A UI service for tests: records every message and question, answers questions and file
// dialogs from queues, and hands modal dialogs to a handler instead of running them.
#pragma once

#include "app/UiService.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <deque>
#include <functional>

namespace vxtest {

struct Shown {
    vx::MsgKind kind;
    QString text;
    QString title;
};

struct Asked {
    vx::Buttons buttons;
    QString text;
    QString title;
    vx::Answer answer;
    vx::QuestionIcon icon = vx::QuestionIcon::Question;
};

class TTestUi : public vx::TUiService
{
public:
    TTestUi() { prev_ = vx::setUi(this); }
    ~TTestUi() override { vx::setUi(prev_); }

    QList<Shown> messages;
    QList<Asked> questions;
    std::deque<vx::Answer> answers; // next answers to questions
    vx::Answer defaultAnswer = vx::Answer::No;
    std::deque<QString> fileNames; // next answers to file dialogs ("" = cancel)
    std::deque<QColor> colors;     // next answers to colour dialogs
    QStringList fileCaptions;      // captions of the file dialogs asked
    QStringList fileFilters;       // filters of the file dialogs asked
    QStringList fileSuffixes;      // default suffixes of the file dialogs asked
    QStringList fileDirs;          // starting folders of the file dialogs asked
    std::deque<QString> selectedFilters; // filters the next file dialogs end with (none: kept)
    // Runs in place of a modal dialog; returns the dialog's result. Without one: Rejected.
    std::function<int(QDialog *)> dialogHandler;
    // Runs after each question is recorded (for example to check state at that moment).
    std::function<void(const Asked &)> onQuestion;

    void message(vx::MsgKind kind, const QString &text, const QString &title) override
    {
        messages.append({kind, text, title});
    }
    vx::Answer question(vx::Buttons buttons, const QString &text, const QString &title,
                        vx::QuestionIcon icon = vx::QuestionIcon::Question) override
    {
        vx::Answer a = defaultAnswer;
        if (!answers.empty()) {
            a = answers.front();
            answers.pop_front();
        }
        questions.append({buttons, text, title, a, icon});
        if (onQuestion)
            onQuestion(questions.last());
        return a;
    }
    QString openFileName(QWidget *, const QString &caption, const QString &dir,
                         const QString &filter, QString *selectedFilter,
                         const QString &defaultSuffix = QString()) override
    {
        fileSuffixes << defaultSuffix;
        return nextFile(caption, dir, filter, selectedFilter);
    }
    QString saveFileName(QWidget *, const QString &caption, const QString &dir,
                         const QString &filter, QString *selectedFilter,
                         const QString &defaultSuffix = QString()) override
    {
        fileSuffixes << defaultSuffix;
        return nextFile(caption, dir, filter, selectedFilter);
    }
    QColor chooseColor(QWidget *, const QColor &, const QString &) override
    {
        if (colors.empty())
            return QColor();
        QColor c = colors.front();
        colors.pop_front();
        return c;
    }
    int runDialog(QDialog *dialog) override
    {
        if (!dialogHandler)
            return QDialog::Rejected;
        int r = dialogHandler(dialog);
        dialog->setResult(r);
        return r;
    }

    void clear()
    {
        messages.clear();
        questions.clear();
    }

private:
    QString nextFile(const QString &caption, const QString &dir, const QString &filter,
                     QString *selectedFilter)
    {
        fileCaptions << caption;
        fileDirs << dir;
        fileFilters << filter;
        if (!selectedFilters.empty()) {
            if (selectedFilter)
                *selectedFilter = selectedFilters.front();
            selectedFilters.pop_front();
        }
        if (fileNames.empty())
            return QString();
        QString f = fileNames.front();
        fileNames.pop_front();
        return f;
    }
    vx::TUiService *prev_ = nullptr;
};

} // namespace vxtest
