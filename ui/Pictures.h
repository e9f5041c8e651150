#pragma once

#include <QIcon>

namespace tarvik::ui {

// Registers the program's pictures (glyphs, cursor, icons, button pictures). They are compiled
// into the ui library, and a static library keeps its resource object only when something
// registers it, so every place that shows a picture calls this first. Safe to call repeatedly.
void RegisterPictures();

// The 18 x 18 picture of an OK or Cancel button; its disabled form is the greyed picture the
// style derives from it.
QIcon OkButtonPicture();
QIcon CancelButtonPicture();

}  // namespace tarvik::ui
