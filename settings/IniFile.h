#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace tarvik {

// "Unable to write to %s" with the settings file's full path.
class IniWriteError : public std::runtime_error {
public:
    explicit IniWriteError(const std::string& path);
};

// An INI file with the private-profile semantics of the Windows API: section and key names match
// regardless of letter case; blanks around names and values are trimmed and one pair of quotes
// around a value is removed on reading; a read string gives at most 2047 bytes; a write replaces
// the key's line in place, appends a new key at the end of its section and a new section at the
// end of the file, and keeps every other line. Every call opens the file afresh; nothing is cached.
class IniFile {
public:
    explicit IniFile(std::string path) : path_(std::move(path)) {}

    const std::string& Path() const { return path_; }

    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& defaultValue) const;
    std::int32_t ReadInteger(const std::string& section, const std::string& key,
                             std::int32_t defaultValue) const;
    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, std::int32_t value);

private:
    std::string path_;
};

}  // namespace tarvik
