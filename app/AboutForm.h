// The about box: product name, version and release date of the build, web and mail links.
#pragma once

#include <QDialog>

class QLabel;

class TForm_VXAbout : public QDialog
{
    Q_OBJECT
public:
    explicit TForm_VXAbout(QWidget *parent = nullptr);
    ~TForm_VXAbout() override;

    QLabel *Label_Product = nullptr;
    QLabel *Label_Version = nullptr; // the program's version ("<empty>" when unknown)
    QLabel *Label_Date = nullptr;    // its release date ("<empty>" when unknown)
    QLabel *Label_Web = nullptr;
    QLabel *Label_Mail = nullptr;

    // The value a label shows for a version string ("<empty>" when it is empty).
    static QString VersionValue(const QString &value);
    // Number of about boxes alive now.
    static int Alive();

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
