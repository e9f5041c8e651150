#pragma once

#include <QApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QString>
#include <QWidget>

namespace tarvik::ui::testing_support {

inline QString U(const char* text) {
    return QString::fromUtf8(text);
}

// Key presses go through QApplication like the window system's own, shortcuts first.
inline void SendKey(QWidget* target, int key, Qt::KeyboardModifiers mods = Qt::NoModifier,
                    const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(target, &release);
}

// A button pressed by its access key clicks after a short animation; let it run out.
inline void Settle() {
    QDeadlineTimer deadline(300);
    while (!deadline.hasExpired()) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

inline bool WaitActive(QWidget* window) {
    QDeadlineTimer deadline(5000);
    while (QApplication::activeWindow() != window && !deadline.hasExpired()) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return QApplication::activeWindow() == window;
}

}  // namespace tarvik::ui::testing_support
