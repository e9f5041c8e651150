#pragma once

#include <QCursor>

namespace tarvik::ui {

// Loads the program's own hand cursor once, at start. When the picture cannot be had, the hand
// point falls back to the arrow rather than to the toolkit's hand, so every link looks the same.
void InstallHandPointCursor();

// The cursor links show. Before InstallHandPointCursor it is the arrow.
QCursor HandPointCursor();

}  // namespace tarvik::ui
