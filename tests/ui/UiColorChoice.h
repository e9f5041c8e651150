#pragma once

#include <QAbstractItemView>
#include <QApplication>
#include <QColor>
#include <QKeyEvent>

#include "ui/ColorDropDown.h"
#include "ui/ColorMap.h"

namespace tarvik::ui::testing_support {

inline QColor Mapped(TColor color) {
    return ToQColor(color, QApplication::palette());
}

// The user picks an item in the open list and confirms it with Enter.
inline void ChooseInList(TColorDropDown& control, int index) {
    control.showPopup();
    control.view()->setCurrentIndex(control.model()->index(index, 0));
    QKeyEvent enter(QEvent::ShortcutOverride, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(control.view(), &enter);
}

}  // namespace tarvik::ui::testing_support
