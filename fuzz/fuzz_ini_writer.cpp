// Any bytes as a settings file and a run of operations on it: writes of keys through one handle,
// reads through it and through fresh handles, and changes by another program (in place, or a new
// file renamed over it). After each step the file and every read agree with a plain model that
// keeps the file as a list of lines and looks each key up from the start, as a private-profile
// file behaves. The file lives in a folder of this process's own, removed when it ends.

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/IniFile.h"

namespace {

// A folder of this process's own for the file, removed at exit.
class Scratch {
public:
    Scratch() {
        char name[] = "/tmp/tarvik-fuzz-ini-XXXXXX";
        if (mkdtemp(name) == nullptr)
            std::abort();
        folder_ = name;
    }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    std::string File(const char* name) const { return (folder_ / name).string(); }

private:
    std::filesystem::path folder_;
};

const Scratch& Folder() {
    static const Scratch scratch;
    return scratch;
}

void Check(bool ok) {
    if (!ok)
        std::abort();
}

// ---- The model ----------------------------------------------------------------------------

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

std::string Trim(std::string s) {
    while (!s.empty() && IsBlank(s.front())) s.erase(0, 1);
    while (!s.empty() && IsBlank(s.back())) s.pop_back();
    return s;
}

bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

struct Line {
    std::string text;
    std::string eol;
};

// A section header gives its name; a key line its name and value; anything else neither.
struct Meaning {
    enum { kOther, kSection, kKey } kind = kOther;
    std::string name;
    std::string value;
};

Meaning Read(std::string text, bool first) {
    if (first && text.rfind("\xEF\xBB\xBF", 0) == 0)
        text.erase(0, 3);
    const std::string t = Trim(text);
    Meaning m;
    if (t.empty() || t[0] == ';')
        return m;
    if (t[0] == '[') {
        const std::size_t close = t.rfind(']');
        if (close != std::string::npos) {
            m.kind = Meaning::kSection;
            m.name = Trim(t.substr(1, close - 1));
        }
        return m;
    }
    const std::size_t eq = t.find('=');
    if (eq != std::string::npos) {
        m.kind = Meaning::kKey;
        m.name = Trim(t.substr(0, eq));
        m.value = Trim(t.substr(eq + 1));
    }
    return m;
}

class Model {
public:
    explicit Model(std::string_view data) {
        while (!data.empty()) {
            const std::size_t lf = data.find('\n');
            Line line;
            if (lf == std::string_view::npos) {
                line.text = data;
                data = {};
            } else {
                const bool cr = lf > 0 && data[lf - 1] == '\r';
                line.text = data.substr(0, cr ? lf - 1 : lf);
                line.eol = cr ? "\r\n" : "\n";
                data.remove_prefix(lf + 1);
            }
            lines_.push_back(line);
        }
    }

    std::string Text() const {
        std::string out;
        for (const Line& line : lines_) out += line.text + line.eol;
        return out;
    }

    std::optional<std::string> Value(const std::string& section, const std::string& key) const {
        const auto place = Find(section, key);
        if (!place.found)
            return std::nullopt;
        std::string v = Read(lines_[place.line].text, place.line == 0).value;
        if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0])
            v = v.substr(1, v.size() - 2);
        return v.substr(0, 2047);
    }

    void Set(const std::string& section, const std::string& key, const std::string& stored) {
        std::string eol = "\n";
        for (const Line& line : lines_) {
            if (!line.eol.empty()) {
                eol = line.eol;
                break;
            }
        }
        const auto place = Find(section, key);
        if (place.found) {
            lines_[place.line].text = Read(lines_[place.line].text, false).name + "=" + stored;
        } else if (place.sectionFound) {
            Insert(place.line + 1, {key + "=" + stored, eol});
        } else {
            if (!lines_.empty() && !Trim(lines_.back().text).empty())
                Insert(lines_.size(), {"", eol});
            Insert(lines_.size(), {"[" + section + "]", eol});
            Insert(lines_.size(), {key + "=" + stored, eol});
        }
    }

private:
    struct Place {
        bool sectionFound = false;
        bool found = false;
        std::size_t line = 0;  // the key's line, or the one a new key goes after
    };

    Place Find(const std::string& section, const std::string& key) const {
        Place p;
        std::size_t i = 0;
        for (; i < lines_.size(); ++i) {
            const Meaning m = Read(lines_[i].text, i == 0);
            if (m.kind == Meaning::kSection && SameName(m.name, section))
                break;
        }
        if (i == lines_.size())
            return p;
        p.sectionFound = true;
        p.line = i;
        for (++i; i < lines_.size(); ++i) {
            const Meaning m = Read(lines_[i].text, i == 0);
            if (m.kind == Meaning::kSection)
                break;
            if (m.kind != Meaning::kKey)
                continue;
            p.line = i;
            if (SameName(m.name, key)) {
                p.found = true;
                break;
            }
        }
        return p;
    }

    void Insert(std::size_t at, Line line) {
        if (at > 0 && lines_[at - 1].eol.empty())
            lines_[at - 1].eol = line.eol;
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), line);
    }

    std::vector<Line> lines_;
};

// ---- The run ------------------------------------------------------------------------------

class Input {
public:
    Input(const std::uint8_t* bytes, std::size_t size) : bytes_(bytes), size_(size) {}
    bool Empty() const { return at_ >= size_; }
    std::uint8_t Byte() { return at_ < size_ ? bytes_[at_++] : 0; }
    std::string Bytes(std::size_t most) {
        const std::size_t n =
            std::min<std::size_t>(Byte() % (most + 1), size_ - std::min(at_, size_));
        std::string s(reinterpret_cast<const char*>(bytes_) + at_, n);
        at_ += n;
        return s;
    }

private:
    const std::uint8_t* bytes_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// Names the program uses, and names with letters in other cases, inner blanks and brackets.
const char* const kSections[] = {"Startup", "colors", "Sort", "S x", "S[1", "a;b"};
const char* const kKeys[] = {"LoadFileName", "bk", "Auto", "k y", "k]", "a;b", "x"};

// What a write stores for a value, so that reading it back gives the value.
std::string Stored(const std::string& value) {
    const bool quoted =
        value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0];
    const bool needsQuotes =
        !value.empty() && (IsBlank(value.front()) || IsBlank(value.back()) || quoted);
    return needsQuotes ? "\"" + value + "\"" : value;
}

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Replace(const std::string& path, const std::string& bytes, bool inPlace) {
    const std::string target = inPlace ? path : path + ".new";
    std::FILE* f = std::fopen(target.c_str(), "wb");
    Check(f != nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    if (!inPlace)
        Check(std::rename(target.c_str(), path.c_str()) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    Input in(bytes, size);
    const std::string path = Folder().File("t.ini");
    std::string start = in.Bytes(255);
    Replace(path, start, true);
    Model model(start);
    tarvik::IniFile ini(path);
    for (int ops = 0; !in.Empty() && ops < 32; ++ops) {
        const std::uint8_t op = in.Byte();
        const std::string section = kSections[in.Byte() % std::size(kSections)];
        const std::string key = kKeys[in.Byte() % std::size(kKeys)];
        switch (op % 5) {
            case 0:
            case 1: {
                const std::string value = in.Bytes(12);
                const bool storable = value.find_first_of("\r\n") == std::string::npos;
                try {
                    ini.WriteString(section, key, value);
                    Check(storable);
                    model.Set(section, key, Stored(value));
                    // Each write starts from the file's bytes: a last line that ended in CR
                    // before a line end was added to it now ends in CR LF.
                    model = Model(model.Text());
                } catch (const tarvik::IniWriteError&) {
                    Check(!storable);
                }
                Check(FileBytes(path) == model.Text());
                break;
            }
            case 2:
                Check(ini.ReadString(section, key, "\x01") ==
                      model.Value(section, key).value_or("\x01"));
                break;
            case 3:
                Check(tarvik::IniFile(path).ReadString(section, key, "\x01") ==
                      model.Value(section, key).value_or("\x01"));
                break;
            case 4: {
                const std::string next = in.Bytes(64);
                Replace(path, next, (op & 0x80) != 0);
                model = Model(next);
                break;
            }
        }
    }
    std::filesystem::remove(path);
    return 0;
}
