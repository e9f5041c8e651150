#pragma once

#include <QMessageBox>
#include <QString>
#include <QWidget>
#include <functional>

namespace tarvik::test {

// Watches for the modal window the code under test brings up next and hands it to `answer` once
// it is shown; `answer` tells whether it took the window, else the watch goes on. The watch gives
// up after a few seconds, so a window that never comes fails the test instead of hanging it.
void AnswerNextModal(std::function<bool(QWidget*)> answer);

// The same for the next modal window of type `Window`.
template <class Window>
void AnswerNext(std::function<void(Window&)> answer) {
    AnswerNextModal([answer = std::move(answer)](QWidget* modal) {
        auto* window = qobject_cast<Window*>(modal);
        if (window != nullptr) {
            answer(*window);
        }
        return window != nullptr;
    });
}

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

// Records the next message box into `seen` and closes it with `answer`.
void AnswerNextMessageBox(SeenBox& seen, QMessageBox::StandardButton answer);

}  // namespace tarvik::test
