#include "ui/TarvikAboutForm.h"

#include <QCursor>
#include <QFontInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <algorithm>
#include <functional>
#include <utility>

#include "ui/MainCursor.h"
#include "ui/Pictures.h"
#include "ui/VersionInfo.h"

#ifndef TARVIK_CONTACT_ADDRESS
#define TARVIK_CONTACT_ADDRESS "tarvik@example.org"
#endif

namespace tarvik::ui {

namespace {

const QColor kBackground(0, 56, 120);
const QColor kLightYellow(255, 255, 128);

// A label that reports a left click released over it.
class ClickableLabel : public QLabel {
public:
    ClickableLabel(const QString& text, QWidget* parent, std::function<void()> onClick)
        : QLabel(text, parent), onClick_(std::move(onClick)) {}

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            onClick_();
        }
        QLabel::mouseReleaseEvent(event);
    }

private:
    std::function<void()> onClick_;
};

// Arial where the desktop has it, else the desktop's own sans serif at the same size.
QFont DialogFont() {
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(11);
    if (!QFontInfo(font).exactMatch()) {
        font = QGuiApplication::font();
        font.setStyleHint(QFont::SansSerif);
        font.setPointSize(11);
    }
    return font;
}

}  // namespace

QString TfrmAbout::ContactAddress() {
    return QStringLiteral(TARVIK_CONTACT_ADDRESS);
}

QString TfrmAbout::MailLink() {
    return QStringLiteral("mailto:") + ContactAddress() + QStringLiteral("?subject=Tarvik");
}

TfrmAbout::TfrmAbout(QWidget* parent, std::function<void(const QString& link)> openLink)
    : QDialog(parent), openLink_(std::move(openLink)) {
    RegisterPictures();
    setWindowTitle(QString::fromUtf8("О программе"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(280, 126);
    setFont(DialogFont());
    QPalette colors = palette();
    colors.setColor(QPalette::Window, kBackground);
    colors.setColor(QPalette::WindowText, kLightYellow);
    setPalette(colors);
    setAutoFillBackground(true);

    AboutImage = new QLabel(this);
    AboutImage->setAlignment(Qt::AlignCenter);
    AboutImage->move(-3, -5);

    // The bevel shows only a sunken line along its bottom edge, drawn over the picture's lower
    // rows.
    Bevel1 = new QFrame(this);
    Bevel1->setGeometry(4, 66, 272, 9);
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Bevel1->setFrameRect(QRect(0, 7, 272, 2));

    Label1 = new ClickableLabel(QString::fromUtf8("© 2026 Tarvik developers"), this,
                                [this] { Label1Click(); });
    QFont linkFont = font();
    linkFont.setUnderline(true);
    Label1->setFont(linkFont);
    Label1->setGeometry(4, 85, std::max(149, Label1->sizeHint().width()), 17);
    Label1->setCursor(HandPointCursor());
    Label1->setToolTip(ContactAddress());

    Label2 = new QLabel(QString::fromUtf8("Версия ") + QString::fromUtf8(kProductVersion), this);
    Label2->setGeometry(4, 107, std::max(74, Label2->sizeHint().width()), 17);

    // The button keeps the desktop's own font and colours: light yellow on a button face would
    // not be readable.
    btnCloseAbout = new QPushButton(QString::fromUtf8("&Закрыть"), this);
    btnCloseAbout->setFont(QGuiApplication::font());
    btnCloseAbout->setPalette(QGuiApplication::palette());
    btnCloseAbout->setGeometry(201, 100, 75, 22);
    btnCloseAbout->setDefault(true);
    btnCloseAbout->setFocus();
    connect(btnCloseAbout, &QPushButton::clicked, this, [this] { btnCloseAboutClick(); });

    FormCreate();
}

void TfrmAbout::FormCreate() {
    AboutImage->setPixmap(QPixmap(QStringLiteral(":/about.png")));
    AboutImage->resize(AboutImage->pixmap().size());
}

void TfrmAbout::Label1Click() {
    if (openLink_) {
        openLink_(MailLink());
    }
}

void TfrmAbout::btnCloseAboutClick() {
    accept();
}

void TfrmAbout::keyPressEvent(QKeyEvent* event) {
    // There is no cancel button, so Esc does nothing; the close box still closes the dialog.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace tarvik::ui
