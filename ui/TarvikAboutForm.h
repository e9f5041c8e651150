#pragma once

#include <QDialog>
#include <QString>
#include <functional>

class QFrame;
class QLabel;
class QPushButton;

namespace tarvik::ui {

// The about dialog: picture, credit line that opens a mail link, version text, close button.
class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    // `openLink` opens the credit line's mail link (the main window hands it to the desktop's
    // opener, which reports a failure itself).
    explicit TfrmAbout(QWidget* parent = nullptr,
                       std::function<void(const QString& link)> openLink = {});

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

    std::function<void(const QString& link)> openLink_;
};

}  // namespace tarvik::ui
