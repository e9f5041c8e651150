#pragma once

#include <QColor>
#include <QPalette>

#include "settings/Colors.h"

namespace tarvik::ui {

// $00BBGGRR for 0 or more; a negative value is a system colour taken from `palette` by the index
// in its low byte (5 Base, 8 Text, 13 Highlight, 14 HighlightedText, 15 Button, the other system
// indexes to their nearest role); an index no system defines gives black.
QColor ToQColor(TColor color, const QPalette& palette);

}  // namespace tarvik::ui
