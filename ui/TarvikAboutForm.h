#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

namespace tarvik::ui {

// The about dialog: picture, credit line that opens a mail link, version text, close button.
class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget* parent = nullptr);

    QLabel* AboutImage = nullptr;
    QFrame* Bevel1 = nullptr;
    QLabel* Label1 = nullptr;  // the credit line, a mail link
    QLabel* Label2 = nullptr;  // the version text
    QPushButton* btnCloseAbout = nullptr;

    // "mailto:" + contact address + "?subject=Tarvik".
    static QString MailLink();
    // The address the credit line writes to; a build setting.
    static QString ContactAddress();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormCreate();
    void Label1Click();
    void btnCloseAboutClick();
};

}  // namespace tarvik::ui
