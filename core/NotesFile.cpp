#include "core/NotesFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/AtomicFile.h"
#include "core/IntParse.h"
#include "core/PosixFile.h"

namespace tarvik {

namespace {

constexpr char kCR = '\r';
constexpr char kLF = '\n';
constexpr char kEndOfFile = 26;
// Large enough that a big file costs few system calls, small enough to stay in the cache; one huge
// page, one fault.
constexpr std::size_t kReadBlock = std::size_t{2} << 20;

// The leftmost `what` in `text`; memchr finds the candidates, which beats a byte loop on the
// long texts notes have.
std::size_t Find(std::string_view text, std::string_view what) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    for (const char* p = begin; static_cast<std::size_t>(end - p) >= what.size();) {
        const void* hit =
            std::memchr(p, what[0], static_cast<std::size_t>(end - p) - what.size() + 1);
        if (hit == nullptr) {
            return std::string_view::npos;
        }
        p = static_cast<const char*>(hit);
        if (std::memcmp(p + 1, what.data() + 1, what.size() - 1) == 0) {
            return static_cast<std::size_t>(p - begin);
        }
        ++p;
    }
    return std::string_view::npos;
}

// Fills out[0..count) with views into `line`; shared by SplitLine and the reader, which must not
// allocate a vector per line.
void SplitInto(std::string_view line, std::string_view delimiter, int count,
               std::string_view* out) {
    std::string_view rest = line;
    for (int k = 0; k < count; ++k) {
        const auto at = delimiter.empty() ? std::string_view::npos : Find(rest, delimiter);
        if (at == std::string_view::npos) {
            out[k] = rest;
            rest = {};
        } else {
            out[k] = rest.substr(0, at);
            rest = rest.substr(at + delimiter.size());
        }
    }
}

// Finds the line ends and field delimiter starts ('\r' and '[') of one stretch of bytes, in order.
// The reader looks for one a few times per line, where a library memchr spends more on the call
// than on the search; this marks 64 bytes at a time in a bit mask, so each byte is read once.
class MarkScanner {
public:
    MarkScanner(const char* begin, const char* end) : chunk_(begin), end_(end) { Load(); }

    // The first mark at or after `p`, or the stretch's end. `p` must not go back.
    const char* Next(const char* p) {
        if (p - chunk_ >= 64) {
            chunk_ += (p - chunk_) / 64 * 64;
            Load();
        }
        std::uint64_t pending = mask_ & (~std::uint64_t{0} << (p - chunk_));
        while (pending == 0) {
            chunk_ += 64;
            if (chunk_ >= end_) {
                chunk_ = end_;
                mask_ = 0;
                return end_;
            }
            Load();
            pending = mask_;
        }
        return chunk_ + __builtin_ctzll(pending);
    }

private:
    static bool IsMark(char c) { return c == kCR || c == kFieldDelimiter[0]; }

    void Load() {
        mask_ = 0;
        if (chunk_ >= end_) {
            return;
        }
#if defined(__SSE2__)
        if (end_ - chunk_ >= 64) {
            const __m128i cr = _mm_set1_epi8(kCR);
            const __m128i open = _mm_set1_epi8(kFieldDelimiter[0]);
            for (int i = 0; i < 4; ++i) {
                const __m128i bytes =
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(chunk_ + 16 * i));
                const auto bits = static_cast<std::uint16_t>(_mm_movemask_epi8(
                    _mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, open))));
                mask_ |= std::uint64_t{bits} << (16 * i);
            }
            return;
        }
#endif
        const auto n = std::min<std::ptrdiff_t>(end_ - chunk_, 64);
        for (std::ptrdiff_t i = 0; i < n; ++i) {
            mask_ |= std::uint64_t{IsMark(chunk_[i])} << i;
        }
    }

    const char* chunk_;
    const char* end_;
    std::uint64_t mask_ = 0;
};

// Cuts the line that starts at `p` into the reader's four fields, as SplitInto does, and returns
// its CR; nullptr when [p, end) holds no CR, with `out` then meaningless.
const char* SplitToLineEnd(const char* p, const char* end, MarkScanner& marks,
                           std::string_view* out) {
    const char* fieldStart = p;
    int k = 0;
    for (;;) {
        p = marks.Next(p);
        if (p == end) {
            return nullptr;
        }
        if (*p == kCR) {
            break;
        }
        if (end - p >= 4 && std::memcmp(p, kFieldDelimiter.data(), 4) == 0) {
            out[k++] = std::string_view(fieldStart, static_cast<std::size_t>(p - fieldStart));
            p += 4;
            fieldStart = p;
            if (k == 4) {
                // Whatever follows the fourth delimiter is dropped.
                return static_cast<const char*>(
                    std::memchr(p, kCR, static_cast<std::size_t>(end - p)));
            }
        } else {
            ++p;
        }
    }
    out[k++] = std::string_view(fieldStart, static_cast<std::size_t>(p - fieldStart));
    for (; k < 4; ++k) {
        out[k] = {};
    }
    return p;
}

// An empty field means normal; any other goes through the integer rule and keeps its low byte.
TNotePriority ParsePriority(std::string_view field) {
    if (field.size() == 1 && field[0] >= '0' && field[0] <= '9') {
        return static_cast<TNotePriority>(field[0] - '0');
    }
    const std::string_view number = field.empty() ? std::string_view("1") : field;
    const auto value = TryStrToInt(number);
    if (!value) {
        throw ConversionError(std::string(number));
    }
    return static_cast<TNotePriority>(static_cast<std::uint32_t>(*value) & 0xFFu);
}

// A priority in decimal. By hand: a save formats a million of them, nearly all one digit.
struct PriorityText {
    char digits[3];
    std::size_t size;

    explicit PriorityText(TNotePriority priority) {
        const unsigned value = priority;
        if (value < 10) {
            digits[0] = static_cast<char>('0' + value);
            size = 1;
        } else {
            size = static_cast<std::size_t>(
                std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
        }
    }
    std::string_view View() const { return {digits, size}; }
};

// Hands `put` the pieces of a note's line as the file holds it: text, comment, link and priority
// in decimal, each but the last followed by the field delimiter, then CR LF. Always inlined, so
// that summing the pieces' sizes folds to a few additions and copying them to a few moves.
template <class Put>
[[gnu::always_inline]] inline void PutLine(const NoteView& n, const PriorityText& priority,
                                           Put&& put) {
    put(std::string_view(n.Note));
    put(kFieldDelimiter);
    put(std::string_view(n.Comment));
    put(kFieldDelimiter);
    put(std::string_view(n.URL));
    put(kFieldDelimiter);
    put(priority.View());
    put(std::string_view("\r\n"));
}

[[gnu::always_inline]] inline std::size_t LineSize(const NoteView& n,
                                                   const PriorityText& priority) {
    std::size_t size = 0;
    PutLine(n, priority, [&size](std::string_view piece) { size += piece.size(); });
    return size;
}

// Hands pieces to a sink on a thread of its own, one piece at a time, so that the next piece is
// formed while the last one is written: the system's copy of a piece into its cache costs about
// as much as forming it. The sink sees the pieces in order, never two at once.
class WriteBehind {
public:
    explicit WriteBehind(const ContentSink& sink) : sink_(sink) {}
    WriteBehind(const WriteBehind&) = delete;
    WriteBehind& operator=(const WriteBehind&) = delete;
    ~WriteBehind() {
        if (thread_.joinable()) {
            {
                const std::lock_guard lock(mutex_);
                stop_ = true;
            }
            changed_.notify_all();
            thread_.join();
        }
    }

    // Waits for the piece handed before, then hands on `piece`, whose bytes must stay as they are
    // until the next Hand or Wait. Gives the first non-zero value the sink gave so far; the sink
    // is not called again once it gave one.
    int Hand(std::string_view piece) {
        if (const int err = Wait(); err != 0) {
            return err;
        }
        if (!thread_.joinable()) {
            thread_ = std::thread([this] { Run(); });
        }
        {
            const std::lock_guard lock(mutex_);
            piece_ = piece;
            pending_ = true;
        }
        changed_.notify_all();
        return 0;
    }

    // Waits for the piece in hand; the first non-zero value the sink gave so far. What the sink
    // threw is thrown here.
    int Wait() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !pending_; });
        if (thrown_) {
            std::rethrow_exception(std::exchange(thrown_, nullptr));
        }
        return error_;
    }

private:
    void Run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return pending_ || stop_; });
            if (!pending_) {
                return;
            }
            const std::string_view piece = piece_;
            lock.unlock();
            int err = 0;
            std::exception_ptr thrown;
            try {
                err = sink_(piece);
            } catch (...) {
                thrown = std::current_exception();
            }
            lock.lock();
            error_ = err;
            thrown_ = thrown;
            pending_ = false;
            changed_.notify_all();
        }
    }

    const ContentSink& sink_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string_view piece_;
    bool pending_ = false;
    bool stop_ = false;
    int error_ = 0;
    std::exception_ptr thrown_;
    std::thread thread_;
};

// Gathers note lines in a reused buffer and hands it on whenever the next line would not fit,
// so that writing a large list costs a few big writes and no memory the size of the file. Two
// buffers take turns: one is written behind (WriteBehind) while the next is filled. A line is
// copied in one go, piece after piece; only a line larger than a whole buffer goes piece by
// piece, and a piece larger than a buffer is handed on by itself.
class PieceWriter {
public:
    PieceWriter(const ContentSink& sink, std::size_t size)
        : sink_(sink),
          buffer_(std::make_unique_for_overwrite<char[]>(size)),
          size_(size),
          behind_(sink) {}

    int Error() const { return error_; }

    void PutNote(const NoteView& n) {
        const PriorityText priority(n.Priority);
        const std::size_t line = LineSize(n, priority);
        if (line > size_ - used_) {
            Flush();
        }
        if (line <= size_ - used_) {
            char* out = buffer_.get() + used_;
            PutLine(n, priority, [&out](std::string_view piece) {
                std::memcpy(out, piece.data(), piece.size());
                out += piece.size();
            });
            used_ += line;
            return;
        }
        PutLine(n, priority, [this](std::string_view piece) { Put(piece); });
    }

    // Hands on what is left and waits until every piece is written.
    int Finish() {
        if (!handedAny_) {
            // All of it in one piece: no thread to write it behind.
            if (used_ != 0 && error_ == 0) {
                error_ = sink_(std::string_view(buffer_.get(), used_));
            }
            used_ = 0;
            return error_;
        }
        Flush();
        if (error_ == 0) {
            error_ = behind_.Wait();
        }
        return error_;
    }

private:
    void Put(std::string_view piece) {
        if (piece.size() > size_ - used_) {
            Flush();
        }
        if (piece.size() > size_) {
            // Written before it returns: the piece may be the caller's own bytes.
            Hand(piece);
            if (error_ == 0) {
                error_ = behind_.Wait();
            }
            return;
        }
        std::memcpy(buffer_.get() + used_, piece.data(), piece.size());
        used_ += piece.size();
    }

    // The filled buffer goes to be written, and the one written before is filled next.
    void Flush() {
        if (used_ != 0) {
            Hand(std::string_view(buffer_.get(), used_));
            if (!spare_) {
                spare_ = std::make_unique_for_overwrite<char[]>(size_);
            }
            std::swap(buffer_, spare_);
        }
        used_ = 0;
    }

    void Hand(std::string_view piece) {
        if (error_ == 0) {
            error_ = behind_.Hand(piece);
            handedAny_ = true;
        }
    }

    const ContentSink& sink_;
    std::unique_ptr<char[]> buffer_;
    std::unique_ptr<char[]> spare_;
    std::size_t size_;
    std::size_t used_ = 0;
    int error_ = 0;
    bool handedAny_ = false;
    // Last, so that it is gone, and its piece written, before the buffers go.
    WriteBehind behind_;
};

void ReportFileError(IFileErrorReport& report, std::string_view caption,
                     const std::string& fileName, int err) {
    report.ShowFileError(FileErrorText(FileErrorFromErrno(err, fileName)),
                         std::string(caption) + fileName);
}

}  // namespace

ConversionError::ConversionError(const std::string& field)
    : std::runtime_error("'" + field + "' is not a valid integer value"), field_(field) {}

std::vector<std::string> SplitLine(std::string_view line, std::string_view delimiter, int count) {
    if (count <= 0) {
        return {};
    }
    std::vector<std::string_view> parts(static_cast<std::size_t>(count));
    SplitInto(line, delimiter, count, parts.data());
    return std::vector<std::string>(parts.begin(), parts.end());
}

void NotesReader::TakeLine(std::string_view line) {
    std::string_view f[4];
    SplitInto(line, kFieldDelimiter, 4, f);
    list_.AppendNote(f[0], f[1], f[2], ParsePriority(f[3]));
}

bool NotesReader::Feed(std::string_view block) {
    if (!startSeen_) {
        // The byte-order mark may come split across blocks: the start is held until it is
        // certain whether it is one.
        const std::size_t take = std::min(kUtf8ByteOrderMark.size() - start_.size(), block.size());
        start_.append(block.substr(0, take));
        block.remove_prefix(take);
        if (start_.size() < kUtf8ByteOrderMark.size() && kUtf8ByteOrderMark.starts_with(start_)) {
            return true;
        }
        startSeen_ = true;
        std::string start;
        start.swap(start_);
        if (start == kUtf8ByteOrderMark) {
            byteOrderMark_ = true;
        } else {
            FeedLines(start);
        }
    }
    return FeedLines(block);
}

FileEncoding NotesReader::Encoding() const {
    if (byteOrderMark_) {
        return {TextEncoding::Utf8, true};
    }
    return {finished_ ? detector_.Result() : detector_.ResultSoFar(), false};
}

bool NotesReader::FeedLines(std::string_view block) {
    if (ended_) {
        bytesAfterEnd_ = bytesAfterEnd_ || !block.empty();
        return false;
    }
    std::size_t pos = 0;
    if (skipLf_ && !block.empty()) {
        skipLf_ = false;
        if (block[0] == kLF) {
            pos = 1;
        }
    }
    std::size_t limit = block.size();
    if (const void* eof = std::memchr(block.data() + pos, kEndOfFile, limit - pos)) {
        limit = static_cast<std::size_t>(static_cast<const char*>(eof) - block.data());
        ended_ = true;
        bytesAfterEnd_ = limit + 1 < block.size();
    }
    // The whole block counts before its lines, so that a line that stops the reading leaves the
    // verdict on everything read.
    detector_.Feed(block.substr(0, limit));
    const char* data = block.data();
    MarkScanner marks(data + pos, data + limit);
    while (pos < limit) {
        const char* cr = nullptr;
        if (partial_.empty()) {
            // The common case: the whole line lies in this block and is cut while it is found.
            std::string_view f[4];
            cr = SplitToLineEnd(data + pos, data + limit, marks, f);
            if (cr != nullptr) {
                list_.AppendNote(f[0], f[1], f[2], ParsePriority(f[3]));
            }
        } else {
            cr = static_cast<const char*>(std::memchr(data + pos, kCR, limit - pos));
            if (cr != nullptr) {
                partial_.append(data + pos, static_cast<std::size_t>(cr - (data + pos)));
                TakeLine(partial_);
                partial_.clear();
            }
        }
        if (cr == nullptr) {
            partial_.append(data + pos, limit - pos);
            break;
        }
        const auto end = static_cast<std::size_t>(cr - data);
        pos = end + 1;
        if (pos < limit) {
            if (data[pos] == kLF) {
                ++pos;
            }
        } else if (pos == block.size()) {
            // The CR ended this block: an LF opening the next one still belongs to this line end.
            skipLf_ = true;
        }
    }
    return !ended_;
}

void NotesReader::Finish() {
    if (!startSeen_) {
        startSeen_ = true;
        std::string start;
        start.swap(start_);
        FeedLines(start);
    }
    finished_ = true;
    if (!partial_.empty()) {
        std::string last;
        last.swap(partial_);
        TakeLine(last);
    }
}

FileEncoding ParseNotes(std::string_view data, NoteList& list) {
    NotesReader reader(list);
    reader.Feed(data);
    reader.Finish();
    return reader.Encoding();
}

std::string FormatNotes(const NoteList& list, bool byteOrderMark) {
    std::size_t total = 0;
    for (int i = 0; i < list.Count(); ++i) {
        const NoteView n = list.Item(i);
        total += LineSize(n, PriorityText(n.Priority));
    }
    std::string out;
    out.reserve(total + kUtf8ByteOrderMark.size());
    if (byteOrderMark) {
        out.append(kUtf8ByteOrderMark);
    }
    StreamNotes(list, [&out](std::string_view piece) {
        out.append(piece);
        return 0;
    });
    return out;
}

int StreamNotes(const NoteList& list, const ContentSink& sink, std::size_t pieceSize) {
    PieceWriter writer(sink, std::max<std::size_t>(pieceSize, 1));
    list.ForEachNote([&writer](const NoteView& note) {
        writer.PutNote(note);
        return writer.Error() == 0;
    });
    return writer.Finish();
}

namespace {

// Once the first block is read, the order gets room for as many notes as a file of `fileSize`
// bytes holds at the first block's rate, and a little more: growing it twice over as notes come
// would fill fresh memory three times its size and copy it twice.
void ReserveForFile(NoteList& list, int before, std::size_t fileSize, std::size_t bytesRead) {
    const auto notes = static_cast<std::size_t>(list.Count() - before);
    if (notes == 0 || bytesRead >= fileSize) {
        return;
    }
    const auto expected =
        static_cast<std::size_t>(static_cast<double>(notes) * static_cast<double>(fileSize) /
                                 static_cast<double>(bytesRead));
    list.Reserve(static_cast<std::size_t>(list.Count()) + expected + expected / 16 + 16);
}

// Reads the rest of the file into `reader`, which appends to `list`. Gives 0, or the errno value
// of a failed read.
int FeedFile(int fd, NotesReader& reader, NoteList& list, std::size_t fileSize) {
    const Chunk block = Chunk::New(kReadBlock);
    const int before = list.Count();
    bool reserved = false;
    for (;;) {
        const ssize_t got = ::read(fd, block.bytes.get(), kReadBlock);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        if (got == 0) {
            return 0;
        }
        const bool more =
            reader.Feed(std::string_view(block.bytes.get(), static_cast<std::size_t>(got)));
        if (!reserved) {
            reserved = true;
            ReserveForFile(list, before, fileSize, static_cast<std::size_t>(got));
        }
        if (!more) {
            if (!reader.BytesAfterEnd()) {
                // Whether the byte 26 was the file's last byte: one byte more tells.
                char probe = 0;
                ssize_t more = 0;
                do {
                    more = ::read(fd, &probe, 1);
                } while (more < 0 && errno == EINTR);
                reader.Feed(std::string_view(&probe, more > 0 ? 1 : 0));
            }
            return 0;
        }
    }
}

}  // namespace

ReadResult ReadNotesFile(const std::string& fileName, NoteList& list, bool autoSort,
                         IFileErrorReport& report, FileEncoding* encoding) {
    // The links first: a link changed between the two shows as a file other than the one read.
    LinkWalk walk;
    (void)WalkLinks(fileName, nullptr, walk);
    // Without O_NONBLOCK a pipe would hold the program until a writer came.
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int err = errno;
        ReportFileError(report, kReadErrorCaption, fileName, err);
        return {err == ENOENT || err == ENOTDIR ? ReadEnd::Missing : ReadEnd::Cut,
                {walk.links, {}},
                {}};
    }
    FileDescriptor file(fd);
    ReadResult result{ReadEnd::Whole, {walk.links, IdentityOfOpenFile(fd)}, {}};
    struct stat st {};
    int err = ::fstat(fd, &st) != 0 ? errno : 0;
    if (err == 0 && !S_ISREG(st.st_mode)) {
        err = S_ISDIR(st.st_mode) ? EISDIR : EACCES;
    }
    if (err == 0 && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        err = errno;
    }
    if (err != 0) {
        ReportFileError(report, kReadErrorCaption, fileName, err);
        return {ReadEnd::Cut, {walk.links, {}}, {}};
    }
    // One reset for the whole load, which ends also when the reading stops on an error: the
    // notes read so far stay, and the rows show exactly them.
    const NoteList::Rebuild rebuild(list);
    struct Expecting {
        NoteList& list;
        ~Expecting() { list.EndExpected(); }
    } expecting{list};
    list.Expect(static_cast<std::size_t>(st.st_size));
    NotesReader reader(list);
    try {
        err = FeedFile(fd, reader, list, static_cast<std::size_t>(st.st_size));
        if (err == 0) {
            reader.Finish();
        }
    } catch (const ConversionError&) {
        if (encoding != nullptr) {
            *encoding = reader.Encoding();
        }
        throw;
    }
    result.encoding = reader.Encoding();
    if (encoding != nullptr) {
        *encoding = result.encoding;
    }
    if (err != 0) {
        ReportFileError(report, kReadErrorCaption, fileName, err);
        return {ReadEnd::Cut, result.file, result.encoding};
    }
    if (reader.BytesAfterEnd()) {
        result.end = ReadEnd::Cut;
    }
    if (autoSort) {
        list.Sort();
    }
    return result;
}

bool WriteNotesFile(const std::string& fileName, const NoteList& list, IFileErrorReport& report,
                    PathIdentity* written, const LinkPolicy* links, bool byteOrderMark) {
    const auto producer = [&list, byteOrderMark](const ContentSink& sink) {
        if (byteOrderMark) {
            if (const int err = sink(kUtf8ByteOrderMark); err != 0) {
                return err;
            }
        }
        return StreamNotes(list, sink);
    };
    const int err = ReplaceFileFollowing(fileName, links, producer, written);
    if (err != 0) {
        ReportFileError(report, kWriteErrorCaption, fileName, err);
        return false;
    }
    return true;
}

}  // namespace tarvik
