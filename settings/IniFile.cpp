#include "settings/IniFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

#include "core/AtomicFile.h"
#include "core/FileIdentity.h"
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

constexpr std::size_t kHugePage = std::size_t{2} << 20;

// Memory for the text of a file: a large one in huge pages where the system offers them, since
// faulting in a fresh 50 MB a page of 4 KiB at a time costs far more than reading it.
template <class T>
struct TextAllocator {
    using value_type = T;
    TextAllocator() = default;
    template <class U>
    TextAllocator(const TextAllocator<U>&) {}  // NOLINT(google-explicit-constructor)

    static std::size_t Mapped(std::size_t n) {
        return (n * sizeof(T) + kHugePage - 1) / kHugePage * kHugePage;
    }

    T* allocate(std::size_t n) {
        if (n * sizeof(T) < kHugePage)
            return std::allocator<T>().allocate(n);
        const std::size_t size = Mapped(n);
        // One huge page more, to start on a huge page's boundary.
        void* mapped = mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED)
            throw std::bad_alloc();
        char* const base = static_cast<char*>(mapped);
        const auto skip =
            (kHugePage - reinterpret_cast<std::uintptr_t>(base) % kHugePage) % kHugePage;
        if (skip != 0)
            munmap(base, skip);
        munmap(base + skip + size, kHugePage - skip);
#if defined(MADV_HUGEPAGE)
        madvise(base + skip, size, MADV_HUGEPAGE);  // only advice
#endif
        return reinterpret_cast<T*>(base + skip);
    }

    void deallocate(T* p, std::size_t n) {
        if (n * sizeof(T) < kHugePage)
            std::allocator<T>().deallocate(p, n);
        else
            munmap(p, Mapped(n));
    }

    template <class U>
    bool operator==(const TextAllocator<U>&) const {
        return true;
    }
};

using Text = std::basic_string<char, std::char_traits<char>, TextAllocator<char>>;

// File systems stamp changes with a coarse clock (a few milliseconds, two seconds on FAT), so a
// change soon after the one a kept text saw can leave every field of the identity as it was.
constexpr std::int64_t kSettleSeconds = 2;

struct timespec Now() {
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    return now;
}

// True when any later change of the file must carry a later change time than `id`: its last
// change lies well before `before`, a moment taken before the file was looked at.
bool Settled(const FileIdentity& id, const struct timespec& before) {
    const std::int64_t settled = id.ctimeSeconds + kSettleSeconds;
    return settled < before.tv_sec ||
           (settled == before.tv_sec && id.ctimeNanoseconds < before.tv_nsec);
}

// A pipe or device in the file's place would hold the program; only a regular file is read.
FileDescriptor OpenRegular(const std::string& path, struct stat& st, int& error) {
    FileDescriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!file.IsOpen()) {
        error = errno;
        return file;
    }
    if (fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        error = EACCES;
        return FileDescriptor();
    }
    return file;
}

// Reads into `buffer` until it is full or the file ends; the number of bytes read, or -1.
ssize_t ReadFull(int fd, char* buffer, std::size_t size, int& error) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = read(fd, buffer + done, size - done);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return -1;
        }
        done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

// The rest of the file, read into one buffer of the size fstat gave (a buffer that doubled as
// it grew would hold up to twice the file).
std::optional<Text> ReadAll(int fd, std::int64_t sizeHint, int& error) {
    Text data(static_cast<std::size_t>(std::max<std::int64_t>(sizeHint, 0)) + 1, '\0');
    std::size_t length = 0;
    for (;;) {
        const ssize_t n = ReadFull(fd, data.data() + length, data.size() - length, error);
        if (n < 0)
            return std::nullopt;
        length += static_cast<std::size_t>(n);
        if (length < data.size())
            break;
        data.resize(data.size() * 2);  // the file grew while it was read
    }
    data.resize(length);
    return data;
}

// Whether the open file holds exactly `text`.
bool HoldsExactly(int fd, std::string_view text) {
    char buffer[65536];
    int error = 0;
    for (;;) {
        const ssize_t n = ReadFull(fd, buffer, sizeof buffer, error);
        if (n < 0 || static_cast<std::size_t>(n) > text.size() ||
            std::memcmp(buffer, text.data(), static_cast<std::size_t>(n)) != 0)
            return false;
        text.remove_prefix(static_cast<std::size_t>(n));
        if (static_cast<std::size_t>(n) < sizeof buffer)
            return text.empty();
    }
}

// The text of one file in one buffer, with the place of each section and key line in it (the
// other lines are only bytes between them). Only the first section of a name counts, and in it
// only the first key of a name; keys before any section belong to none.
class IniText {
public:
    IniText() = default;
    explicit IniText(Text data) : data_(std::move(data)) { Index(); }

    std::string_view Bytes() const { return data_; }

    std::optional<std::string_view> Value(std::string_view section, std::string_view key) const {
        const auto header = FindSection(section);
        if (!header)
            return std::nullopt;
        bool found = false;
        const std::size_t entry = FindKey(*header, key, found);
        if (!found)
            return std::nullopt;
        return Line(entry).value;
    }

    void Set(std::string_view section, std::string_view key, std::string_view value) {
        const std::string eol = Eol();
        if (const auto header = FindSection(section)) {
            bool found = false;
            const std::size_t entry = FindKey(*header, key, found);
            if (found) {
                ReplaceKeyLine(entry, std::string(Line(entry).name) + "=" + std::string(value));
            } else {
                InsertLineAfter(entry, std::string(key) + "=" + std::string(value), eol);
            }
            return;
        }
        const std::size_t lastStart = LastLineStart();
        std::string tail;
        if (!data_.empty() && data_.back() != '\n')
            tail += eol;  // the last line gets the line end it lacked
        if (!data_.empty() && !Trim(TextOf(lastStart)).empty())
            tail += eol;  // a new section is set off by one blank line
        const std::size_t sectionStart = data_.size() + tail.size();
        tail += "[" + std::string(section) + "]" + eol;
        const std::size_t keyStart = data_.size() + tail.size();
        tail += std::string(key) + "=" + std::string(value) + eol;
        data_ += tail;
        entries_.push_back(Pack(sectionStart, LineKind::kSection));
        entries_.push_back(Pack(keyStart, LineKind::kKey));
    }

private:
    static std::uint64_t Pack(std::size_t start, LineKind kind) {
        return (static_cast<std::uint64_t>(start) << 1) | (kind == LineKind::kSection ? 1U : 0U);
    }
    static std::size_t StartOf(std::uint64_t entry) { return static_cast<std::size_t>(entry >> 1); }
    static bool IsSection(std::uint64_t entry) { return (entry & 1U) != 0; }

    std::size_t FindByte(std::size_t from, char c) const {
        const void* hit = std::memchr(data_.data() + from, c, data_.size() - from);
        return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - data_.data())
                   : data_.size();
    }

    // The line starting at `start` without its line end ("\r\n" or "\n").
    std::string_view TextOf(std::size_t start) const {
        const std::size_t lf = FindByte(start, '\n');
        const std::size_t end =
            (lf < data_.size() && lf > start && data_[lf - 1] == '\r') ? lf - 1 : lf;
        return std::string_view(data_).substr(start, end - start);
    }

    ParsedLine Line(std::size_t entry) const {
        const std::size_t start = StartOf(entries_[entry]);
        return Parse(TextOf(start), start == 0);
    }

    // Every section or key line holds "=" or "[", so the lines that hold neither (most of a
    // large file of anything else) are passed over at the speed of memchr.
    void Index() {
        entries_.clear();
        const std::size_t n = data_.size();
        std::size_t nextEquals = FindByte(0, '=');
        std::size_t nextBracket = FindByte(0, '[');
        std::size_t pos = 0;
        while (pos < n) {
            if (nextEquals < pos)
                nextEquals = FindByte(pos, '=');
            if (nextBracket < pos)
                nextBracket = FindByte(pos, '[');
            const std::size_t hit = std::min(nextEquals, nextBracket);
            if (hit >= n)
                break;
            const void* lf = memrchr(data_.data() + pos, '\n', hit - pos);
            const std::size_t start =
                lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - data_.data()) + 1
                   : pos;
            const ParsedLine line = Parse(TextOf(start), start == 0);
            if (line.kind != LineKind::kOther)
                entries_.push_back(Pack(start, line.kind));
            pos = FindByte(hit, '\n') + 1;
        }
    }

    std::optional<std::size_t> FindSection(std::string_view section) const {
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            if (IsSection(entries_[i]) && SameName(Line(i).name, section))
                return i;
        }
        return std::nullopt;
    }

    // The key's entry, or the entry of the line after which a new key of this section goes.
    std::size_t FindKey(std::size_t header, std::string_view key, bool& found) const {
        found = false;
        std::size_t i = header + 1;
        for (; i < entries_.size() && !IsSection(entries_[i]); ++i) {
            if (SameName(Line(i).name, key)) {
                found = true;
                return i;
            }
        }
        return i - 1;
    }

    // A rewritten file keeps the line end it had.
    std::string Eol() const {
        const std::size_t lf = FindByte(0, '\n');
        if (lf == data_.size())
            return std::string(kNewFileEol);
        return (lf > 0 && data_[lf - 1] == '\r') ? "\r\n" : "\n";
    }

    std::size_t LastLineStart() const {
        std::size_t end = data_.size();
        if (end > 0 && data_[end - 1] == '\n')
            --end;
        const std::size_t lf = end == 0 ? std::string::npos : data_.rfind('\n', end - 1);
        return lf == std::string::npos ? 0 : lf + 1;
    }

    void Shift(std::size_t fromEntry, std::ptrdiff_t delta) {
        for (std::size_t i = fromEntry; i < entries_.size(); ++i)
            entries_[i] =
                static_cast<std::uint64_t>(static_cast<std::int64_t>(entries_[i]) + delta * 2);
    }

    void ReplaceKeyLine(std::size_t entry, const std::string& text) {
        const std::size_t start = StartOf(entries_[entry]);
        const std::size_t length = TextOf(start).size();
        data_.replace(start, length, text);
        Shift(entry + 1,
              static_cast<std::ptrdiff_t>(text.size()) - static_cast<std::ptrdiff_t>(length));
    }

    void InsertLineAfter(std::size_t entry, const std::string& text, const std::string& eol) {
        const std::size_t lf = FindByte(StartOf(entries_[entry]), '\n');
        std::string inserted = text + eol;
        std::size_t at = lf + 1;
        if (lf == data_.size()) {
            // The last line, without a line end: it gets the new line's.
            inserted = eol + inserted;
            at = data_.size();
        }
        data_.insert(at, inserted);
        entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(entry) + 1,
                        Pack(at + inserted.size() - text.size() - eol.size(), LineKind::kKey));
        Shift(entry + 2, static_cast<std::ptrdiff_t>(inserted.size()));
    }

    Text data_;
    std::vector<std::uint64_t> entries_;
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

// The text last read or written through a handle, and the file's identity then.
struct IniFile::Kept {
    bool valid = false;
    FileIdentity identity;
    // No later change can leave the identity as it is (Settled).
    bool settled = false;
    IniText text;
    std::size_t parses = 0;

    void Forget() {
        valid = false;
        settled = false;
        text = IniText();
    }

    // The file's text as it is now; nullptr, with the reason in `error`, when it cannot be read.
    IniText* Current(const std::string& path, int& error) {
        error = 0;
        if (valid) {
            const struct timespec before = Now();
            if (settled ? Unchanged(path) : Confirm(path, before))
                return &text;
        }
        return Reread(path, error);
    }

    bool Unchanged(const std::string& path) const {
        struct stat st {};
        return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
               IdentityFromStat(st) == identity;
    }

    // The file is still the one read and holds the kept text byte for byte.
    bool Confirm(const std::string& path, const struct timespec& before) {
        struct stat st {};
        int error = 0;
        const FileDescriptor file = OpenRegular(path, st, error);
        if (!file.IsOpen() || IdentityFromStat(st) != identity ||
            !HoldsExactly(file.Get(), text.Bytes()))
            return false;
        settled = Settled(identity, before);
        return true;
    }

    IniText* Reread(const std::string& path, int& error) {
        Forget();
        const struct timespec before = Now();
        struct stat st {};
        const FileDescriptor file = OpenRegular(path, st, error);
        if (!file.IsOpen())
            return nullptr;
        auto data = ReadAll(file.Get(), st.st_size, error);
        if (!data)
            return nullptr;
        text = IniText(std::move(*data));
        identity = IdentityFromStat(st);
        settled = Settled(identity, before);
        valid = true;
        ++parses;
        return &text;
    }

    // The file now holds the kept text, put there by this program. A change right after the
    // write may keep the identity read here, so the next use compares the bytes.
    void Written(const std::string& path) {
        struct stat st {};
        if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            Forget();
            return;
        }
        identity = IdentityFromStat(st);
        settled = false;
        valid = true;
    }
};

IniFile::IniFile(std::string path) : path_(std::move(path)), kept_(std::make_shared<Kept>()) {}

std::size_t IniFile::Parses() const {
    return kept_->parses;
}

std::string IniFile::ReadString(const std::string& section, const std::string& key,
                                const std::string& defaultValue) const {
    int error = 0;
    const IniText* ini = kept_->Current(path_, error);
    if (ini == nullptr)
        return defaultValue;
    const auto value = ini->Value(section, key);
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
    IniText* ini = kept_->Current(path_, error);
    if (ini == nullptr) {
        if (error != ENOENT)
            throw IniWriteError(FullPath(path_));
        ini = &kept_->text;  // a new file, empty so far
    }
    ini->Set(section, key, Encode(value));
    if (ReplaceFileContents(path_, ini->Bytes()) != 0) {
        kept_->Forget();
        throw IniWriteError(FullPath(path_));
    }
    kept_->Written(path_);
}

void IniFile::WriteInteger(const std::string& section, const std::string& key, std::int32_t value) {
    WriteString(section, key, std::to_string(value));
}

}  // namespace tarvik
