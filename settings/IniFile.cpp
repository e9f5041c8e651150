#include "settings/IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "core/AtomicFile.h"
#include "core/IntParse.h"
#include "core/PosixFile.h"

namespace tarvik {
namespace {

// The private-profile functions hand back at most this many bytes (a 2048-byte buffer less its
// terminating zero).
constexpr std::size_t kMaxValueLength = 2047;
// A file we create ourselves gets the line end of the system it lives on.
constexpr std::string_view kNewFileEol = "\n";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

struct RawLine {
    std::string text;  // without its line end
    std::string eol;   // "\r\n", "\n", or empty for a last line without one
};

enum class LineKind { kOther, kSection, kKey };

struct ParsedLine {
    LineKind kind = LineKind::kOther;
    std::string_view name;   // section or key name, trimmed
    std::string_view value;  // key value, trimmed, quotes still on
};

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Names are ASCII in this program; other bytes compare as they are.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    }
    return true;
}

ParsedLine Parse(std::string_view text, bool firstLine) {
    if (firstLine && text.substr(0, kUtf8Bom.size()) == kUtf8Bom)
        text.remove_prefix(kUtf8Bom.size());
    const std::string_view t = Trim(text);
    ParsedLine p;
    if (t.empty() || t.front() == ';')
        return p;
    if (t.front() == '[') {
        const std::size_t close = t.rfind(']');
        if (close != std::string_view::npos) {
            p.kind = LineKind::kSection;
            p.name = Trim(t.substr(1, close - 1));
        }
        return p;
    }
    const std::size_t eq = t.find('=');
    if (eq != std::string_view::npos) {
        p.kind = LineKind::kKey;
        p.name = Trim(t.substr(0, eq));
        p.value = Trim(t.substr(eq + 1));
    }
    return p;
}

std::vector<RawLine> SplitLines(std::string_view data) {
    std::vector<RawLine> lines;
    while (!data.empty()) {
        const std::size_t lf = data.find('\n');
        RawLine line;
        if (lf == std::string_view::npos) {
            line.text = data;
            data = {};
        } else {
            const bool cr = lf > 0 && data[lf - 1] == '\r';
            line.text = data.substr(0, cr ? lf - 1 : lf);
            line.eol = cr ? "\r\n" : "\n";
            data.remove_prefix(lf + 1);
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// A whole file read afresh; empty when it cannot be read, with the reason in `error`.
std::optional<std::string> ReadWholeFile(const std::string& path, int& error) {
    error = 0;
    // A pipe or device in its place would hold the program; only a regular file is read.
    const FileDescriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!file.IsOpen()) {
        error = errno;
        return std::nullopt;
    }
    struct stat st {};
    if (fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        error = EACCES;
        return std::nullopt;
    }
    return ReadToEnd(file.Get(), error);
}

// The lines of one file with what each one is. Only the first section of a name counts, and in it
// only the first key of a name; keys before any section belong to none.
class IniText {
public:
    explicit IniText(std::string_view data) : lines_(SplitLines(data)) {
        parsed_.reserve(lines_.size());
        for (std::size_t i = 0; i < lines_.size(); ++i)
            parsed_.push_back(Parse(lines_[i].text, i == 0));
    }

    std::optional<std::size_t> FindSection(std::string_view section) const {
        for (std::size_t i = 0; i < parsed_.size(); ++i) {
            if (parsed_[i].kind == LineKind::kSection && SameName(parsed_[i].name, section))
                return i;
        }
        return std::nullopt;
    }

    // The key's line, or the line after which a new key of this section goes.
    std::size_t FindKey(std::size_t header, std::string_view key, bool& found) const {
        std::size_t lastKey = header;
        found = false;
        for (std::size_t i = header + 1; i < parsed_.size(); ++i) {
            if (parsed_[i].kind == LineKind::kSection)
                break;
            if (parsed_[i].kind != LineKind::kKey)
                continue;
            if (SameName(parsed_[i].name, key)) {
                found = true;
                return i;
            }
            lastKey = i;
        }
        return lastKey;
    }

    std::optional<std::string_view> Value(std::string_view section, std::string_view key) const {
        const auto header = FindSection(section);
        if (!header)
            return std::nullopt;
        bool found = false;
        const std::size_t line = FindKey(*header, key, found);
        if (!found)
            return std::nullopt;
        return parsed_[line].value;
    }

    void Set(std::string_view section, std::string_view key, std::string_view value) {
        const std::string eol = Eol();
        if (const auto header = FindSection(section)) {
            bool found = false;
            const std::size_t line = FindKey(*header, key, found);
            if (found) {
                lines_[line].text = std::string(parsed_[line].name) + "=" + std::string(value);
            } else {
                Insert(line + 1, {std::string(key) + "=" + std::string(value), eol});
            }
            return;
        }
        if (!lines_.empty() && !Trim(lines_.back().text).empty())
            Insert(lines_.size(), {"", eol});
        Insert(lines_.size(), {"[" + std::string(section) + "]", eol});
        Insert(lines_.size(), {std::string(key) + "=" + std::string(value), eol});
    }

    std::string Text() const {
        std::string out;
        for (const RawLine& line : lines_) {
            out += line.text;
            out += line.eol;
        }
        return out;
    }

private:
    // A rewritten file keeps the line end it had.
    std::string Eol() const {
        for (const RawLine& line : lines_) {
            if (!line.eol.empty())
                return line.eol;
        }
        return std::string(kNewFileEol);
    }

    void Insert(std::size_t at, RawLine line) {
        if (at > 0 && lines_[at - 1].eol.empty())
            lines_[at - 1].eol = line.eol;
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
        // Parsed views point into lines_, which just moved: parse afresh.
        parsed_.clear();
        for (std::size_t i = 0; i < lines_.size(); ++i)
            parsed_.push_back(Parse(lines_[i].text, i == 0));
    }

    std::vector<RawLine> lines_;
    std::vector<ParsedLine> parsed_;
};

std::string_view Unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

// Reading trims blanks and strips one pair of quotes, so a value that would lose either is
// stored inside double quotes and reads back exactly as given.
std::string Encode(std::string_view value) {
    const bool needsQuotes = !value.empty() && (IsBlank(value.front()) || IsBlank(value.back()) ||
                                                Unquote(value).size() != value.size());
    return needsQuotes ? "\"" + std::string(value) + "\"" : std::string(value);
}

bool HasLineBreak(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
}

// Names that the reader would take for something else: it trims blanks around names, takes a
// line starting with ";" for a comment and one starting with "[" for a section, and drops a
// byte-order mark at the start of the file.
bool NamesReadBack(std::string_view section, std::string_view key) {
    const auto outerBlank = [](std::string_view name) {
        return !name.empty() && (IsBlank(name.front()) || IsBlank(name.back()));
    };
    if (HasLineBreak(section) || HasLineBreak(key) || outerBlank(section) || outerBlank(key) ||
        section.find(']') != std::string_view::npos || key.find('=') != std::string_view::npos)
        return false;
    return key.empty() ||
           (key.front() != ';' && key.front() != '[' && key.substr(0, kUtf8Bom.size()) != kUtf8Bom);
}

std::string FullPath(const std::string& path) {
    std::error_code ec;
    const auto abs = std::filesystem::absolute(path, ec);
    return ec ? path : abs.lexically_normal().string();
}

}  // namespace

IniWriteError::IniWriteError(const std::string& path)
    : std::runtime_error("Unable to write to " + path) {}

std::string IniFile::ReadString(const std::string& section, const std::string& key,
                                const std::string& defaultValue) const {
    int error = 0;
    const auto data = ReadWholeFile(path_, error);
    if (!data)
        return defaultValue;
    const IniText ini(*data);
    const auto value = ini.Value(section, key);
    if (!value)
        return defaultValue;
    return std::string(Unquote(*value).substr(0, kMaxValueLength));
}

std::int32_t IniFile::ReadInteger(const std::string& section, const std::string& key,
                                  std::int32_t defaultValue) const {
    return TryStrToInt(ReadString(section, key, "")).value_or(defaultValue);
}

void IniFile::WriteString(const std::string& section, const std::string& key,
                          const std::string& value) {
    // A name or value that would not read back leaves a different file than asked for.
    if (!NamesReadBack(section, key) || HasLineBreak(value))
        throw IniWriteError(FullPath(path_));

    int error = 0;
    auto data = ReadWholeFile(path_, error);
    if (!data && error != ENOENT)
        throw IniWriteError(FullPath(path_));
    IniText ini(data ? *data : std::string());
    ini.Set(section, key, Encode(value));
    if (ReplaceFileContents(path_, ini.Text()) != 0)
        throw IniWriteError(FullPath(path_));
}

void IniFile::WriteInteger(const std::string& section, const std::string& key, std::int32_t value) {
    WriteString(section, key, std::to_string(value));
}

}  // namespace tarvik
