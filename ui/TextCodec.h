#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace tarvik::ui {

// Note fields are Windows-1251 bytes. A character the code page cannot hold becomes "?", never
// byte 26 (which would end a notes file on reading).
QString FromNoteBytes(std::string_view bytes);
std::string ToNoteBytes(const QString& text);

// Program texts below ui/ are UTF-8.
inline QString FromProgramText(const std::string& text) {
    return QString::fromUtf8(text);
}

// File names are bytes in the locale's encoding.
QString FromFileName(const std::string& bytes);
std::string ToFileName(const QString& name);

}  // namespace tarvik::ui
