#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "core/TextEncoding.h"

namespace tarvik::ui {

// Note fields are bytes in the document's encoding. A character Windows-1251 cannot hold
// becomes "?", never byte 26 (which would end a notes file on reading); UTF-8 bytes that are no
// valid sequence show as the replacement character.
QString FromNoteBytes(std::string_view bytes, TextEncoding encoding);
std::string ToNoteBytes(const QString& text, TextEncoding encoding);
// The same for Windows-1251, the code page of the per-byte tables (widths, type-ahead).
QString FromNoteBytes(std::string_view bytes);
std::string ToNoteBytes(const QString& text);
// Whether Windows-1251 has every character of `text`.
bool FitsWindows1251(const QString& text);

// Program texts below ui/ are UTF-8.
inline QString FromProgramText(const std::string& text) {
    return QString::fromUtf8(text);
}

// File names are bytes in the locale's encoding.
QString FromFileName(const std::string& bytes);
std::string ToFileName(const QString& name);

}  // namespace tarvik::ui
