/*
 * Keeps one shared hand cursor in a function-local slot, which installing fills or empties and
 * each lookup copies from.
 */
#include "ui/MainCursor.h"

#include <QPixmap>
#include <optional>

#include "ui/Pictures.h"

namespace tarvik::ui {
namespace {

std::optional<QCursor>& HandCursorSlot() {
    static std::optional<QCursor> cursor;
    return cursor;
}

}  // namespace

void InstallHandPointCursor() {
    RegisterPictures();
    const QPixmap picture(QStringLiteral(":/cursor/pointer.png"));
    if (picture.isNull()) {
        // Also drops a cursor set by an earlier call.
        HandCursorSlot().reset();
        return;
    }
    // The hot spot is 6 pixels right of the picture's left edge, on its top row.
    HandCursorSlot() = QCursor(picture, 6, 0);
}

QCursor HandPointCursor() {
    const auto& cursor = HandCursorSlot();
    return cursor ? *cursor : QCursor(Qt::ArrowCursor);
}

}  // namespace tarvik::ui
