/*
 * Answers modal windows from a repeating timer, which goes on firing inside the event loop that a
 * modal window runs while its caller waits.
 */
#include "tests/support/ModalAnswers.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <utility>

namespace tarvik::test {

void AnswerNextModal(std::function<bool(QWidget*)> answer) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll,
                     [poll, tries = 0, answer = std::move(answer)]() mutable {
                         QWidget* modal = QApplication::activeModalWidget();
                         const bool taken = modal != nullptr && answer(modal);
                         // 300 ticks of 10 ms make about 3 seconds; tries lives in the closure, so
                         // the lambda has to be mutable.
                         if (taken || ++tries > 300) {
                             poll->stop();
                             // Deletion is put off because this code runs inside the timer's own
                             // signal.
                             poll->deleteLater();
                         }
                     });
    poll->start(10);
}

void AnswerNextMessageBox(SeenBox& seen, QMessageBox::StandardButton answer) {
    AnswerNext<QMessageBox>([&seen, answer](QMessageBox& box) {
        // seen is held by reference and must outlive the watch.
        seen.shown = true;
        seen.title = box.windowTitle();
        seen.text = box.text();
        seen.icon = box.icon();
        seen.buttons = box.standardButtons();
        seen.defaultButton = box.defaultButton() != nullptr
                                 ? box.standardButton(box.defaultButton())
                                 : QMessageBox::NoButton;
        seen.modality = box.windowModality();
        box.done(answer);
    });
}

}  // namespace tarvik::test
