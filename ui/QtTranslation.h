#pragma once

namespace tarvik::ui {

// Puts Qt's own texts (message box buttons, file and colour dialogs, edit menus) into Russian,
// whatever language the desktop runs in, so they read like the rest of the program. Without the
// translation installed they stay English. Needs the application object.
void InstallQtTranslation();

}  // namespace tarvik::ui
