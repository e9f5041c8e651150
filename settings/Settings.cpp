#include "settings/Settings.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "core/PosixFile.h"

namespace tarvik {
namespace {

constexpr const char* kUserSettingsFolder = "tarvik";
constexpr const char* kUserSettingsFile = "tarvik.ini";

std::string Getenv(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string HomeFolder() {
    std::string home = Getenv("HOME");
    if (home.empty()) {
        if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
            home = pw->pw_dir;
    }
    return home;
}

std::string ExecutablePath() {
    std::string buf(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= buf.size())
        return {};
    buf.resize(static_cast<std::size_t>(n));
    return buf;
}

// The same folder also when one name goes through a link (/bin and /usr/bin on a merged /usr).
bool SameFolder(const std::string& a, const std::string& b) {
    if (a == b)
        return true;
    struct stat sa {};
    struct stat sb {};
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

}  // namespace

std::string SettingsPathForExecutable(const std::string& exePath) {
    const std::size_t dot = exePath.find_last_of('.');
    if (dot == std::string::npos || exePath.find('/', dot) != std::string::npos)
        return exePath + ".ini";
    return exePath.substr(0, dot) + ".ini";
}

std::vector<std::string> InstallBinFolders() {
    return {TARVIK_INSTALL_BINDIR, TARVIK_PACKAGE_BINDIR};
}

std::string ChooseSettingsPath(const std::string& exePath, const std::string& xdgConfigHome,
                               const std::string& home,
                               const std::vector<std::string>& installBinFolders) {
    const std::string folder = FolderForCalls(exePath);
    const std::string beside = SettingsPathForExecutable(exePath);
    // Installed, the program's folder is shared by every user and belongs to the package: a
    // file there would be one user's settings forced on all, and stay behind after removal.
    bool installed = false;
    for (const std::string& bin : installBinFolders)
        installed = installed || (!bin.empty() && SameFolder(folder, bin));
    if (!installed &&
        (access(folder.c_str(), W_OK | X_OK) == 0 || access(beside.c_str(), F_OK) == 0))
        return beside;
    // A relative XDG_CONFIG_HOME is invalid and is ignored.
    const std::string base =
        (!xdgConfigHome.empty() && xdgConfigHome[0] == '/') ? xdgConfigHome : home + "/.config";
    return base + "/" + kUserSettingsFolder + "/" + kUserSettingsFile;
}

std::string PrepareSettingsPath(const std::string& exePath, const std::string& xdgConfigHome,
                                const std::string& home,
                                const std::vector<std::string>& installBinFolders) {
    const std::string path = ChooseSettingsPath(exePath, xdgConfigHome, home, installBinFolders);
    if (path != SettingsPathForExecutable(exePath))
        // Private modes, as configuration folders get; a failure surfaces at the first write.
        MakeFolders(FolderForCalls(path), 0700);
    return path;
}

std::string SettingsFilePath() {
    return PrepareSettingsPath(ExecutablePath(), Getenv("XDG_CONFIG_HOME"), HomeFolder(),
                               InstallBinFolders());
}

void LoadSettings(Settings& settings, const IniFile& ini) {
    // Each colour's default is its current value, so a missing or unreadable key keeps it.
    for (const ColorSetting& color : kColorSettings) {
        settings.*color.field = ini.ReadInteger(color.section, color.key, settings.*color.field);
    }
    settings.AutoSort = ReadAutoSort(ini);
}

bool ReadAutoSort(const IniFile& ini) {
    return ini.ReadInteger(kSectionSort, kKeyAuto, kDefaultAutoSort) == 1;
}

}  // namespace tarvik
