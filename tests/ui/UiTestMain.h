#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include <ostream>

// Readable failure output for texts.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace tarvik::ui::testing_support {

// A settings file of its own in a fresh folder, so no test reads or writes the real one.
class TempSettings {
public:
    explicit TempSettings(const std::string& iniText) {
        path_ = dir_.filePath(QStringLiteral("tarvik.ini")).toStdString();
        WriteFile("tarvik.ini", iniText);
    }
    const std::string& Path() const { return path_; }
    // Writes `bytes` to `name` inside the folder and gives the file's full path.
    std::string WriteFile(const char* name, const std::string& bytes) const {
        const QString file = dir_.filePath(QString::fromUtf8(name));
        QFile out(file);
        if (out.open(QIODevice::WriteOnly)) {
            out.write(bytes.data(), static_cast<qint64>(bytes.size()));
        }
        return file.toStdString();
    }

private:
    QTemporaryDir dir_;
    std::string path_;
};

// What a message box showed before the test answered it.
struct SeenBox {
    bool shown = false;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    Qt::WindowModality modality = Qt::NonModal;
};

// Watches for the next message box; once one is shown, records it into `seen` and closes it
// with `answer`. The watch gives up after a few seconds so a missing box fails, not hangs.
inline void AnswerNextMessageBox(SeenBox& seen, QMessageBox::StandardButton answer) {
    auto* poll = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, tries, &seen, answer] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            if (++*tries > 300) {
                poll->deleteLater();
            }
            return;
        }
        seen.shown = true;
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        seen.buttons = box->standardButtons();
        seen.defaultButton = box->defaultButton() != nullptr
                                 ? box->standardButton(box->defaultButton())
                                 : QMessageBox::NoButton;
        seen.modality = box->windowModality();
        box->done(answer);
        poll->stop();
        poll->deleteLater();
    });
    poll->start(10);
}

inline int RunUiTests(int argc, char** argv) {
    // Keep everything the toolkit might remember away from the user's home.
    static QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    // The tests draw off screen wherever they run, also when the build lists them.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

}  // namespace tarvik::ui::testing_support
