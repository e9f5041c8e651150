#pragma once

// The program's version record; the build supplies the numbers from the project version.
namespace tarvik::ui {

inline constexpr const char* kFileVersion = TARVIK_FILE_VERSION;        // "2.0.0.17"
inline constexpr const char* kProductVersion = TARVIK_PRODUCT_VERSION;  // "2.0"
inline constexpr const char* kProductName = "Tarvik";

}  // namespace tarvik::ui
