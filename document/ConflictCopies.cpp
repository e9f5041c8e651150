#include "document/ConflictCopies.h"

#include <cstddef>
#include <string_view>

namespace tarvik {

namespace {

bool AllOf(std::string_view text, bool (*accepts)(char)) {
    for (const char c : text) {
        if (!accepts(c)) {
            return false;
        }
    }
    return true;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Syncthing's short device id: upper-case letters and digits.
bool IsIdChar(char c) {
    return IsDigit(c) || (c >= 'A' && c <= 'Z');
}

// "<yyyymmdd>-<hhmmss>-<device id>", the middle of a Syncthing conflict copy's name.
bool IsSyncthingStamp(std::string_view s) {
    return s.size() == 8 + 1 + 6 + 1 + 7 && AllOf(s.substr(0, 8), IsDigit) && s[8] == '-' &&
           AllOf(s.substr(9, 6), IsDigit) && s[15] == '-' && AllOf(s.substr(16), IsIdChar);
}

// "(conflicted copy <x>)" or "(<y> conflicted copy <x>)", with x non-empty.
bool IsConflictedCopyNote(std::string_view s) {
    constexpr std::string_view kWords = "conflicted copy ";
    if (s.size() < 2 || s.front() != '(' || s.back() != ')') {
        return false;
    }
    s = s.substr(1, s.size() - 2);
    const std::size_t at = s.find(kWords);
    if (at == std::string_view::npos || at + kWords.size() >= s.size()) {
        return false;
    }
    // Nextcloud puts the words first; Dropbox a name and a blank before them.
    return at == 0 || (at >= 2 && s[at - 1] == ' ');
}

}  // namespace

bool IsConflictCopyName(std::string_view fileName, std::string_view candidate) {
    const std::size_t dot = fileName.rfind('.');
    const std::string_view base = fileName.substr(0, dot);
    const std::string_view ext = dot == std::string_view::npos ? "" : fileName.substr(dot);
    if (fileName.empty() || candidate.size() <= fileName.size() ||
        candidate.substr(0, base.size()) != base ||
        candidate.substr(candidate.size() - ext.size()) != ext) {
        return false;
    }
    const std::string_view middle =
        candidate.substr(base.size(), candidate.size() - base.size() - ext.size());
    constexpr std::string_view kSyncthing = ".sync-conflict-";
    if (middle.substr(0, kSyncthing.size()) == kSyncthing) {
        return IsSyncthingStamp(middle.substr(kSyncthing.size()));
    }
    return middle.size() > 1 && middle[0] == ' ' && IsConflictedCopyNote(middle.substr(1));
}

}  // namespace tarvik
