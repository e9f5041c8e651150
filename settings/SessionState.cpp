/*
 * Keeps the window's size, position, maximized flag and last folder between runs as a small text
 * of key=value lines. The path comes from the environment or the user database, and an empty path
 * means there is nowhere to keep the state. Reading is forgiving: a missing, odd or oversized file
 * gives a default state, and a damaged value costs only itself or its pair. Writing formats the
 * state, makes the folders and replaces the file, handing back an error number instead of
 * throwing. The formatter and the parser must agree on keys and escaping.
 */
#include "settings/SessionState.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "core/AtomicFile.h"
#include "core/PosixFile.h"

namespace tarvik {
namespace {

// A state file is a few lines; anything far larger is not one of ours.
constexpr off_t kLargestStateFile = 64 * 1024;
// No screen is this large; a bigger number is damage.
constexpr int kLargestCoordinate = 1'000'000;

// An unset variable and an empty one look the same to callers, which treat both as absent.
std::string Getenv(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::optional<int> ParseCoordinate(std::string_view text, int lowest) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be the number: "800" passes, while "800px", "+800", " 800" and an empty
    // value fail, as does a number too big for int.
    if (error != std::errc() || end != text.data() + text.size() || value < lowest ||
        value > kLargestCoordinate) {
        return std::nullopt;
    }
    return value;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// A folder name may hold any byte but NUL; the ones that would break a line, and "%" itself, go
// as %XX.
std::string Escape(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // The test uses the unsigned byte, since a signed char of 0x80 or more would count as
        // below 0x20 and UTF-8 names would be escaped. "a%b" followed by a line feed becomes
        // "a%25b%0A".
        if (byte < 0x20 || byte == 0x7F || c == '%') {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<std::string> Unescape(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Two digits must follow: in "%41" i + 2 is 2, below the size of 3, but "%4" is cut short
        // and spoils the whole value.
        if (i + 2 >= text.size()) {
            return std::nullopt;
        }
        const int high = HexDigit(text[i + 1]);
        const int low = HexDigit(text[i + 2]);
        // "%00" is refused too, because a path ends at its first NUL.
        if (high < 0 || low < 0 || (high == 0 && low == 0)) {
            return std::nullopt;
        }
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

}  // namespace

std::string ChooseStateFilePath(const std::string& xdgStateHome, const std::string& home) {
    // A relative XDG_STATE_HOME is invalid and is ignored.
    std::string base;
    if (!xdgStateHome.empty() && xdgStateHome[0] == '/') {
        base = xdgStateHome;
    } else if (!home.empty()) {
        base = home + "/.local/state";
    } else {
        return {};
    }
    return base + "/tarvik/state";
}

std::string StateFilePath() {
    std::string home = Getenv("HOME");
    if (home.empty()) {
        if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) {
            home = pw->pw_dir;
        }
    }
    return ChooseStateFilePath(Getenv("XDG_STATE_HOME"), home);
}

std::string FormatSessionState(const SessionState& state) {
    std::string text;
    const auto line = [&text](const char* key, const std::string& value) {
        text += key;
        text += '=';
        text += value;
        text += '\n';
    };
    if (state.hasSize) {
        line("width", std::to_string(state.width));
        line("height", std::to_string(state.height));
    }
    if (state.hasPosition) {
        line("x", std::to_string(state.x));
        line("y", std::to_string(state.y));
    }
    line("maximized", state.maximized ? "1" : "0");
    if (!state.folder.empty()) {
        line("folder", Escape(state.folder));
    }
    return text;
}

// Lines may come in any order and unknown keys are skipped. The last line of a key wins even when
// it is bad: "width=800" and then "width=abc" leaves no width.
SessionState ParseSessionState(const std::string& text) {
    std::optional<int> width, height, x, y;
    SessionState state;
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        // A last line without a line feed still counts, and emptying the rest ends the loop.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            continue;
        }
        const std::string_view key = line.substr(0, equals);
        const std::string_view value = line.substr(equals + 1);
        if (key == "width") {
            width = ParseCoordinate(value, 1);
        } else if (key == "height") {
            height = ParseCoordinate(value, 1);
        } else if (key == "x") {
            x = ParseCoordinate(value, -kLargestCoordinate);
        } else if (key == "y") {
            y = ParseCoordinate(value, -kLargestCoordinate);
        } else if (key == "maximized") {
            state.maximized = value == "1";
        } else if (key == "folder") {
            state.folder = Unescape(value).value_or("");
        }
    }
    // Half a pair is dropped, so a width without a valid height leaves hasSize as it was.
    if (width && height) {
        state.hasSize = true;
        state.width = *width;
        state.height = *height;
    }
    if (x && y) {
        state.hasPosition = true;
        state.x = *x;
        state.y = *y;
    }
    return state;
}

SessionState ReadSessionState(const std::string& path) {
    if (path.empty()) {
        return {};
    }
    // Non-blocking, so that a pipe put in the file's place cannot hold up the start.
    const FileDescriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    struct stat info {};
    if (!fd.IsOpen() || fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_size > kLargestStateFile) {
        return {};
    }
    int error = 0;
    const std::optional<std::string> text = ReadToEnd(fd.Get(), error);
    // The size is checked again because the file may have grown since fstat.
    return text && text->size() <= static_cast<std::size_t>(kLargestStateFile)
               ? ParseSessionState(*text)
               : SessionState{};
}

// Returns 0 on success. New folders are open to their owner only.
int WriteSessionState(const std::string& path, const SessionState& state) {
    if (path.empty()) {
        return ENOENT;
    }
    MakeFolders(FolderForCalls(path), 0700);
    return ReplaceFileContents(path, FormatSessionState(state));
}

}  // namespace tarvik
