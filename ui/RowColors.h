#pragma once

#include <QColor>
#include <QPalette>
#include <QStyle>
#include <optional>

#include "core/Note.h"
#include "settings/Settings.h"

namespace tarvik::ui {

// What one row of the note list is filled and written with.
struct RowColors {
    QColor fill;
    QColor text;
};

// The colours of a row in drawing state `state` whose note has `priority` (none: the row has no
// note). A selected row takes the system's highlight colours whatever its note; any other row the
// background setting and the setting of its note's priority, or `listText`, the list's own font
// colour, for a priority outside the three. System colours are resolved from `system`, the
// window's palette, since the list's own has the background setting in place of its Base. The
// focus changes no colour: the list frames the focused row after it is drawn.
RowColors ChooseRowColors(std::optional<TNotePriority> priority, QStyle::State state,
                          const Settings& settings, const QPalette& system, const QColor& listText);

}  // namespace tarvik::ui
