#pragma once

#include <QLineEdit>
#include <QValidator>
#include <limits>

namespace tarvik::ui {

// A text field keeps whatever it is given or typed: Qt's own limit would cut a longer text at
// 32767 characters without a word.
inline void RemoveLengthLimit(QLineEdit* edit) {
    edit->setMaxLength(std::numeric_limits<int>::max());
}

// A note field is one line of its notes file: a line break or another control character typed,
// pasted, dropped or given to it becomes a space as it enters, as the field already shows it.
// Qt runs a field's validator on every change, its own text setting included.
class OneLineValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

}  // namespace tarvik::ui
