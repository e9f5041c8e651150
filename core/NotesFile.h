#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "AtomicFile.h"
#include "FileError.h"
#include "NoteList.h"
#include "TextEncoding.h"

namespace tarvik {

// Program texts (captions, messages) are UTF-8; note fields are the file's bytes, Windows-1251 or
// UTF-8 as the file is; file names are bytes in the locale's encoding.
inline constexpr std::string_view kFieldDelimiter = "[||]";
inline constexpr std::string_view kReadErrorCaption = "Ошибка чтения файла \r\n";
inline constexpr std::string_view kWriteErrorCaption = "Ошибка записи в файл\r\n";

// "'%s' is not a valid integer value" for a priority field that is not a number.
// what() carries the field's raw bytes; Field() gives them alone so a view can decode them.
class ConversionError : public std::runtime_error {
public:
    explicit ConversionError(const std::string& field);
    const std::string& Field() const { return field_; }

private:
    std::string field_;
};

// Cuts `line` into `count` fields at the leftmost occurrences of `delimiter`; missing fields are
// empty and whatever follows the count-th delimiter is dropped.
std::vector<std::string> SplitLine(std::string_view line, std::string_view delimiter, int count);

// Takes the bytes of a notes file piece by piece, in blocks of any size, and appends a note to
// `list` for every complete line (without refreshing the view). Feed gives false once the end-of-
// file byte 26 has been met: nothing after it counts. Finish takes the last line when it had no
// line end. Throws ConversionError for a priority field that is not a number. A UTF-8 byte-order
// mark at the very start is no part of the first note; the bytes read tell the encoding.
class NotesReader {
public:
    explicit NotesReader(NoteList& list) : list_(list) {}
    bool Feed(std::string_view block);
    void Finish();
    // Whether any byte was fed after the end-of-file byte: such bytes are not read.
    bool BytesAfterEnd() const { return bytesAfterEnd_; }
    // The encoding of the bytes read, once Finish has run; before, the verdict so far.
    FileEncoding Encoding() const;

private:
    bool FeedLines(std::string_view block);
    void TakeLine(std::string_view line);

    NoteList& list_;
    std::string partial_;
    // The first bytes, held while they may still be the byte-order mark.
    std::string start_;
    bool startSeen_ = false;
    bool byteOrderMark_ = false;
    bool finished_ = false;
    EncodingDetector detector_;
    bool skipLf_ = false;
    bool ended_ = false;
    bool bytesAfterEnd_ = false;
};

// The reading steps on bytes already in memory: appends their notes to `list`, no sort, no refresh;
// gives the bytes' encoding.
FileEncoding ParseNotes(std::string_view data, NoteList& list);

// The bytes a notes file holds for `list`: the byte-order mark when asked for, then one line per
// note, CR LF after every line.
std::string FormatNotes(const NoteList& list, bool byteOrderMark = false);

// Passes the bytes FormatNotes gives to `sink` in pieces of at most `pieceSize` bytes, except that
// a text longer than that goes as a piece of its own. Stops at, and returns, the first non-zero
// value the sink gives; 0 when every piece was taken.
int StreamNotes(const NoteList& list, const ContentSink& sink, std::size_t pieceSize = 1 << 20);

// How far a notes file was read.
enum class ReadEnd {
    Whole,    // to its end (or to a byte 26 that is its last byte)
    Missing,  // the file does not exist
    Cut,      // not to its end: a file error, something not a regular file, bytes after a byte 26
};

struct ReadResult {
    ReadEnd end = ReadEnd::Whole;
    // The path's links as they were met and the file as it was read; no file unless it was
    // opened.
    PathIdentity file;
    // What the bytes read were found to be.
    FileEncoding encoding;
};

// Appends the notes of `fileName` to `list`, sorts when `autoSort`, and rebuilds the view once.
// A file error is reported through `report` and ends the reading normally; something that is not
// a regular file (a folder, a pipe, a device) is refused as "File access denied" without waiting
// for it. A priority field that is not a number throws ConversionError (the reading is then cut),
// after `encoding`, when given, has received the encoding of the bytes read so far. Whichever way
// it stops, the view ends up showing exactly the notes the list holds.
ReadResult ReadNotesFile(const std::string& fileName, NoteList& list, bool autoSort,
                         IFileErrorReport& report, FileEncoding* encoding = nullptr);

// Writes every note of `list` to `fileName` with ReplaceFileFollowing, which follows only the
// links of `links` (every link when null). Returns true when the file was written; a file error
// is reported through `report` and gives false, with the old file left whole. `written`, when
// given, receives the identity ReplaceFileFollowing gives. The file starts with the UTF-8
// byte-order mark when `byteOrderMark` asks for it.
bool WriteNotesFile(const std::string& fileName, const NoteList& list, IFileErrorReport& report,
                    PathIdentity* written = nullptr, const LinkPolicy* links = nullptr,
                    bool byteOrderMark = false);

}  // namespace tarvik
