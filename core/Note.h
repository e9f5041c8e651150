#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/Checked.h"

namespace tarvik {

// One unsigned byte. Files may carry 3..255; such values are kept, sort after npLow and are
// written back unchanged.
using TNotePriority = std::uint8_t;

inline constexpr TNotePriority npHigh = 0;
inline constexpr TNotePriority npNormal = 1;
inline constexpr TNotePriority npLow = 2;

// Every text is raw bytes (Windows-1251 in practice); nothing here converts or trims.
struct TNote {
    std::string Note;
    std::string Comment;
    std::string URL;
    TNotePriority Priority = npNormal;

    // All four fields the same. Sorting never asks this: for CompareNotes, notes with the same
    // priority and text are equal whatever their comments and links.
    bool operator==(const TNote&) const = default;
};

// A note read where it is kept, without copying its texts: the texts stay valid until the list
// that handed it out changes. A TNote can be read the same way.
struct NoteView {
    std::string_view Note;
    std::string_view Comment;
    std::string_view URL;
    TNotePriority Priority = npNormal;

    NoteView() = default;
    NoteView(std::string_view note, std::string_view comment, std::string_view url,
             TNotePriority priority)
        : Note(note), Comment(comment), URL(url), Priority(priority) {}
    // NOLINTNEXTLINE(google-explicit-constructor): a note is readable wherever a view is.
    NoteView(const TNote& n) : Note(n.Note), Comment(n.Comment), URL(n.URL), Priority(n.Priority) {}

    TNote ToNote() const {
        CheckStamp();
        return TNote{std::string(Note), std::string(Comment), std::string(URL), Priority};
    }

#if TARVIK_CHECKED
    // A view the list hands out carries the count of the list's changes that move or free notes
    // (a replace, a delete, a clear); the view is stale once that count moved on or the list is
    // gone. Checked where a view is taken in: ToNote, == and the list's own calls.
    void Stamp(const std::shared_ptr<const std::uint64_t>& changes) {
        listAlive_ = changes;
        changes_ = changes.get();
        changesThen_ = *changes;
    }
    void CheckStamp() const;

private:
    // Tells only whether the list is gone: the count itself is read through `changes_`, which
    // costs no atomic operation per comparison of two notes.
    std::weak_ptr<const std::uint64_t> listAlive_;
    const std::uint64_t* changes_ = nullptr;
    std::uint64_t changesThen_ = 0;
#else
    void CheckStamp() const {}
#endif
};

// All four fields the same, as for TNote; a view and a note compare through this as well.
inline bool operator==(const NoteView& a, const NoteView& b) {
    a.CheckStamp();
    b.CheckStamp();
    return a.Priority == b.Priority && a.Note == b.Note && a.Comment == b.Comment && a.URL == b.URL;
}

// Negative: A sorts before B; zero: equal in this order; positive: after. Priority (unsigned)
// first, then the note texts byte by byte as unsigned values.
int CompareNotes(const NoteView& A, const NoteView& B);

}  // namespace tarvik
