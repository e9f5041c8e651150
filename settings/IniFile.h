#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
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
// end of the file, and keeps every other line.
//
// Every call sees the file as it is at that moment, as the private-profile functions do; yet the
// file is parsed again only when it changed. The handle keeps the last text it read or wrote with
// the file's identity then (device, inode, size, modification and change times to the
// nanosecond) and compares that identity with the file's at each call. Within two seconds of the
// file's last change, a later change could carry the same times, so there the kept text is also
// compared with the file's bytes. Copies of a handle share what it keeps.
//
// The details of the text form:
// - Names match by ASCII letter case only. Only the first section of a name counts, and in it only
//   the first key of a name; keys before the first section belong to no section. Lines starting
//   with ";" are comments; other lines without "=" and "[" lines without "]" are ignored.
// - A new key goes after the last key line of its section, so blank lines and comments that lead
//   into the next section stay with it; a new section is set off by one blank line.
// - Lines may end in CR LF or LF; a rewritten file keeps the line end it had, and a new file gets
//   LF, the line end of the system it lives on.
// - A value with blanks at either end, or wrapped in one pair of quotes, is written inside double
//   quotes so that it reads back exactly as given.
// - Writes replace the file atomically when they can (ReplaceFileContents). A section with "]", a
//   key with "=" or starting with ";", "[" or a byte-order mark, a name with blanks at either end,
//   or a line break in any of the three cannot be stored and fails like any other write.
// - Unable to write: IniWriteError with the file's absolute path.
class IniFile {
public:
    explicit IniFile(std::string path);

    const std::string& Path() const { return path_; }

    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& defaultValue) const;
    std::int32_t ReadInteger(const std::string& section, const std::string& key,
                             std::int32_t defaultValue) const;
    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, std::int32_t value);

    // How many times the file was read and parsed through this handle and its copies.
    std::size_t Parses() const;

private:
    struct Kept;

    std::string path_;
    std::shared_ptr<Kept> kept_;
};

}  // namespace tarvik
