#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include "core/Note.h"

// How the note list keeps one note: one block of bytes, the priority, then for the text, the
// comment and the link in turn the length (7 bits a byte, low bits first, the top bit set on
// every byte but the last) followed by the bytes themselves. A typical note thus costs its texts
// plus four bytes, and its priority and the start of its text, all the sort looks at, share a
// cache line. Inline: the load, the sort and every row painted read blocks by the million.
namespace tarvik::block {

inline std::size_t LengthBytes(std::size_t n) {
    std::size_t bytes = 1;
    while (n >= 0x80) {
        n >>= 7;
        ++bytes;
    }
    return bytes;
}

inline char* PutText(char* out, std::string_view text) {
    std::size_t n = text.size();
    while (n >= 0x80) {
        *out++ = static_cast<char>((n & 0x7F) | 0x80);
        n >>= 7;
    }
    *out++ = static_cast<char>(n);
    if (!text.empty()) {
        std::memcpy(out, text.data(), text.size());
    }
    return out + text.size();
}

// The text at `p`; `p` moves past it.
inline std::string_view TakeText(const char*& p) {
    std::size_t n = 0;
    int shift = 0;
    for (;;) {
        const auto byte = static_cast<unsigned char>(*p++);
        n |= static_cast<std::size_t>(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0) {
            break;
        }
        shift += 7;
    }
    const std::string_view text(p, n);
    p += n;
    return text;
}

// The bytes `note` takes as a block.
inline std::size_t Size(const NoteView& note) {
    return 1 + LengthBytes(note.Note.size()) + note.Note.size() + LengthBytes(note.Comment.size()) +
           note.Comment.size() + LengthBytes(note.URL.size()) + note.URL.size();
}

// Writes `note` at `out`, which has room for Size(note) bytes.
inline void Write(char* out, const NoteView& note) {
    *out++ = static_cast<char>(note.Priority);
    out = PutText(out, note.Note);
    out = PutText(out, note.Comment);
    PutText(out, note.URL);
}

inline NoteView Read(const char* p) {
    NoteView note;
    note.Priority = static_cast<TNotePriority>(*p++);
    note.Note = TakeText(p);
    note.Comment = TakeText(p);
    note.URL = TakeText(p);
    return note;
}

// What the sort order reads of a note: its priority and text, the rest left empty.
inline NoteView SortedPart(const char* p) {
    NoteView note;
    note.Priority = static_cast<TNotePriority>(*p++);
    note.Note = TakeText(p);
    return note;
}

// The bytes the block at `block` takes.
inline std::size_t SizeAt(const char* block) {
    const char* p = block + 1;
    TakeText(p);
    TakeText(p);
    TakeText(p);
    return static_cast<std::size_t>(p - block);
}

}  // namespace tarvik::block
