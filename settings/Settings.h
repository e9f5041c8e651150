#pragma once

#include <iterator>
#include <string>
#include <vector>

#include "Colors.h"
#include "IniFile.h"

namespace tarvik {

// Sections and keys of the settings file.
inline constexpr const char* kSectionStartup = "Startup";
inline constexpr const char* kKeyLoadFileAtStartup = "LoadFileAtStartup";
inline constexpr const char* kKeyLoadFileName = "LoadFileName";
inline constexpr const char* kSectionColors = "Colors";
inline constexpr const char* kKeyBk = "Bk";
inline constexpr const char* kKeyHi = "Hi";
inline constexpr const char* kKeyNorm = "Norm";
inline constexpr const char* kKeyLo = "Lo";
inline constexpr const char* kSectionSort = "Sort";
inline constexpr const char* kKeyAuto = "Auto";

inline constexpr int kDefaultLoadFileAtStartup = 1;
inline constexpr const char* kDefaultLoadFileName = "Tarvik.txt";
inline constexpr int kDefaultAutoSort = 1;

// The settings held in memory, filled only by reading the settings file.
struct Settings {
    TColor ColorBk = kDefaultColorBk;
    TColor ColorHi = kDefaultColorHi;
    TColor ColorNorm = kDefaultColorNorm;
    TColor ColorLo = kDefaultColorLo;
    bool AutoSort = false;
};

// A colour of the settings: where the file keeps it, the field that holds it, and the built-in
// value that a first write stores and the options dialog shows as "По умолчанию".
struct ColorSetting {
    const char* section;
    const char* key;
    TColor Settings::*field;
    TColor builtIn;
};

// The colours in the order the settings file holds them: background, then high, normal and low
// priority.
inline constexpr ColorSetting kColorSettings[] = {
    {kSectionColors, kKeyBk, &Settings::ColorBk, kDefaultColorBk},
    {kSectionColors, kKeyHi, &Settings::ColorHi, kDefaultColorHi},
    {kSectionColors, kKeyNorm, &Settings::ColorNorm, kDefaultColorNorm},
    {kSectionColors, kKeyLo, &Settings::ColorLo, kDefaultColorLo},
};
inline constexpr std::size_t kColorCount = std::size(kColorSettings);

// The built-in value of the colour held in `field`.
constexpr TColor BuiltInColor(TColor Settings::*field) {
    for (const ColorSetting& color : kColorSettings) {
        if (color.field == field) {
            return color.builtIn;
        }
    }
    return kDefaultColorBk;
}

// The settings file for the executable at `exePath`: its extension (the text from the last "."
// that no "/" follows) replaced by ".ini", or ".ini" appended when it has none.
std::string SettingsPathForExecutable(const std::string& exePath);

// The folders the program is installed into (by `cmake --install` and by the package).
std::vector<std::string> InstallBinFolders();

// Where the settings of the executable at `exePath` live. An installed program (one whose folder
// is one of `installBinFolders`) always uses tarvik.ini in the user's configuration folder,
// `xdgConfigHome`/tarvik/ or, when that is empty or relative, `home`/.config/tarvik/, whoever runs
// it. Any other copy (a build tree, a portable copy) uses the file beside it
// (SettingsPathForExecutable) when its folder is writable or that file already stands there, and
// the user's configuration folder otherwise. Only looks at the file system; creates nothing.
std::string ChooseSettingsPath(const std::string& exePath, const std::string& xdgConfigHome,
                               const std::string& home,
                               const std::vector<std::string>& installBinFolders);

// ChooseSettingsPath, and when that is the user's configuration folder, the folder is created
// (mode 0700, as configuration folders get) so that the first write finds it; the file itself
// appears only when written. A beside-the-executable file needs nothing created.
std::string PrepareSettingsPath(const std::string& exePath, const std::string& xdgConfigHome,
                                const std::string& home,
                                const std::vector<std::string>& installBinFolders);

// The settings file of the running program: PrepareSettingsPath for /proc/self/exe,
// $XDG_CONFIG_HOME, $HOME and InstallBinFolders.
std::string SettingsFilePath();

// Reads the colours and AutoSort into `settings`; a missing or unreadable colour keeps its value.
void LoadSettings(Settings& settings, const IniFile& ini);

// Sort/Auto read again on its own: true exactly when the stored value is 1 (default 1).
bool ReadAutoSort(const IniFile& ini);

}  // namespace tarvik
