#pragma once

#include <QLineEdit>
#include <limits>

namespace tarvik::ui {

// A text field keeps whatever it is given or typed: Qt's own limit would cut a longer text at
// 32767 characters without a word.
inline void RemoveLengthLimit(QLineEdit* edit) {
    edit->setMaxLength(std::numeric_limits<int>::max());
}

}  // namespace tarvik::ui
